#pragma once

#include "core/file_record.h"

#include <QDateTime>

namespace dalvane::core {

// Judges a record's file dates against its recording date: whether each agrees to the second,
// whether a recording date can be stored at all (none before 1601, none more than a day after
// `now`), and so whether a batch changes each date. A record whose recording date moved (a plan's
// adjustment) is judged anew: a refusal made for the moment it had no longer holds, and the disk's
// answers, never touched here, still do.
void compareWithRecording(FileRecord& record, const QDateTime& now);

} // namespace dalvane::core
