// Reads every movie in one folder the cheapest way the task allows: open, statx for the birth time
// and size, and a few preads that walk the top-level box headers to moov and read moov's children
// headers looking for the metadata boxes (meta, udta). Prints one line per movie (name, birth time
// in nanoseconds, whether metadata was found), in name order.
//
// Usage: bench_floor FOLDER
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
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t blockSize = std::size_t{16} * 1024;

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

std::uint64_t bigEndian64(const unsigned char* bytes) {
    return (std::uint64_t(bigEndian32(bytes)) << 32) | bigEndian32(bytes + 4);
}

// A window of the file read with one pread, refilled only when a header lies outside it.
class Window {
public:
    explicit Window(int descriptor)
        : m_descriptor(descriptor) {}

    // The 16 bytes at `offset` (fewer at the end of the file), or nullptr on a read failure.
    const unsigned char* at(std::uint64_t offset, std::size_t& available) {
        if (offset < m_begin || offset + 16 > m_begin + m_length) {
            const ssize_t got =
                ::pread(m_descriptor, m_block.data(), m_block.size(), off_t(offset));
            if (got <= 0) {
                return nullptr;
            }
            m_begin = offset;
            m_length = std::size_t(got);
        }
        available = std::size_t(m_begin + m_length - offset);
        return m_block.data() + (offset - m_begin);
    }

private:
    int m_descriptor;
    std::array<unsigned char, blockSize> m_block{};
    std::uint64_t m_begin = 0;
    std::size_t m_length = 0;
};

struct Header {
    std::uint32_t type = 0;
    std::uint64_t payload = 0;
    std::uint64_t end = 0;
};

bool readHeader(Window& window, std::uint64_t offset, std::uint64_t parentEnd, Header& header) {
    std::size_t available = 0;
    const unsigned char* bytes = window.at(offset, available);
    if (bytes == nullptr || available < 8) {
        return false;
    }
    std::uint64_t size = bigEndian32(bytes);
    header.type = bigEndian32(bytes + 4);
    header.payload = offset + 8;
    if (size == 1 && available >= 16) {
        size = bigEndian64(bytes + 8);
        header.payload += 8;
    } else if (size == 0) {
        size = parentEnd - offset;
    }
    if (size < header.payload - offset) {
        return false;
    }
    header.end = std::min(offset + size, parentEnd);
    return true;
}

constexpr std::uint32_t fourCc(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) |
           (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

bool hasMetadata(int descriptor, std::uint64_t size) {
    Window window(descriptor);
    Header box;
    for (std::uint64_t offset = 0; offset + 8 <= size; offset = box.end) {
        if (!readHeader(window, offset, size, box)) {
            return false;
        }
        if (box.type != fourCc("moov")) {
            continue;
        }
        Header child;
        for (std::uint64_t inner = box.payload; inner + 8 <= box.end; inner = child.end) {
            if (!readHeader(window, inner, box.end, child)) {
                return false;
            }
            if (child.type == fourCc("meta") || child.type == fourCc("udta")) {
                return true;
            }
        }
        return false;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] != '.') {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        std::string path = folder;
        path += '/';
        path += name;
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
            continue;
        }
        struct statx info {};
        if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_BTIME | STATX_SIZE | STATX_TYPE, &info) !=
                0 ||
            !S_ISREG(info.stx_mode)) {
            ::close(descriptor);
            continue;
        }
        const bool metadata = hasMetadata(descriptor, info.stx_size);
        ::close(descriptor);
        std::printf("%s\t%lld%09u\t%d\n", name.c_str(),
                    static_cast<long long>(info.stx_btime.tv_sec), info.stx_btime.tv_nsec,
                    metadata ? 1 : 0);
    }
    return 0;
}
