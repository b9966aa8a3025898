#include "ui/row_texts.h"

#include "core/date_time.h"
#include "core/service_errors.h"

#include <QLocale>
#include <QStringList>

namespace dalvane::ui::row_texts {

namespace {

using core::FileRecord;
using core::MovieStatus;

// The zone's name as it was at `instant`: a summer date is in summer time, whatever today is.
QString zoneName(const QDateTime& instant) {
    const QString abbreviation = instant.toLocalTime().timeZoneAbbreviation();
    return abbreviation.isEmpty() ? QStringLiteral("your time zone")
                                  : QStringLiteral("your time, %1").arg(abbreviation);
}

// What stands in brackets after a date the plan wrote or writes at `instant`: its zone, after the
// recording it came from and the shift that moved it, when one did.
QString aside(const FileRecord& record, const QDateTime& instant) {
    const core::MovieVerdict& verdict = record.verdict;
    if (!verdict.adjustment || verdict.adjustment->shift.seconds == 0) {
        return zoneName(instant);
    }
    return QStringLiteral("recorded %1 %2; %3")
        .arg(localTime(verdict.recordedInstant()), verdict.adjustment->shift.spokenText(),
             zoneName(instant));
}

// With the modification time as a target: what the row adds about a date that will not or did not
// change, beginning with a space; empty when there is nothing to add.
QString besideModificationTime(const FileRecord& record) {
    if (record.canStoreCreationDate == false && !record.verdict.creationDate.same) {
        return QStringLiteral("; this disk cannot store a creation date.");
    }
    return QStringLiteral(".");
}

// Why a modification time that differs from the recording date stays as it is; empty when it does
// not, or is no target.
QString modificationTimeStays(const FileRecord& record) {
    const std::optional<core::DateVerdict>& modified = record.verdict.modificationTime;
    if (!modified || modified->same || modified->canChange) {
        return {};
    }
    return QStringLiteral(" The modification time cannot be changed. %1")
        .arg(modified->whyNot.value_or(QString()));
}

// With the movie's header as a target: what the row adds about it, each sentence beginning with a
// space; empty when there is nothing to add.
QString besideMovieHeader(const FileRecord& record) {
    const std::optional<core::DateVerdict>& header = record.verdict.movieHeader;
    if (!header || header->same || !record.headerDates) {
        return {};
    }
    if (header->whyNot) {
        return QStringLiteral(" Cannot write into this movie: %1").arg(*header->whyNot);
    }
    QString text;
    if (header->canChange) {
        const QDateTime now = record.headerDates->movieTime();
        text = now.isValid() ? QStringLiteral(" The date will be written into the movie too; its "
                                              "header holds %1 (UTC %2) now.")
                                   .arg(localTime(now),
                                        now.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                             : QStringLiteral(" The date will be written into the movie too.");
    }
    for (const QString& left : record.headerDates->textsLeft()) {
        text += u' ' + core::asSentence(left);
    }
    return text;
}

QString wouldChangeDates(const FileRecord& record, const QDateTime& moment) {
    const core::MovieVerdict& verdict = record.verdict;
    const QString when = localTime(moment);
    if (!verdict.creationDate.canChange) {
        return QStringLiteral("Modification time will become %1 (%2)%3")
            .arg(when, aside(record, moment), besideModificationTime(record));
    }
    if (verdict.modificationTime && verdict.modificationTime->canChange) {
        return QStringLiteral("Creation date and modification time will become %1 (%2).")
            .arg(when, aside(record, moment));
    }
    return QStringLiteral("Creation date will become %1 (%2).").arg(when, aside(record, moment)) +
           modificationTimeStays(record);
}

QString wouldChange(const FileRecord& record) {
    const core::MovieVerdict& verdict = record.verdict;
    const QDateTime moment = verdict.recording ? verdict.recording->instant : QDateTime();
    if (!verdict.creationDate.canChange &&
        !(verdict.modificationTime && verdict.modificationTime->canChange)) {
        // The movie's header alone.
        QString text = QStringLiteral("The movie's header will hold %1 (%2).")
                           .arg(localTime(moment), aside(record, moment));
        if (record.canStoreCreationDate == false && !verdict.creationDate.same) {
            text += QStringLiteral(" This disk cannot store a creation date.");
        }
        for (const QString& left : record.headerDates->textsLeft()) {
            text += u' ' + core::asSentence(left);
        }
        return text;
    }
    return wouldChangeDates(record, moment) + besideMovieHeader(record);
}

QString changedDates(const FileRecord& record) {
    const core::MovieVerdict& verdict = record.verdict;
    if (!verdict.modificationTime || !verdict.modificationTime->same) {
        return QStringLiteral("Creation date is now %1 (%2).")
            .arg(localTime(record.created), aside(record, record.created));
    }
    if (verdict.creationDate.same) {
        return QStringLiteral("Creation date and modification time are now %1 (%2).")
            .arg(localTime(record.modified), aside(record, record.modified));
    }
    return QStringLiteral("Modification time is now %1 (%2)%3")
        .arg(localTime(record.modified), aside(record, record.modified),
             besideModificationTime(record));
}

QString changed(const FileRecord& record) {
    const core::MovieVerdict& verdict = record.verdict;
    const bool headerHolds = verdict.movieHeader && verdict.movieHeader->same;
    if (headerHolds && !verdict.creationDate.same &&
        !(verdict.modificationTime && verdict.modificationTime->same)) {
        const QDateTime moment = verdict.recording->instant;
        return QStringLiteral("The movie's header now holds %1 (%2).")
            .arg(localTime(moment), aside(record, moment));
    }
    return changedDates(record) +
           (headerHolds ? QStringLiteral(" The movie's header holds it too.") : QString());
}

// A clock time as the metadata wrote it, without a zone: shown as it stands, never converted, not
// even out of a daylight-saving gap of this computer's zone.
QString clockTime(const QString& localDateTime) {
    const std::optional<core::WrittenDateTime> written =
        core::readDateTime(localDateTime, core::DateTimeForm::Any);
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(written ? written->fields : QDateTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

// What the row says of a movie without a recording date: what its metadata holds, and what the
// other dates in the file would give if the user turned them on.
QString noRecordingDate(const FileRecord& record) {
    QString text = record.unzonedRecordingStr.isEmpty()
                       ? QStringLiteral("The movie's metadata names no recording date.")
                       : QStringLiteral("Its metadata names %1 without a zone.")
                             .arg(clockTime(record.unzonedRecordingStr));
    if (record.suggestedRecordingDate.isValid()) {
        text += QStringLiteral(" Using other dates in the file would give %1 (%2; %3).")
                    .arg(localTime(record.suggestedRecordingDate),
                         zoneName(record.suggestedRecordingDate), record.suggestedRecordingSource);
    }
    return text;
}

} // namespace

QString created(const FileRecord& record) {
    if (!record.createdStr) {
        return QStringLiteral("N/A");
    }
    QString text = record.created.isValid() ? localTimeAndZone(record.created) : *record.createdStr;
    if (record.createdOverShare && !text.isEmpty()) {
        return QStringLiteral("%1 (%2)").arg(text, FileRecord::overShareNote);
    }
    return text;
}

QString recording(const FileRecord& record) {
    // As recorded: the moment a shift gives is what the status says will be.
    if (!record.verdict.recordedText.isEmpty()) {
        return localTimeAndZone(record.verdict.recordedInstant());
    }
    return record.unzonedRecordingStr.isEmpty()
               ? QStringLiteral("No metadata")
               : QStringLiteral("%1 (no zone)").arg(clockTime(record.unzonedRecordingStr));
}

QString modified(const FileRecord& record) {
    if (!record.modifiedStr) {
        return {};
    }
    return record.modified.isValid() ? localTimeAndZone(record.modified) : *record.modifiedStr;
}

QString status(const FileRecord& record) {
    switch (core::movieStatus(record)) {
    case MovieStatus::NoRecordingDate:
        return QStringLiteral("No recording date");
    case MovieStatus::Unreadable:
        return record.notAMovie ? QStringLiteral("Not a movie") : QStringLiteral("Could not read");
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
    case MovieStatus::Restored:
        return QStringLiteral("Put back");
    case MovieStatus::NotRestored:
        return QStringLiteral("Not put back");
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
        // Read without the modification time as a target: the switch can still set that one.
        return record.canStoreCreationDate == false && !record.modifiedStr
                   ? record.verdict.cannotChangeReason() +
                         QStringLiteral(
                             " Turn on \u201CAlso set the modification time\u201D to try "
                             "setting its modification time instead.")
                   : record.verdict.cannotChangeReason();
    case MovieStatus::Failed:
    case MovieStatus::NotRestored:
        return core::asSentence(record.changeFailure);
    case MovieStatus::Conflict:
        return QStringLiteral("Dates in the file disagree; it is left as it is.");
    case MovieStatus::Restored:
        return record.created.isValid()
                   ? QStringLiteral("Creation date is back to %1 (%2).")
                         .arg(localTime(record.created), zoneName(record.created))
                   : QString();
    case MovieStatus::NoRecordingDate:
        return noRecordingDate(record);
    case MovieStatus::Unreadable:
        return record.notAMovie ? QStringLiteral("The file holds no QuickTime or MP4 movie.")
                                : core::asSentence(record.unreadableReason.value_or(QString()));
    case MovieStatus::AlreadyMatches:
        return modificationTimeStays(record).trimmed();
    }
    return {};
}

QString datesFound(const FileRecord& record) {
    QStringList lines;
    // With the movie's header as a target, the times it holds and its date texts come first.
    if (record.headerDates) {
        for (const core::HeaderDates::Time& time : record.headerDates->times) {
            lines << QStringLiteral("movie's header (%1): %2 (%3); UTC %4")
                         .arg(time.box, localTime(time.time), zoneName(time.time),
                              time.time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
        for (const core::HeaderDates::Text& text : record.headerDates->texts) {
            lines << QStringLiteral("movie's header (%1): %2").arg(text.identifier, text.text);
        }
    }
    for (const core::RecordingEvidence& found : record.evidence) {
        if (!found.moment.isValid()) {
            lines << QStringLiteral("%1: %2").arg(found.source, found.text);
            continue;
        }
        QString line = QStringLiteral("%1: %2 (%3)")
                           .arg(found.source, localTime(found.moment), zoneName(found.moment));
        // The same moment in the zone the source itself names, as its camera showed it.
        const std::optional<core::RecordingStamp> stamp = core::findRecordingStamp(found.text);
        const std::optional<int> offset =
            stamp ? core::zoneOffsetSeconds(stamp->zone) : std::nullopt;
        if (offset && *offset != found.moment.toLocalTime().offsetFromUtc()) {
            const QDateTime there = found.moment.toOffsetFromUtc(*offset);
            line += QStringLiteral(", %1 in its own zone (%2)")
                        .arg(QLocale(QLocale::English, QLocale::UnitedStates)
                                 .toString(there, QStringLiteral("d MMM yyyy, HH:mm")),
                             core::utcOffsetText(*offset));
        }
        line += QStringLiteral("; UTC %1")
                    .arg(found.moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        lines << line;
    }
    return lines.join(u'\n');
}

QString candidate(const core::RecordingEvidence& evidence) {
    return QStringLiteral("%1:\n%2 (%3)\nas found %4")
        .arg(evidence.source, localTime(evidence.moment), zoneName(evidence.moment), evidence.text);
}

QString localTime(const QDateTime& instant) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(instant.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

QString localTimeAndZone(const QDateTime& instant) {
    const QDateTime local = instant.toLocalTime();
    QString zone = local.timeZoneAbbreviation();
    // Some zones have no letters of their own ("+03"): their offset says it plainer.
    if (zone.isEmpty() || zone.front() == u'+' || zone.front() == u'-') {
        zone = core::utcOffsetText(local.offsetFromUtc());
    }
    return QStringLiteral("%1 %2").arg(localTime(instant), zone);
}

} // namespace dalvane::ui::row_texts
