#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

namespace dalvane::files {

// Where Samba keeps what it tells SMB clients of a file that the disk's own file system cannot
// hold, the creation date among it (ksmbd reads and writes the same attribute).
inline constexpr const char* dosAttributesName = "user.DOSATTRIB";

// The contents of a user.DOSATTRIB blob of version 3, 4 or 5, every field of it: a blob is
// rewritten from these fields alone, so nothing it held may be left out. The layout is Samba's NDR
// of xattr_DOSATTRIB: a NUL-terminated text, padding to 2 bytes, the version (u16) and the union's
// level (u16, the version again), padding to 4 bytes, then the version's fields, little-endian.
struct DosAttributes {
    // Which fields hold a value (Samba's XATTR_DOSINFO_* bits).
    static constexpr quint32 attributesValid = 0x01;
    static constexpr quint32 eaSizeValid = 0x02;
    static constexpr quint32 sizeValid = 0x04;
    static constexpr quint32 allocationSizeValid = 0x08;
    static constexpr quint32 createTimeValid = 0x10;
    static constexpr quint32 changeTimeValid = 0x20;
    static constexpr quint32 itimeValid = 0x40;

    // The leading text without its NUL: empty, or the attributes as "0x" and hex digits (version
    // 3, and what Samba wrote before there were versions).
    QByteArray attributeText;
    quint16 version = 0;
    quint32 validFlags = 0;
    // FILE_ATTRIBUTE_* bits: archive, hidden, read-only and so on.
    quint32 attributes = 0;
    // Version 3 only.
    quint32 eaSize = 0;
    quint64 size = 0;
    quint64 allocationSize = 0;
    quint64 changeTime = 0;
    // Version 4 only: a FILETIME Samba keeps for its own use.
    quint64 itime = 0;
    // FILETIME: 100 ns ticks since 1601-01-01 UTC.
    quint64 createTime = 0;

    // The create time SMB clients are shown, when the blob holds one: Samba takes a zero for none.
    std::optional<quint64> shownCreateTime() const;
    // The same fields with `ticks` as the create time, the create-time flag added if it was not
    // set; the version, the text and every other field stay as they are.
    DosAttributes withCreateTime(quint64 ticks) const;

    friend bool operator==(const DosAttributes&, const DosAttributes&) = default;
};

// Nothing unless the blob is one whole, well-formed blob of version 3, 4 or 5: the text with its
// NUL, zeros in every padding byte, the level equal to the version, no flag the version has no
// field for, the exact length and not a byte more. Samba falls back to guessing from a blob it
// cannot decode (one without a NUL made a file look like a folder), so only such a blob may ever
// be rewritten.
std::optional<DosAttributes> decodeDosAttributes(QByteArrayView blob);

// The blob for `attributes`, laid out as Samba lays it out: decoding a blob and encoding it again
// gives the very same bytes.
QByteArray encodeDosAttributes(const DosAttributes& attributes);

} // namespace dalvane::files
