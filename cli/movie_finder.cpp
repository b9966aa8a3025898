#include "cli/movie_finder.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace dalvane::cli {

MovieFinder::MovieFinder(const QStringList& extensions)
    : m_extensions(extensions.cbegin(), extensions.cend()) {}

FoundMovies MovieFinder::find(const QStringList& paths) const {
    FoundMovies found;
    QSet<QString> seen;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString absolute = QDir::cleanPath(info.absoluteFilePath());
        QStringList movies;
        if (info.isDir()) {
            searchFolder(absolute, movies, found.problems);
            std::sort(movies.begin(), movies.end());
        } else {
            movies << absolute;
        }
        for (const QString& movie : std::as_const(movies)) {
            if (!seen.contains(movie)) {
                seen.insert(movie);
                found.movies << movie;
            }
        }
    }
    return found;
}

void MovieFinder::searchFolder(const QString& folder, QStringList& movies,
                               QList<FolderProblem>& problems) const {
    const QFileInfo info(folder);
    if (!info.isReadable() || !info.isExecutable()) {
        problems << FolderProblem{folder,
                                  QStringLiteral("cannot search this folder: permission denied")};
        return;
    }
    // Hidden entries stay out: macOS leaves a "._name.mov" companion beside every movie it copies
    // to a NAS or an external drive, and those hold resource forks, not movies. System entries are
    // listed so that a broken link or a pipe that carries a movie's name is reported, not skipped.
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // A linked folder can lead back to one of its parents; folders named on the command
            // line are followed, links met on the way are not.
            if (!entry.isSymLink()) {
                searchFolder(entry.absoluteFilePath(), movies, problems);
            }
        } else if (hasMovieExtension(entry)) {
            movies << entry.absoluteFilePath();
        }
    }
}

bool MovieFinder::hasMovieExtension(const QFileInfo& file) const {
    return m_extensions.contains(file.suffix().toLower());
}

} // namespace dalvane::cli
