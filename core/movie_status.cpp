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
    const MovieVerdict& verdict = record.verdict;
    if (verdict.conflict) {
        return MovieStatus::Conflict;
    }
    if (verdict.canChangeAnyDate()) {
        return MovieStatus::WouldChange;
    }
    // A read that failed part-way may still have found the recording date: what it found counts.
    if (!verdict.recording) {
        return record.unreadableReason ? MovieStatus::Unreadable : MovieStatus::NoRecordingDate;
    }
    // With the modification time as a target, a disk that cannot store a creation date leaves the
    // modification time as the date that has to match.
    const bool modifiedMatches = verdict.modificationTime && verdict.modificationTime->same;
    const bool headerMatches = verdict.movieHeader && verdict.movieHeader->same;
    return verdict.creationDate.same || modifiedMatches || headerMatches
               ? MovieStatus::AlreadyMatches
               : MovieStatus::CannotStore;
}

} // namespace dalvane::core
