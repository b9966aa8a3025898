/*
 * Answers what a file list row asks about one selected movie, working out each value from the path
 * and the record at the moment of the call and keeping no state. The name table and the switch in
 * data() share the Role enum, so a new role needs an entry in both; a role the switch does not
 * know reads as an invalid QVariant. Wording is left to row_texts.
 */
#include "ui/selected_files.h"

#include "core/planned_record.h"
#include "ui/row_texts.h"

namespace dalvane::ui {

namespace {

// Without a slash lastIndexOf gives -1, so the text is taken from 0 and the whole path comes back.
QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) {
        return {};
    }
    // A slash at index 0 would leave an empty text, the answer for a path without a slash, so
    // "/a.mov" gives "/" instead.
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

QHash<int, QByteArray> FileRecordRoles::names() {
    return {
        {PathRole, QByteArrayLiteral("path")},
        {FileNameRole, QByteArrayLiteral("fileName")},
        {FolderRole, QByteArrayLiteral("folder")},
        {CreatedTextRole, QByteArrayLiteral("createdText")},
        {RecordingTextRole, QByteArrayLiteral("recordingText")},
        {ModifiedTextRole, QByteArrayLiteral("modifiedText")},
        {ChangeableRole, QByteArrayLiteral("changeable")},
        {StatusRole, QByteArrayLiteral("status")},
        {StatusTextRole, QByteArrayLiteral("statusText")},
        {StatusDetailRole, QByteArrayLiteral("statusDetail")},
        {RecordingSourceNoteRole, QByteArrayLiteral("recordingSourceNote")},
        {EvidenceTextRole, QByteArrayLiteral("evidenceText")},
        {CandidatesRole, QByteArrayLiteral("candidates")},
        {ChosenCandidateRole, QByteArrayLiteral("chosenCandidate")},
        {AssumedRole, QByteArrayLiteral("assumed")},
    };
}

QVariant FileRecordRoles::data(const QString& path, const core::FileRecord& record, int role) {
    switch (role) {
    case Qt::DisplayRole:
    case PathRole:
        return path;
    case FileNameRole:
        return fileNameOf(path);
    case FolderRole:
        return folderOf(path);
    case CreatedTextRole:
        return row_texts::created(record);
    case RecordingTextRole:
        return row_texts::recording(record);
    case ModifiedTextRole:
        return row_texts::modified(record);
    case ChangeableRole:
        return record.verdict.canChangeAnyDate();
    case StatusRole:
        // Handed over as a plain int, which QML compares with the MovieStatus values made from the
        // same enumerators.
        return static_cast<int>(core::movieStatus(record));
    case StatusTextRole:
        return row_texts::status(record);
    case AssumedRole:
        return record.verdict.assumed();
    case StatusDetailRole:
        return row_texts::statusDetail(record);
    case RecordingSourceNoteRole:
        return record.recordingSourceNote();
    case EvidenceTextRole:
        return row_texts::datesFound(record);
    case CandidatesRole: {
        QStringList texts;
        for (const core::RecordingEvidence& candidate : core::candidatesOf(record)) {
            texts << row_texts::candidate(candidate);
        }
        return texts;
    }
    case ChosenCandidateRole: {
        const std::optional<core::RecordingAdjustment>& adjustment = record.verdict.adjustment;
        if (!adjustment || !adjustment->chosen) {
            return -1;
        }
        // Counts in the list CandidatesRole walks, so both roles must keep using candidatesOf() in
        // its own order for the index to fit the texts.
        return static_cast<int>(core::candidatesOf(record).indexOf(*adjustment->chosen));
    }
    default:
        return {};
    }
}

} // namespace dalvane::ui
