#include "core/metadata_service.h"

#include "core/date_time.h"
#include "core/protocol.h"
#include "core/service_errors.h"
#include "engine/engine.h"

namespace dalvane::core {

Q_LOGGING_CATEGORY(lcMetadata, "dalvane.metadata", QtInfoMsg)

namespace {

engine::BinaryMessenger& runningMessenger() {
    engine::Engine* engine = engine::Engine::instance();
    if (engine == nullptr) {
        throw ServiceError(QStringLiteral("No engine is running"));
    }
    return engine->messenger();
}

// A value as text, as a QVariant holding it would give it.
QString textOfValue(const engine::Value& value) {
    return value.isString() ? value.toString() : value.toVariant().toString();
}

QString textOrNull(const engine::Value& entry, QLatin1String key) {
    const engine::Value* value = entry.find(key);
    return value == nullptr || value->isNull() ? QStringLiteral("null") : textOfValue(*value);
}

void logEntry(const engine::Value& entry) {
    if (!lcMetadata().isDebugEnabled()) {
        return;
    }
    const QString key = entry.find(protocol::entry::commonKey) != nullptr
                            ? textOrNull(entry, protocol::entry::commonKey)
                            : textOrNull(entry, protocol::entry::identifier);
    qCDebug(lcMetadata).noquote() << QStringLiteral("[MOV META] ") +
                                         textOrNull(entry, protocol::entry::format) +
                                         QStringLiteral(" | ") + key + QStringLiteral(": ") +
                                         textOrNull(entry, protocol::entry::value);
}

// A movie's answer, checked: getMovAllMetadata hands it on as a map, extractMetadata reads it as it
// came through the channel.
struct MovieAnswer {
    // The entries that are maps, in the host's order.
    engine::ValueList entries;
    QString creationDateFs;
    std::optional<QString> movieHeaderCreationDate;
    std::optional<bool> canStoreCreationDate;
    std::optional<QString> cannotStoreReason;
    std::optional<QString> fileIdentity;
    std::optional<QString> unreadableReason;
    // Present when the answer carried a list of them.
    std::optional<QStringList> limits;
};

// The text under `key` when the answer carries one; throws when it carries something else.
std::optional<QString> requiredText(const engine::Value& reply, QLatin1String key,
                                    const QString& wrongShape) {
    const engine::Value* value = reply.find(key);
    if (value == nullptr || value->isNull()) {
        return std::nullopt;
    }
    if (!value->isString()) {
        throw engine::Failure(wrongShape + value->toText());
    }
    return value->toString();
}

// The reply as a movie's answer; throws for a reply of the wrong shape.
MovieAnswer movieAnswerFromReply(const engine::Value& reply) {
    MovieAnswer answer;
    if (reply.isNull()) {
        return answer;
    }
    if (!reply.isMap()) {
        throw engine::Failure(QStringLiteral("The answer is not a map: ") + reply.toText());
    }
    const engine::Value* metadata = reply.find(protocol::reply::metadata);
    if (metadata != nullptr && !metadata->isNull()) {
        if (!metadata->isList()) {
            throw engine::Failure(QStringLiteral("The metadata is not a list: ") +
                                  metadata->toText());
        }
        for (const engine::Value& item : metadata->toList()) {
            if (item.isMap()) {
                answer.entries.push_back(item);
            }
        }
    }
    answer.creationDateFs = requiredText(reply, protocol::reply::creationDateFs,
                                         QStringLiteral("The creation date is not a text: "))
                                .value_or(QString());
    for (const engine::Value& entry : answer.entries) {
        logEntry(entry);
    }
    answer.movieHeaderCreationDate =
        requiredText(reply, protocol::reply::movieHeaderCreationDate,
                     QStringLiteral("The movie header's date is not a text: "));
    // What the host says of the volume is kept only in the form it is meant to have.
    const engine::Value* canStore = reply.find(protocol::reply::canStoreCreationDate);
    if (canStore != nullptr && canStore->isBool()) {
        answer.canStoreCreationDate = canStore->toBool();
    }
    for (const auto& [key, text] :
         {std::pair{protocol::reply::cannotStoreReason, &answer.cannotStoreReason},
          std::pair{protocol::reply::fileIdentity, &answer.fileIdentity},
          std::pair{protocol::reply::unreadableReason, &answer.unreadableReason}}) {
        const engine::Value* value = reply.find(key);
        if (value != nullptr && value->isString()) {
            *text = value->toString();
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
        answer.limits = texts;
    }
    return answer;
}

QVariantMap movMetadataOf(const MovieAnswer& answer) {
    QVariantList entries;
    entries.reserve(qsizetype(answer.entries.size()));
    for (const engine::Value& entry : answer.entries) {
        entries << entry.toVariant();
    }
    QVariantMap movMetadata{{protocol::reply::metadata, entries},
                            {protocol::reply::creationDateFs, answer.creationDateFs}};
    if (answer.movieHeaderCreationDate) {
        movMetadata.insert(protocol::reply::movieHeaderCreationDate,
                           *answer.movieHeaderCreationDate);
    }
    if (answer.canStoreCreationDate) {
        movMetadata.insert(protocol::reply::canStoreCreationDate, *answer.canStoreCreationDate);
    }
    for (const auto& [key, text] :
         {std::pair{protocol::reply::cannotStoreReason, &answer.cannotStoreReason},
          std::pair{protocol::reply::fileIdentity, &answer.fileIdentity},
          std::pair{protocol::reply::unreadableReason, &answer.unreadableReason}}) {
        if (*text) {
            movMetadata.insert(key, **text);
        }
    }
    if (answer.limits) {
        movMetadata.insert(protocol::reply::limits, *answer.limits);
    }
    return movMetadata;
}

// Never fails: every failure yields the empty answer and one "[MOV META ERROR] " debug line.
QCoro::Task<MovieAnswer> readMovie(const engine::MethodChannel& channel, QString filePath) {
    std::optional<MovieAnswer> answer;
    QString failure;
    try {
        const engine::Value arguments(
            engine::ValueMap{{QString(protocol::argument::filePath), filePath}});
        // Calls are made in statements of their own: GCC 12 mishandles temporaries inside co_await.
        auto call = channel.invokeMethod(protocol::method::getMovAllMetadata, arguments);
        const engine::Value reply = co_await call;
        answer = movieAnswerFromReply(reply);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!answer) {
        qCDebug(lcMetadata).noquote() << QStringLiteral("[MOV META ERROR] ") + failure;
        co_return MovieAnswer{};
    }
    co_return std::move(*answer);
}

// The value of the first entry that names the recording date; nothing when no entry does, and an
// empty text when that entry has no value.
std::optional<QString> recordingValue(const engine::ValueList& entries) {
    const auto names = [](const engine::Value& entry, QLatin1String key, QLatin1String name) {
        const engine::Value* value = entry.find(key);
        return value != nullptr && textOfValue(*value) == name;
    };
    for (const engine::Value& entry : entries) {
        if (names(entry, protocol::entry::commonKey, protocol::recording::commonKey) ||
            names(entry, protocol::entry::identifier, protocol::recording::identifier)) {
            const engine::Value* value = entry.find(protocol::entry::value);
            return value == nullptr || value->isNull() ? QString() : textOfValue(*value);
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
            textOf(batch, protocol::batch::undoOf), countOf(batch, protocol::batch::undoneCount)});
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
    auto read = readMovie(m_channel, filePath);
    const MovieAnswer answer = co_await read;
    co_return movMetadataOf(answer);
}

QCoro::Task<FileRecord> MetadataService::extractMetadata(QString filePath,
                                                         RecordingDateOptions options) const {
    auto read = readMovie(m_channel, filePath);
    const MovieAnswer answer = co_await read;

    FileRecord record;
    record.createdStr = answer.creationDateFs;
    record.created =
        answer.creationDateFs.isEmpty() ? QDateTime() : parsedOrThrow(answer.creationDateFs);
    record.canStoreCreationDate = answer.canStoreCreationDate;
    record.cannotStoreReason = answer.cannotStoreReason;
    record.fileIdentity = answer.fileIdentity;
    record.limits = answer.limits.value_or(QStringList());
    record.unreadableReason = answer.unreadableReason;

    const std::optional<RecordingDate> recording = findRecordingDate(
        recordingValue(answer.entries), answer.movieHeaderCreationDate.value_or(QString()), options,
        QDateTime::currentDateTimeUtc());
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
