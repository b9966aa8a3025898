#include "platform/media/movie_metadata_reader.h"

#include "platform/files/native_path.h"
#include "platform/files/safe_open.h"
#include "platform/media/box_source.h"
#include "platform/media/embedded_dates.h"
#include "platform/media/evidence_source.h"
#include "platform/media/format_items.h"
#include "platform/media/meta_box_parser.h"
#include "platform/media/movie_header.h"
#include "platform/media/telemetry_track.h"
#include "platform/media/user_data_parser.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dalvane::media {

namespace {

// The user type of the top-level `uuid` box that holds an XMP packet.
constexpr char xmpUuid[] = "\xBE\x7A\xCF\xCB\x97\xA9\x42\xE8\x9C\x71\x99\x94\x91\xE3\xAF\xAC";
// The user type of the `uuid` box in `moov` that holds user media data (`MTDT`).
constexpr char userMediaUuid[] = "USMT\x21\xD2\x4F\xCE\xBB\x88\x69\x5C\xFA\xC9\xC7\x40";
constexpr qint64 uuidSize = 16;
// An `MTDT` box names a few short items.
constexpr qint64 userMediaBytesRead = 4096;
// Version and flags in front of the children of an ISO `meta` box and the text of `xml `.
constexpr qint64 fullBoxFieldsSize = 4;

// The zone tag in the `MTDT` box of a `uuid` box of user media data.
void readUserMediaZone(BoxSource& source, const Box& box, std::vector<Evidence>& found) {
    const auto userType = source.bytes(box.payloadBegin - uuidSize, uuidSize);
    if (!userType || *userType != QByteArrayView(userMediaUuid, uuidSize)) {
        return;
    }
    BoxChildren children(source, box);
    while (const auto child = children.next()) {
        if (child->type != fourCc("MTDT")) {
            continue;
        }
        const auto bytes =
            source.bytes(child->payloadBegin, std::min(child->payloadSize(), userMediaBytesRead));
        const auto zone = bytes ? userMediaTimeZone(*bytes) : std::nullopt;
        if (zone) {
            found.push_back({Evidence::Kind::SonyTimeZone, *zone});
        }
        return;
    }
}

// The header's modification time where it is a real time that differs from its creation time.
void appendHeaderModified(BoxSource& source, const Box& mvhd, const MovieMetadata& result,
                          std::vector<Evidence>& found) {
    const std::optional<QDateTime> modified = readMovieHeaderModificationTime(source, mvhd);
    static const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
    if (modified && *modified != epoch && result.movieHeaderCreationTime &&
        *result.movieHeaderCreationTime != epoch && *modified != *result.movieHeaderCreationTime) {
        found.push_back({Evidence::Kind::MovieHeaderModified, modified->toString(Qt::ISODate)});
    }
}

// Metadata lives in `moov/meta` (phones) and `moov/udta` (everything else), the header's
// creation time in `moov/mvhd` (usually the first child); tracks, sample tables and media data
// are stepped over by their sizes, unread. The walk only ever descends moov, udta, meta, ilst,
// item, data, so however deep a hostile file nests its boxes, the depth read is six at most and
// nothing recurses. With evidence asked for, each track's sample description is looked at too,
// to find the first payloads of a telemetry track (a fixed depth of four more), and the `MTDT`
// box of a user media `uuid` box (one more).
void readMovie(BoxSource& source, const Box& moov, FormatItems& items, MovieMetadata& result,
               std::vector<Evidence>* evidence) {
    BoxChildren children(source, moov);
    bool headerSeen = false;
    bool gpsTimeSeen = false;
    while (const auto child = children.next()) {
        if (child->type == fourCc("mvhd") && !headerSeen) {
            headerSeen = true;
            result.movieHeaderCreationTime = readMovieHeaderCreationTime(source, *child);
            if (evidence != nullptr) {
                readEvidenceSource(source, Evidence::Kind::MovieDuration, *evidence,
                                   [&source, &child](std::vector<Evidence>& found) {
                                       if (const auto duration =
                                               readMovieHeaderDuration(source, *child)) {
                                           found.push_back({Evidence::Kind::MovieDuration,
                                                            QString::number(*duration, 'f', 3)});
                                       }
                                   });
                readEvidenceSource(source, Evidence::Kind::MovieHeaderModified, *evidence,
                                   [&source, &child, &result](std::vector<Evidence>& found) {
                                       appendHeaderModified(source, *child, result, found);
                                   });
            }
        } else if (child->type == fourCc("meta")) {
            MetaBoxParser(source, items).parse(*child);
        } else if (child->type == fourCc("udta")) {
            UserDataParser(source, items, evidence).parse(*child);
        } else if (child->type == fourCc("uuid") && evidence != nullptr) {
            readEvidenceSource(source, Evidence::Kind::SonyTimeZone, *evidence,
                               [&source, &child](std::vector<Evidence>& found) {
                                   readUserMediaZone(source, *child, found);
                               });
        } else if (child->type == fourCc("trak") && evidence != nullptr && !gpsTimeSeen) {
            gpsTimeSeen = readEvidenceSource(source, Evidence::Kind::GpsTime, *evidence,
                                             [&source, &child](std::vector<Evidence>& found) {
                                                 readTelemetryGpsTime(source, *child, found);
                                             });
        }
    }
}

// The XMP packet of a top-level `uuid` box, when it is XMP's.
void readXmpUuid(BoxSource& source, const Box& box, std::vector<Evidence>& found) {
    const auto userType = source.bytes(box.payloadBegin - uuidSize, uuidSize);
    if (!userType || *userType != QByteArrayView(xmpUuid, uuidSize)) {
        return;
    }
    const auto packet =
        source.bytes(box.payloadBegin, std::min(box.payloadSize(), evidenceBytesRead));
    if (packet) {
        appendXmpEvidence(*packet, found);
    }
}

// Sony's XML in a top-level `meta` box.
void readSonyXml(BoxSource& source, const Box& box, std::vector<Evidence>& found) {
    BoxChildren children(source, box.payloadBegin + fullBoxFieldsSize, box.end);
    while (const auto child = children.next()) {
        if (child->type != fourCc("xml ") || child->payloadSize() < fullBoxFieldsSize) {
            continue;
        }
        const auto xml =
            source.bytes(child->payloadBegin + fullBoxFieldsSize,
                         std::min(child->payloadSize() - fullBoxFieldsSize, evidenceBytesRead));
        const auto date = xml ? sonyCreationDate(*xml) : std::nullopt;
        if (date) {
            found.push_back({Evidence::Kind::SonyCreationDate, *date});
        }
        return;
    }
}

// A top-level `uuid` box with an XMP packet, or a top-level `meta` box with Sony's XML, each read
// apart from the metadata.
void readTopLevelEvidence(BoxSource& source, const Box& box, std::vector<Evidence>& evidence) {
    if (box.type == fourCc("uuid")) {
        readEvidenceSource(
            source, Evidence::Kind::XmpPacket, evidence,
            [&source, &box](std::vector<Evidence>& found) { readXmpUuid(source, box, found); });
    } else if (box.type == fourCc("meta")) {
        readEvidenceSource(
            source, Evidence::Kind::SonyCreationDate, evidence,
            [&source, &box](std::vector<Evidence>& found) { readSonyXml(source, box, found); });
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

MovieMetadata readFrom(BoxSource& source, ReadOptions options) {
    MovieMetadata result;
    FormatItems items;
    std::vector<Evidence>* evidence = options.collectEvidence ? &result.evidence : nullptr;
    // A top-level box may run past the end of a truncated file; what is there is read. Without
    // evidence asked for, nothing after `moov` is: XMP and Sony's XML may follow it.
    BoxChildren topLevel(source, 0, source.size(), Overrun::CutAtParentEnd);
    while (const auto box = topLevel.next()) {
        if (box->type == fourCc("moov")) {
            result.isMovie = true;
            readMovie(source, *box, items, result, evidence);
            break;
        }
        if (evidence != nullptr) {
            readTopLevelEvidence(source, *box, *evidence);
        }
    }
    // The boxes after `moov`, which a read without evidence never looks at: whatever is wrong
    // with them takes nothing from what was read before.
    if (evidence != nullptr && result.isMovie) {
        const BoxSource::EvidenceRead afterMovie(source);
        while (const auto box = topLevel.next()) {
            readTopLevelEvidence(source, *box, *evidence);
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

MovieMetadata readMovieMetadata(const QString& path, ReadOptions options) noexcept {
    try {
        const std::optional<QByteArray> native = files::nativePath(path);
        // A pipe or a device is refused before anything is read.
        const int descriptor = native ? files::openNamedNoFollow(native->constData()) : -1;
        if (descriptor < 0) {
            return {};
        }
        struct stat info {};
        MovieMetadata result;
        if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
            result = readMovieMetadata(descriptor, info.st_size, options);
        }
        ::close(descriptor);
        return result;
    } catch (...) {
        return {};
    }
}

MovieMetadata readMovieMetadata(int descriptor, qint64 size, ReadOptions options) noexcept {
    try {
        BoxSource source(descriptor, size);
        return readFrom(source, options);
    } catch (...) {
        return failedRead();
    }
}

MovieMetadata readMovieMetadata(QIODevice& device, ReadOptions options) noexcept {
    try {
        BoxSource source(device);
        return readFrom(source, options);
    } catch (...) {
        return failedRead();
    }
}

} // namespace dalvane::media
