/*
 * Answers whether a file's creation date can be changed on macOS by asking the volume that holds
 * it for its mount flags. A path is made native and passed to statfs, an open file goes to fstatfs
 * by its descriptor, and both end in one check of the read-only flag. When the volume cannot be
 * asked, the answer is no, with the system's reason.
 */
#include "platform/files/creation_date_support.h"
#include "platform/files/file_errors.h"
#include "platform/files/native_path.h"
#include "platform/files/regular_file.h"
#include "platform/files/share_creation_date.h"

#include <cerrno>
#include <sys/mount.h>

namespace dalvane::files {

namespace {

// APFS and HFS+ keep a settable creation date; what stops a change is a read-only volume.
CreationDateSupport supportOn(const struct statfs& volume) {
    if ((volume.f_flags & MNT_RDONLY) != 0) {
        return {false, QStringLiteral("The disk that holds this file is read-only.")};
    }
    return {true, {}};
}

} // namespace

CreationDateSupport creationDateSupport(const QString& path) {
    const std::optional<QByteArray> native = nativePath(path);
    if (!native) {
        // No system call has run yet, so errno says nothing about this path and the code is given
        // outright.
        return {false, systemFailure(ENOENT).description};
    }
    struct statfs volume {};
    if (statfs(native->constData(), &volume) != 0) {
        return {false, systemFailure(errno).description};
    }
    return supportOn(volume);
}

CreationDateSupport creationDateSupport(const RegularFile& file) {
    struct statfs volume {};
    if (fstatfs(file.descriptor(), &volume) != 0) {
        return {false, systemFailure(errno).description};
    }
    return supportOn(volume);
}

// The attribute plays no part here: the volume alone decides.
CreationDateSupport creationDateSupport(const RegularFile& file,
                                        const std::optional<ShareAttribute>& /*attribute*/) {
    return creationDateSupport(file);
}

} // namespace dalvane::files
