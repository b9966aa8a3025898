#pragma once

#include "platform/media/movie_metadata.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace dalvane::media {

// Dates and zones read out of the bytes of boxes that other programs and cameras write, each
// text as found. Nothing here reads the file: the callers hand over bytes already bounded.

struct XmpDate {
    // "xmp:CreateDate", "photoshop:DateCreated" or "exif:DateTimeOriginal".
    QString property;
    QString text;
};

// The recording dates of an XMP packet, in the order of the properties above. Edit times
// (xmp:ModifyDate, xmp:MetadataDate) are never among them.
std::vector<XmpDate> xmpRecordingDates(QByteArrayView packet);

// How much of a box of dates is read: an XMP packet names its dates near its start, before any
// thumbnail or history it may carry, and GoPro's settings are a few kilobytes.
inline constexpr qint64 evidenceBytesRead = qint64{256} * 1024;

// The dates of an XMP packet added as evidence.
void appendXmpEvidence(QByteArrayView packet, std::vector<Evidence>& evidence);

// GoPro's TZON in GPMF: the camera's offset from UTC in minutes, as decimal text.
std::optional<QString> goProTimeZone(QByteArrayView gpmf);

// The GPS clock of one GPMF telemetry payload (a sample of a `gpmd` track).
struct GpsClock {
    // As written: GPSU's "yymmddhhmmss.sss" (HERO5 writes it as characters, later cameras as a
    // date type), or the first GPS9 reading's day and time as "YYYY-MM-DDTHH:MM:SS.sssZ" (empty
    // when they name no time).
    QString text;
    // The instant it names in UTC; invalid when its fields name none (hour 24, second 60).
    QDateTime time;
    // Whether the receiver had a 2D or 3D fix (GPSF, or GPS9's own field): without one the time
    // is the receiver's free-running clock.
    bool fixed = false;
};

// The GPS clock of a telemetry payload; nothing when it carries no GPS time.
std::optional<GpsClock> payloadGpsClock(QByteArrayView payload);

// The TimeZone of an `MTDT` box's payload (user media data, as Sony's XAVC movies carry it):
// the offset from UTC as "+hh:mm", from its minutes.
std::optional<QString> userMediaTimeZone(QByteArrayView mtdt);

// The value of `<CreationDate value="..."/>` in Sony's NonRealTimeMeta XML.
std::optional<QString> sonyCreationDate(QByteArrayView xml);

} // namespace dalvane::media
