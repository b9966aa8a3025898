#include "platform/media/telemetry_track.h"

#include "platform/media/byte_cursor.h"
#include "platform/media/embedded_dates.h"

#include <cmath>

namespace dalvane::media {

namespace {

// A payload holds a second or so of readings; its GPS time comes early in it.
constexpr qint64 payloadBytesRead = qint64{64} * 1024;
// The payloads looked at for a steady fix: GoPro writes one a second, and a fix is usually
// steady within a few seconds of the recording's start.
constexpr qsizetype payloadsRead = 10;
// Version and flags in front of a sample table's fields.
constexpr qint64 fullBoxFieldsSize = 4;
// Entry sizes of the sample tables: a size, an offset (32 or 64 bits), a run of chunks.
constexpr qint64 sizeEntry = 4;
constexpr qint64 wideOffsetEntry = 8;
constexpr qint64 chunkRunEntry = 12;

struct Payload {
    qint64 offset;
    qint64 size;
};

std::optional<Box> child(BoxSource& source, const Box& parent, quint32 type) {
    BoxChildren children(source, parent);
    while (const auto box = children.next()) {
        if (box->type == type) {
            return box;
        }
    }
    return std::nullopt;
}

// Up to `length` bytes of a full box's fields, after its version and flags.
std::optional<QByteArray> fields(BoxSource& source, const Box& box, qint64 length) {
    if (box.payloadSize() < fullBoxFieldsSize) {
        return std::nullopt;
    }
    return source.bytes(box.payloadBegin + fullBoxFieldsSize,
                        std::min(box.payloadSize() - fullBoxFieldsSize, length));
}

bool describesTelemetry(BoxSource& source, const Box& stsd) {
    const auto bytes = fields(source, stsd, 12);
    if (!bytes) {
        return false;
    }
    ByteCursor cursor(*bytes);
    const auto count = cursor.number<quint32>();
    const auto size = cursor.number<quint32>();
    const auto format = cursor.number<quint32>();
    return count && *count > 0 && size && format && *format == fourCc("gpmd");
}

// The sizes of the first payloads (`stsz`): one size for all, or one each.
std::vector<qint64> payloadSizes(BoxSource& source, const Box& stsz) {
    const auto bytes = fields(source, stsz, 8 + sizeEntry * payloadsRead);
    std::vector<qint64> sizes;
    if (!bytes) {
        return sizes;
    }
    ByteCursor cursor(*bytes);
    const auto fixed = cursor.number<quint32>();
    const auto count = cursor.number<quint32>();
    for (qsizetype index = 0; fixed && count && index < std::min<qsizetype>(*count, payloadsRead);
         ++index) {
        const auto size = *fixed != 0 ? fixed : cursor.number<quint32>();
        if (!size) {
            break;
        }
        sizes.push_back(*size);
    }
    return sizes;
}

// The offsets of the first chunks (`stco` or `co64`).
std::vector<qint64> chunkOffsets(BoxSource& source, const Box& offsets) {
    const bool wide = offsets.type == fourCc("co64");
    const auto bytes = fields(source, offsets, 4 + wideOffsetEntry * payloadsRead);
    std::vector<qint64> found;
    if (!bytes) {
        return found;
    }
    ByteCursor cursor(*bytes);
    const auto count = cursor.number<quint32>();
    for (qsizetype index = 0; count && index < std::min<qsizetype>(*count, payloadsRead); ++index) {
        const std::optional<quint64> offset =
            wide ? cursor.number<quint64>() : std::optional<quint64>(cursor.number<quint32>());
        if (!offset || *offset > quint64(source.size())) {
            break;
        }
        found.push_back(qint64(*offset));
    }
    return found;
}

// Where the first payloads lie: each chunk holds the payloads its run in `stsc` names, one after
// another from the chunk's offset.
std::vector<Payload> locatePayloads(BoxSource& source, const Box& stsc,
                                    const std::vector<qint64>& sizes,
                                    const std::vector<qint64>& offsets) {
    const auto bytes = fields(source, stsc, 4 + chunkRunEntry * payloadsRead);
    std::vector<Payload> payloads;
    if (!bytes) {
        return payloads;
    }
    ByteCursor cursor(*bytes);
    const auto count = cursor.number<quint32>();
    // Pairs of the first chunk (counted from 1) and how many payloads each chunk from it holds.
    std::vector<std::pair<quint32, quint32>> runs;
    for (qsizetype index = 0; count && index < std::min<qsizetype>(*count, payloadsRead); ++index) {
        const auto firstChunk = cursor.number<quint32>();
        const auto perChunk = cursor.number<quint32>();
        if (!firstChunk || !perChunk || !cursor.skip(4)) {
            break;
        }
        runs.emplace_back(*firstChunk, *perChunk);
    }
    std::size_t next = 0;
    for (std::size_t chunk = 0; chunk < offsets.size() && next < sizes.size(); ++chunk) {
        quint32 perChunk = 0;
        for (const auto& [firstChunk, runPerChunk] : runs) {
            if (firstChunk <= chunk + 1) {
                perChunk = runPerChunk;
            }
        }
        qint64 at = offsets[chunk];
        for (quint32 index = 0; index < perChunk && next < sizes.size(); ++index, ++next) {
            payloads.push_back({at, sizes[next]});
            at += sizes[next];
        }
    }
    return payloads;
}

// Seconds from one payload to the next: the first entry of the time-to-sample table (`stts`) in
// the media's time scale (`mdhd`, whose version 1 has 64-bit times before it).
std::optional<double> payloadSpacing(BoxSource& source, const Box& mdhd, const Box& stts) {
    const auto header = source.bytes(mdhd.payloadBegin, std::min<qint64>(mdhd.payloadSize(), 24));
    const auto times = fields(source, stts, 12);
    if (!header || header->isEmpty() || !times) {
        return std::nullopt;
    }
    ByteCursor headerCursor(*header);
    const bool wide = (*header)[0] == 1;
    // Zero stands for a field that is missing as for one that holds zero: neither gives a spacing.
    const quint32 scale =
        headerCursor.skip(wide ? 20 : 12) ? headerCursor.number<quint32>().value_or(0) : 0;
    ByteCursor timesCursor(*times);
    const quint32 count = timesCursor.number<quint32>().value_or(0);
    const quint32 delta = timesCursor.skip(4) ? timesCursor.number<quint32>().value_or(0) : 0;
    if (scale == 0 || count == 0 || delta == 0) {
        return std::nullopt;
    }
    return double(delta) / scale;
}

// A fix is steady when the next payload's GPS time comes one spacing later, give or take half of
// one: a stale reading is followed by a jump.
bool steady(const GpsClock& clock, const GpsClock& next, double spacing) {
    if (!clock.fixed || !clock.time.isValid() || !next.time.isValid()) {
        return false;
    }
    const double seconds = double(clock.time.msecsTo(next.time)) / 1000;
    return std::abs(seconds - spacing) <= spacing / 2;
}

} // namespace

void readTelemetryGpsTime(BoxSource& source, const Box& trak, std::vector<Evidence>& found) {
    const auto mdia = child(source, trak, fourCc("mdia"));
    const auto minf = mdia ? child(source, *mdia, fourCc("minf")) : std::nullopt;
    const auto stbl = minf ? child(source, *minf, fourCc("stbl")) : std::nullopt;
    if (!stbl) {
        return;
    }
    std::optional<Box> stsd;
    std::optional<Box> stsz;
    std::optional<Box> stsc;
    std::optional<Box> stts;
    std::optional<Box> offsets;
    BoxChildren tables(source, *stbl);
    while (const auto table = tables.next()) {
        if (table->type == fourCc("stsd")) {
            if (!describesTelemetry(source, *table)) {
                return;
            }
            stsd = table;
        } else if (table->type == fourCc("stsz")) {
            stsz = table;
        } else if (table->type == fourCc("stsc")) {
            stsc = table;
        } else if (table->type == fourCc("stts")) {
            stts = table;
        } else if (table->type == fourCc("stco") || table->type == fourCc("co64")) {
            offsets = table;
        }
    }
    const auto mdhd = child(source, *mdia, fourCc("mdhd"));
    if (!stsd || !stsz || !stsc || !stts || !offsets || !mdhd) {
        return;
    }
    const std::optional<double> spacing = payloadSpacing(source, *mdhd, *stts);
    if (!spacing) {
        return;
    }
    const std::vector<Payload> payloads =
        locatePayloads(source, *stsc, payloadSizes(source, *stsz), chunkOffsets(source, *offsets));
    std::optional<GpsClock> previous;
    bool timesSeen = false;
    for (const Payload& payload : payloads) {
        // A payload outside the file is a broken table, not a reason to stop reading the movie.
        if (payload.offset > source.size() || payload.size > source.size() - payload.offset) {
            return;
        }
        const auto bytes = source.bytes(payload.offset, std::min(payload.size, payloadBytesRead));
        if (!bytes) {
            return;
        }
        std::optional<GpsClock> clock = payloadGpsClock(*bytes);
        timesSeen = timesSeen || clock.has_value();
        if (previous && clock && steady(*previous, *clock, *spacing)) {
            found.push_back({Evidence::Kind::GpsTime, previous->text});
            return;
        }
        previous = std::move(clock);
    }
    if (timesSeen) {
        found.push_back({Evidence::Kind::GpsTime,
                         QStringLiteral("not used: no steady GPS fix with a valid time in its "
                                        "first %1 samples")
                             .arg(payloads.size()),
                         true});
    }
}

} // namespace dalvane::media
