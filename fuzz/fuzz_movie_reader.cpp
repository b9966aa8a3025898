// Feeds arbitrary bytes to the movie metadata reader as if they were a movie file.
#include "platform/media/movie_metadata_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const dalvane::media::MovieMetadata metadata = dalvane::media::readMovieMetadata(buffer);

    // What callers rely on beyond not crashing: no empty format is listed, and a movie header's
    // creation time is a valid instant in UTC that the internet date form can write (years 1904
    // to 9999).
    for (const auto& format : metadata.formats) {
        if (format.items.empty()) {
            std::abort();
        }
    }
    if (const auto& created = metadata.movieHeaderCreationTime) {
        if (!created->isValid() || created->timeSpec() != Qt::UTC ||
            created->date().year() < 1904 || created->date().year() > 9999) {
            std::abort();
        }
    }
    return 0;
}
