#include "platform/files/mount_info_linux.h"

#include "platform/files/regular_file.h"

#include <QFile>
#include <QList>
#include <array>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace dalvane::files {

namespace {

// The mount id /proc/self/mountinfo lists (Linux 5.8 and later), newer than some system headers.
#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif

// statmount() (Linux 6.8), newer than these system headers: its number, the request and the part of
// the answer read here, laid out as <linux/mount.h> lays them out.
#ifndef SYS_statmount
#define SYS_statmount 457
#endif

struct StatmountRequest {
    std::uint32_t size;
    std::uint32_t spare;
    std::uint64_t mountId;
    std::uint64_t param;
};

struct StatmountAnswer {
    std::uint32_t size;
    std::uint32_t spare1;
    std::uint64_t mask;
    std::uint32_t deviceMajor;
    std::uint32_t deviceMinor;
    std::uint64_t magic;
    std::uint32_t superBlockFlags;
    std::uint32_t fileSystemType;
    std::uint64_t mountId;
    std::uint64_t parentId;
    std::uint32_t oldMountId;
    std::uint32_t oldParentId;
    std::uint64_t mountAttributes;
};

constexpr std::uint64_t statmountSuperBlockBasic = 0x1;
constexpr std::uint64_t statmountMountBasic = 0x2;
constexpr std::uint32_t superBlockReadOnly = 0x1;
constexpr std::uint64_t mountAttributeReadOnly = 0x1;
// The size of the answer's fixed part, which the kernel wants room for whatever is asked.
constexpr std::size_t statmountAnswerSize = 512;

// mountinfo writes a space, tab, line break or backslash in a field as a three-digit octal escape.
QByteArray unescaped(const QByteArray& field) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            text += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

} // namespace

std::optional<Mount> mountOf(const RegularFile& file) {
    struct statx info {};
    std::optional<quint64> mountId;
    if (::statx(file.descriptor(), "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_MNT_ID,
                &info) == 0 &&
        (info.stx_mask & STATX_MNT_ID) != 0) {
        mountId = info.stx_mnt_id;
    }
    const auto device = static_cast<dev_t>(file.identity().device);
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountInfo.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Read whole: the kernel makes the text as it is read, and a line read apart may mix two
    // states.
    const QList<QByteArray> lines = mountInfo.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf(QByteArray("-"));
        if (fields.size() < 5 || separator < 0 || separator + 3 >= fields.size()) {
            continue;
        }
        const QList<QByteArray> numbers = fields[2].split(':');
        if (numbers.size() != 2) {
            continue;
        }
        const dev_t lineDevice = makedev(numbers[0].toUInt(), numbers[1].toUInt());
        const bool matches = mountId ? fields[0].toULongLong() == *mountId : lineDevice == device;
        if (matches) {
            return Mount{lineDevice, unescaped(fields[separator + 2]),
                         fields[separator + 3].split(',')};
        }
    }
    return std::nullopt;
}

std::optional<bool> mountIsReadOnly(quint64 mountId) {
    const StatmountRequest request{sizeof(StatmountRequest), 0, mountId,
                                   statmountSuperBlockBasic | statmountMountBasic};
    alignas(StatmountAnswer) std::array<char, statmountAnswerSize> buffer{};
    if (::syscall(SYS_statmount, &request, buffer.data(), buffer.size(), 0) != 0) {
        return std::nullopt;
    }
    StatmountAnswer answer{};
    std::memcpy(&answer, buffer.data(), sizeof answer);
    const std::uint64_t both = statmountSuperBlockBasic | statmountMountBasic;
    if ((answer.mask & both) != both) {
        return std::nullopt;
    }
    return (answer.superBlockFlags & superBlockReadOnly) != 0 ||
           (answer.mountAttributes & mountAttributeReadOnly) != 0;
}

} // namespace dalvane::files
