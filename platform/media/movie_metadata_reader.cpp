#include "platform/media/movie_metadata_reader.h"

#include "platform/media/box_source.h"
#include "platform/media/format_items.h"
#include "platform/media/meta_box_parser.h"
#include "platform/media/movie_header.h"
#include "platform/media/user_data_parser.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::vector<QString> limitsReached(const BoxSource& source, const FormatItems& items) {
    std::vector<QString> reached;
    if (source.boxLimitReached()) {
        reached.push_back(QStringLiteral("The movie has more than %1 boxes; the rest of its "
                                         "metadata was not read.")
                              .arg(source.limits().maxBoxes));
    }
    if (source.byteLimitReached()) {
        reached.push_back(QStringLiteral("The movie's metadata is larger than %1 bytes; the rest "
                                         "of it was not read.")
                              .arg(source.limits().maxKeptBytes));
    }
    if (items.itemsDropped()) {
        reached.push_back(QStringLiteral("The movie has more than %1 metadata items; the rest "
                                         "were not read.")
                              .arg(items.limits().maxItems));
    }
    if (items.valueCut()) {
        reached.push_back(QStringLiteral("A metadata value longer than %1 characters was cut.")
                              .arg(items.limits().maxValueLength));
    }
    return reached;
}

MovieMetadata readFrom(BoxSource& source) {
    MovieMetadata result;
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
    result.stoppedEarly = source.faulted() || source.truncated() || items.itemsDropped();
    result.limitsReached = limitsReached(source, items);
    result.readErrorCode = source.readErrorCode();
    return result;
}

MovieMetadata failedRead() {
    MovieMetadata result;
    result.stoppedEarly = true;
    return result;
}

} // namespace

MovieMetadata readMovieMetadata(const QString& path) noexcept {
    try {
        if (path.contains(QChar(u'\0'))) {
            return {};
        }
        // Without O_NONBLOCK, a pipe put in the movie's place would block the open; a pipe or a
        // device is refused before anything is read.
        const int descriptor =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            return {};
        }
        struct stat info {};
        MovieMetadata result;
        if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
            result = readMovieMetadata(descriptor, info.st_size);
        }
        ::close(descriptor);
        return result;
    } catch (...) {
        return {};
    }
}

MovieMetadata readMovieMetadata(int descriptor, qint64 size) noexcept {
    try {
        BoxSource source(descriptor, size);
        return readFrom(source);
    } catch (...) {
        return failedRead();
    }
}

MovieMetadata readMovieMetadata(QIODevice& device) noexcept {
    try {
        BoxSource source(device);
        return readFrom(source);
    } catch (...) {
        return failedRead();
    }
}

} // namespace dalvane::media
