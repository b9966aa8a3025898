#include "core/movie_status.h"

namespace dalvane::core {

MovieStatus movieStatus(const FileRecord& record) {
    switch (record.changeResult) {
    case FileRecord::ChangeResult::Changed:
        return MovieStatus::Changed;
    case FileRecord::ChangeResult::Failed:
        return MovieStatus::Failed;
    case FileRecord::ChangeResult::None:
        break;
    }
    if (record.conflict) {
        return MovieStatus::Conflict;
    }
    if (record.canChangeCreationDate) {
        return MovieStatus::WouldChange;
    }
    // A read that failed part-way may still have found the recording date: what it found counts.
    if (!record.recordingDate.isValid()) {
        return record.unreadableReason ? MovieStatus::Unreadable : MovieStatus::NoRecordingDate;
    }
    return record.isCreatedSame ? MovieStatus::AlreadyMatches : MovieStatus::CannotStore;
}

} // namespace dalvane::core
