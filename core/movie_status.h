#pragma once

#include "core/file_record.h"

namespace dalvane::core {

// What a record says about its movie: what the last batch did to it, and else how its creation
// date stands against its recording date. Each front end has its own words for it.
enum class MovieStatus {
    // The metadata names no recording date.
    NoRecordingDate,
    // The creation date already is the recording date, to the second; or, with the modification
    // time as a target, that is, where the creation date cannot be stored.
    AlreadyMatches,
    // A batch would set the creation date, the modification time or both to the recording date.
    WouldChange,
    // The dates differ, but the file's volume cannot store a creation date (nor, with the
    // modification time as a target, can that be set).
    CannotStore,
    // The file could not be read, and what was read names no recording date.
    Unreadable,
    // What the last batch did to the movie.
    Changed,
    Failed,
    // With other dates turned on: dates in the file disagree, and nothing is changed.
    Conflict,
    // What the undo of the last batch did to it.
    Restored,
    NotRestored,
};

MovieStatus movieStatus(const FileRecord& record);

} // namespace dalvane::core
