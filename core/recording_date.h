#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <memory>
#include <optional>

namespace dalvane::core {

class OriginalMovies;

struct RecordingDateOptions {
    // When the metadata names no recording date with its zone, decide one from the other dates the
    // movie carries (its header, XMP, a GPS time, its name, a sidecar; see decideFromEvidence).
    // Off unless the user turns it on: whether a camera's header holds UTC or its local time
    // depends on the camera, and is only known from the evidence.
    bool otherDates = false;
    // The originals of re-encoded movies: a movie matched to one takes its decided moment, ahead
    // of its own header and name, with or without the fallback. Shared by every read of a run, so
    // that each original is read once.
    std::shared_ptr<OriginalMovies> originals = nullptr;
};

// A movie's recording date and where it was found.
struct RecordingDate {
    // Where a recording date was found, the value of "recordingSource": the metadata, or the
    // tier and sources that decided it from other evidence ("movie header, assumed UTC").
    static constexpr QLatin1String metadataSource{"metadata"};
    static constexpr QLatin1String assumedUtcSource{"movie header, assumed UTC"};

    QDateTime instant;
    // "YYYY-MM-DDTHH:MM:SS" in the zone below, without a fraction.
    QString localDateTime;
    // As the metadata writes it; the decided offset, or "Z" for UTC, for a date decided from
    // other evidence.
    QString zone;
    // metadataSource, or the tier and the sources that decided it.
    QString source;
    // Whether the decision rests on an assumption rather than on what the movie says: a header
    // taken as UTC for want of anything to tell, a local time taken in this computer's zone.
    bool assumed = false;

    // The local date and time with the zone, as a change sends it ("2024-05-01T09:30:00+02:00");
    // empty when there is no local time.
    QString text() const { return localDateTime.isEmpty() ? QString() : localDateTime + zone; }
};

// The recording date of a movie from the value of its first metadata entry that names the
// recording date (nothing when no entry does, an empty text when that entry has no value), or
// nothing. The value gives a date when it holds a stamp with a zone (findRecordingStamp).
//
// Throws DateFormatError when the value holds a stamp but is, as a whole, no date-time (text before
// or after the stamp, a month 13).
std::optional<RecordingDate> findRecordingDate(const std::optional<QString>& recordingValue);

// Whether a movie header's creation time can be a recording: encoders that know no time write zero
// (1904-01-01) or the Unix epoch, and a clock that was never set gives a time long past or ahead.
// So anything before 1990-01-01 or more than a day ahead of `now` is refused.
bool isPlausibleHeaderTime(const QDateTime& time, const QDateTime& now);

// A camera whose clock is a few hours ahead, or a zone written wrong, is common; more than a day
// ahead of `now` is a date that never happened, and a creation date in the future misleads every
// program that sorts by it.
bool isMoreThanADayAhead(const QDateTime& time, const QDateTime& now);

} // namespace dalvane::core
