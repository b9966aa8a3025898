/*
 * Encodes a path for system calls once it is known to hold no NUL.
 */
#include "platform/files/native_path.h"

#include <QFile>

namespace dalvane::files {

std::optional<QByteArray> nativePath(const QString& path) {
    if (path.contains(QChar(u'\0'))) {
        return std::nullopt;
    }
    return QFile::encodeName(path);
}

} // namespace dalvane::files
