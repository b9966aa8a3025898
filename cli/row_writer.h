#pragma once

#include "cli/command_line.h"
#include "core/file_record.h"
#include "core/movie_status.h"

#include <QString>
#include <memory>

namespace dalvane::cli {

class Console;

// One movie's line of output: its file record as the metadata service made it, what happened to
// it and, for a failure, the failure's text.
struct MovieRow {
    QString path;
    core::FileRecord record;
    core::MovieStatus status = core::MovieStatus::NoRecordingDate;
    QString failure;

    // The row of a movie as its record says, with the reason for a volume that cannot store the
    // date (and, with the modification time as a target, why that cannot be set either), or for a
    // file that could not be read.
    static MovieRow of(const QString& path, core::FileRecord record);
};

// Writes rows to standard output in one of the two forms.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual void writeRow(const MovieRow& row) = 0;

    // Aligned columns under a header on a terminal, tab-separated fields otherwise. A movie that
    // would change "can change" when inspected and "would change" in a dry run of a fix. With the
    // modification time as a target, it has a column of its own after the creation date; with a
    // shift, the recording date as read is followed by the moment the shift gives. With other
    // dates turned on, a source is a phrase ("movie header, UTC, zone from GPS time"): on a
    // terminal it then comes after the file, so that it cannot push the file out of its column.
    static std::unique_ptr<RowWriter> table(Console& console, Command command,
                                            bool modificationTime = false, bool shifted = false,
                                            bool sourceLast = false);
    // One JSON object per line with the path and the record's keys as the application names them;
    // the modification time's keys only for a record read with it; with `withEvidence` (other
    // dates turned on), also "evidence" and "conflict"; with a shift, also "recordedStr" and
    // "shift" (the recording keys are then the moment the shift gives).
    static std::unique_ptr<RowWriter> jsonLines(Console& console, bool withEvidence = false,
                                                bool shifted = false);
};

} // namespace dalvane::cli
