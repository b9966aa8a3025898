#include "core/metadata_service.h"

#include "core/date_time.h"
#include "core/evidence_resolver.h"
#include "core/messages.h"
#include "core/original_movies.h"
#include "core/planned_record.h"
#include "core/protocol.h"
#include "core/service_errors.h"
#include "engine/engine.h"

#include <QPromise>
#include <qcoro/qcorofuture.h>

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

void logEntry(const MetadataEntry& entry) {
    const auto orNull = [](const std::optional<QString>& text) {
        return text.value_or(QStringLiteral("null"));
    };
    qCDebug(lcMetadata).noquote() << QStringLiteral("[MOV META] ") + entry.format +
                                         QStringLiteral(" | ") +
                                         orNull(entry.commonKey ? entry.commonKey
                                                                : entry.identifier) +
                                         QStringLiteral(": ") + orNull(entry.value);
}

void logReply(const MovieReply& reply) {
    if (!lcMetadata().isDebugEnabled()) {
        return;
    }
    for (const MetadataEntry& entry : reply.metadata) {
        logEntry(entry);
    }
    for (const QString& limit : reply.limits) {
        qCDebug(lcMetadata).noquote() << QStringLiteral("[MOV META LIMIT] ") + limit;
    }
}

// Never fails: every failure yields the empty reply and one "[MOV META ERROR] " debug line.
QCoro::Task<MovieReply> readMovie(const engine::MethodChannel& channel, ReadRequest request) {
    std::optional<MovieReply> reply;
    QString failure;
    try {
        const engine::Value arguments = request.toValue();
        // Calls are made in statements of their own: GCC 12 mishandles temporaries inside co_await.
        auto call = channel.invokeMethod(protocol::method::getMovAllMetadata, arguments);
        const engine::Value answer = co_await call;
        reply = MovieReply::fromValue(answer);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!reply) {
        qCDebug(lcMetadata).noquote() << QStringLiteral("[MOV META ERROR] ") + failure;
        co_return MovieReply{};
    }
    logReply(*reply);
    co_return std::move(*reply);
}

// A call whose answer only says it was heard: a failure leaves one debug line.
QCoro::Task<> tell(const engine::MethodChannel& channel, QLatin1String method,
                   engine::Value arguments) {
    try {
        auto call = channel.invokeMethod(method, arguments);
        co_await call;
    } catch (const std::exception& error) {
        qCDebug(lcMetadata).noquote()
            << method + QStringLiteral(" failed: ") + QString::fromUtf8(error.what());
    }
}

// The value of the first entry that names the recording date; nothing when no entry does, and an
// empty text when that entry has no value.
std::optional<QString> recordingValue(const QList<MetadataEntry>& entries) {
    for (const MetadataEntry& entry : entries) {
        if (entry.commonKey == protocol::recording::commonKey ||
            entry.identifier == protocol::recording::identifier) {
            return entry.value.value_or(QString());
        }
    }
    return std::nullopt;
}

// The camera as the metadata names it, make and model; nothing when it names neither.
std::optional<QString> cameraOf(const QList<MetadataEntry>& entries) {
    const auto valueOf = [&entries](QLatin1String commonKey) {
        for (const MetadataEntry& entry : entries) {
            if (entry.commonKey == commonKey && entry.value && !entry.value->trimmed().isEmpty()) {
                return entry.value->trimmed();
            }
        }
        return QString();
    };
    const QString make = valueOf(protocol::camera::makeKey);
    const QString model = valueOf(protocol::camera::modelKey);
    if (make.isEmpty() || model.isEmpty()) {
        const QString& either = make.isEmpty() ? model : make;
        return either.isEmpty() ? std::nullopt : std::optional(either);
    }
    return make + u' ' + model;
}

QDateTime parsedOrThrow(const QString& text) {
    const std::optional<QDateTime> parsed = parseDateTime(text, DateTimeForm::Any);
    if (!parsed) {
        throw DateFormatError(text);
    }
    return *parsed;
}

// A change answers with the movie read again, which its caller reads anew when it wants it; only
// what it says of a date it did not set is taken.
UnsetDates unsetDatesOf(const engine::Value& reply) {
    const MovieReply read = MovieReply::fromValue(reply);
    return {read.creationDateFailure, read.modificationTimeFailure, read.movieHeaderFailure};
}

// The host's reason, when it gave one in words for the user; the channel's message otherwise.
QString reasonOf(const engine::ChannelError& error) {
    return error.details().isString() ? error.details().toString() : error.message();
}

EvidenceDecision decisionOf(const QString& filePath, const MovieReply& reply,
                            const QDateTime& now) {
    const QString header = reply.movieHeaderCreationDate.value_or(QString());
    if (!header.isEmpty() && !parseDateTime(header, DateTimeForm::Internet)) {
        throw DateFormatError(header);
    }
    const MovieClues clues{reply.metadata, header, reply.evidence,
                           filePath.mid(filePath.lastIndexOf(u'/') + 1)};
    // Asking for the system's zone reads three files each time: once per run is enough.
    static const QTimeZone localZone = QTimeZone::systemTimeZone();
    return decideFromEvidence(clues, now, localZone);
}

// The recording date the metadata names with its zone stays first and alone; without one, the
// evidence decides. The record gets the evidence either way.
std::optional<RecordingDate> decideWithEvidence(const QString& filePath, const MovieReply& reply,
                                                std::optional<RecordingDate> fromMetadata,
                                                const QDateTime& now, FileRecord& record) {
    EvidenceDecision decision = decisionOf(filePath, reply, now);
    record.evidence = std::move(decision.evidence);
    if (fromMetadata) {
        return fromMetadata;
    }
    record.conflict = !decision.conflict.isEmpty();
    record.conflictText = decision.conflict;
    return decision.recording;
}

// With other dates off, a movie without a recording date is still decided from all its evidence,
// which every read brings: the date suggested is exactly the one turning other dates on gives.
void suggestWithoutEvidence(const QString& filePath, const MovieReply& reply, const QDateTime& now,
                            FileRecord& record) {
    EvidenceDecision decision;
    try {
        decision = decisionOf(filePath, reply, now);
    } catch (const DateFormatError&) {
        // A header the host wrote wrongly suggests nothing; it is reported once other dates are on.
        return;
    }
    record.unzonedRecordingStr = decision.unzonedClock;
    if (decision.recording) {
        record.suggestedRecordingDate = decision.recording->instant;
        record.suggestedRecordingSource = decision.recording->source;
    }
}

// The movie's length in seconds from its header, read with the evidence.
std::optional<double> lengthOf(const MovieReply& reply) {
    for (const EvidenceEntry& entry : reply.evidence) {
        if (entry.kind == EvidenceKind::MovieDuration && !entry.unread) {
            bool number = false;
            const double seconds = entry.text.toDouble(&number);
            return number && seconds > 0 ? std::optional(seconds) : std::nullopt;
        }
    }
    return std::nullopt;
}

// An original is read like any movie with other dates on: its metadata's date, or what its
// evidence decides.
QCoro::Task<OriginalReading> readOriginal(const engine::MethodChannel& channel, QString path) {
    auto read = readMovie(channel, ReadRequest{path, false, true});
    const MovieReply reply = co_await read;
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    OriginalReading original{lengthOf(reply), std::nullopt, {}, {}};
    if (reply.unreadableReason) {
        original.problem =
            QStringLiteral("the original %1 cannot be read: %2").arg(name, *reply.unreadableReason);
        co_return original;
    }
    try {
        original.recording = findRecordingDate(recordingValue(reply.metadata));
    } catch (const DateFormatError&) {
        // As with other dates on for any movie: the evidence decides.
    }
    if (original.recording) {
        original.decidedBy = QStringLiteral("its metadata");
        co_return original;
    }
    EvidenceDecision decision;
    try {
        decision = decisionOf(path, reply, QDateTime::currentDateTimeUtc());
    } catch (const DateFormatError& error) {
        decision.conflict = QString::fromUtf8(error.what());
    }
    if (!decision.conflict.isEmpty()) {
        original.problem = QStringLiteral("the dates of the original %1 disagree: %2")
                               .arg(name, decision.conflict);
    } else if (!decision.recording) {
        original.problem = QStringLiteral("the original %1 has no recording date").arg(name);
    } else {
        original.decidedBy = decision.recording->source;
        original.recording = std::move(decision.recording);
    }
    co_return original;
}

// The first reader of an original reads it; every other waits for that read.
QCoro::Task<OriginalReading> originalReading(const engine::MethodChannel& channel,
                                             OriginalMovies& originals, QString path) {
    if (const std::optional<QFuture<OriginalReading>> pending = originals.reading(path)) {
        co_return co_await *pending;
    }
    QPromise<OriginalReading> promise;
    originals.setReading(path, promise.future());
    promise.start();
    auto read = readOriginal(channel, path);
    OriginalReading original = co_await read;
    promise.addResult(original);
    promise.finish();
    co_return original;
}

// The original a movie came from and what it decided, or why there is none.
struct FromOriginal {
    std::optional<RecordingDate> recording;
    // "original movie IMG_0001.MOV", with a recording.
    QString original;
    QString noneReason;
};

QCoro::Task<FromOriginal> dateFromOriginal(const engine::MethodChannel& channel,
                                           OriginalMovies& originals, QString moviePath,
                                           std::optional<double> movieLength) {
    QList<OriginalCandidate> candidates;
    QHash<QString, OriginalReading> readings;
    for (const QString& path : originals.namedLike(moviePath)) {
        auto reading = originalReading(channel, originals, path);
        OriginalReading original = co_await reading;
        candidates << OriginalCandidate{path, original.length};
        readings.insert(path, original);
    }
    const OriginalMatch match = matchOriginal(movieLength, candidates, originals.folders());
    if (match.outcome != OriginalMatch::Outcome::Found) {
        co_return FromOriginal{std::nullopt, {}, match.reason};
    }
    const OriginalReading& original = readings[match.path];
    if (!original.recording) {
        co_return FromOriginal{std::nullopt, {}, original.problem};
    }
    const QString name =
        QStringLiteral("original movie %1").arg(match.path.mid(match.path.lastIndexOf(u'/') + 1));
    RecordingDate recording = *original.recording;
    recording.source = QStringLiteral("%1 (%2)").arg(name, original.decidedBy);
    co_return FromOriginal{std::move(recording), name, {}};
}

// A re-encode whose own metadata names its recording with the zone must agree with its original.
QString disagreement(const RecordingDate& fromOriginal, const RecordingDate& own) {
    constexpr qint64 allowedSeconds = qint64{2} * 60;
    const qint64 apart = std::abs(fromOriginal.instant.secsTo(own.instant));
    if (apart <= allowedSeconds) {
        return {};
    }
    return QStringLiteral("%1 %2 and metadata %3 differ by %4 minutes")
        .arg(fromOriginal.source, formatInternetDateTime(fromOriginal.instant),
             formatInternetDateTime(own.instant))
        .arg(std::llround(double(apart) / 60.0));
}

} // namespace

MetadataService::MetadataService()
    : MetadataService(runningMessenger()) {}

MetadataService::MetadataService(engine::BinaryMessenger& messenger)
    : m_channel(protocol::channelName, messenger) {}

QCoro::Task<FileRecord> MetadataService::extractMetadata(QString filePath,
                                                         RecordingDateOptions options,
                                                         DateTargets targets) const {
    // The evidence is read whether or not other dates decide, so that what they would give is
    // known either way.
    auto read = readMovie(
        m_channel, ReadRequest{filePath, targets.modificationTime, true, targets.movieHeader});
    const MovieReply reply = co_await read;

    FileRecord record;
    record.createdStr = reply.creationDateFs;
    record.createdOverShare = reply.creationDateOverShare;
    record.created =
        reply.creationDateFs.isEmpty() ? QDateTime() : parsedOrThrow(reply.creationDateFs);
    record.canStoreCreationDate = reply.canStoreCreationDate;
    record.cannotStoreReason = reply.cannotStoreReason;
    record.fileIdentity = reply.fileIdentity;
    record.limits = reply.limits;
    record.unreadableReason = reply.unreadableReason;
    record.notAMovie = reply.notAMovie;
    record.camera = cameraOf(reply.metadata);
    if (reply.modificationDateFs) {
        record.modifiedStr = reply.modificationDateFs;
        record.modified = reply.modificationDateFs->isEmpty()
                              ? QDateTime()
                              : parsedOrThrow(*reply.modificationDateFs);
        record.canSetModificationTime = reply.canSetModificationTime;
        record.cannotSetModificationTimeReason = reply.cannotSetModificationTimeReason;
    }
    record.headerDates = reply.headerDates;

    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::optional<RecordingDate> recording;
    try {
        recording = findRecordingDate(recordingValue(reply.metadata));
    } catch (const DateFormatError&) {
        // With other dates on, a recording value that names no moment is one source that says
        // nothing: the evidence lists it as such and the others decide. Without them it is all
        // there is, and the read fails as it always has.
        if (!options.otherDates) {
            throw;
        }
    }
    std::optional<FromOriginal> fromOriginal;
    if (options.originals && !reply.unreadableReason) {
        auto matching = dateFromOriginal(m_channel, *options.originals, filePath, lengthOf(reply));
        fromOriginal = co_await matching;
        record.noOriginalReason =
            fromOriginal->recording ? std::nullopt : std::optional(fromOriginal->noneReason);
    }
    if (fromOriginal && fromOriginal->recording) {
        if (options.otherDates) {
            record.evidence = decisionOf(filePath, reply, now).evidence;
        }
        // The dates found name the original first, as the source does.
        const RecordingDate& original = *fromOriginal->recording;
        record.evidence.prepend(RecordingEvidence{
            fromOriginal->original, original.localDateTime + original.zone, original.instant});
        const QString conflict =
            recording ? disagreement(*fromOriginal->recording, *recording) : QString();
        record.conflict = !conflict.isEmpty();
        record.conflictText = conflict;
        recording = record.conflict ? std::nullopt : fromOriginal->recording;
    } else if (options.otherDates) {
        recording = decideWithEvidence(filePath, reply, std::move(recording), now, record);
    } else if (!recording && !reply.unreadableReason) {
        suggestWithoutEvidence(filePath, reply, now, record);
    }
    if (!recording) {
        record.verdict = verdictOf(record, {}, now);
        co_return record;
    }
    record.recording = std::move(recording);
    record.verdict = verdictOf(record, {}, now);
    co_return record;
}

QCoro::Task<UnsetDates> MetadataService::changeDates(QString filePath, QString newDate,
                                                     QString expectedIdentity, QString batchId,
                                                     DateTargets targets) const {
    const ChangeRequest request{filePath,
                                newDate,
                                expectedIdentity.isEmpty() ? std::nullopt
                                                           : std::optional(expectedIdentity),
                                batchId.isEmpty() ? std::nullopt : std::optional(batchId),
                                targets.creationDate,
                                targets.modificationTime,
                                targets.movieHeader};
    auto call = ask(protocol::method::changeFileCreationDate, request.toValue(),
                    protocol::error::changeFailed, FailureText::Channel, &unsetDatesOf);
    co_return co_await call;
}

engine::BinaryMessenger::Batch MetadataService::callsTogether() const {
    return engine::BinaryMessenger::Batch(m_channel.messenger());
}

QCoro::Task<> MetadataService::planChanges(ChangePlan plan) const {
    auto call = tell(m_channel, protocol::method::planChanges, plan.toValue());
    co_await call;
}

QCoro::Task<> MetadataService::finishChanges(QString batchId) const {
    auto call = tell(m_channel, protocol::method::finishChanges, ChangePlan{batchId, {}}.toValue());
    co_await call;
}

QCoro::Task<BatchList> MetadataService::listBatches() const {
    auto call =
        ask(protocol::method::listBatches, engine::Value(), protocol::error::journalUnreadable,
            FailureText::HostReason, &BatchList::fromValue);
    co_return co_await call;
}

QCoro::Task<UndoReport> MetadataService::undoBatch(QString batchId) const {
    const UndoRequest request{batchId.isEmpty() ? std::nullopt : std::optional(batchId)};
    auto call = ask(protocol::method::undoBatch, request.toValue(), protocol::error::undoFailed,
                    FailureText::HostReason, &UndoReport::fromValue);
    co_return co_await call;
}

template <typename Reply>
QCoro::Task<Reply> MetadataService::ask(QLatin1String method, engine::Value arguments,
                                        QLatin1String failed, FailureText failureText,
                                        Reply (*read)(const engine::Value&)) const {
    QString failure;
    QString reason;
    ServiceError::Cause cause = ServiceError::Cause::Failed;
    try {
        auto call = m_channel.invokeMethod(method, arguments);
        const engine::Value reply = co_await call;
        co_return read(reply);
    } catch (const engine::MissingImplementationError& error) {
        failure = QString::fromUtf8(error.what());
        reason = failure;
        cause = ServiceError::Cause::NoHandler;
    } catch (const engine::ChannelError& error) {
        reason = reasonOf(error);
        // The host's reason alone, when it is written for the user, or the channel's whole text.
        failure = failureText == FailureText::HostReason && error.details().isString()
                      ? reason
                      : error.text();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        reason = failure;
    }
    throw ServiceError(failed + QStringLiteral(": ") + failure, reason, cause);
}

} // namespace dalvane::core
