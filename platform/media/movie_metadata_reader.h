#pragma once

#include "platform/media/movie_metadata.h"

#include <QString>
#include <QtGlobal>

class QIODevice;

namespace dalvane::media {

// A path that is missing, unreadable or not a regular file yields no formats. The file is opened
// without blocking and checked to be a regular file before anything is read; a link named directly
// is resolved once and its target opened without following a link (files/safe_open.h).
MovieMetadata readMovieMetadata(const QString& path, ReadOptions options = {}) noexcept;
// Reads the regular file open on `descriptor`, whose size is `size`, with pread: the descriptor's
// offset is left alone and it stays open.
MovieMetadata readMovieMetadata(int descriptor, qint64 size, ReadOptions options = {}) noexcept;
// Reads from offset 0 of a random-access device opened for reading and leaves its position
// anywhere; a sequential or closed device yields no formats.
MovieMetadata readMovieMetadata(QIODevice& device, ReadOptions options = {}) noexcept;

} // namespace dalvane::media
