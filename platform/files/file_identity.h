#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace dalvane::files {

// What tells one file from another and from its own earlier self: the device and inode it lives
// on, and its size and modification time. A path swapped for a link or for another file, or a
// file rewritten in place, no longer has the identity it had when it was read.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    // Nanoseconds since 1970-01-01 UTC.
    qint64 modifiedNs = 0;

    // An opaque text that carries the identity through the metadata channel and back:
    // "device:inode:size:modifiedNs" in decimal.
    QString toText() const;
    static std::optional<FileIdentity> fromText(const QString& text);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace dalvane::files
