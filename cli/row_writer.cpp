#include "cli/row_writer.h"

#include "cli/console.h"
#include "cli/json_line.h"
#include "core/date_time.h"

#include <QStringList>
#include <span>
#include <utility>

namespace dalvane::cli {

namespace {

QString statusText(core::MovieStatus status, Command command) {
    switch (status) {
    case core::MovieStatus::AlreadyMatches:
        return QStringLiteral("same");
    case core::MovieStatus::WouldChange:
        return command == Command::Inspect ? QStringLiteral("can change")
                                           : QStringLiteral("would change");
    case core::MovieStatus::NoRecordingDate:
        return QStringLiteral("no recording date");
    case core::MovieStatus::CannotStore:
        return QStringLiteral("cannot store");
    case core::MovieStatus::Unreadable:
        return QStringLiteral("unreadable");
    case core::MovieStatus::Changed:
        return QStringLiteral("changed");
    case core::MovieStatus::Failed:
        return QStringLiteral("failed");
    case core::MovieStatus::Conflict:
        return QStringLiteral("conflict");
    case core::MovieStatus::Restored:
        return QStringLiteral("restored");
    case core::MovieStatus::NotRestored:
        return QStringLiteral("not restored");
    }
    return {};
}

// A change that rests on an assumption (a header taken as UTC, a time taken in this computer's
// zone) says so beside its status, so that a guess never reads as a certainty.
QString statusText(const MovieRow& row, Command command) {
    const bool guess =
        row.record.verdict.assumed() &&
        (row.status == core::MovieStatus::WouldChange || row.status == core::MovieStatus::Changed);
    return statusText(row.status, command) + (guess ? QStringLiteral(" (assumed)") : QString());
}

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// With the movie's header as a target: what it holds now and what a change writes into it, or why
// nothing can be, and each date text left as it is; one field each, after the file.
QStringList headerFields(const core::FileRecord& record) {
    const core::HeaderDates& header = *record.headerDates;
    if (!header.cannotWriteReason.isEmpty()) {
        return {QStringLiteral("(cannot write into this movie: %1)")
                    .arg(displayText(header.cannotWriteReason, maxMessageLength))};
    }
    const QString now = orDash(core::formatInternetDateTime(header.movieTime()));
    const core::MovieVerdict& verdict = record.verdict;
    const bool changes = verdict.movieHeader && verdict.movieHeader->canChange;
    QStringList fields{changes
                           ? QStringLiteral("(header %1 -> %2)")
                                 .arg(now, core::formatInternetDateTime(verdict.recording->instant))
                           : QStringLiteral("(header %1)").arg(now)};
    for (const QString& left : header.textsLeft()) {
        fields << QStringLiteral("(%1)").arg(displayText(left, maxMessageLength));
    }
    return fields;
}

class TableWriter : public RowWriter {
public:
    TableWriter(Console& console, Command command, bool modificationTime, bool shifted,
                bool sourceLast)
        : m_console(console)
        , m_command(command)
        , m_modificationTime(modificationTime)
        , m_shifted(shifted)
        , m_sourceLast(sourceLast && console.outputIsTerminal()) {
        if (m_console.outputIsTerminal()) {
            QStringList header{QStringLiteral("STATUS"), QStringLiteral("CREATED"),
                               QStringLiteral("RECORDED"), QStringLiteral("SOURCE"),
                               QStringLiteral("FILE")};
            if (m_shifted) {
                header.insert(shiftedColumn, QStringLiteral("SHIFTED"));
            }
            if (m_modificationTime) {
                header.insert(modifiedColumn, QStringLiteral("MODIFIED"));
            }
            m_console.writeResult(aligned(sourceMoved(header)));
        }
    }

    void writeRow(const MovieRow& row) override {
        // A tab or a line break in a name or a text would split the row.
        // A shifted record's recording text is the moment it gets; the recording read comes first.
        const core::MovieVerdict& verdict = row.record.verdict;
        const bool adjusted = verdict.adjustment.has_value();
        QStringList fields{
            statusText(row, m_command),
            orDash(displayText(row.record.createdStr.value_or(QString()), maxMessageLength)),
            orDash(displayText(verdict.recordedText, maxMessageLength)),
            orDash(verdict.recording ? verdict.recording->source : QString()),
            displayText(row.path)};
        if (m_shifted) {
            fields.insert(shiftedColumn,
                          orDash(adjusted ? displayText(verdict.recordingText(), maxMessageLength)
                                          : QString()));
        }
        if (m_modificationTime) {
            fields.insert(
                modifiedColumn,
                orDash(displayText(row.record.modifiedStr.value_or(QString()), maxMessageLength)));
        }
        // After the file, so that the columns still line up.
        if (row.record.createdOverShare) {
            fields << QStringLiteral("(created %1)").arg(core::FileRecord::overShareNote);
        }
        if (row.record.headerDates) {
            fields << headerFields(row.record);
        }
        if (row.record.noOriginalReason) {
            fields << QStringLiteral("(no date from an original: %1)")
                          .arg(displayText(*row.record.noOriginalReason, maxMessageLength));
        }
        if (!row.failure.isEmpty()) {
            fields << displayText(row.failure, maxMessageLength);
        }
        m_console.writeResult(m_console.outputIsTerminal() ? aligned(sourceMoved(fields))
                                                           : fields.join(u'\t'));
    }

private:
    // The modification time, when shown, follows the creation date, and is as wide; the moment a
    // shift gives follows the recording date it moves, and is as wide.
    static constexpr qsizetype modifiedColumn = 2;
    static constexpr qsizetype shiftedColumn = 3;
    // Without the modification time and the shift.
    static constexpr qsizetype sourceColumn = 3;

    // The source after the file when it goes last; the fields as they are otherwise.
    QStringList sourceMoved(QStringList fields) const {
        if (m_sourceLast) {
            const qsizetype source =
                sourceColumn + (m_modificationTime ? 1 : 0) + (m_shifted ? 1 : 0);
            fields.insert(source + 1, fields.takeAt(source));
        }
        return fields;
    }

    // Every column but the file has a width known in advance (a creation date is always
    // YYYY-MM-DDTHH:MM:SSZ, a recording date at most six characters of offset longer, a source
    // without other dates "metadata"), so rows can be printed as each movie is done and still line
    // up. The file comes last because it varies, or just before a source that varies too.
    QString aligned(const QStringList& fields) const {
        static constexpr int widths[] = {17, 20, 25, 12};
        static constexpr int withModified[] = {17, 20, 20, 25, 12};
        static constexpr int withShifted[] = {17, 20, 25, 25, 12};
        static constexpr int withBoth[] = {17, 20, 20, 25, 25, 12};
        std::span<const int> columns = std::span<const int>(widths);
        if (m_modificationTime) {
            columns =
                m_shifted ? std::span<const int>(withBoth) : std::span<const int>(withModified);
        } else if (m_shifted) {
            columns = std::span<const int>(withShifted);
        }
        if (m_sourceLast) {
            columns = columns.first(columns.size() - 1);
        }
        QString line;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                line += QStringLiteral("  ");
            }
            line += i < qsizetype(columns.size()) ? fields.at(i).leftJustified(columns[i])
                                                  : fields.at(i);
        }
        return line;
    }

    Console& m_console;
    const Command m_command;
    const bool m_modificationTime;
    const bool m_shifted;
    const bool m_sourceLast;
};

// The movie header's keys: its times and texts as arrays of objects, the time a change writes into
// it (null when none is written), and why nothing can be.
void addHeaderKeys(JsonLine& line, const core::FileRecord& record) {
    using core::FileRecord;
    const core::HeaderDates& header = *record.headerDates;
    QByteArray times = "[";
    for (const core::HeaderDates::Time& time : header.times) {
        JsonLine object;
        object.add(QLatin1String("box"), std::optional(time.box));
        object.add(QLatin1String("time"), std::optional(core::formatInternetDateTime(time.time)));
        times += (times.size() > 1 ? "," : "") + object.finished();
    }
    QByteArray texts = "[";
    for (const core::HeaderDates::Text& text : header.texts) {
        JsonLine object;
        object.add(QLatin1String("identifier"), std::optional(text.identifier));
        object.add(QLatin1String("text"), std::optional(text.text));
        object.add(QLatin1String("leftReason"),
                   text.leftReason.isEmpty() ? std::nullopt : std::optional(text.leftReason));
        texts += (texts.size() > 1 ? "," : "") + object.finished();
    }
    const bool changes = record.verdict.movieHeader && record.verdict.movieHeader->canChange;
    line.addJson(FileRecord::movieHeaderTimesKey, times + ']');
    line.addJson(FileRecord::movieHeaderTextsKey, texts + ']');
    line.add(FileRecord::movieHeaderNewTimeKey,
             changes
                 ? std::optional(core::formatInternetDateTime(record.verdict.recording->instant))
                 : std::nullopt);
    line.add(FileRecord::isMovieHeaderSameKey,
             record.verdict.movieHeader && record.verdict.movieHeader->same);
    line.add(FileRecord::canChangeMovieHeaderKey, changes);
    line.add(FileRecord::cannotWriteIntoMovieReasonKey,
             header.cannotWriteReason.isEmpty() ? std::nullopt
                                                : std::optional(header.cannotWriteReason));
}

class JsonLinesWriter : public RowWriter {
public:
    JsonLinesWriter(Console& console, bool withEvidence, bool shifted)
        : m_console(console)
        , m_withEvidence(withEvidence)
        , m_shifted(shifted) {}

    void writeRow(const MovieRow& row) override {
        // The keys a record holds only with a recording date are written as null without one, so
        // that every line has the same keys.
        using core::FileRecord;
        m_line.clear();
        m_line.add(QLatin1String("path"), row.path);
        m_line.add(FileRecord::createdStrKey, row.record.createdStr);
        if (row.record.createdOverShare) {
            m_line.add(FileRecord::createdOverShareKey, std::optional(true));
        }
        const core::MovieVerdict& verdict = row.record.verdict;
        const std::optional<core::RecordingDate>& recording = verdict.recording;
        m_line.add(FileRecord::recordingDateStrKey,
                   recording ? std::optional(recording->localDateTime) : std::nullopt);
        m_line.add(FileRecord::timezoneKey,
                   recording ? std::optional(recording->zone) : std::nullopt);
        m_line.add(FileRecord::recordingSourceKey,
                   recording ? std::optional(recording->source) : std::nullopt);
        m_line.add(FileRecord::isCreatedSameKey, verdict.creationDate.same);
        m_line.add(FileRecord::canChangeCreationDateKey, verdict.creationDate.canChange);
        m_line.add(FileRecord::canStoreCreationDateKey, verdict.creationDate.possible);
        m_line.add(FileRecord::cannotStoreReasonKey, verdict.creationDate.whyNot);
        if (row.record.modifiedStr && verdict.modificationTime) {
            m_line.add(FileRecord::modifiedStrKey, row.record.modifiedStr);
            m_line.add(FileRecord::isModifiedSameKey, verdict.modificationTime->same);
            m_line.add(FileRecord::canChangeModificationTimeKey,
                       verdict.modificationTime->canChange);
            m_line.add(FileRecord::canSetModificationTimeKey, verdict.modificationTime->possible);
            m_line.add(FileRecord::cannotSetModificationTimeReasonKey,
                       verdict.modificationTime->whyNot);
        }
        if (row.record.headerDates) {
            addHeaderKeys(m_line, row.record);
        }
        if (row.record.noOriginalReason) {
            m_line.add(FileRecord::noOriginalReasonKey, row.record.noOriginalReason);
        }
        if (verdict.conflict && !m_withEvidence) {
            m_line.add(FileRecord::conflictKey, verdict.conflict);
        }
        if (m_withEvidence) {
            writeEvidence(row.record.evidence);
            m_line.addJson(FileRecord::evidenceKey, m_evidence);
            m_line.add(FileRecord::conflictKey, verdict.conflict);
            m_line.add(FileRecord::assumedKey, verdict.assumed());
        }
        m_line.add(FileRecord::unreadableReasonKey, row.record.unreadableReason);
        if (m_shifted) {
            const std::optional<core::RecordingAdjustment>& adjustment = verdict.adjustment;
            m_line.add(FileRecord::recordedStrKey,
                       adjustment ? std::optional(verdict.recordedText) : std::nullopt);
            m_line.add(FileRecord::shiftKey,
                       adjustment ? std::optional(adjustment->shift.text()) : std::nullopt);
        }
        m_out.resize(0);
        m_line.appendTo(m_out);
        m_console.writeResult(m_out);
    }

private:
    // [{"moment":…,"source":…,"text":…},…], each object as the line writes its own.
    void writeEvidence(const QList<core::RecordingEvidence>& evidence) {
        m_evidence.resize(0);
        m_evidence += '[';
        for (const core::RecordingEvidence& found : evidence) {
            if (m_evidence.size() > 1) {
                m_evidence += ',';
            }
            m_object.clear();
            m_object.add(QLatin1String("source"), found.source);
            m_object.add(QLatin1String("text"), found.text);
            m_object.add(QLatin1String("moment"),
                         found.moment.isValid()
                             ? std::optional(core::formatInternetDateTime(found.moment))
                             : std::nullopt);
            m_object.appendTo(m_evidence);
        }
        m_evidence += ']';
    }

    Console& m_console;
    const bool m_withEvidence;
    const bool m_shifted;
    // Made once and emptied for each row, so that a row takes no new room once the first has
    // taken what rows need.
    JsonLine m_line;
    JsonLine m_object;
    QByteArray m_evidence;
    QByteArray m_out;
};

} // namespace

MovieRow MovieRow::of(const QString& path, core::FileRecord record) {
    const core::MovieStatus status = core::movieStatus(record);
    QString why;
    if (status == core::MovieStatus::CannotStore) {
        why = record.verdict.cannotChangeReason();
    } else if (status == core::MovieStatus::Conflict) {
        why = record.verdict.conflictText;
    } else if (status == core::MovieStatus::Unreadable) {
        why = record.unreadableReason.value_or(QString());
    }
    return {path, std::move(record), status, why};
}

std::unique_ptr<RowWriter> RowWriter::table(Console& console, Command command,
                                            bool modificationTime, bool shifted, bool sourceLast) {
    return std::make_unique<TableWriter>(console, command, modificationTime, shifted, sourceLast);
}

std::unique_ptr<RowWriter> RowWriter::jsonLines(Console& console, bool withEvidence, bool shifted) {
    return std::make_unique<JsonLinesWriter>(console, withEvidence, shifted);
}

} // namespace dalvane::cli
