#include "cli/row_writer.h"

#include "cli/console.h"
#include "cli/json_line.h"

#include <QStringList>

namespace dalvane::cli {

namespace {

QString statusText(MovieStatus status) {
    switch (status) {
    case MovieStatus::Same:
        return QStringLiteral("same");
    case MovieStatus::CanChange:
        return QStringLiteral("can change");
    case MovieStatus::NoRecordingDate:
        return QStringLiteral("no recording date");
    case MovieStatus::CannotStore:
        return QStringLiteral("cannot store");
    case MovieStatus::WouldChange:
        return QStringLiteral("would change");
    case MovieStatus::Changed:
        return QStringLiteral("changed");
    case MovieStatus::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

class TableWriter : public RowWriter {
public:
    explicit TableWriter(Console& console)
        : m_console(console) {
        if (m_console.outputIsTerminal()) {
            m_console.writeResult(aligned({QStringLiteral("STATUS"), QStringLiteral("CREATED"),
                                           QStringLiteral("RECORDED"), QStringLiteral("SOURCE"),
                                           QStringLiteral("FILE")}));
        }
    }

    void writeRow(const MovieRow& row) override {
        // A tab or a line break in a name or a text would split the row.
        QStringList fields{
            statusText(row.status),
            orDash(displayText(row.record.createdStr.value_or(QString()), maxMessageLength)),
            orDash(displayText(row.record.recordingText(), maxMessageLength)),
            orDash(row.record.recordingSource.value_or(QString())), displayText(row.path)};
        if (!row.failure.isEmpty()) {
            fields << displayText(row.failure, maxMessageLength);
        }
        m_console.writeResult(m_console.outputIsTerminal() ? aligned(fields) : fields.join(u'\t'));
    }

private:
    // Every column but the file has a width known in advance (a creation date is always
    // YYYY-MM-DDTHH:MM:SSZ, a recording date at most six characters of offset longer, a source
    // "metadata" or "movie header"), so rows can be printed as each movie is done and still line
    // up. The file comes last because it varies.
    static QString aligned(const QStringList& fields) {
        static constexpr int widths[] = {17, 20, 25, 12};
        QString line;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                line += QStringLiteral("  ");
            }
            line += i < std::size(widths) ? fields.at(i).leftJustified(widths[i]) : fields.at(i);
        }
        return line;
    }

    Console& m_console;
};

class JsonLinesWriter : public RowWriter {
public:
    explicit JsonLinesWriter(Console& console)
        : m_console(console) {}

    void writeRow(const MovieRow& row) override {
        // The keys a record holds only with a recording date are written as null without one, so
        // that every line has the same keys.
        using core::FileRecord;
        JsonLine line;
        line.add(QLatin1String("path"), row.path);
        line.add(FileRecord::createdStrKey, row.record.createdStr);
        line.add(FileRecord::recordingDateStrKey, row.record.recordingDateStr);
        line.add(FileRecord::timezoneKey, row.record.timezone);
        line.add(FileRecord::recordingSourceKey, row.record.recordingSource);
        line.add(FileRecord::isCreatedSameKey, row.record.isCreatedSame);
        line.add(FileRecord::canChangeCreationDateKey, row.record.canChangeCreationDate);
        line.add(FileRecord::canStoreCreationDateKey, row.record.canStoreCreationDate);
        line.add(FileRecord::cannotStoreReasonKey, row.record.cannotStoreReason);
        m_console.writeResult(line.finished());
    }

private:
    Console& m_console;
};

} // namespace

std::unique_ptr<RowWriter> RowWriter::table(Console& console) {
    return std::make_unique<TableWriter>(console);
}

std::unique_ptr<RowWriter> RowWriter::jsonLines(Console& console) {
    return std::make_unique<JsonLinesWriter>(console);
}

} // namespace dalvane::cli
