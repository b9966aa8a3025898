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
    if (record.unreadableReason) {
        return MovieStatus::Unreadable;
    }
    if (record.canChangeCreationDate) {
        return MovieStatus::WouldChange;
    }
    if (!record.recordingDate.isValid()) {
        return MovieStatus::NoRecordingDate;
    }
    return record.isCreatedSame ? MovieStatus::AlreadyMatches : MovieStatus::CannotStore;
}

} // namespace dalvane::core
