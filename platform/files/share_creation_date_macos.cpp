#include "platform/files/file_errors.h"
#include "platform/files/share_creation_date.h"

#include <cerrno>

namespace dalvane::files {

// APFS and HFS+ keep creation dates of their own, which a Mac that shares a disk serves as they
// are: no file's date lives in user.DOSATTRIB here.
std::optional<ShareAttribute> readShareAttribute(const RegularFile& /*file*/) {
    return std::nullopt;
}

CreationDateSupport shareCreationDateSupport(const RegularFile& /*file*/,
                                             const std::optional<ShareAttribute>& /*attribute*/,
                                             CreationDateSupport onDisk) {
    return onDisk;
}

std::optional<FileError> writeShareCreationTime(const RegularFile& /*file*/,
                                                const ShareAttribute& /*attribute*/,
                                                const CreationTime& /*time*/) {
    return systemFailure(ENOTSUP);
}

std::optional<FileError> restoreShareAttribute(const RegularFile& /*file*/,
                                               const QByteArray& /*bytes*/) {
    return systemFailure(ENOTSUP);
}

} // namespace dalvane::files
