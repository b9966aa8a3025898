#pragma once

#include "platform/files/creation_date.h"
#include "platform/files/creation_date_support.h"
#include "platform/files/dos_attributes.h"

#include <QByteArray>
#include <optional>

namespace dalvane::files {

class RegularFile;

// The creation date SMB clients see of a file that a Samba (or ksmbd) server shares from a disk
// whose file system cannot keep one: the server keeps it in the file's user.DOSATTRIB, and shows a
// value written there at once. Read and written on the server itself, through the file's one
// descriptor.
struct ShareAttribute {
    // As read, to the byte: what an undo puts back.
    QByteArray bytes;
    // Nothing when the blob is not in a form Dalvane knows; it is then never written.
    std::optional<DosAttributes> decoded;

    // The creation date SMB clients are shown, when the blob holds one.
    std::optional<CreationTime> shownCreationTime() const;
};

// The file's user.DOSATTRIB, where its file system cannot keep a creation date itself: nothing on
// a file system that can (ntfs-3g, a mounted SMB share, and every one on macOS) or for a file
// without the attribute.
std::optional<ShareAttribute> readShareAttribute(const RegularFile& file);

// The creation date SMB clients are shown, from the file's user.DOSATTRIB; nothing where
// readShareAttribute() finds none, or the blob holds no date Dalvane can read.
std::optional<CreationTime> readShareCreationTime(const RegularFile& file);

// What can be done with the creation date a file's user.DOSATTRIB holds (`attribute`, as
// readShareAttribute() answered), when `onDisk` (what its file system can store) says no: the
// answer of a file with such an attribute, `onDisk` itself for any other file. Nothing is written.
CreationDateSupport shareCreationDateSupport(const RegularFile& file,
                                             const std::optional<ShareAttribute>& attribute,
                                             CreationDateSupport onDisk);

// readCreationDate() and creationDateSupport() of an open file, with its user.DOSATTRIB as
// readShareAttribute() just answered: a read that shows both asks the file system for the
// attribute once.
std::optional<QDateTime> readCreationDate(const RegularFile& file,
                                          const std::optional<ShareAttribute>& attribute);
CreationDateSupport creationDateSupport(const RegularFile& file,
                                        const std::optional<ShareAttribute>& attribute);

// Rewrites `attribute` in the form it has, with `time` as its create time, through the file's
// descriptor, then reads the blob back from the file system: nothing returned means the file now
// holds the very bytes written. An attribute that is not in a form Dalvane knows is refused.
std::optional<FileError> writeShareCreationTime(const RegularFile& file,
                                                const ShareAttribute& attribute,
                                                const CreationTime& time);

// Puts `bytes`, a blob journaled before a change, back as the file's user.DOSATTRIB, and reads them
// back: nothing returned means the file holds them again, to the byte. Bytes that Dalvane cannot
// decode (a journal edited by hand) are refused, and so is a file that no longer has the attribute.
std::optional<FileError> restoreShareAttribute(const RegularFile& file, const QByteArray& bytes);

} // namespace dalvane::files
