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
    QVariantMap movMetadata{{protocol::reply::metadata, entries},
                            {protocol::reply::creationDateFs, creationDateFs}};
    const engine::Value* header = reply.find(protocol::reply::movieHeaderCreationDate);
    if (header != nullptr && !header->isNull()) {
        if (!header->isString()) {
            throw engine::Failure(QStringLiteral("The movie header's date is not a text: ") +
                                  header->toText());
        }
        movMetadata.insert(protocol::reply::movieHeaderCreationDate, header->toString());
    }
    // What the host says of the volume is kept only in the form it is meant to have.
    const engine::Value* canStore = reply.find(protocol::reply::canStoreCreationDate);
    if (canStore != nullptr && canStore->isBool()) {
        movMetadata.insert(protocol::reply::canStoreCreationDate, canStore->toBool());
    }
    for (const QLatin1String key :
         {protocol::reply::cannotStoreReason, protocol::reply::fileIdentity,
          protocol::reply::unreadableReason}) {
        const engine::Value* text = reply.find(key);
        if (text != nullptr && text->isString()) {
            movMetadata.insert(key, text->toString());
        }
    }
    const engine::Value* limits = reply.find(protocol::reply::limits);
    if (limits != nullptr && limits->isList()) {
        QStringList texts;
        for (const engine::Value& limit : limits->toList()) {
            if (limit.isString()) {
                texts << limit.toString();
                qCDebug(lcMetadata).noquote() << QStringLiteral("[MOV META LIMIT] ") + texts.last();
            }
        }
        movMetadata.insert(protocol::reply::limits, texts);
    }
    return movMetadata;
}

// The text under `key`, absent when the answer did not carry it.
std::optional<QString> optionalText(const QVariantMap& movMetadata, QLatin1String key) {
    const auto it = movMetadata.constFind(key);
    return it == movMetadata.constEnd() ? std::nullopt : std::optional<QString>(it->toString());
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

QCoro::Task<FileRecord> MetadataService::extractMetadata(QString filePath,
                                                         RecordingDateOptions options) const {
    auto read = getMovAllMetadata(filePath);
    const QVariantMap movMetadata = co_await read;

    FileRecord record;
    const QString createdStr = movMetadata.value(protocol::reply::creationDateFs).toString();
    record.createdStr = createdStr;
    record.created = createdStr.isEmpty() ? QDateTime() : parsedOrThrow(createdStr);

    const QVariant canStore = movMetadata.value(protocol::reply::canStoreCreationDate);
    if (canStore.isValid()) {
        record.canStoreCreationDate = canStore.toBool();
    }
    record.cannotStoreReason = optionalText(movMetadata, protocol::reply::cannotStoreReason);
    record.fileIdentity = optionalText(movMetadata, protocol::reply::fileIdentity);
    record.limits = movMetadata.value(protocol::reply::limits).toStringList();
    record.unreadableReason = optionalText(movMetadata, protocol::reply::unreadableReason);

    const std::optional<RecordingDate> recording =
        findRecordingDate(movMetadata.value(protocol::reply::metadata).toList(),
                          movMetadata.value(protocol::reply::movieHeaderCreationDate).toString(),
                          options, QDateTime::currentDateTimeUtc());
    if (!recording) {
        co_return record;
    }
    record.recordingDate = recording->instant;
    record.recordingDateStr = recording->localDateTime;
    record.timezone = recording->zone;
    record.recordingSource = QString(recording->source);
    record.isCreatedSame =
        record.created.isValid() && sameToTheSecond(record.recordingDate, record.created);
    // A volume that cannot store the date makes the change pointless: it would only fail.
    record.canChangeCreationDate =
        !record.isCreatedSame && record.canStoreCreationDate.value_or(true);
    co_return record;
}

QCoro::Task<> MetadataService::changeFileCreationDate(QString filePath, QString newDate,
                                                      QString expectedIdentity,
                                                      QString batchId) const {
    QString failure;
    QString reason;
    try {
        engine::ValueMap argumentMap{{QString(protocol::argument::filePath), filePath},
                                     {QString(protocol::argument::newDate), newDate}};
        if (!expectedIdentity.isEmpty()) {
            argumentMap.emplace_back(QString(protocol::argument::expectedIdentity),
                                     expectedIdentity);
        }
        if (!batchId.isEmpty()) {
            argumentMap.emplace_back(QString(protocol::argument::batchId), batchId);
        }
        const engine::Value arguments(std::move(argumentMap));
        auto call = m_channel.invokeMethod(protocol::method::changeFileCreationDate, arguments);
        co_await call;
        co_return;
    } catch (const engine::ChannelError& error) {
        failure = error.text();
        // The host's description of why is what a user can act on; the rest is the channel's.
        reason = error.details().isString() ? error.details().toString() : error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        reason = failure;
    }
    throw ServiceError(QStringLiteral("Failed to change creation date: ") + failure, reason);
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
