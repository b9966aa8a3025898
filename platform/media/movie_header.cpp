/*
 * Decodes times and the duration from the front of a movie header. The three public functions each
 * read the bytes they need again and share no state, so they can be called in any order. Both time
 * functions go through readTimeField, which picks the field by its index.
 */
#include "platform/media/movie_header.h"

#include "platform/media/box_source.h"
#include "platform/media/byte_cursor.h"

namespace dalvane::media {

namespace {

// Version and flags, then the creation time: 4 bytes in version 0, 8 in version 1.
constexpr qint64 versionAndFlagsSize = 4;
constexpr qint64 longestField = 8;

// The creation time is the header's first time field, the modification time its second.
std::optional<QDateTime> readTimeField(BoxSource& source, const Box& mvhd, int index) {
    // At most 20 bytes: version and flags and two 8-byte times. A shorter payload is read as far
    // as it goes, and the cursor then finds out whether the field is whole.
    const qint64 wanted = std::min(mvhd.payloadSize(), versionAndFlagsSize + 2 * longestField);
    const std::optional<QByteArray> payload = source.bytes(mvhd.payloadBegin, wanted);
    if (!payload) {
        return std::nullopt;
    }
    ByteCursor cursor(*payload);
    const std::optional<quint32> versionAndFlags = cursor.number<quint32>();
    if (!versionAndFlags) {
        return std::nullopt;
    }
    std::optional<quint64> seconds;
    // The version is the top byte of the word; the lower three are flags.
    switch (*versionAndFlags >> 24) {
    case 0:
        if (cursor.skip(qsizetype{4} * index)) {
            seconds = cursor.number<quint32>();
        }
        break;
    case 1:
        if (cursor.skip(qsizetype{8} * index)) {
            seconds = cursor.number<quint64>();
        }
        break;
    default:
        return std::nullopt;
    }
    static const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
    static const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    // Compared as unsigned before the cast, so a huge 64-bit value can neither turn negative nor
    // overflow addSecs.
    if (!seconds || *seconds > quint64(epoch.secsTo(latest))) {
        return std::nullopt;
    }
    return epoch.addSecs(qint64(*seconds));
}

} // namespace

std::optional<QDateTime> readMovieHeaderCreationTime(BoxSource& source, const Box& mvhd) {
    return readTimeField(source, mvhd, 0);
}

std::optional<QDateTime> readMovieHeaderModificationTime(BoxSource& source, const Box& mvhd) {
    return readTimeField(source, mvhd, 1);
}

std::optional<double> readMovieHeaderDuration(BoxSource& source, const Box& mvhd) {
    // Version 0: creation and modification times, time scale, duration, each 32 bits; version 1:
    // the times and the duration 64 bits.
    constexpr qint64 version0End = versionAndFlagsSize + 16;
    // 28 is two 8-byte times, a 4-byte time scale and an 8-byte duration.
    constexpr qint64 version1End = versionAndFlagsSize + 28;
    const qint64 wanted = std::min(mvhd.payloadSize(), version1End);
    // This is the shortest header of either version. A version 1 payload of 20 to 31 bytes passes
    // here and fails when its duration is read.
    if (wanted < version0End) {
        return std::nullopt;
    }
    const std::optional<QByteArray> payload = source.bytes(mvhd.payloadBegin, wanted);
    if (!payload) {
        return std::nullopt;
    }
    ByteCursor cursor(*payload);
    const std::optional<quint32> versionAndFlags = cursor.number<quint32>();
    std::optional<quint32> timeScale;
    std::optional<quint64> duration;
    // The 8 bytes skipped are the two 32-bit times; version 1 skips 16.
    if (versionAndFlags && *versionAndFlags >> 24 == 0 && cursor.skip(8)) {
        timeScale = cursor.number<quint32>();
        duration = cursor.number<quint32>();
    } else if (versionAndFlags && *versionAndFlags >> 24 == 1 && cursor.skip(16)) {
        timeScale = cursor.number<quint32>();
        duration = cursor.number<quint64>();
    }
    if (!timeScale || !duration || *timeScale == 0) {
        return std::nullopt;
    }
    // A duration of 90000 at a time scale of 600 is 150 seconds.
    return double(*duration) / double(*timeScale);
}

} // namespace dalvane::media
