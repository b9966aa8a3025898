/*
 * Asks the host for a movie's metadata over a method channel, boils the answer down to the record
 * the rest of the program reads, and sends creation date changes back. extractMetadata() builds on
 * getMovAllMetadata(), which checks the reply's shape and turns a caught failure into empty
 * metadata, so a failed read looks like a movie without dates. changeFileCreationDate() does the
 * opposite and reports a failure as ServiceError. Each call stands alone: the channel is the only
 * thing they share, and the file identity travels through the caller, from the record into the
 * change.
 */
#include "ui/service/metadata_service.h"

#include "engine/engine.h"
#include "ui/service/date_time_text.h"
#include "ui/service/file_record.h"
#include "ui/service/service_errors.h"

#include <QRegularExpression>

namespace dalvane::ui {

Q_LOGGING_CATEGORY(lcMetadata, "dalvane.metadata", QtInfoMsg)

namespace {

const QString metadataKey = QStringLiteral("metadata");
const QString creationDateFsKey = QStringLiteral("creationDateFs");
const QString recordingDateIdentifier = QStringLiteral("com.apple.quicktime.creationdate");

// Has the same two keys as a real answer, so extractMetadata() needs no special case for a null
// reply or a failed read.
QVariantMap emptyMovMetadata() {
    return {{metadataKey, QVariantList{}}, {creationDateFsKey, QString()}};
}

// The default constructor comes through here, so it throws when it runs before an engine exists;
// the other constructor takes its messenger directly.
engine::BinaryMessenger& runningMessenger() {
    engine::Engine* engine = engine::Engine::instance();
    if (engine == nullptr) {
        throw ServiceError(QStringLiteral("No engine is running"));
    }
    return engine->messenger();
}

QString textOrNull(const QVariantMap& entry, const QString& key) {
    const auto it = entry.constFind(key);
    return it == entry.constEnd() || it->isNull() ? QStringLiteral("null") : it->toString();
}

void logEntry(const QVariantMap& entry) {
    // The common key wins when the entry has it, even with a null value, which is then logged as
    // "null".
    const QString key = entry.contains(QStringLiteral("commonKey"))
                            ? textOrNull(entry, QStringLiteral("commonKey"))
                            : textOrNull(entry, QStringLiteral("identifier"));
    qCDebug(lcMetadata).noquote() << QStringLiteral("[MOV META] ") +
                                         textOrNull(entry, QStringLiteral("format")) +
                                         QStringLiteral(" | ") + key + QStringLiteral(": ") +
                                         textOrNull(entry, QStringLiteral("value"));
}

// The reply as a movie's metadata; throws CodecError-like failures for a reply of the wrong shape.
QVariantMap movMetadataFromReply(const engine::Value& reply) {
    if (reply.isNull()) {
        return emptyMovMetadata();
    }
    if (!reply.isMap()) {
        throw engine::Failure(QStringLiteral("The answer is not a map: ") + reply.toText());
    }
    QVariantList entries;
    const engine::Value* metadata = reply.find(metadataKey);
    // A missing or null list counts as no entries, while another type fails the whole read.
    if (metadata != nullptr && !metadata->isNull()) {
        if (!metadata->isList()) {
            throw engine::Failure(QStringLiteral("The metadata is not a list: ") +
                                  metadata->toText());
        }
        for (const engine::Value& item : metadata->toList()) {
            // Items that are not maps are dropped one by one, without failing the rest.
            if (item.isMap()) {
                entries << item.toVariant();
            }
        }
    }
    QString creationDateFs;
    const engine::Value* created = reply.find(creationDateFsKey);
    if (created != nullptr && !created->isNull()) {
        if (!created->isString()) {
            throw engine::Failure(QStringLiteral("The creation date is not a text: ") +
                                  created->toText());
        }
        creationDateFs = created->toString();
    }
    for (const QVariant& entry : std::as_const(entries)) {
        logEntry(entry.toMap());
    }
    QVariantMap movMetadata{{metadataKey, entries}, {creationDateFsKey, creationDateFs}};
    // Optional keys of newer hosts, passed on only when they have the expected shape.
    const engine::Value* identity = reply.find(u"fileIdentity");
    // Unlike the two keys above, an optional key of the wrong type is left out rather than failing
    // the read.
    if (identity != nullptr && identity->isString()) {
        movMetadata.insert(record::fileIdentity, identity->toString());
    }
    const engine::Value* limits = reply.find(u"limits");
    if (limits != nullptr && limits->isList()) {
        QStringList texts;
        for (const engine::Value& limit : limits->toList()) {
            if (limit.isString()) {
                texts << limit.toString();
                qCDebug(lcMetadata).noquote() << QStringLiteral("[MOV META LIMIT] ") + texts.last();
            }
        }
        // Inserted even when no text was found in the list, so the key's presence says only that
        // the host sent a list.
        movMetadata.insert(record::limits, texts);
    }
    return movMetadata;
}

// The value of the first entry that names the recording date; an empty optional when no entry does,
// and an empty string inside it when that entry has no value.
std::optional<QString> recordingValue(const QVariantList& entries) {
    // The first entry that matches by either key decides, so the order the host sends matters.
    for (const QVariant& item : entries) {
        const QVariantMap entry = item.toMap();
        if (entry.value(QStringLiteral("commonKey")).toString() == u"creationDate" ||
            entry.value(QStringLiteral("identifier")).toString() == recordingDateIdentifier) {
            const QVariant value = entry.value(QStringLiteral("value"));
            // An entry without a value still ends the search; its empty text then fails the
            // pattern in extractMetadata(), and later entries are not tried.
            return value.isNull() ? QString() : value.toString();
        }
    }
    return std::nullopt;
}

// Compares the date and clock fields as each value holds them and leaves milliseconds out:
// 09:30:00.250 equals 09:30:00.900.
bool sameToTheSecond(const QDateTime& a, const QDateTime& b) {
    const QTime ta = a.time();
    const QTime tb = b.time();
    return a.date() == b.date() && ta.hour() == tb.hour() && ta.minute() == tb.minute() &&
           ta.second() == tb.second();
}

} // namespace

MetadataService::MetadataService()
    : MetadataService(runningMessenger()) {}

MetadataService::MetadataService(engine::BinaryMessenger& messenger)
    : m_channel(channelName, messenger) {}

// The path is taken by value because a coroutine keeps its own copy of such a parameter while
// suspended; a reference could outlive the caller's text.
QCoro::Task<QVariantMap> MetadataService::getMovAllMetadata(QString filePath) const {
    std::optional<QVariantMap> movMetadata;
    QString failure;
    try {
        const engine::Value arguments(engine::ValueMap{{"filePath", filePath}});
        // Calls are made in statements of their own: GCC 12 mishandles temporaries inside co_await.
        auto call = m_channel.invokeMethod(QStringLiteral("getMovAllMetadata"), arguments);
        const engine::Value reply = co_await call;
        movMetadata = movMetadataFromReply(reply);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!movMetadata) {
        qCDebug(lcMetadata).noquote() << QStringLiteral("[MOV META ERROR] ") + failure;
        co_return emptyMovMetadata();
    }
    co_return *movMetadata;
}

QCoro::Task<QVariantMap> MetadataService::extractMetadata(QString filePath) const {
    // These defaults are what each early return below hands out: no recording date and nothing to
    // change. The recordingDateStr and timezone keys are then absent, which planChanges() reads as
    // empty.
    QVariantMap record{{QStringLiteral("recordingDate"), QVariant()},
                       {QStringLiteral("created"), QVariant()},
                       {QStringLiteral("isCreatedSame"), false},
                       {QStringLiteral("canChangeCreationDate"), false}};
    auto read = getMovAllMetadata(filePath);
    const QVariantMap movMetadata = co_await read;

    const QString createdStr = movMetadata.value(creationDateFsKey).toString();
    // A text that is not empty but malformed throws DateFormatError, which is not caught here and
    // reaches whoever awaits the record.
    const QDateTime created = createdStr.isEmpty() ? QDateTime() : parseDateTimeText(createdStr);
    record.insert(QStringLiteral("createdStr"), createdStr);
    record.insert(QStringLiteral("created"), created.isValid() ? QVariant(created) : QVariant());
    for (const QString& key : {QString(ui::record::fileIdentity), QString(ui::record::limits)}) {
        // Copied only when present, so a reader can tell a host that said nothing from one that
        // sent an empty value.
        if (movMetadata.contains(key)) {
            record.insert(key, movMetadata.value(key));
        }
    }

    const std::optional<QString> value = recordingValue(movMetadata.value(metadataKey).toList());
    if (!value) {
        co_return record;
    }
    // Seconds and a numeric offset are required: "2024-05-01T09:30:00Z" or a time with a fraction
    // does not match and leaves the record without a recording date.
    static const QRegularExpression pattern(QStringLiteral(
        R"(([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2})([+\-][0-9]{2}:?[0-9]{2}))"));
    const QRegularExpressionMatch match = pattern.match(*value);
    if (!match.hasMatch()) {
        co_return record;
    }
    // The pattern may match inside a longer text, but the whole value is parsed here, so
    // surrounding characters raise DateFormatError.
    const QDateTime recordingDate = parseDateTimeText(*value);
    // Without a valid creation date this is false, which makes the movie changeable.
    const bool same = created.isValid() && sameToTheSecond(recordingDate, created);
    record.insert(QStringLiteral("recordingDate"), recordingDate);
    // The captured text keeps the recording's own clock while recordingDate is in UTC: for
    // 09:30:00+0200 these are "2024-05-01T09:30:00" and "+0200" beside 07:30 UTC. planChanges()
    // joins the two again.
    record.insert(QStringLiteral("recordingDateStr"), match.captured(1));
    record.insert(QStringLiteral("timezone"), match.captured(2));
    record.insert(QStringLiteral("isCreatedSame"), same);
    record.insert(QStringLiteral("canChangeCreationDate"), !same);
    co_return record;
}

QCoro::Task<> MetadataService::changeFileCreationDate(QString filePath, QString newDate,
                                                      QString expectedIdentity) const {
    QString failure;
    try {
        engine::ValueMap argumentMap{{"filePath", filePath}, {"newDate", newDate}};
        // The argument is left out altogether when the caller has no identity to give, rather than
        // sent as an empty text.
        if (!expectedIdentity.isEmpty()) {
            argumentMap.emplace_back("expectedIdentity", expectedIdentity);
        }
        const engine::Value arguments(std::move(argumentMap));
        auto call = m_channel.invokeMethod(QStringLiteral("changeFileCreationDate"), arguments);
        // The reply's value is not looked at; finishing without an exception counts as success.
        co_await call;
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    throw ServiceError(QStringLiteral("Failed to change creation date: ") + failure);
}

} // namespace dalvane::ui
