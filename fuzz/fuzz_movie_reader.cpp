// Feeds arbitrary bytes to the movie metadata reader as a movie file, through the path-based entry
// the program uses: the bytes are the content of an in-memory file that is opened by its path.
// Inputs up to a few megabytes (scripts/fuzz sets -max_len) reach the box and byte limits.
#include "movie_file.h"
#include "platform/media/movie_metadata_reader.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int descriptor = movieFileHolding(data, size);
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(descriptor);
    // With the other dates asked for, the reader walks every box it would walk without them, and
    // more: the XMP and GoPro boxes, the sample tables of each track, the boxes after moov.
    const dalvane::media::MovieMetadata metadata =
        dalvane::media::readMovieMetadata(path, {.collectEvidence = true});

    // What callers rely on beyond not crashing: no empty format is listed, no more items nor
    // longer values than the caps, and a movie header's creation time is a valid instant in UTC
    // that the internet date form can write (years 1904 to 9999).
    std::size_t items = 0;
    for (const auto& format : metadata.formats) {
        if (format.items.empty()) {
            std::abort();
        }
        items += format.items.size();
        for (const auto& item : format.items) {
            if (item.value && item.value->size() > 1024) {
                std::abort();
            }
        }
    }
    if (items > 1000) {
        std::abort();
    }
    if (const auto& created = metadata.movieHeaderCreationTime) {
        if (!created->isValid() || created->timeSpec() != Qt::UTC ||
            created->date().year() < 1904 || created->date().year() > 9999) {
            std::abort();
        }
    }
    // Each piece of evidence is a short text: a date, a zone, a length; a source that says why it
    // adds none says so in a sentence.
    for (const auto& found : metadata.evidence) {
        if (found.text.size() > (found.unread ? 128 : 64)) {
            std::abort();
        }
    }
    return 0;
}
