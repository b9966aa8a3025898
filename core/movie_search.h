#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <string_view>

namespace dalvane::core {

// A movie to work on, as the search found it.
struct FoundMovie {
    // The device and inode of a file as its folder listed it.
    struct FileKey {
        quint64 device = 0;
        quint64 inode = 0;
    };

    // Absolute.
    QString path;
    // For a movie found in a folder, the file that was there when it was found. A movie named
    // directly has none: it is whatever its name leads to when it is read.
    std::optional<FileKey> file;

    // Whether a read of `path` read the movie that was found, by the "fileIdentity" it answered
    // ("device:inode:…"). A folder on the way swapped for a link since the search makes the path
    // lead elsewhere; what is read there must not be taken for the movie found.
    bool wasRead(const std::optional<QString>& fileIdentity) const;
    // Why a movie is refused when it was not.
    static QString notTheFileFoundReason();
};

// Something named or met in a folder that is not searched or not taken, and why.
struct SearchProblem {
    QString path;
    QString reason;
};

struct SearchResult {
    // Each once: the paths given, in their order, with each folder replaced by the movies found
    // in it, sorted by name.
    QList<FoundMovie> movies;
    QList<SearchProblem> problems;
    // The folders named that were searched and hold no movie, as absolute paths.
    QStringList foldersWithoutMovies;
};

// Turns the files and folders a user names into the movies to work on. A path that is not a
// folder is taken as a movie whatever its name, even when it does not exist: whoever reads it
// reports why it cannot be read. A folder gives its files with one of the extensions, and with
// `Depth::Subfolders` those of its subfolders too. Symbolic links met in a folder are not followed
// (a link to a movie is reported, a link to a folder is passed over), nor are hidden entries; a
// name that cannot be carried as text is reported. Named directly, a link is followed.
//
// Each folder is opened relative to the one it was listed in, never by its whole path, and never
// through a link: a folder swapped for a link while the search runs leads nowhere else.
class MovieSearch {
public:
    enum class Depth { Folder, Subfolders };

    // `extensions` lower case, without the dot.
    MovieSearch(const QStringList& extensions, Depth depth);

    SearchResult find(const QStringList& paths) const;

    // Why a name is not taken when its bytes are not valid UTF-8.
    static QString nameNotUtf8Reason();

    // Called with each folder's path once its entries are listed and before any is used. Lets a
    // test change the folder at the very moment a concurrent program could.
    void setListedHook(std::function<void(const QString& folder)> hook);

private:
    class Walk;

    bool hasMovieExtension(QStringView fileName) const;
    // The same for a name in ASCII, from its bytes.
    bool hasMovieExtension(std::string_view asciiName) const;

    // A few: looked through one by one.
    QStringList m_extensions;
    Depth m_depth;
    std::function<void(const QString&)> m_listedHook;
};

} // namespace dalvane::core
