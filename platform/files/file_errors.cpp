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

FileError notKeptFailure() {
    return {EIO, QStringLiteral("The file system accepted the new creation date of this file but "
                                "did not keep it.")};
}

} // namespace dalvane::files
