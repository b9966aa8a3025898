/*
 * Builds the errors a file write can end with, each an errno value paired with a sentence for the
 * user. System failures take their sentence from the code; the others have fixed words and a code
 * chosen to fit, since several share EINVAL or EIO and only the sentence tells them apart.
 */
#include "platform/files/file_errors.h"

#include <cerrno>

namespace dalvane::files {

FileError systemFailure(int code) {
    // qt_error_string is strerror made safe for the engine's platform thread.
    return {code, qt_error_string(code)};
}

FileError unrepresentableDateFailure() {
    return {EINVAL,
            QStringLiteral("The new creation date is outside the range a file system can store.")};
}

// A FILETIME counts from this very moment, so the date would be stored as 0 ticks, the value that
// stands for no date.
FileError noDateFileTimeFailure() {
    return {EINVAL,
            QStringLiteral("The new creation date 1601-01-01 00:00:00 UTC cannot be written: "
                           "NTFS and SMB take it to mean that the file has no creation "
                           "date.")};
}

FileError notKeptFailure() {
    return {EIO, QStringLiteral("The file system accepted the new creation date of this file but "
                                "did not keep it.")};
}

FileError modificationTimeNotKeptFailure() {
    return {EIO, QStringLiteral("The file system accepted the new modification time of this file "
                                "but did not keep it.")};
}

FileError notRegularFileFailure() {
    return {EINVAL, QStringLiteral("Not a regular file")};
}

FileError unknownShareAttributeFailure() {
    return {EINVAL, QStringLiteral("The share's attribute is not in a form Dalvane knows.")};
}

FileError changedSinceReadFailure(const FileIdentity& expected, const FileIdentity& found) {
    // Only picks the sentence; that the identities differ is for the caller to have found. Inode 7
    // on both sides with sizes 100 and 120 is the same file changed, while inodes 7 and 9 are two
    // files.
    const bool sameFile = expected.device == found.device && expected.inode == found.inode;
    return {ESTALE,
            QStringLiteral("The file changed since it was read: ") +
                (sameFile ? QStringLiteral("its size or modification time is no longer the same.")
                          : QStringLiteral("its name now leads to another file."))};
}

} // namespace dalvane::files
