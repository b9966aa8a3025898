#include "platform/files/folder_listings.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace dalvane::files {

namespace {

constexpr qint64 nanosecondsPerSecond = 1'000'000'000;
// Longer than the coarsest clock of a file system that keeps a folder's times (FAT's two seconds).
constexpr qint64 settledNs = 3 * nanosecondsPerSecond;
// How long a listing is used at most.
constexpr qint64 lifetimeNs = 10 * nanosecondsPerSecond;
// Movies are read folder by folder; a few folders read side by side each keep their listing.
constexpr std::size_t keptListings = 4;

qint64 nanoseconds(const struct timespec& time) {
    return static_cast<qint64>(time.tv_sec) * nanosecondsPerSecond + time.tv_nsec;
}

qint64 now() {
    struct timespec time {};
    ::clock_gettime(CLOCK_REALTIME, &time);
    return nanoseconds(time);
}

FolderListings::FolderState stateOf(const struct stat& info) {
#ifdef __APPLE__
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
            nanoseconds(info.st_mtimespec), nanoseconds(info.st_ctimespec)};
#else
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
            nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
#endif
}

// The names in the folder, when it is still in `state` as it is listed.
std::shared_ptr<const FolderNames> listNames(const QByteArray& folder,
                                             const FolderListings::FolderState& state) {
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || stateOf(info) != state) {
        ::close(descriptor);
        return nullptr;
    }
    DIR* const entries = ::fdopendir(descriptor);
    if (entries == nullptr) {
        ::close(descriptor);
        return nullptr;
    }
    QSet<QByteArray> names;
    while (const struct dirent* entry = ::readdir(entries)) {
        names.insert(FolderNames::folded(entry->d_name));
    }
    ::closedir(entries);
    return std::make_shared<const FolderNames>(std::move(names));
}

} // namespace

FolderNames::FolderNames(QSet<QByteArray> folded)
    : m_folded(std::move(folded)) {}

bool FolderNames::holds(const QString& name) const {
    // A name in ASCII is its bytes, lowered where it is looked up, without a copy made for it.
    constexpr qsizetype longestAsciiLookup = 256;
    if (name.size() <= longestAsciiLookup &&
        std::all_of(name.cbegin(), name.cend(), [](QChar unit) { return unit.unicode() < 0x80; })) {
        std::array<char, longestAsciiLookup> lowered{};
        std::transform(name.cbegin(), name.cend(), lowered.begin(), [](QChar unit) {
            const auto c = static_cast<char>(unit.unicode());
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        return m_folded.contains(QByteArray::fromRawData(lowered.data(), name.size()));
    }
    return m_folded.contains(folded(QFile::encodeName(name)));
}

// Case folded and decomposed. Most names are ASCII, and are only lowered.
QByteArray FolderNames::folded(QByteArrayView name) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; })) {
        QByteArray lowered(name.size(), Qt::Uninitialized);
        std::transform(name.begin(), name.end(), lowered.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        return lowered;
    }
    return QFile::decodeName(name.toByteArray())
        .normalized(QString::NormalizationForm_D)
        .toCaseFolded()
        .toUtf8();
}

std::shared_ptr<const FolderNames> FolderListings::namesIn(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    struct stat info {};
    if (native.contains('\0') || ::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return nullptr;
    }
    const FolderState state = stateOf(info);
    const qint64 asked = now();
    const QMutexLocker lock(&m_mutex);
    const auto listed =
        std::find_if(m_listings.begin(), m_listings.end(),
                     [&folder](const Listing& listing) { return listing.folder == folder; });
    if (listed != m_listings.end()) {
        if (listed->state == state && asked - listed->listedAtNs < lifetimeNs) {
            return listed->names;
        }
        m_listings.erase(listed);
    }
    // Also a folder whose times lie ahead of this computer's clock.
    if (asked - state.modifiedNs < settledNs) {
        return nullptr;
    }
    std::shared_ptr<const FolderNames> names = listNames(native, state);
    if (names) {
        if (m_listings.size() >= keptListings) {
            m_listings.erase(m_listings.begin());
        }
        m_listings.push_back({folder, state, asked, names});
    }
    return names;
}

} // namespace dalvane::files
