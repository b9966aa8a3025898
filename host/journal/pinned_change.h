#pragma once

#include "host/journal/journal_record.h"
#include "platform/files/file_identity.h"
#include "platform/files/regular_file.h"
#include "platform/time/creation_time.h"

#include <QString>
#include <optional>

// The values a batch's changes hand on: where a change belongs, what a run plans to write and what
// it holds open to write it.
namespace dalvane::host::journal {

// Where a change belongs: its batch and, for a change that undoes another, that batch and the id
// of the change's intent.
struct ChangeOf {
    QString batchId;
    QString undoOf;
    QString undoes;
};

// One change of a batch's plan: the file, as the path names it and with the identity it was read
// with when that is known, and the creation date it is to get.
struct PlannedWrite {
    QString path;
    time::CreationTime newTime;
    std::optional<files::FileIdentity> expected;

    friend bool operator==(const PlannedWrite&, const PlannedWrite&) = default;
};

// A change whose intent is on disk, with the very file it names held open since: its write, its
// read-back and the read that follows go through that descriptor.
struct PinnedChange {
    files::RegularFile file;
    Intent intent;
};

} // namespace dalvane::host::journal
