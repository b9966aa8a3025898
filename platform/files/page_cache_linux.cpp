#include "platform/files/page_cache.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dalvane::files {

namespace {

// cachestat(2), Linux 6.5 and later; the C library has no wrapper for it yet.
#ifndef SYS_cachestat
constexpr long cachestatCall = 451;
#else
constexpr long cachestatCall = SYS_cachestat;
#endif

struct CachestatRange {
    std::uint64_t offset;
    std::uint64_t length;
};

struct Cachestat {
    std::uint64_t cached;
    std::uint64_t dirty;
    std::uint64_t writeback;
    std::uint64_t evicted;
    std::uint64_t recentlyEvicted;
};

// A movie's first box headers lie in its first pages.
constexpr std::uint64_t startLength = std::uint64_t{16} * 1024;

} // namespace

std::optional<bool> startIsInMemory(int descriptor, qint64 size) {
    if (size <= 0) {
        return true;
    }
    const std::uint64_t length = std::min<std::uint64_t>(std::uint64_t(size), startLength);
    const CachestatRange range{0, length};
    Cachestat pages{};
    if (::syscall(cachestatCall, descriptor, &range, &pages, 0) != 0) {
        return std::nullopt;
    }
    static const auto pageSize = std::uint64_t(::sysconf(_SC_PAGESIZE));
    return pages.cached >= (length + pageSize - 1) / pageSize;
}

void adviseScatteredReads(int descriptor) {
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_RANDOM);
}

} // namespace dalvane::files
