#include "ui/row_texts.h"

#include <QLocale>
#include <QStringList>

namespace dalvane::ui::row_texts {

namespace {

using core::FileRecord;
using core::MovieStatus;

QString zoneName() {
    const QDateTime now = QDateTime::currentDateTime();
    const QString abbreviation = now.timeZoneAbbreviation();
    return abbreviation.isEmpty() ? QStringLiteral("your time zone")
                                  : QStringLiteral("your time, %1").arg(abbreviation);
}

// With the modification time as a target: what the row adds about a date that will not or did not
// change, beginning with a space; empty when there is nothing to add.
QString besideModificationTime(const FileRecord& record) {
    if (record.canStoreCreationDate == false && !record.isCreatedSame) {
        return QStringLiteral("; this disk cannot store a creation date.");
    }
    return QStringLiteral(".");
}

// Why a modification time that differs from the recording date stays as it is; empty when it does
// not, or is no target.
QString modificationTimeStays(const FileRecord& record) {
    if (!record.modifiedStr || record.isModifiedSame || record.canChangeModificationTime) {
        return {};
    }
    return QStringLiteral(" The modification time cannot be changed. %1")
        .arg(record.cannotSetModificationTimeReason.value_or(QString()));
}

QString wouldChange(const FileRecord& record) {
    const QString when = localTime(record.recordingDate);
    if (!record.canChangeCreationDate) {
        return QStringLiteral("Modification time will become %1 (%2)%3")
            .arg(when, zoneName(), besideModificationTime(record));
    }
    if (record.canChangeModificationTime) {
        return QStringLiteral("Creation date and modification time will become %1 (%2).")
            .arg(when, zoneName());
    }
    return QStringLiteral("Creation date will become %1 (%2).").arg(when, zoneName()) +
           modificationTimeStays(record);
}

QString changed(const FileRecord& record) {
    if (!record.modifiedStr || !record.isModifiedSame) {
        return QStringLiteral("Creation date is now %1 (%2).")
            .arg(localTime(record.created), zoneName());
    }
    if (record.isCreatedSame) {
        return QStringLiteral("Creation date and modification time are now %1 (%2).")
            .arg(localTime(record.modified), zoneName());
    }
    return QStringLiteral("Modification time is now %1 (%2)%3")
        .arg(localTime(record.modified), zoneName(), besideModificationTime(record));
}

bool isNotAMovie(const FileRecord& record) {
    return record.unreadableReason == QString(FileRecord::notAMovieReason);
}

} // namespace

QString created(const FileRecord& record) {
    return record.createdStr.value_or(QStringLiteral("N/A"));
}

QString recording(const FileRecord& record) {
    const QString text = record.recordingText();
    return text.isEmpty() ? QStringLiteral("No metadata") : text;
}

QString status(const FileRecord& record) {
    switch (core::movieStatus(record)) {
    case MovieStatus::NoRecordingDate:
        return QStringLiteral("No recording date");
    case MovieStatus::Unreadable:
        return isNotAMovie(record) ? QStringLiteral("Not a movie")
                                   : QStringLiteral("Could not read");
    case MovieStatus::AlreadyMatches:
        return QStringLiteral("Already matches");
    case MovieStatus::WouldChange:
        return QStringLiteral("Can Change");
    case MovieStatus::CannotStore:
        return QStringLiteral("Cannot change");
    case MovieStatus::Changed:
        return QStringLiteral("Changed");
    case MovieStatus::Failed:
        return QStringLiteral("Failed");
    case MovieStatus::Conflict:
        return QStringLiteral("Conflict");
    }
    return {};
}

QString statusDetail(const FileRecord& record) {
    switch (core::movieStatus(record)) {
    case MovieStatus::WouldChange:
        return wouldChange(record);
    case MovieStatus::Changed:
        return changed(record);
    case MovieStatus::CannotStore:
        return record.cannotChangeReason();
    case MovieStatus::Failed:
        return record.changeFailure;
    case MovieStatus::Conflict:
        return QStringLiteral("Dates in the file disagree; it is left as it is.");
    case MovieStatus::NoRecordingDate:
        return QStringLiteral("The movie's metadata names no recording date.");
    case MovieStatus::Unreadable:
        return isNotAMovie(record)
                   ? QStringLiteral("The file holds no QuickTime or MP4 movie.")
                   : record.unreadableReason.value_or(QString());
    case MovieStatus::AlreadyMatches:
        return modificationTimeStays(record).trimmed();
    }
    return {};
}

QString localDates(const FileRecord& record) {
    QStringList parts;
    if (record.created.isValid()) {
        parts << QStringLiteral("created %1").arg(localTime(record.created));
    }
    if (record.modified.isValid()) {
        parts << QStringLiteral("modified %1").arg(localTime(record.modified));
    }
    if (record.recordingDate.isValid()) {
        parts << QStringLiteral("recorded %1").arg(localTime(record.recordingDate));
    }
    if (parts.isEmpty()) {
        return {};
    }
    return QStringLiteral("In %1: %2").arg(zoneName(), parts.join(QStringLiteral(", ")));
}

QString localTime(const QDateTime& instant) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(instant.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

} // namespace dalvane::ui::row_texts
