#pragma once

#include <QString>
#include <QStringList>

namespace dalvane::core {

// The movie files Dalvane offers and looks for, by extension: QuickTime and the ISO family that
// shares its boxes (MP4, iTunes video, 3GPP phones). Lower case, without the dot; a file matches
// whatever the letter case of its name.
inline QStringList movieExtensions() {
    return {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"),
            QStringLiteral("3gp")};
}

} // namespace dalvane::core
