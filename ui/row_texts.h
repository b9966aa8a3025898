#pragma once

#include "core/file_record.h"
#include "core/movie_status.h"

#include <QDateTime>
#include <QString>

// The screen's own words for a movie's record, as a row of the file list shows them.
namespace dalvane::ui::row_texts {

// The creation date in this computer's time zone, saying so when it is the one SMB clients see;
// empty when the host answered an empty one, "N/A" when the record has none.
QString created(const core::FileRecord& record);
// The recording's date and time in this computer's time zone, before any shift the plan makes; a
// time the metadata names without a zone as it stands; "No metadata" without a recording date.
QString recording(const core::FileRecord& record);
// With the modification time as a target, that time in this computer's time zone; empty when the
// record was read without it.
QString modified(const core::FileRecord& record);
// The status in a word or two.
QString status(const core::FileRecord& record);
// What follows from the status in a sentence, empty when nothing does: the date the creation date
// (and, with the modification time as a target, that) will get or got, with the recording and the
// shift that gave it when the plan shifts it, or why it cannot or did not, or why the file could
// not be read.
QString statusDetail(const core::FileRecord& record);
// Every date the movie carries, one a line, in words: its source, the time in this computer's zone,
// the time in the zone the source names where it names one, and the moment in UTC; a clue that
// names no moment (a zone, a length) as found. Empty without other dates turned on.
QString datesFound(const core::FileRecord& record);
// One date the user may take instead, whole, a line each: its source, the time in this computer's
// zone, and the date as found.
QString candidate(const core::RecordingEvidence& evidence);
// "1 May 2024, 09:30" in this computer's time zone.
QString localTime(const QDateTime& instant);
// The same followed by the zone's abbreviation as it was at `instant` ("1 May 2024, 09:30 JST"):
// a summer date is in summer time, whatever today is.
QString localTimeAndZone(const QDateTime& instant);

} // namespace dalvane::ui::row_texts
