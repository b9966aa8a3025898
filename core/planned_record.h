#pragma once

#include "core/file_record.h"
#include "core/recording_adjustment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace dalvane::core {

// The record as a plan with `adjustment` sees it: the recording date is the chosen candidate's
// moment (or the one read) moved by the shift, written with the zone it was read in, and every
// date of the file is judged against that moment. Without an adjustment, or without a moment to
// adjust, the record is returned as it was read.
FileRecord plannedRecord(const FileRecord& read, const RecordingAdjustment& adjustment,
                         const QDateTime& now);

// The evidence a user may take as a movie's recording moment instead of what was decided: each
// item that names an instant, in the evidence's order.
QList<RecordingEvidence> candidatesOf(const FileRecord& record);

// Which movies a shift anchored on `anchorPath` applies to: those of the anchor's camera when its
// metadata names one (a movie that names none is left out), every movie otherwise.
QStringList anchorScope(const QList<std::pair<QString, FileRecord>>& records,
                        const QString& anchorPath);

} // namespace dalvane::core
