#pragma once

#include "core/movie_search.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace dalvane::ui {

// Which files the application takes for movies, by their name's extension in any case: the file
// dialog offers only these, and a drop or the command line keeps only these.
class MovieFiles {
public:
    // Lower case, without the dot.
    static const QStringList& extensions();

    static bool isMovie(const QString& path);

    // The movies among `paths`, in order, each once: a file is kept when it is a movie, a folder
    // gives the movies directly inside it (not in its subfolders, and no hidden ones) sorted by
    // name; anything else is left out, and so is what the folder search does not take (a link
    // in a folder, a name that is not valid UTF-8).
    static QList<core::FoundMovie> among(const QStringList& paths);
    // The same for dropped URLs; those that are not local files are left out.
    static QList<core::FoundMovie> among(const QList<QUrl>& urls);
};

} // namespace dalvane::ui
