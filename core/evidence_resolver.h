#pragma once

#include "core/messages.h"
#include "core/recording_date.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace dalvane::core {

// One date, or what tells how to read one, that a movie carries, as a user is shown it.
struct RecordingEvidence {
    // In a user's words: "XMP CreateDate", "movie header", "GPS time", "file name".
    QString source;
    // As found.
    QString text;
    // The instant it names, in UTC; invalid when it names none by itself (a time without a zone,
    // a day, a zone, a length) or is a placeholder.
    QDateTime moment;

    friend bool operator==(const RecordingEvidence&, const RecordingEvidence&) = default;
};

// What a movie carries besides the recording value with its zone.
struct MovieClues {
    QList<MetadataEntry> metadata;
    // The movie header's creation time in the internet form; empty without one.
    QString movieHeaderDate;
    QList<EvidenceEntry> evidence;
    // The movie's file name, without its folder.
    QString fileName;
};

struct EvidenceDecision {
    // Nothing when nothing decides, or on a conflict.
    std::optional<RecordingDate> recording;
    // Every clue read, in a fixed order: the movie's own dates, zones, clocks, then the file
    // name and the sidecar.
    QList<RecordingEvidence> evidence;
    // Two independent sources that disagree by more than two minutes, in a user's words ("XMP
    // CreateDate 2024-05-01T07:30:00Z and GPS time 2024-05-01T09:30:00Z differ by 120 minutes");
    // empty when they agree.
    QString conflict;
    // The first clock time without a zone that the movie's own metadata holds,
    // "YYYY-MM-DDTHH:MM:SS" as written; empty without one.
    QString unzonedClock;
};

// Decides the recording date of a movie whose metadata names none with its zone, in tiers:
//   1. a date that names its own offset (XMP, ©day, Sony's XML, a time without a zone beside the
//      camera's zone tag) or a Takeout timestamp;
//   2. the movie header, read as UTC or as the camera's local time: with a zone tag, by the
//      camera's convention or a local time to compare with; with a GPS time (or a Pixel file
//      name, which is UTC), by the difference, which is under two minutes for UTC and a whole
//      number of quarter hours within 14 hours for local time; with a local-time file name, by
//      the same comparison; allowing for a header stamped at the end of the recording; without
//      any of them, assumed UTC;
//   3. a local time alone (a time without a zone, a file name), in `localZone`, assumed;
//   4. otherwise nothing.
// Placeholders (before 1990, more than a day after `now`) are never evidence. Dates of
// independent sources more than two minutes apart, once each one's zone is decided, are a
// conflict, and nothing is decided.
//
// Also lists the evidence of a movie whose recording value was decided by the metadata: call it
// and keep only `evidence`.
EvidenceDecision decideFromEvidence(const MovieClues& clues, const QDateTime& now,
                                    const QTimeZone& localZone);

} // namespace dalvane::core
