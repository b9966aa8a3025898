/*
 * Turns the state of one file record into what a user reads and into a QVariantMap of keyed
 * values. The text methods build on each other: the note on where the date comes from is chosen
 * first, then joined with the reason why an original gave none. They read the record's own
 * `recording`, while the map takes its date, zone and source from `verdict.recording`, so
 * `verdict` must be filled in before the map is built. Nothing here changes the record.
 */
#include "core/file_record.h"

namespace dalvane::core {

namespace {

// An invalid date becomes an empty QVariant, since a QVariant holding an invalid QDateTime would
// still have a date type.
QVariant orNull(const QDateTime& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

constexpr QLatin1String changedText{"changed"};
constexpr QLatin1String failedText{"failed"};
constexpr QLatin1String restoredText{"restored"};
constexpr QLatin1String notRestoredText{"not restored"};

// `None` shares the text of `Failed` only so that each value returns something; toVariantMap()
// leaves the key out for `None` and doesn't call this.
QLatin1String changeResultText(FileRecord::ChangeResult result) {
    switch (result) {
    case FileRecord::ChangeResult::Changed:
        return changedText;
    case FileRecord::ChangeResult::Restored:
        return restoredText;
    case FileRecord::ChangeResult::NotRestored:
        return notRestoredText;
    case FileRecord::ChangeResult::None:
    case FileRecord::ChangeResult::Failed:
        break;
    }
    return failedText;
}

} // namespace

QString FileRecord::readRecordingText() const {
    return recording ? recording->text() : QString();
}

// Puts the reason after the source note, with one space between them, or alone when the note is
// empty, as it is for a date from the metadata.
QString FileRecord::recordingSourceNote() const {
    if (noOriginalReason) {
        const QString why = QStringLiteral("No date from an original: %1.").arg(*noOriginalReason);
        const QString note = sourceNote();
        return note.isEmpty() ? why : note + u' ' + why;
    }
    return sourceNote();
}

// The order of the checks is the precedence: a conflict hides a date chosen by the user, and a
// choice hides the source of `recording`. Empty when there is no recording or it came from the
// metadata, which needs no explaining.
QString FileRecord::sourceNote() const {
    if (verdict.conflict) {
        return QStringLiteral("The dates in the file disagree: %1.").arg(verdict.conflictText);
    }
    if (verdict.adjustment && verdict.adjustment->chosen) {
        return QStringLiteral("Recording date from the %1, chosen by you.")
            .arg(verdict.adjustment->chosen->source);
    }
    if (!recording || recording->source == RecordingDate::metadataSource) {
        return {};
    }
    if (recording->source == RecordingDate::assumedUtcSource) {
        // Both values go into one arg() call, so a "%2" inside the source text isn't taken for a
        // placeholder.
        return QStringLiteral("Recording date from the %1: %2.")
            .arg(recording->source, movieHeaderNote);
    }
    return QStringLiteral("Recording date from the %1.").arg(recording->source);
}

// One line per clue, without a final line break. Text "2024-05-01T09:30:00+02:00" from "GPS time"
// gives "GPS time: 2024-05-01T09:30:00+02:00 (2024-05-01T07:30:00Z)"; a clue without a valid
// moment ends after its text.
QString FileRecord::evidenceText() const {
    QStringList lines;
    for (const RecordingEvidence& found : evidence) {
        QString line = found.source + QStringLiteral(": ") + found.text;
        if (found.moment.isValid()) {
            // The quoted Z is literal text in the format, so the time must be converted to UTC
            // first.
            line += QStringLiteral(" (") +
                    found.moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")) +
                    QLatin1Char(')');
        }
        lines << line;
    }
    return lines.join(u'\n');
}

QVariantMap FileRecord::toVariantMap() const {
    const std::optional<RecordingDate>& planned = verdict.recording;
    // These four keys are present in every map, with an empty value for a missing date; the keys
    // below are inserted only when they apply.
    QVariantMap map{{recordingDateKey, planned ? orNull(planned->instant) : QVariant()},
                    {createdKey, orNull(created)},
                    {isCreatedSameKey, verdict.creationDate.same},
                    {canChangeCreationDateKey, verdict.creationDate.canChange}};
    if (createdStr) {
        map.insert(createdStrKey, *createdStr);
    }
    if (createdOverShare) {
        map.insert(createdOverShareKey, true);
    }
    if (planned) {
        map.insert(recordingDateStrKey, planned->localDateTime);
        map.insert(timezoneKey, planned->zone);
    }
    // An unset `possible` leaves the key out, so a reader must tell a missing key from false.
    if (verdict.creationDate.possible) {
        map.insert(canStoreCreationDateKey, *verdict.creationDate.possible);
    }
    if (verdict.creationDate.whyNot) {
        map.insert(cannotStoreReasonKey, *verdict.creationDate.whyNot);
    }
    if (fileIdentity) {
        map.insert(fileIdentityKey, *fileIdentity);
    }
    if (!limits.isEmpty()) {
        map.insert(limitsKey, limits);
    }
    if (unreadableReason) {
        map.insert(unreadableReasonKey, *unreadableReason);
    }
    if (changeResult != ChangeResult::None) {
        map.insert(changeResultKey, changeResultText(changeResult));
    }
    if (changeResult == ChangeResult::Failed || changeResult == ChangeResult::NotRestored) {
        map.insert(changeFailureKey, changeFailure);
    }
    if (planned) {
        map.insert(recordingSourceKey, planned->source);
    }
    // Present only as true; a missing key means the date isn't assumed or there is none.
    if (planned && planned->assumed) {
        map.insert(assumedKey, true);
    }
    // The modification time needs both its text and its verdict; with one of them missing, none of
    // its keys appear.
    if (modifiedStr && verdict.modificationTime) {
        map.insert(modifiedStrKey, *modifiedStr);
        map.insert(isModifiedSameKey, verdict.modificationTime->same);
        map.insert(canChangeModificationTimeKey, verdict.modificationTime->canChange);
        if (verdict.modificationTime->possible) {
            map.insert(canSetModificationTimeKey, *verdict.modificationTime->possible);
        }
        if (verdict.modificationTime->whyNot) {
            map.insert(cannotSetModificationTimeReasonKey, *verdict.modificationTime->whyNot);
        }
    }
    if (!evidence.isEmpty()) {
        QVariantList found;
        for (const RecordingEvidence& item : evidence) {
            found << QVariantMap{{QStringLiteral("source"), item.source},
                                 {QStringLiteral("text"), item.text},
                                 {QStringLiteral("moment"), orNull(item.moment)}};
        }
        map.insert(evidenceKey, found);
    }
    if (verdict.conflict) {
        map.insert(conflictKey, verdict.conflictText);
    }
    // The shift is given for every adjustment, the chosen source only when the user picked a date.
    if (verdict.adjustment) {
        map.insert(recordedStrKey, verdict.recordedText);
        map.insert(shiftKey, verdict.adjustment->shift.text());
        if (verdict.adjustment->chosen) {
            map.insert(chosenKey, verdict.adjustment->chosen->source);
        }
    }
    if (!unzonedRecordingStr.isEmpty()) {
        map.insert(unzonedRecordingStrKey, unzonedRecordingStr);
    }
    if (suggestedRecordingDate.isValid()) {
        map.insert(suggestedRecordingDateKey, suggestedRecordingDate);
        map.insert(suggestedRecordingSourceKey, suggestedRecordingSource);
    }
    if (noOriginalReason) {
        map.insert(noOriginalReasonKey, *noOriginalReason);
    }
    return map;
}

} // namespace dalvane::core
