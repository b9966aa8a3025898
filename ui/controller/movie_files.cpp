/*
 * Narrows URLs to local paths, and paths to existing folders and files with a movie suffix, before
 * one MovieSearch turns them into found movies.
 */
#include "ui/controller/movie_files.h"

#include "core/movie_types.h"

#include <QFileInfo>

namespace dalvane::ui {

const QStringList& MovieFiles::extensions() {
    static const QStringList lowerCase = core::movieExtensions();
    return lowerCase;
}

bool MovieFiles::isMovie(const QString& path) {
    // Only the text after the last dot counts, in any case: "trip.day1.MOV" is looked up as "mov".
    return extensions().contains(QFileInfo(path).suffix().toLower());
}

QList<core::FoundMovie> MovieFiles::among(const QStringList& paths) {
    QStringList named;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A folder passes whatever its name; a path that does not exist is dropped here.
        if (info.isDir() || (info.isFile() && isMovie(path))) {
            named.append(path);
        }
    }
    return core::MovieSearch(extensions(), core::MovieSearch::Depth::Folder).find(named).movies;
}

QList<core::FoundMovie> MovieFiles::among(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    return among(paths);
}

} // namespace dalvane::ui
