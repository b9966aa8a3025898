#pragma once

#include "platform/files/creation_date.h"

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace dalvane::files {

class RegularFile;

// Bytes of a file replaced where they are: `expected` is what the file must hold at `offset` for
// `wanted` to go there. Both have the same length, so no byte of the rest moves.
struct ByteReplacement {
    qint64 offset = 0;
    QByteArray expected;
    QByteArray wanted;
};

// Writes every replacement into the open `file` through a second descriptor opened for writing on
// the same file (never through its path), flushes the data to the disk, and reads each range back
// once the system has let go of the pages it kept of them. Nothing is written unless the file is
// still as it was opened and every range still holds what it is expected to: a file that another
// program wrote since, or whose bytes are not the ones planned, is refused before the first byte.
// Nothing returned means the file now holds every wanted byte. The content write moves the
// modification time as any write does; putting it back is the caller's.
std::optional<FileError> replaceBytes(const RegularFile& file,
                                      const std::vector<ByteReplacement>& replacements);

// What the file holds at each range now, read through its descriptor; nothing when a read fails
// or the file is shorter.
std::optional<std::vector<QByteArray>> readRanges(const RegularFile& file,
                                                  const std::vector<ByteReplacement>& replacements);

} // namespace dalvane::files
