/*
 * Turns a record map into the status, sentences and dates that a row shows. Each call converts the
 * map into a FileRecord afresh and nothing is kept between calls. status() reduces the core status
 * to the row's own set, and both statusText() and statusDetail() switch on its result, so the word
 * and the sentence cannot disagree.
 */
#include "ui/file_records.h"

#include "core/file_record.h"
#include "core/movie_status.h"

#include <QLocale>
#include <QStringList>
#include <QTimeZone>

namespace dalvane::ui {

namespace {

using core::FileRecord;

QString zoneName() {
    const QDateTime now = QDateTime::currentDateTime();
    const QString abbreviation = now.timeZoneAbbreviation();
    return abbreviation.isEmpty() ? QStringLiteral("your time zone")
                                  : QStringLiteral("your time, %1").arg(abbreviation);
}

} // namespace

FileRecords::FileRecords(QObject* parent)
    : QObject(parent) {}

bool FileRecords::changeable(const QVariantMap& record) {
    return FileRecord::fromVariantMap(record).canChangeCreationDate;
}

QString FileRecords::recordingText(const QVariantMap& record) {
    return FileRecord::fromVariantMap(record).recordingText();
}

FileRecords::Status FileRecords::status(const QVariantMap& record) {
    switch (core::movieStatus(FileRecord::fromVariantMap(record))) {
    case core::MovieStatus::Changed:
        return Status::Changed;
    case core::MovieStatus::Failed:
        return Status::Failed;
    case core::MovieStatus::WouldChange:
        return Status::CanChange;
    case core::MovieStatus::AlreadyMatches:
        return Status::Same;
    case core::MovieStatus::CannotStore:
        return Status::CannotStore;
    // A movie that could not be read shows as one whose metadata names no date.
    case core::MovieStatus::Unreadable:
    case core::MovieStatus::NoRecordingDate:
        break;
    }
    return Status::NoRecordingDate;
}

QString FileRecords::statusText(const QVariantMap& record) {
    switch (status(record)) {
    case Status::NoRecordingDate:
        return QStringLiteral("No recording date");
    case Status::Same:
        return QStringLiteral("Already matches");
    case Status::CanChange:
        return QStringLiteral("Can Change");
    case Status::CannotStore:
        return QStringLiteral("Cannot change");
    case Status::Changed:
        return QStringLiteral("Changed");
    case Status::Failed:
        return QStringLiteral("Failed");
    }
    // Not reached for the named statuses. With no default label, a compiler that checks switches
    // can point out a status added to the enum but not handled here.
    return {};
}

QString FileRecords::statusDetail(const QVariantMap& record) {
    const FileRecord fileRecord = FileRecord::fromVariantMap(record);
    switch (status(record)) {
    case Status::CanChange:
        // Both values go into one arg() call, which fills the markers in a single pass, so a
        // percent sign within a value is not taken for a marker.
        return QStringLiteral("Creation date will become %1 (%2).")
            .arg(localTime(fileRecord.recordingDate), zoneName());
    case Status::Changed:
        // Takes the creation date the record holds, whereas the sentence for a planned change
        // takes the recording date.
        return QStringLiteral("Creation date is now %1 (%2).")
            .arg(localTime(fileRecord.created), zoneName());
    case Status::CannotStore:
        return fileRecord.cannotStoreReason.value_or(QString());
    case Status::Failed:
        return fileRecord.changeFailure;
    case Status::NoRecordingDate:
        return QStringLiteral("The movie's metadata names no recording date.");
    case Status::Same:
        break;
    }
    return {};
}

QString FileRecords::localDates(const QVariantMap& record) {
    const FileRecord fileRecord = FileRecord::fromVariantMap(record);
    QStringList parts;
    if (fileRecord.created.isValid()) {
        parts << QStringLiteral("created %1").arg(localTime(fileRecord.created));
    }
    if (fileRecord.recordingDate.isValid()) {
        parts << QStringLiteral("recorded %1").arg(localTime(fileRecord.recordingDate));
    }
    if (parts.isEmpty()) {
        return {};
    }
    // With both dates and the abbreviation CEST this reads "In your time, CEST: created 1 May
    // 2024, 09:30, recorded 30 Apr 2024, 18:05"; with one date the other part and its comma are
    // gone.
    return QStringLiteral("In %1: %2").arg(zoneName(), parts.join(QStringLiteral(", ")));
}

QString FileRecords::localTime(const QDateTime& instant) {
    // The locale is fixed so that month names match the English sentences around them whatever the
    // system's language. The pattern drops seconds: 07:30:45 UTC shows as 09:30 in a zone two
    // hours ahead, so two different instants can read the same.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(instant.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

QString FileRecords::recordingSourceNote(const QVariantMap& record) {
    return core::FileRecord::fromVariantMap(record).recordingSourceNote();
}

} // namespace dalvane::ui
