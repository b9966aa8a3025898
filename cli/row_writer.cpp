#include "cli/row_writer.h"

#include "cli/console.h"

#include <QJsonDocument>
#include <QJsonObject>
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
        const auto text = [](const std::optional<QString>& value) {
            return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
        };
        using core::FileRecord;
        const QJsonObject object{
            {QStringLiteral("path"), row.path},
            {FileRecord::createdStrKey, text(row.record.createdStr)},
            {FileRecord::recordingDateStrKey, text(row.record.recordingDateStr)},
            {FileRecord::timezoneKey, text(row.record.timezone)},
            {FileRecord::recordingSourceKey, text(row.record.recordingSource)},
            {FileRecord::isCreatedSameKey, row.record.isCreatedSame},
            {FileRecord::canChangeCreationDateKey, row.record.canChangeCreationDate},
            {FileRecord::canStoreCreationDateKey, row.record.canStoreCreationDate
                                                      ? QJsonValue(*row.record.canStoreCreationDate)
                                                      : QJsonValue(QJsonValue::Null)},
            {FileRecord::cannotStoreReasonKey, text(row.record.cannotStoreReason)},
        };
        m_console.writeResult(
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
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
