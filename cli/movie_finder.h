#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace dalvane::cli {

// A folder that could not be searched, and why.
struct FolderProblem {
    QString path;
    QString reason;
};

struct FoundMovies {
    // Absolute paths, each once: the paths given, in their order, with each folder replaced by the
    // movies found in it, sorted.
    QStringList movies;
    QList<FolderProblem> problems;
};

// Turns the paths on the command line into the movies to work on. A path that is not a folder is
// taken as a movie whatever its name, even when it does not exist: whoever reads it reports why it
// cannot be read. Folders are searched with their subfolders for files with one of the extensions;
// symbolic links met there are not followed (a link to a movie is reported, a link to a folder is
// passed over), nor are hidden entries. A name that cannot be carried as text is reported.
class MovieFinder {
public:
    // Lower case, without the dot.
    explicit MovieFinder(const QStringList& extensions);

    FoundMovies find(const QStringList& paths) const;

private:
    void searchFolder(const QString& folder, QStringList& movies,
                      QList<FolderProblem>& problems) const;
    bool hasMovieExtension(QStringView fileName) const;
    static QString unreadableNameReason();

    QSet<QString> m_extensions;
};

} // namespace dalvane::cli
