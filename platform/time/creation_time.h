#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace dalvane::time {

// A creation date to the file system's own precision. NTFS and SMB keep 100 ns ticks and APFS
// keeps nanoseconds: putting back the date a file had needs every digit, finer than QDateTime's
// milliseconds.
struct CreationTime {
    // Since 1970-01-01 00:00:00 UTC; negative before it.
    qint64 seconds = 0;
    // 0 to 999 999 999, always counted forward from `seconds`.
    qint32 nanoseconds = 0;

    static CreationTime fromDateTime(const QDateTime& instant);
    // Rounded down to the millisecond.
    QDateTime toDateTime() const;

    // Nanoseconds since 1970-01-01 00:00:00 UTC, as a file's modification time is kept: exact both
    // ways for every time from 1677 to 2262.
    static CreationTime fromNanoseconds(qint64 nanoseconds);
    qint64 toNanoseconds() const;

    // "SECONDS.NNNNNNNNN" in decimal: exact, and the form the journal keeps.
    QString toText() const;
    static std::optional<CreationTime> fromText(const QString& text);

    friend bool operator==(const CreationTime&, const CreationTime&) = default;
};

} // namespace dalvane::time
