#pragma once

#include "platform/time/creation_time.h"

#include <QDateTime>
#include <QtGlobal>
#include <optional>

namespace dalvane::time {

// Windows FILETIME: 100 ns ticks since 1601-01-01 00:00:00 UTC, the unit in which NTFS and SMB
// keep creation times and in which ntfs-3g and the CIFS client expose them as extended attributes.
QDateTime fromFileTime(quint64 ticks);
// Nothing for an invalid instant or one before 1601 or past the year 60056.
std::optional<quint64> toFileTime(const QDateTime& instant);
// The same to the tick; nothing before 1601 or past the year 60056. Nanoseconds below a tick are
// dropped.
CreationTime creationTimeFromFileTime(quint64 ticks);
std::optional<quint64> fileTimeFromCreationTime(const CreationTime& time);

} // namespace dalvane::time
