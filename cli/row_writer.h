#pragma once

#include "core/file_record.h"

#include <QString>
#include <memory>

namespace dalvane::cli {

class Console;

enum class MovieStatus {
    // What a read shows.
    Same,
    CanChange,
    NoRecordingDate,
    // The dates differ, but the file's volume cannot store a creation date.
    CannotStore,
    // What a fix did or, in a dry run, would do.
    WouldChange,
    Changed,
    Failed,
};

// One movie's line of output: its file record as the metadata service made it, what happened to
// it and, for a failure, the failure's text.
struct MovieRow {
    QString path;
    core::FileRecord record;
    MovieStatus status = MovieStatus::NoRecordingDate;
    QString failure;
};

// Writes rows to standard output in one of the two forms.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual void writeRow(const MovieRow& row) = 0;

    // Aligned columns under a header on a terminal, tab-separated fields otherwise.
    static std::unique_ptr<RowWriter> table(Console& console);
    // One JSON object per line with the path and the record's keys as the application names them.
    static std::unique_ptr<RowWriter> jsonLines(Console& console);
};

} // namespace dalvane::cli
