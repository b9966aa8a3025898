/*
 * Turns a journal record into one line of JSON text and back. toLine() picks the layout from the
 * alternative the record holds and leaves out optional keys that have nothing to tell; fromLine()
 * picks the reader from the "record" key and gives a left-out key its default again, so the two
 * have to change together. Reading goes through Fields, which carries on past a bad value and
 * remembers it in one flag, asked after the last key is read. Nothing is kept between calls but
 * the constant key names.
 */
#include "host/journal/journal_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dalvane::host::journal {

namespace {

// Every number that may not fit a JSON double (device, inode, times to the nanosecond) is text.
const QString kindKey = QStringLiteral("record");
// These texts are the format on disk. Renaming a required key makes lines already written
// unreadable; renaming an optional one is quieter, since the old key is then ignored and the
// default taken, so that a change marked as not begun would read as begun.
const QString intentKind = QStringLiteral("intent");
const QString outcomeKind = QStringLiteral("outcome");
const QString batchKind = QStringLiteral("batch");
const QString shiftKey = QStringLiteral("shift");
const QString idKey = QStringLiteral("id");
// The same text as batchKind in another role: here it is the key that holds a batch's id, there
// the value of the "record" key that marks a batch note.
const QString batchKey = QStringLiteral("batch");
const QString undoOfKey = QStringLiteral("undoOf");
const QString undoesKey = QStringLiteral("undoes");
const QString volumeKey = QStringLiteral("volume");
const QString atKey = QStringLiteral("at");
const QString pathKey = QStringLiteral("path");
const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");
const QString sizeKey = QStringLiteral("size");
const QString modifiedKey = QStringLiteral("modified");
const QString beforeKey = QStringLiteral("before");
const QString afterKey = QStringLiteral("after");
const QString writtenKey = QStringLiteral("written");
const QString readBackKey = QStringLiteral("readBack");
const QString failureKey = QStringLiteral("failure");
const QString begunKey = QStringLiteral("begun");
// Written only for a change of the modification time, so that every other line is as it always was.
const QString setsCreationDateKey = QStringLiteral("creationDate");
const QString modifiedAfterKey = QStringLiteral("modifiedAfter");
const QString modifiedReadBackKey = QStringLiteral("modifiedReadBack");
const QString modifiedFailureKey = QStringLiteral("modifiedFailure");
// Written only for a file with a share's attribute, in base64.
const QString shareAttributeKey = QStringLiteral("shareAttribute");
// Written only for a change of the movie's header: its ranges, each with its bytes in base64.
const QString headerKey = QStringLiteral("header");
const QString offsetKey = QStringLiteral("offset");

// A missing time is written as an explicit null, because timeOrNull() refuses a line in which the
// key is absent.
QJsonValue timeValue(const std::optional<time::CreationTime>& time) {
    return time ? QJsonValue(time->toText()) : QJsonValue(QJsonValue::Null);
}

// The modification time is kept in the creation time's exact text form.
time::CreationTime modifiedTime(const files::FileIdentity& file) {
    // As a JSON double, a count above 2^53 could lose its last digits: 9007199254740993 would come
    // back as 9007199254740992. fromLine() turns the text back with toNanoseconds().
    return time::CreationTime::fromNanoseconds(file.modifiedNs);
}

// Times are put in UTC first, so a line does not depend on the zone of the process that wrote it:
// 14:00:00.250 at +02:00 is written as 12:00:00.250Z.
QString atText(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// A strict reader: any key missing or of the wrong type makes the whole record unreadable.
class Fields {
public:
    explicit Fields(QJsonObject object)
        : m_object(std::move(object)) {}

    // Once false it stays false, as every reader only ands into the flag. Until it has been asked,
    // the values returned may be mere defaults.
    bool ok() const { return m_ok; }

    QString text(const QString& key) {
        const QJsonValue value = m_object.value(key);
        m_ok = m_ok && value.isString();
        return value.toString();
    }

    // Only an absent key counts as none and gives an empty text; a null or a number under the key
    // fails the record.
    QString optionalText(const QString& key) {
        const QJsonValue value = m_object.value(key);
        m_ok = m_ok && (value.isUndefined() || value.isString());
        return value.toString();
    }

    // The number is held as decimal text, so a bare JSON number fails in text() before it is
    // parsed, and a text that is empty, negative or too large for 64 bits fails in the parse.
    quint64 unsignedNumber(const QString& key) {
        bool parsed = false;
        const quint64 number = text(key).toULongLong(&parsed);
        m_ok = m_ok && parsed;
        return number;
    }

    qint64 size(const QString& key) {
        const QJsonValue value = m_object.value(key);
        // toInteger(-1) gives -1 for a number that is not whole, so 1.5 is refused by the same
        // test as a negative size.
        m_ok = m_ok && value.isDouble() && value.toInteger(-1) >= 0;
        return value.toInteger();
    }

    bool boolean(const QString& key) {
        const QJsonValue value = m_object.value(key);
        m_ok = m_ok && value.isBool();
        return value.toBool();
    }

    bool optionalBoolean(const QString& key, bool absent) {
        const QJsonValue value = m_object.value(key);
        m_ok = m_ok && (value.isUndefined() || value.isBool());
        return value.toBool(absent);
    }

    // Nothing when the key is not there; present, it must be bytes in base64.
    std::optional<QByteArray> optionalBytes(const QString& key) {
        if (!m_object.contains(key)) {
            return std::nullopt;
        }
        // Without the abort option the decoder would skip characters outside the alphabet and
        // return damaged bytes as if they were good. An empty text decodes to empty bytes, which
        // is not the same as no value.
        const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
            text(key).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        m_ok = m_ok && bytes.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
        return bytes.decoded;
    }

    // Empty when the key is not there; present, it must be a list of ranges, each an offset and two
    // runs of bytes of one length.
    QList<HeaderBytes> headerBytes(const QString& key) {
        QList<HeaderBytes> ranges;
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined()) {
            return ranges;
        }
        m_ok = m_ok && value.isArray();
        for (const QJsonValue item : value.toArray()) {
            // Each range gets a reader with its own flag, which has to be folded into the outer
            // one below. An item that is not an object becomes an empty one here and is refused
            // there.
            Fields range(item.toObject());
            HeaderBytes bytes{range.size(offsetKey), range.optionalBytes(beforeKey).value_or(""),
                              range.optionalBytes(afterKey).value_or("")};
            // A left-out "before" or "after" has become empty bytes by now, so the emptiness and
            // length tests are what refuse it: 4 bytes before and none after fails the whole
            // record.
            m_ok = m_ok && item.isObject() && range.ok() && !bytes.before.isEmpty() &&
                   bytes.before.size() == bytes.after.size();
            ranges.append(bytes);
        }
        return ranges;
    }

    // Nothing when the key is not there; present, it must be a time.
    std::optional<time::CreationTime> optionalTime(const QString& key) {
        if (!m_object.contains(key)) {
            return std::nullopt;
        }
        return time(key);
    }

    QDateTime at() {
        const QDateTime at = QDateTime::fromString(text(atKey), Qt::ISODateWithMs);
        m_ok = m_ok && at.isValid();
        return at.toUTC();
    }

    time::CreationTime time(const QString& key) {
        // The local variable does not hide the namespace of the same name, since a name before ::
        // is looked up among namespaces and types only.
        const std::optional<time::CreationTime> time = time::CreationTime::fromText(text(key));
        m_ok = m_ok && time.has_value();
        return time.value_or(time::CreationTime{});
    }

    // Present and null for "none".
    std::optional<time::CreationTime> timeOrNull(const QString& key) {
        // An absent key is undefined, not null, so it goes on to time() and fails the record
        // there.
        if (m_object.value(key).isNull()) {
            return std::nullopt;
        }
        return time(key);
    }

private:
    QJsonObject m_object;
    bool m_ok = true;
};

} // namespace

QByteArray toLine(const Record& record) {
    QJsonObject object;
    if (const auto* intent = std::get_if<Intent>(&record)) {
        object = {{kindKey, intentKind},
                  {idKey, intent->id},
                  {batchKey, intent->batchId},
                  {atKey, atText(intent->at)},
                  {pathKey, intent->path},
                  {deviceKey, QString::number(intent->file.device)},
                  {inodeKey, QString::number(intent->file.inode)},
                  {sizeKey, intent->file.size},
                  {modifiedKey, modifiedTime(intent->file).toText()},
                  {beforeKey, timeValue(intent->before)}};
        // Exactly one of the two keys is written. fromLine() takes a missing "creationDate" as
        // true and then requires "after", so a line with neither would be refused.
        if (intent->setsCreationDate) {
            object.insert(afterKey, intent->after.toText());
        } else {
            object.insert(setsCreationDateKey, false);
        }
        if (intent->modifiedAfter) {
            object.insert(modifiedAfterKey, intent->modifiedAfter->toText());
        }
        if (!intent->undoOf.isEmpty()) {
            object.insert(undoOfKey, intent->undoOf);
        }
        if (!intent->undoes.isEmpty()) {
            object.insert(undoesKey, intent->undoes);
        }
        if (!intent->volume.isEmpty()) {
            object.insert(volumeKey, intent->volume);
        }
        // Tested for presence, not for content: an attribute of zero bytes is written as an empty
        // text and comes back as present and empty.
        if (intent->shareAttribute) {
            object.insert(shareAttributeKey,
                          QString::fromLatin1(intent->shareAttribute->toBase64()));
        }
        if (!intent->headerBytes.isEmpty()) {
            QJsonArray ranges;
            // Nothing is checked here, but headerBytes() refuses the whole line if a range is
            // empty, has a negative offset or has sides of different length, so the ranges must
            // already keep to that.
            for (const HeaderBytes& range : intent->headerBytes) {
                ranges.append(QJsonObject{{offsetKey, range.offset},
                                          {beforeKey, QString::fromLatin1(range.before.toBase64())},
                                          {afterKey, QString::fromLatin1(range.after.toBase64())}});
            }
            object.insert(headerKey, ranges);
        }
    } else if (const auto* note = std::get_if<BatchNote>(&record)) {
        object = {{kindKey, batchKind},
                  {batchKey, note->batchId},
                  {atKey, atText(note->at)},
                  {shiftKey, note->shift.text()}};
    } else {
        // Reached for whatever is neither an intent nor a note. A further alternative in Record
        // would still compile and make std::get throw here, so it needs a branch of its own above.
        const auto& outcome = std::get<Outcome>(record);
        object = {{kindKey, outcomeKind},        {idKey, outcome.id},
                  {batchKey, outcome.batchId},   {atKey, atText(outcome.at)},
                  {writtenKey, outcome.written}, {readBackKey, timeValue(outcome.readBack)}};
        if (!outcome.failure.isEmpty()) {
            object.insert(failureKey, outcome.failure);
        }
        // Only when false: lines from before plans were journaled have none, and were all begun.
        if (!outcome.begun) {
            object.insert(begunKey, false);
        }
        if (outcome.modifiedReadBack) {
            object.insert(modifiedReadBackKey, outcome.modifiedReadBack->toText());
        }
        if (!outcome.modifiedFailure.isEmpty()) {
            object.insert(modifiedFailureKey, outcome.modifiedFailure);
        }
    }
    // The compact form has no line breaks, and one inside a path is escaped within its string, so
    // a record stays on one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Record> fromLine(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    // A line cut short does not parse and gives a null document, which is no object either.
    if (!document.isObject()) {
        return std::nullopt;
    }
    Fields fields(document.object());
    // A missing or mistyped kind gives an empty text, which matches no branch and falls through to
    // the end, as an unknown kind does.
    const QString kind = fields.text(kindKey);
    if (kind == intentKind) {
        Intent intent;
        intent.id = fields.text(idKey);
        intent.batchId = fields.text(batchKey);
        intent.undoOf = fields.optionalText(undoOfKey);
        intent.undoes = fields.optionalText(undoesKey);
        intent.volume = fields.optionalText(volumeKey);
        intent.at = fields.at();
        intent.path = fields.text(pathKey);
        intent.file.device = fields.unsignedNumber(deviceKey);
        intent.file.inode = fields.unsignedNumber(inodeKey);
        intent.file.size = fields.size(sizeKey);
        intent.file.modifiedNs = fields.time(modifiedKey).toNanoseconds();
        intent.before = fields.timeOrNull(beforeKey);
        intent.setsCreationDate = fields.optionalBoolean(setsCreationDateKey, true);
        // "after" is looked at only when the creation date is set; otherwise the field keeps its
        // default value.
        if (intent.setsCreationDate) {
            intent.after = fields.time(afterKey);
        }
        intent.modifiedAfter = fields.optionalTime(modifiedAfterKey);
        intent.shareAttribute = fields.optionalBytes(shareAttributeKey);
        intent.headerBytes = fields.headerBytes(headerKey);
        // The flag covers presence and type only, so empty ids, which could not pair or group
        // anything, are refused separately.
        if (fields.ok() && !intent.id.isEmpty() && !intent.batchId.isEmpty()) {
            return intent;
        }
    } else if (kind == outcomeKind) {
        Outcome outcome;
        outcome.id = fields.text(idKey);
        outcome.batchId = fields.text(batchKey);
        outcome.at = fields.at();
        outcome.written = fields.boolean(writtenKey);
        outcome.readBack = fields.timeOrNull(readBackKey);
        outcome.failure = fields.optionalText(failureKey);
        outcome.begun = fields.optionalBoolean(begunKey, true);
        outcome.modifiedReadBack = fields.optionalTime(modifiedReadBackKey);
        outcome.modifiedFailure = fields.optionalText(modifiedFailureKey);
        if (fields.ok() && !outcome.id.isEmpty()) {
            return outcome;
        }
    } else if (kind == batchKind) {
        BatchNote note;
        note.batchId = fields.text(batchKey);
        note.at = fields.at();
        const std::optional<core::ClockShift> shift =
            core::ClockShift::fromText(fields.text(shiftKey));
        // The shift's text has been read by this point, so ok() covers it too; whether that text
        // is a valid shift is known only from the optional.
        if (fields.ok() && shift && !note.batchId.isEmpty()) {
            note.shift = *shift;
            return note;
        }
    }
    return std::nullopt;
}

// The reference points into the record and lasts no longer than it does. The lambda's spelled-out
// return type matters: without it the id would be copied and the reference would outlive the copy.
// Every alternative of Record must have a batchId for this to compile.
const QString& batchIdOf(const Record& record) {
    return std::visit([](const auto& kind) -> const QString& { return kind.batchId; }, record);
}

} // namespace dalvane::host::journal
