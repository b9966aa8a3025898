/*
 * Evicts a file from the page cache and then verifies the result. posix_fadvise() is only advice
 * and can succeed with pages still in memory, so mincore() has the last word.
 */
#include "tests/support/page_cache.h"

#include <QFile>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dalvane::testing {

namespace {

// Whether any page of the file is still in memory, asked of the system with mincore().
bool anyPageResident(int descriptor, off_t size) {
    // mmap() rejects a length of zero, and an empty file has no pages that could stay.
    if (size == 0) {
        return false;
    }
    void* mapping = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, descriptor, 0);
    // What cannot be checked counts as resident, so an eviction is reported only when confirmed.
    if (mapping == MAP_FAILED) {
        return true;
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // One byte per page, rounded up: with 4096-byte pages, 4097 bytes need (4097 + 4095) / 4096 =
    // 2 entries.
    std::vector<unsigned char> resident(size_t((size + pageSize - 1) / pageSize));
    const bool asked = ::mincore(mapping, size_t(size), resident.data()) == 0;
    ::munmap(mapping, size_t(size));
    if (!asked) {
        return true;
    }
    for (const unsigned char page : resident) {
        if ((page & 1U) != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool evictFromPageCache(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat info {};
    // The sync comes first because the advice leaves dirty pages in memory.
    const bool evicted = ::fstat(descriptor, &info) == 0 && ::fdatasync(descriptor) == 0 &&
                         ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED) == 0 &&
                         !anyPageResident(descriptor, info.st_size);
    ::close(descriptor);
    return evicted;
}

} // namespace dalvane::testing
