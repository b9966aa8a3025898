#include "platform/media/movie_metadata_reader.h"

#include "platform/media/box_source.h"
#include "platform/media/format_items.h"
#include "platform/media/meta_box_parser.h"
#include "platform/media/movie_header.h"
#include "platform/media/user_data_parser.h"

#include <QFile>
#include <QFileInfo>

namespace dalvane::media {

namespace {

// Metadata lives in `moov/meta` (phones) and `moov/udta` (everything else), the header's
// creation time in `moov/mvhd` (usually the first child); tracks, sample tables and media data
// are stepped over by their sizes, unread. The walk only ever descends moov, udta, meta, ilst,
// item, data, so however deep a hostile file nests its boxes, the depth read is six at most and
// nothing recurses.
void readMovie(BoxSource& source, const Box& moov, FormatItems& items,
               std::optional<QDateTime>& headerCreationTime) {
    BoxChildren children(source, moov);
    bool headerSeen = false;
    while (const auto child = children.next()) {
        if (child->type == fourCc("mvhd") && !headerSeen) {
            headerSeen = true;
            headerCreationTime = readMovieHeaderCreationTime(source, *child);
        } else if (child->type == fourCc("meta")) {
            MetaBoxParser(source, items).parse(*child);
        } else if (child->type == fourCc("udta")) {
            UserDataParser(source, items).parse(*child);
        }
    }
}

} // namespace

MovieMetadata readMovieMetadata(const QString& path) noexcept {
    try {
        // Opening a FIFO or a device would block or read without end.
        if (!QFileInfo(path).isFile()) {
            return {};
        }
        QFile file(path);
        // Unbuffered: QFile would otherwise read ahead 16 KB at every seek.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            return {};
        }
        return readMovieMetadata(file);
    } catch (...) {
        return {};
    }
}

MovieMetadata readMovieMetadata(QIODevice& device) noexcept {
    MovieMetadata result;
    try {
        BoxSource source(device);
        FormatItems items;
        // A top-level box may run past the end of a truncated file; what is there is read.
        BoxChildren topLevel(source, 0, source.size(), Overrun::CutAtParentEnd);
        while (const auto box = topLevel.next()) {
            if (box->type == fourCc("moov")) {
                readMovie(source, *box, items, result.movieHeaderCreationTime);
                break;
            }
        }
        result.formats = items.takeFormats();
        result.bytesRead = source.bytesRead();
        result.stoppedEarly = source.faulted() || source.truncated();
    } catch (...) {
        result.formats.clear();
        result.movieHeaderCreationTime.reset();
        result.stoppedEarly = true;
    }
    return result;
}

} // namespace dalvane::media
