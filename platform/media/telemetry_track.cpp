#include "platform/media/telemetry_track.h"

#include "platform/media/byte_cursor.h"
#include "platform/media/embedded_dates.h"

namespace dalvane::media {

namespace {

// A telemetry sample holds a second of readings; its GPS time comes early in it.
constexpr qint64 sampleBytesRead = qint64{64} * 1024;
// Version and flags, then the count and the first entry's size and format; the sample size,
// the count and the first size; the count and the first offset (64 bits at most).
constexpr qint64 descriptionHead = 16;
constexpr qint64 sizesHead = 16;
constexpr qint64 offsetsHead = 16;

std::optional<Box> child(BoxSource& source, const Box& parent, quint32 type) {
    BoxChildren children(source, parent);
    while (const auto box = children.next()) {
        if (box->type == type) {
            return box;
        }
    }
    return std::nullopt;
}

std::optional<ByteCursor> head(BoxSource& source, const Box& box, qint64 length,
                               std::optional<QByteArray>& bytes) {
    bytes = source.bytes(box.payloadBegin, std::min(box.payloadSize(), length));
    if (!bytes) {
        return std::nullopt;
    }
    ByteCursor cursor(*bytes);
    if (!cursor.skip(4)) {
        return std::nullopt;
    }
    return cursor;
}

bool describesTelemetry(BoxSource& source, const Box& stsd) {
    std::optional<QByteArray> bytes;
    auto cursor = head(source, stsd, descriptionHead, bytes);
    const auto count = cursor ? cursor->number<quint32>() : std::nullopt;
    const auto size = cursor ? cursor->number<quint32>() : std::nullopt;
    const auto format = cursor ? cursor->number<quint32>() : std::nullopt;
    return count && *count > 0 && size && format && *format == fourCc("gpmd");
}

std::optional<qint64> firstSampleSize(BoxSource& source, const Box& stsz) {
    std::optional<QByteArray> bytes;
    auto cursor = head(source, stsz, sizesHead, bytes);
    const auto fixed = cursor ? cursor->number<quint32>() : std::nullopt;
    const auto count = cursor ? cursor->number<quint32>() : std::nullopt;
    if (!fixed || !count || *count == 0) {
        return std::nullopt;
    }
    if (*fixed != 0) {
        return *fixed;
    }
    const auto first = cursor->number<quint32>();
    return first ? std::optional<qint64>(*first) : std::nullopt;
}

std::optional<qint64> firstChunkOffset(BoxSource& source, const Box& offsets) {
    std::optional<QByteArray> bytes;
    auto cursor = head(source, offsets, offsetsHead, bytes);
    const auto count = cursor ? cursor->number<quint32>() : std::nullopt;
    if (!count || *count == 0) {
        return std::nullopt;
    }
    if (offsets.type == fourCc("co64")) {
        const auto offset = cursor->number<quint64>();
        return offset && *offset <= quint64(source.size()) ? std::optional<qint64>(qint64(*offset))
                                                           : std::nullopt;
    }
    const auto offset = cursor->number<quint32>();
    return offset ? std::optional<qint64>(*offset) : std::nullopt;
}

} // namespace

std::optional<QString> readTelemetryGpsTime(BoxSource& source, const Box& trak) {
    const auto mdia = child(source, trak, fourCc("mdia"));
    const auto minf = mdia ? child(source, *mdia, fourCc("minf")) : std::nullopt;
    const auto stbl = minf ? child(source, *minf, fourCc("stbl")) : std::nullopt;
    if (!stbl) {
        return std::nullopt;
    }
    std::optional<Box> stsd;
    std::optional<Box> stsz;
    std::optional<Box> offsets;
    BoxChildren tables(source, *stbl);
    while (const auto table = tables.next()) {
        if (table->type == fourCc("stsd")) {
            if (!describesTelemetry(source, *table)) {
                return std::nullopt;
            }
            stsd = table;
        } else if (table->type == fourCc("stsz")) {
            stsz = table;
        } else if (table->type == fourCc("stco") || table->type == fourCc("co64")) {
            offsets = table;
        }
    }
    if (!stsd || !stsz || !offsets) {
        return std::nullopt;
    }
    const auto size = firstSampleSize(source, *stsz);
    const auto offset = firstChunkOffset(source, *offsets);
    // A sample outside the file is a broken table, not a reason to stop reading the movie.
    if (!size || !offset || *offset > source.size() || *size > source.size() - *offset) {
        return std::nullopt;
    }
    const auto sample = source.bytes(*offset, std::min(*size, sampleBytesRead));
    return sample ? firstGpsTime(*sample) : std::nullopt;
}

} // namespace dalvane::media
