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

} // namespace

QString created(const FileRecord& record) {
    return record.createdStr.value_or(QStringLiteral("N/A"));
}

QString recording(const FileRecord& record) {
    const QString text = record.recordingText();
    return text.isEmpty() ? QStringLiteral("No metadata") : text;
}

QString status(MovieStatus status) {
    switch (status) {
    case MovieStatus::NoRecordingDate:
    // An unreadable movie is shown as one whose metadata gave nothing.
    case MovieStatus::Unreadable:
        return QStringLiteral("No recording date");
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
        return QStringLiteral("Creation date will become %1 (%2).")
            .arg(localTime(record.recordingDate), zoneName());
    case MovieStatus::Changed:
        return QStringLiteral("Creation date is now %1 (%2).")
            .arg(localTime(record.created), zoneName());
    case MovieStatus::CannotStore:
        return record.cannotStoreReason.value_or(QString());
    case MovieStatus::Failed:
        return record.changeFailure;
    case MovieStatus::Conflict:
        return QStringLiteral("Dates in the file disagree; it is left as it is.");
    case MovieStatus::NoRecordingDate:
    case MovieStatus::Unreadable:
        return QStringLiteral("The movie's metadata names no recording date.");
    case MovieStatus::AlreadyMatches:
        break;
    }
    return {};
}

QString localDates(const FileRecord& record) {
    QStringList parts;
    if (record.created.isValid()) {
        parts << QStringLiteral("created %1").arg(localTime(record.created));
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
