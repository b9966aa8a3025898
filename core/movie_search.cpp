#include "core/movie_search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dalvane::core {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

using Directory = std::unique_ptr<DIR, DirectoryCloser>;

QString systemReason(int error) {
    return error == EACCES ? QStringLiteral("permission denied")
                           : QString::fromLocal8Bit(std::strerror(error));
}

QString cannotSearchReason(int error) {
    return QStringLiteral("cannot search this folder: ") + systemReason(error);
}

QString linkReason() {
    return QStringLiteral("a symbolic link, not followed in a searched folder; name it directly "
                          "to read what it leads to");
}

// Takes over `descriptor`, an open folder, whatever happens.
Directory directoryOf(int descriptor) {
    Directory directory(::fdopendir(descriptor));
    if (!directory) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
    return directory;
}

// What comes before the first ':', or all of it.
QStringView firstField(QStringView text) {
    const qsizetype colon = text.indexOf(u':');
    return colon < 0 ? text : text.first(colon);
}

} // namespace

bool FoundMovie::wasRead(const std::optional<QString>& fileIdentity) const {
    if (!file) {
        return true;
    }
    if (!fileIdentity) {
        return false;
    }
    // "device:inode:…", read in place rather than split into texts of their own.
    const QStringView identity(*fileIdentity);
    const QStringView deviceText = firstField(identity);
    const QStringView inodeText = deviceText.size() < identity.size()
                                      ? firstField(identity.sliced(deviceText.size() + 1))
                                      : QStringView();
    bool deviceRead = false;
    bool inodeRead = false;
    const quint64 device = deviceText.toULongLong(&deviceRead);
    const quint64 inode = inodeText.toULongLong(&inodeRead);
    return deviceRead && inodeRead && device == file->device && inode == file->inode;
}

QString FoundMovie::notTheFileFoundReason() {
    return QStringLiteral("no longer the file found in its folder (a folder on its way was "
                          "replaced since); left alone");
}

// One search: what it has found so far, and how it goes down through the folders.
class MovieSearch::Walk {
public:
    Walk(const MovieSearch& search, SearchResult& result)
        : m_search(search)
        , m_result(result) {}

    void searchFolder(Directory directory, const QString& folder, QList<FoundMovie>& movies);

private:
    // A name listed, as its bytes in the folder's list of names.
    struct Entry {
        qsizetype start = 0;
        qsizetype length = 0;
        unsigned char kind = DT_UNKNOWN;
    };

    void problem(const QString& path, const QString& reason) {
        m_result.problems << SearchProblem{path, reason};
    }

    const MovieSearch& m_search;
    SearchResult& m_result;
};

// Names are listed with the system's own calls rather than QDir: QDir gives them as text, and a
// name that is not valid in the file names' encoding comes back as another name, which would then
// be missing. Here each raw name is checked to survive the way back, and reported if not.
void MovieSearch::Walk::searchFolder(Directory directory, const QString& folder,
                                     QList<FoundMovie>& movies) {
    // Every name in one buffer, each ended by a NUL for the calls that take it.
    QByteArray names;
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(directory.get())) {
        // Hidden entries stay out: macOS leaves a "._name.mov" companion beside every movie it
        // copies to a NAS or an external drive, and those hold resource forks, not movies.
        if (entry->d_name[0] != '.') {
            const auto length = static_cast<qsizetype>(std::strlen(entry->d_name));
            entries.push_back({names.size(), length, entry->d_type});
            names.append(entry->d_name, length + 1);
        }
    }
    const auto nameOf = [&names](const Entry& entry) {
        return std::string_view(names.constData() + entry.start,
                                static_cast<std::size_t>(entry.length));
    };
    std::sort(entries.begin(), entries.end(),
              [&nameOf](const Entry& a, const Entry& b) { return nameOf(a) < nameOf(b); });
    if (m_search.m_listedHook) {
        m_search.m_listedHook(folder);
    }
    const int folderDescriptor = ::dirfd(directory.get());
    for (const Entry& entry : std::as_const(entries)) {
        const std::string_view name = nameOf(entry);
        const char* const systemName = name.data();
        QString path;
        bool nameSurvives = true;
        bool movieName = false;
        // An ASCII name reads the same in any encoding of file names: its path is made from its
        // bytes at once, without a text of its own and the way back to check it.
        if (std::all_of(name.begin(), name.end(),
                        [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
            const QLatin1String fileName(name.data(), entry.length);
            path.reserve(folder.size() + 1 + fileName.size());
            path.append(folder).append(u'/').append(fileName);
            movieName = m_search.hasMovieExtension(name);
        } else {
            const QByteArray bytes = QByteArray::fromRawData(name.data(), entry.length);
            const QString fileName = QFile::decodeName(bytes);
            path = folder + u'/' + fileName;
            // The folder's part of the path went through the same encoding already.
            nameSurvives = QFile::encodeName(fileName) == bytes;
            movieName = m_search.hasMovieExtension(QStringView(fileName));
        }
        const bool subfolderWanted = m_search.m_depth == Depth::Subfolders;
        mode_t type = DTTOIF(entry.kind);
        // A movie's device and inode are taken from the entry itself, never through a link: they
        // are what its read must find again.
        struct stat info {};
        if (entry.kind == DT_UNKNOWN || (movieName && entry.kind != DT_DIR)) {
            if (::fstatat(folderDescriptor, systemName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                problem(path, systemReason(errno));
                continue;
            }
            type = info.st_mode & S_IFMT;
        }
        if (S_ISDIR(type)) {
            if (!subfolderWanted) {
                continue;
            }
            if (!nameSurvives) {
                problem(path, MovieSearch::nameNotUtf8Reason());
                continue;
            }
            // Not through a link, even one put in the folder's place since it was listed.
            const int subfolder = ::openat(folderDescriptor, systemName,
                                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (subfolder < 0) {
                problem(path, cannotSearchReason(errno));
                continue;
            }
            Directory listing = directoryOf(subfolder);
            if (!listing) {
                problem(path, cannotSearchReason(errno));
                continue;
            }
            searchFolder(std::move(listing), path, movies);
            continue;
        }
        if (!movieName) {
            continue;
        }
        if (!nameSurvives) {
            problem(path, MovieSearch::nameNotUtf8Reason());
        } else if (S_ISLNK(type)) {
            problem(path, linkReason());
        } else {
            // A pipe or a device that carries a movie's name is passed on, so that it is
            // reported when it is read, not skipped.
            movies << FoundMovie{path, FoundMovie::FileKey{static_cast<quint64>(info.st_dev),
                                                           static_cast<quint64>(info.st_ino)}};
        }
    }
}

MovieSearch::MovieSearch(const QStringList& extensions, Depth depth)
    : m_extensions(extensions)
    , m_depth(depth) {}

void MovieSearch::setListedHook(std::function<void(const QString& folder)> hook) {
    m_listedHook = std::move(hook);
}

SearchResult MovieSearch::find(const QStringList& paths) const {
    SearchResult result;
    Walk walk(*this, result);
    QSet<QString> seen;
    for (const QString& path : paths) {
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        QList<FoundMovie> movies;
        // A folder named directly is searched even through a link; everything below it is opened
        // relative to it.
        // No file name can hold a NUL, and the system would stop at it and search another folder:
        // such a path is left to its read to refuse.
        const int folder = absolute.contains(QChar(u'\0'))
                               ? -1
                               : ::open(QFile::encodeName(absolute).constData(),
                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int openError = errno;
        if (folder >= 0) {
            Directory directory = directoryOf(folder);
            if (directory) {
                walk.searchFolder(std::move(directory), absolute, movies);
                if (movies.isEmpty()) {
                    result.foldersWithoutMovies << absolute;
                }
            } else {
                result.problems << SearchProblem{absolute, cannotSearchReason(errno)};
            }
            // Listed by name, the movies are nearly always in order already: only the movies of
            // a subfolder "a" and a file "a.mov" beside it come the other way round.
            const auto byPath = [](const FoundMovie& a, const FoundMovie& b) {
                return a.path < b.path;
            };
            if (!std::is_sorted(movies.cbegin(), movies.cend(), byPath)) {
                std::sort(movies.begin(), movies.end(), byPath);
            }
        } else if (openError == EACCES && QFileInfo(absolute).isDir()) {
            result.problems << SearchProblem{absolute, cannotSearchReason(openError)};
        } else {
            movies << FoundMovie{absolute, std::nullopt};
        }
        for (const FoundMovie& movie : std::as_const(movies)) {
            const qsizetype seenBefore = seen.size();
            seen.insert(movie.path);
            if (seen.size() > seenBefore) {
                result.movies << movie;
            }
        }
    }
    return result;
}

QString MovieSearch::nameNotUtf8Reason() {
    return QStringLiteral("the file name is not valid UTF-8 (the encoding of file names here); "
                          "rename it to read it");
}

// As QFileInfo::suffix() reads it: what follows the name's last dot.
bool MovieSearch::hasMovieExtension(QStringView fileName) const {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot >= 0 && m_extensions.contains(fileName.mid(dot + 1).toString().toLower());
}

bool MovieSearch::hasMovieExtension(std::string_view asciiName) const {
    const std::size_t dot = asciiName.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view suffix = asciiName.substr(dot + 1);
    const auto lower = [](char byte) {
        return byte >= 'A' && byte <= 'Z' ? static_cast<char16_t>(byte - 'A' + 'a')
                                          : static_cast<char16_t>(byte);
    };
    return std::any_of(m_extensions.cbegin(), m_extensions.cend(), [&](const QString& extension) {
        return extension.size() == static_cast<qsizetype>(suffix.size()) &&
               std::equal(
                   suffix.begin(), suffix.end(), extension.cbegin(),
                   [&lower](char byte, QChar unit) { return lower(byte) == unit.unicode(); });
    });
}

} // namespace dalvane::core
