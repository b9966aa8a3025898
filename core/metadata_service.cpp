#include "core/metadata_service.h"

#include "core/date_time.h"
#include "core/protocol.h"
#include "core/service_errors.h"
#include "engine/engine.h"

namespace dalvane::core {

Q_LOGGING_CATEGORY(lcMetadata, "dalvane.metadata", QtInfoMsg)

namespace {

QVariantMap emptyMovMetadata() {
    return {{protocol::reply::metadata, QVariantList{}},
            {protocol::reply::creationDateFs, QString()}};
}

engine::BinaryMessenger& runningMessenger() {
    engine::Engine* engine = engine::Engine::instance();
    if (engine == nullptr) {
        throw ServiceError(QStringLiteral("No engine is running"));
    }
    return engine->messenger();
}

QString textOrNull(const QVariantMap& entry, QLatin1String key) {
    const auto it = entry.constFind(key);
    return it == entry.constEnd() || it->isNull() ? QStringLiteral("null") : it->toString();
}

void logEntry(const QVariantMap& entry) {
    const QString key = entry.contains(protocol::entry::commonKey)
                            ? textOrNull(entry, protocol::entry::commonKey)
                            : textOrNull(entry, protocol::entry::identifier);
    qCDebug(lcMetadata).noquote() << QStringLiteral("[MOV META] ") +
                                         textOrNull(entry, protocol::entry::format) +
                                         QStringLiteral(" | ") + key + QStringLiteral(": ") +
                                         textOrNull(entry, protocol::entry::value);
}

// The reply as a movie's metadata; throws for a reply of the wrong shape.
QVariantMap movMetadataFromReply(const engine::Value& reply) {
    if (reply.isNull()) {
        return emptyMovMetadata();
    }
    if (!reply.isMap()) {
        throw engine::Failure(QStringLiteral("The answer is not a map: ") + reply.toText());
    }
    QVariantList entries;
    const engine::Value* metadata = reply.find(protocol::reply::metadata);
    if (metadata != nullptr && !metadata->isNull()) {
        if (!metadata->isList()) {
            throw engine::Failure(QStringLiteral("The metadata is not a list: ") +
                                  metadata->toText());
        }
        for (const engine::Value& item : metadata->toList()) {
            if (item.isMap()) {
                entries << item.toVariant();
            }
        }
    }
    QString creationDateFs;
    const engine::Value* created = reply.find(protocol::reply::creationDateFs);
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
    return {{protocol::reply::metadata, entries},
            {protocol::reply::creationDateFs, creationDateFs}};
}

// The value of the first entry that names the recording date; an empty optional when no entry does,
// and an empty string inside it when that entry has no value.
std::optional<QString> recordingValue(const QVariantList& entries) {
    for (const QVariant& item : entries) {
        const QVariantMap entry = item.toMap();
        if (entry.value(protocol::entry::commonKey).toString() == protocol::recording::commonKey ||
            entry.value(protocol::entry::identifier).toString() ==
                protocol::recording::identifier) {
            const QVariant value = entry.value(protocol::entry::value);
            return value.isNull() ? QString() : value.toString();
        }
    }
    return std::nullopt;
}

QDateTime parsedOrThrow(const QString& text) {
    const std::optional<QDateTime> parsed = parseDateTime(text, DateTimeForm::Any);
    if (!parsed) {
        throw DateFormatError(text);
    }
    return *parsed;
}

bool sameToTheSecond(const QDateTime& a, const QDateTime& b) {
    const QTime ta = a.time();
    const QTime tb = b.time();
    return a.date() == b.date() && ta.hour() == tb.hour() && ta.minute() == tb.minute() &&
           ta.second() == tb.second();
}

QStringList textList(const engine::Value* value) {
    QStringList texts;
    if (value != nullptr && value->isList()) {
        for (const engine::Value& item : value->toList()) {
            if (item.isString()) {
                texts << item.toString();
            }
        }
    }
    return texts;
}

QString textOf(const engine::Value& map, QLatin1String key) {
    const engine::Value* value = map.find(key);
    return value != nullptr && value->isString() ? value->toString() : QString();
}

int countOf(const engine::Value& map, QLatin1String key) {
    const engine::Value* value = map.find(key);
    return value != nullptr && value->isInt() ? static_cast<int>(value->toInt()) : 0;
}

BatchList batchListFromReply(const engine::Value& reply) {
    BatchList list;
    const engine::Value* batches = reply.find(protocol::batch::batches);
    if (batches == nullptr || !batches->isList()) {
        throw engine::Failure(QStringLiteral("The answer holds no list of batches: ") +
                              reply.toText());
    }
    for (const engine::Value& batch : batches->toList()) {
        const engine::Value* undone = batch.find(protocol::batch::undone);
        list.batches.append(BatchSummary{
            textOf(batch, protocol::batch::batchId),
            parseDateTime(textOf(batch, protocol::batch::startedAt), DateTimeForm::Internet)
                .value_or(QDateTime()),
            countOf(batch, protocol::batch::fileCount),
            countOf(batch, protocol::batch::changedCount),
            countOf(batch, protocol::batch::interruptedCount),
            undone != nullptr && undone->isBool() && undone->toBool(),
            textOf(batch, protocol::batch::undoOf)});
    }
    list.warnings = textList(reply.find(protocol::batch::warnings));
    return list;
}

UndoReport undoReportFromReply(const engine::Value& reply) {
    const engine::Value* files = reply.find(protocol::batch::files);
    if (files == nullptr || !files->isList()) {
        throw engine::Failure(QStringLiteral("The answer holds no list of files: ") +
                              reply.toText());
    }
    UndoReport report{textOf(reply, protocol::batch::batchId),
                      textOf(reply, protocol::batch::undoBatchId),
                      {},
                      textList(reply.find(protocol::batch::warnings))};
    for (const engine::Value& file : files->toList()) {
        report.files.append(UndoneFile{textOf(file, protocol::batch::filePath),
                                       textOf(file, protocol::batch::result),
                                       textOf(file, protocol::batch::reason)});
    }
    return report;
}

} // namespace

MetadataService::MetadataService()
    : MetadataService(runningMessenger()) {}

MetadataService::MetadataService(engine::BinaryMessenger& messenger)
    : m_channel(protocol::channelName, messenger) {}

QCoro::Task<QVariantMap> MetadataService::getMovAllMetadata(QString filePath) const {
    std::optional<QVariantMap> movMetadata;
    QString failure;
    try {
        const engine::Value arguments(
            engine::ValueMap{{QString(protocol::argument::filePath), filePath}});
        // Calls are made in statements of their own: GCC 12 mishandles temporaries inside co_await.
        auto call = m_channel.invokeMethod(protocol::method::getMovAllMetadata, arguments);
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

QCoro::Task<FileRecord> MetadataService::extractMetadata(QString filePath) const {
    auto read = getMovAllMetadata(filePath);
    const QVariantMap movMetadata = co_await read;

    FileRecord record;
    const QString createdStr = movMetadata.value(protocol::reply::creationDateFs).toString();
    record.createdStr = createdStr;
    record.created = createdStr.isEmpty() ? QDateTime() : parsedOrThrow(createdStr);

    const std::optional<QString> value =
        recordingValue(movMetadata.value(protocol::reply::metadata).toList());
    if (!value) {
        co_return record;
    }
    const std::optional<RecordingStamp> stamp = findRecordingStamp(*value);
    if (!stamp) {
        co_return record;
    }
    record.recordingDate = parsedOrThrow(*value);
    record.recordingDateStr = stamp->localDateTime;
    record.timezone = stamp->offset;
    record.isCreatedSame =
        record.created.isValid() && sameToTheSecond(record.recordingDate, record.created);
    record.canChangeCreationDate = !record.isCreatedSame;
    co_return record;
}

QCoro::Task<> MetadataService::changeFileCreationDate(QString filePath, QString newDate,
                                                      QString batchId) const {
    QString failure;
    try {
        engine::ValueMap map{{QString(protocol::argument::filePath), filePath},
                             {QString(protocol::argument::newDate), newDate}};
        if (!batchId.isEmpty()) {
            map.emplace_back(QString(protocol::argument::batchId), batchId);
        }
        const engine::Value arguments(std::move(map));
        auto call = m_channel.invokeMethod(protocol::method::changeFileCreationDate, arguments);
        co_await call;
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    throw ServiceError(QStringLiteral("Failed to change creation date: ") + failure);
}

QCoro::Task<BatchList> MetadataService::listBatches() const {
    QString failure;
    try {
        auto call = m_channel.invokeMethod(protocol::method::listBatches, engine::Value());
        const engine::Value reply = co_await call;
        co_return batchListFromReply(reply);
    } catch (const engine::ChannelError& error) {
        // The host's reason alone: it is written for the user.
        failure = error.details().isString() ? error.details().toString() : error.text();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    throw ServiceError(QStringLiteral("Failed to read the journal: ") + failure);
}

QCoro::Task<UndoReport> MetadataService::undoBatch(QString batchId) const {
    QString failure;
    try {
        engine::ValueMap map;
        if (!batchId.isEmpty()) {
            map.emplace_back(QString(protocol::argument::batchId), batchId);
        }
        const engine::Value arguments(std::move(map));
        auto call = m_channel.invokeMethod(protocol::method::undoBatch, arguments);
        const engine::Value reply = co_await call;
        co_return undoReportFromReply(reply);
    } catch (const engine::ChannelError& error) {
        // The host's reason alone: it is written for the user.
        failure = error.details().isString() ? error.details().toString() : error.text();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    throw ServiceError(QStringLiteral("Failed to undo: ") + failure);
}

} // namespace dalvane::core
