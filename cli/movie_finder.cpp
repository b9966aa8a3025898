#include "cli/movie_finder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace dalvane::cli {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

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

// The folder is listed with the system's own calls rather than QDir: QDir gives names as text, and
// a name that is not valid in the file names' encoding comes back as another name, which would
// then be missing. Here each raw name is checked to survive the way back, and reported if not.
void MovieFinder::searchFolder(const QString& folder, QStringList& movies,
                               QList<FolderProblem>& problems) const {
    const QByteArray native = QFile::encodeName(folder);
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(native.constData()));
    if (!directory) {
        const QString reason = errno == EACCES ? QStringLiteral("permission denied")
                                               : QString::fromLocal8Bit(std::strerror(errno));
        problems << FolderProblem{folder, QStringLiteral("cannot search this folder: ") + reason};
        return;
    }
    // The listing tells most entries' kind; only an entry whose kind it leaves open is asked.
    QList<std::pair<QByteArray, unsigned char>> entries;
    while (const dirent* entry = ::readdir(directory.get())) {
        // Hidden entries stay out: macOS leaves a "._name.mov" companion beside every movie it
        // copies to a NAS or an external drive, and those hold resource forks, not movies.
        if (entry->d_name[0] != '.') {
            entries.append({QByteArray(entry->d_name), entry->d_type});
        }
    }
    std::sort(entries.begin(), entries.end());
    const int folderDescriptor = ::dirfd(directory.get());
    for (const auto& [name, kind] : std::as_const(entries)) {
        const QString fileName = QFile::decodeName(name);
        const QString path = folder + u'/' + fileName;
        // The folder's part of the path went through the same encoding already.
        const bool nameSurvives = QFile::encodeName(fileName) == name;
        mode_t type = DTTOIF(kind);
        // Not following links: a link met in a folder can lead anywhere, to any file or back to a
        // parent folder. Links named on the command line are followed.
        struct stat info {};
        if (kind == DT_UNKNOWN) {
            if (::fstatat(folderDescriptor, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                problems << FolderProblem{path, QString::fromLocal8Bit(std::strerror(errno))};
                continue;
            }
            type = info.st_mode & S_IFMT;
        }
        if (S_ISDIR(type)) {
            if (!nameSurvives) {
                problems << FolderProblem{path, unreadableNameReason()};
            } else {
                searchFolder(path, movies, problems);
            }
            continue;
        }
        if (!hasMovieExtension(fileName)) {
            continue;
        }
        if (!nameSurvives) {
            problems << FolderProblem{path, unreadableNameReason()};
        } else if (S_ISLNK(type)) {
            problems << FolderProblem{path, QStringLiteral("a symbolic link, not followed in a "
                                                           "searched folder; name it directly to "
                                                           "read what it leads to")};
        } else {
            // A pipe or a device that carries a movie's name is passed on, so that it is
            // reported when it is read, not skipped.
            movies << path;
        }
    }
}

QString MovieFinder::unreadableNameReason() {
    return QStringLiteral("the file name is not valid UTF-8 (the encoding of file names here); "
                          "rename it to read it");
}

// As QFileInfo::suffix() reads it: what follows the name's last dot.
bool MovieFinder::hasMovieExtension(QStringView fileName) const {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot >= 0 && m_extensions.contains(fileName.mid(dot + 1).toString().toLower());
}

} // namespace dalvane::cli
