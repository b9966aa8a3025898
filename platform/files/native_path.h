#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace dalvane::files {

// The path in the form the system's calls take, or nothing when it holds a NUL: no file name can,
// and the calls would silently stop at it and reach another file.
std::optional<QByteArray> nativePath(const QString& path);

} // namespace dalvane::files
