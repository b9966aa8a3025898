#include "ui/controller/movie_files.h"

#include "core/movie_types.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace dalvane::ui {

const QStringList& MovieFiles::extensions() {
    static const QStringList lowerCase = core::movieExtensions();
    return lowerCase;
}

bool MovieFiles::isMovie(const QString& path) {
    return extensions().contains(QFileInfo(path).suffix().toLower());
}

QStringList MovieFiles::among(const QStringList& paths) {
    QStringList movies;
    QSet<QString> seen;
    const auto keep = [&](const QFileInfo& file) {
        const QString path = QDir::cleanPath(file.absoluteFilePath());
        if (file.isFile() && isMovie(path) && !seen.contains(path)) {
            seen.insert(path);
            movies.append(path);
        }
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            keep(info);
            continue;
        }
        // Hidden entries stay out: macOS leaves a "._name.mov" companion beside every movie it
        // copies to a shared or external disk, and those hold resource forks, not movies.
        const QFileInfoList entries =
            QDir(info.absoluteFilePath()).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& entry : entries) {
            keep(entry);
        }
    }
    return movies;
}

QStringList MovieFiles::among(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    return among(paths);
}

} // namespace dalvane::ui
