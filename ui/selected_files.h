#pragma once

#include "core/file_record.h"
#include "core/movie_status.h"
#include "state/observable_ordered_map.h"

#include <QHash>
#include <QObject>
#include <QVariant>
#include <QtQml/qqml.h>

namespace dalvane::ui {

// What a row of the file list reads of one selected movie, by role name:
//   path                 the movie's path, the key it is selected under
//   fileName             the text after the last "/" of the path; the whole path without one
//   folder               the path before its last "/"; "/" for a movie at the root, empty without
//                        a "/"
//   createdText          the creation date in this computer's time zone with the zone's
//                        abbreviation ("1 Jun 2024, 09:00 JST"), followed by "(as shown over the
//                        network share)" when it is the one SMB clients see; empty when the host
//                        answered an empty one, "N/A" when the record has none
//   recordingText        the recording's date and time the same way, before any shift; a time
//                        named without a zone as it stands, followed by "(no zone)"; "No
//                        metadata" without a recording date
//   modifiedText         with the modification time as a target, that time the same way; empty
//                        when the record was read without it
//   changeable           whether the movie is marked to be changed by the next batch (its creation
//                        date, or with the switch on its modification time)
//   status               what the row says first, one of MovieStatus (below)
//   statusText           that status in a word or two
//   statusDetail         what follows from the status in a sentence: the date the creation date
//                        will get or got, or why it cannot or did not; empty when nothing does
//   recordingSourceNote  what a user must know about where the recording date came from, or which
//                        dates disagree; empty when nothing
//   evidenceText         every date the movie carries, one a line in words, in this computer's
//                        time, the source's own zone and UTC, with other dates turned on; empty
//                        otherwise
//   candidates           the dates the user may take as the recording date instead, one whole
//                        text each, on three lines ("XMP CreateDate:", "1 May 2024, 09:30
//                        (your time, CEST)", "as found 2024-05-01T09:30:00+02:00"): the
//                        evidence that names an instant; empty without other dates turned on
//   chosenCandidate      the position among them of the one the user took; -1 when none
//   assumed              whether the recording date rests on an assumption (a header taken as UTC,
//                        a time taken in this computer's zone): a change to it is a guess
struct FileRecordRoles {
    enum Role {
        PathRole = Qt::UserRole + 1,
        FileNameRole,
        FolderRole,
        CreatedTextRole,
        RecordingTextRole,
        ModifiedTextRole,
        ChangeableRole,
        StatusRole,
        StatusTextRole,
        StatusDetailRole,
        RecordingSourceNoteRole,
        EvidenceTextRole,
        CandidatesRole,
        ChosenCandidateRole,
        AssumedRole,
    };

    static QHash<int, QByteArray> names();
    static QVariant data(const QString& path, const core::FileRecord& record, int role);
};

// The selection: path -> file record, in pick order, with the roles above.
using SelectedFiles = state::ObservableOrderedMapOf<core::FileRecord, FileRecordRoles>;

// The state facility is a plain library shared with programs that have no QML, so the selection's
// observable part (its count and its rows) is made known to this module here, as the type of the
// controller's files.
struct ObservableOrderedMapType {
    Q_GADGET
    QML_FOREIGN(dalvane::state::ObservableOrderedMap)
    QML_ANONYMOUS
};

// core::MovieStatus as QML reads the status role, where a row picks its icon and colour.
namespace movie_status_qml {
Q_NAMESPACE
QML_NAMED_ELEMENT(MovieStatus)

enum Status {
    NoRecordingDate = static_cast<int>(core::MovieStatus::NoRecordingDate),
    AlreadyMatches = static_cast<int>(core::MovieStatus::AlreadyMatches),
    WouldChange = static_cast<int>(core::MovieStatus::WouldChange),
    CannotStore = static_cast<int>(core::MovieStatus::CannotStore),
    Unreadable = static_cast<int>(core::MovieStatus::Unreadable),
    Changed = static_cast<int>(core::MovieStatus::Changed),
    Failed = static_cast<int>(core::MovieStatus::Failed),
    Conflict = static_cast<int>(core::MovieStatus::Conflict),
    Restored = static_cast<int>(core::MovieStatus::Restored),
    NotRestored = static_cast<int>(core::MovieStatus::NotRestored),
};
Q_ENUM_NS(Status)
} // namespace movie_status_qml

} // namespace dalvane::ui
