#include "core/movie_status.h"

namespace dalvane::core {

MovieStatus movieStatus(const FileRecord& record) {
    switch (record.changeResult) {
    case FileRecord::ChangeResult::Changed:
        return MovieStatus::Changed;
    case FileRecord::ChangeResult::Failed:
        return MovieStatus::Failed;
    case FileRecord::ChangeResult::Restored:
        return MovieStatus::Restored;
    case FileRecord::ChangeResult::NotRestored:
        return MovieStatus::NotRestored;
    case FileRecord::ChangeResult::None:
        break;
    }
    if (record.conflict) {
        return MovieStatus::Conflict;
    }
    if (record.canChangeAnyDate()) {
        return MovieStatus::WouldChange;
    }
    // A read that failed part-way may still have found the recording date: what it found counts.
    if (!record.recordingDate.isValid()) {
        return record.unreadableReason ? MovieStatus::Unreadable : MovieStatus::NoRecordingDate;
    }
    // With the modification time as a target, a disk that cannot store a creation date leaves the
    // modification time as the date that has to match.
    const bool modifiedMatches = record.modifiedStr && record.isModifiedSame;
    const bool headerMatches = record.headerDates && record.isHeaderSame;
    return record.isCreatedSame || modifiedMatches || headerMatches ? MovieStatus::AlreadyMatches
                                                                    : MovieStatus::CannotStore;
}

} // namespace dalvane::core
