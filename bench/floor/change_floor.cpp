// Changes every movie in one folder on an ntfs-3g volume the cheapest way the task allows, the
// physical reference for `dalvane-cli fix`: per movie one open, one statx for the size, preads that
// walk the box headers to the metadata box and read it to find the recording date (the first
// "YYYY-MM-DDTHH:MM:SS+HH:MM" text in it), the old creation date read (fgetxattr), one line
// appended to a journal, the new date set (fsetxattr) and read back (fgetxattr); the journal is
// flushed (fsync) once per run, before the first write. Prints the number of movies changed.
//
// Usage: bench_change_floor FOLDER JOURNAL
//        bench_change_floor --reset FOLDER    gives every movie the creation date 2000-01-01, so
//                                             that the next run has every movie to change
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* attribute = "system.ntfs_crtime";
constexpr std::size_t blockSize = std::size_t{16} * 1024;
// 100 ns ticks from 1601-01-01 to 1970-01-01.
constexpr std::int64_t unixEpochTicks = 116'444'736'000'000'000;
constexpr std::int64_t ticksPerSecond = 10'000'000;
// 2000-01-01T00:00:00Z.
constexpr std::uint64_t resetTicks = unixEpochTicks + std::int64_t{946'684'800} * ticksPerSecond;

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

constexpr std::uint32_t fourCc(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) |
           (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

struct Box {
    std::uint32_t type = 0;
    std::uint64_t payload = 0;
    std::uint64_t end = 0;
};

// The box whose header is at `offset` in `bytes` (which start at file offset `base`).
bool boxAt(const unsigned char* bytes, std::size_t length, std::uint64_t base, std::uint64_t offset,
           std::uint64_t parentEnd, Box& box) {
    if (offset < base || offset + 8 > base + length) {
        return false;
    }
    const unsigned char* header = bytes + (offset - base);
    std::uint64_t size = bigEndian32(header);
    box.type = bigEndian32(header + 4);
    box.payload = offset + 8;
    if (size == 0) {
        size = parentEnd - offset;
    }
    if (size < 8) {
        return false;
    }
    box.end = std::min(offset + size, parentEnd);
    return true;
}

int digits(const char* text, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 to the date (Howard Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The first date with an offset in the bytes, as FILETIME ticks; 0 when there is none.
std::uint64_t recordingTicks(const unsigned char* bytes, std::size_t length) {
    const char* text = reinterpret_cast<const char*>(bytes);
    for (std::size_t i = 0; i + 25 <= length; ++i) {
        const char* at = text + i;
        if (at[4] != '-' || at[7] != '-' || at[10] != 'T' || at[13] != ':' || at[16] != ':' ||
            (at[19] != '+' && at[19] != '-')) {
            continue;
        }
        const int year = digits(at, 4);
        const int month = digits(at + 5, 2);
        const int day = digits(at + 8, 2);
        const int hour = digits(at + 11, 2);
        const int minute = digits(at + 14, 2);
        const int second = digits(at + 17, 2);
        const int offsetHours = digits(at + 20, 2);
        const int offsetMinutes = digits(at + (at[22] == ':' ? 23 : 22), 2);
        if (std::min({year, month, day, hour, minute, second, offsetHours, offsetMinutes}) < 0) {
            continue;
        }
        const std::int64_t offset =
            (offsetHours * 60 + offsetMinutes) * 60 * (at[19] == '+' ? 1 : -1);
        const std::int64_t unixSeconds =
            daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 +
            minute * 60 + second - offset;
        return std::uint64_t(unixEpochTicks + unixSeconds * ticksPerSecond);
    }
    return 0;
}

// The recording date of the open movie: the top-level headers read to moov, then its children to a
// meta box (in moov or in moov/udta), which is read whole and searched.
std::uint64_t recordingDate(int descriptor, std::uint64_t size) {
    std::array<unsigned char, blockSize> block{};
    std::uint64_t base = 0;
    std::size_t length = 0;
    const auto load = [&](std::uint64_t offset) {
        const ssize_t got = ::pread(descriptor, block.data(), block.size(), off_t(offset));
        base = offset;
        length = got > 0 ? std::size_t(got) : 0;
        return got > 0;
    };
    Box box;
    for (std::uint64_t offset = 0; offset + 8 <= size; offset = box.end) {
        if (!boxAt(block.data(), length, base, offset, size, box) &&
            (!load(offset) || !boxAt(block.data(), length, base, offset, size, box))) {
            return 0;
        }
        if (box.type != fourCc("moov")) {
            continue;
        }
        std::uint64_t parentEnd = box.end;
        Box child;
        for (std::uint64_t inner = box.payload; inner + 8 <= parentEnd; inner = child.end) {
            if (!boxAt(block.data(), length, base, inner, parentEnd, child) &&
                (!load(inner) || !boxAt(block.data(), length, base, inner, parentEnd, child))) {
                return 0;
            }
            if (child.type == fourCc("udta")) {
                parentEnd = child.end;
                child.end = child.payload;
                continue;
            }
            if (child.type == fourCc("meta")) {
                if (child.end > base + length && !load(child.payload)) {
                    return 0;
                }
                const std::uint64_t from = std::max(child.payload, base);
                const std::uint64_t to = std::min(child.end, base + length);
                return recordingTicks(block.data() + (from - base), std::size_t(to - from));
            }
        }
        return 0;
    }
    return 0;
}

std::vector<std::string> moviesIn(const std::string& folder) {
    std::vector<std::string> paths;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return paths;
    }
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] != '.') {
            paths.push_back(folder + '/' + entry->d_name);
        }
    }
    ::closedir(directory);
    std::sort(paths.begin(), paths.end());
    return paths;
}

int reset(const std::string& folder) {
    for (const std::string& path : moviesIn(folder)) {
        if (::setxattr(path.c_str(), attribute, &resetTicks, sizeof resetTicks, 0) != 0) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

struct Change {
    int descriptor = -1;
    std::string path;
    std::uint64_t before = 0;
    std::uint64_t after = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "--reset") == 0) {
        return reset(argv[2]);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER JOURNAL | --reset FOLDER\n", argv[0]);
        return 2;
    }
    const int journal = ::open(argv[2], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (journal < 0) {
        std::perror(argv[2]);
        return 1;
    }
    // The run: each movie opened, its recording date found and its old date read; all of it
    // journaled and flushed once before the first write.
    std::vector<Change> changes;
    for (const std::string& path : moviesIn(argv[1])) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        struct statx info {};
        Change change{descriptor, path, 0, 0};
        if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_SIZE | STATX_TYPE, &info) != 0 ||
            !S_ISREG(info.stx_mode) ||
            (change.after = recordingDate(descriptor, info.stx_size)) == 0 ||
            ::fgetxattr(descriptor, attribute, &change.before, sizeof change.before) !=
                sizeof change.before ||
            change.before == change.after) {
            ::close(descriptor);
            continue;
        }
        const std::string line = "{\"path\":\"" + path +
                                 "\",\"before\":" + std::to_string(change.before) +
                                 ",\"after\":" + std::to_string(change.after) + "}\n";
        if (::write(journal, line.data(), line.size()) != ssize_t(line.size())) {
            std::perror(argv[2]);
            return 1;
        }
        changes.push_back(std::move(change));
    }
    if (::fsync(journal) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    int changed = 0;
    for (const Change& change : changes) {
        std::uint64_t readBack = 0;
        if (::fsetxattr(change.descriptor, attribute, &change.after, sizeof change.after, 0) == 0 &&
            ::fgetxattr(change.descriptor, attribute, &readBack, sizeof readBack) ==
                sizeof readBack &&
            readBack == change.after) {
            ++changed;
        } else {
            std::fprintf(stderr, "%s: not changed\n", change.path.c_str());
        }
        ::close(change.descriptor);
    }
    ::close(journal);
    std::printf("%d\n", changed);
    return 0;
}
