#include "host/bridge/metadata_bridge.h"

#include "core/batch.h"
#include "core/date_time.h"
#include "core/protocol.h"
#include "host/bridge/ordered_answers.h"
#include "host/journal/batch_history.h"
#include "host/journal/journaled_change.h"
#include "host/journal/undo.h"
#include "platform/files/creation_date.h"
#include "platform/files/creation_date_support.h"
#include "platform/files/file_errors.h"
#include "platform/files/page_cache.h"
#include "platform/files/regular_file.h"
#include "platform/media/movie_metadata_reader.h"

#include <QThreadPool>
#include <memory>
#include <variant>

namespace dalvane::host {

namespace protocol = core::protocol;

namespace {

// The string under `key` of a string-keyed argument map; nullptr when the arguments are no such
// map or the value is absent or not a string.
const QString* stringArgument(const engine::Value& arguments, QLatin1String key) {
    if (!arguments.isStringKeyedMap()) {
        return nullptr;
    }
    const engine::Value* value = arguments.find(key);
    return value != nullptr && value->isString() ? &value->toString() : nullptr;
}

// A camera whose clock is a few hours ahead, or a zone written wrong, is common; more than a day
// ahead is a date that never happened, and a creation date in the future misleads every program
// that sorts by it.
constexpr qint64 futureTolerance = qint64{24} * 60 * 60;

// The keys of a read's answer, made once: a key made from its Latin-1 constant costs an allocation
// each time, several per movie.
struct ReadKeys {
    QString format{protocol::entry::format};
    QString commonKey{protocol::entry::commonKey};
    QString identifier{protocol::entry::identifier};
    QString value{protocol::entry::value};
    QString metadata{protocol::reply::metadata};
    QString creationDateFs{protocol::reply::creationDateFs};
    QString movieHeaderCreationDate{protocol::reply::movieHeaderCreationDate};
    QString limits{protocol::reply::limits};
    QString canStoreCreationDate{protocol::reply::canStoreCreationDate};
    QString cannotStoreReason{protocol::reply::cannotStoreReason};
    QString unreadableReason{protocol::reply::unreadableReason};
    QString fileIdentity{protocol::reply::fileIdentity};
};

const ReadKeys& readKeys() {
    static const ReadKeys keys;
    return keys;
}

engine::ValueMap movieReply(const media::MovieMetadata& movie, const QString& creationDateFs) {
    const ReadKeys& keys = readKeys();
    engine::ValueList entries;
    for (const media::MetadataFormat& format : movie.formats) {
        for (const media::MetadataItem& item : format.items) {
            // A part the item does not have is left out, never sent as null or empty.
            engine::ValueMap entry{{keys.format, format.identifier}};
            if (item.commonKey) {
                entry.emplace_back(keys.commonKey, *item.commonKey);
            }
            if (item.identifier) {
                entry.emplace_back(keys.identifier, *item.identifier);
            }
            if (item.value) {
                entry.emplace_back(keys.value, *item.value);
            }
            entries.emplace_back(std::move(entry));
        }
    }
    engine::ValueMap reply{{keys.metadata, std::move(entries)},
                           {keys.creationDateFs, creationDateFs}};
    if (movie.movieHeaderCreationTime) {
        reply.emplace_back(keys.movieHeaderCreationDate,
                           core::formatInternetDateTime(*movie.movieHeaderCreationTime));
    }
    if (!movie.limitsReached.empty()) {
        engine::ValueList limits;
        for (const QString& limit : movie.limitsReached) {
            limits.emplace_back(limit);
        }
        reply.emplace_back(keys.limits, std::move(limits));
    }
    return reply;
}

// Whether the file's volume can store a creation date, found without writing.
void addSupport(engine::ValueMap& reply, const files::CreationDateSupport& support) {
    const ReadKeys& keys = readKeys();
    reply.emplace_back(keys.canStoreCreationDate, support.supported);
    if (!support.supported) {
        reply.emplace_back(keys.cannotStoreReason, support.reason);
    }
}

QString formatted(const std::optional<QDateTime>& created) {
    return created ? core::formatInternetDateTime(*created) : QString();
}

// The optional "batchId" argument: empty when absent, nothing when present and not a batch id.
std::optional<QString> batchIdArgument(const engine::Value& arguments) {
    const engine::Value* value =
        arguments.isStringKeyedMap() ? arguments.find(protocol::argument::batchId) : nullptr;
    if (value == nullptr) {
        return QString();
    }
    if (!value->isString() || !core::isBatchId(value->toString())) {
        return std::nullopt;
    }
    return value->toString();
}

// Whether the journal has grown too large is looked at as each batch begins, never within one.
void compactAsBatchBegins(const journal::JournalFile& journalFile, const QString& batchId) {
    // Touched only on the engine's platform thread, one call at a time.
    static QString lastBatchId;
    if (batchId != lastBatchId) {
        lastBatchId = batchId;
        // A journal too large to compact still takes records; one that cannot take them stops the
        // change that follows, with the reason.
        journalFile.compact();
    }
}

// Reads that have to wait for the disk run side by side on these threads: a disk, and more so an
// SSD or a network share, answers several requests at once faster than one after another. Reads
// of movies already in memory are not worth a thread's hand-over and stay on the calling thread.
constexpr int readerThreads = 8;

struct BackgroundReads {
    BackgroundReads() { readers.setMaxThreadCount(readerThreads); }

    // Declared first, gone last: the readers are waited for before the line goes.
    OrderedAnswers answers;
    QThreadPool readers;
};

BackgroundReads& backgroundReads() {
    static BackgroundReads reads;
    return reads;
}

engine::ValueMap unreadableReply(const QString& filePath, const files::FileError& failure) {
    const ReadKeys& keys = readKeys();
    // Answered like a movie without metadata, with the creation date the path still shows.
    engine::ValueMap reply =
        movieReply(media::MovieMetadata{}, formatted(files::readCreationDate(filePath)));
    addSupport(reply, files::creationDateSupport(filePath));
    reply.emplace_back(keys.unreadableReason, failure.description);
    return reply;
}

// The metadata, the creation date and the identity all come from one open descriptor, so the
// identity is that of the file whose dates the answer shows.
engine::ValueMap readReply(const media::MovieMetadata& movie, const files::RegularFile& file) {
    const ReadKeys& keys = readKeys();
    engine::ValueMap reply = movieReply(movie, formatted(files::readCreationDate(file)));
    addSupport(reply, files::creationDateSupport(file));
    reply.emplace_back(keys.fileIdentity, file.identity().toText());
    if (movie.readErrorCode != 0) {
        reply.emplace_back(keys.unreadableReason,
                           files::systemFailure(movie.readErrorCode).description);
    }
    return reply;
}

// The answer to a read of a file already open.
engine::ValueMap readOpened(const files::RegularFile& file) {
    return readReply(media::readMovieMetadata(file.descriptor(), file.identity().size), file);
}

// The answer to a read, found without leaving this thread.
engine::ValueMap readMovie(const QString& filePath) {
    auto opened = files::RegularFile::open(filePath);
    if (const auto* failure = std::get_if<files::FileError>(&opened)) {
        return unreadableReply(filePath, *failure);
    }
    return readOpened(std::get<files::RegularFile>(opened));
}

// The answer holds the reply as the value it is sent as, so that sending it copies nothing.
OrderedAnswers::Answer success(engine::ValueMap reply) {
    return [value = engine::Value(std::move(reply))](const engine::MethodResult& result) {
        result.success(value);
    };
}

engine::ValueList warningList(const QStringList& warnings) {
    engine::ValueList list;
    for (const QString& warning : warnings) {
        list.emplace_back(warning);
    }
    return list;
}

QString resultName(journal::UndoneFile::Result result) {
    switch (result) {
    case journal::UndoneFile::Result::Restored:
        return protocol::undo_result::restored;
    case journal::UndoneFile::Result::Unchanged:
        return protocol::undo_result::unchanged;
    case journal::UndoneFile::Result::Refused:
        return protocol::undo_result::refused;
    case journal::UndoneFile::Result::Failed:
        return protocol::undo_result::failed;
    }
    return protocol::undo_result::failed;
}

} // namespace

void MetadataBridge::handleMethodCall(const engine::MethodCall& call,
                                      const engine::MethodResult& result) {
    OrderedAnswers& answers = backgroundReads().answers;
    if (call.method == protocol::method::getMovAllMetadata) {
        const QString* filePath = stringArgument(call.arguments, protocol::argument::filePath);
        const OrderedAnswers::Place place = answers.queue(result);
        if (filePath == nullptr) {
            answers.answer(place, [](const engine::MethodResult& late) {
                late.error(protocol::error::badArgumentsCode, protocol::error::missingFilePath);
            });
            return;
        }
        getMovAllMetadata(*filePath, place);
        return;
    }
    // Whatever else is asked comes after every read asked before it: a change waits for the reads
    // of its file to be answered, with the date they found.
    answers.waitUntilAllAnswered();
    if (call.method == protocol::method::changeFileCreationDate) {
        const QString* filePath = stringArgument(call.arguments, protocol::argument::filePath);
        const QString* newDate = stringArgument(call.arguments, protocol::argument::newDate);
        const std::optional<QDateTime> instant =
            newDate != nullptr ? core::parseDateTime(*newDate, core::DateTimeForm::Internet)
                               : std::nullopt;
        // Optional: the identity a getMovAllMetadata answer gave, so that only the file read is
        // written. Callers that do not send it write whatever file the path names.
        const engine::Value* identityValue =
            call.arguments.isStringKeyedMap()
                ? call.arguments.find(protocol::argument::expectedIdentity)
                : nullptr;
        const QString* identityText =
            stringArgument(call.arguments, protocol::argument::expectedIdentity);
        const std::optional<files::FileIdentity> expected =
            identityText != nullptr ? files::FileIdentity::fromText(*identityText) : std::nullopt;
        const std::optional<QString> batchId = batchIdArgument(call.arguments);
        if (filePath == nullptr || !instant || (identityValue != nullptr && !expected) ||
            !batchId) {
            result.error(protocol::error::badArgumentsCode, protocol::error::missingArguments);
            return;
        }
        changeFileCreationDate(*filePath, *instant, expected,
                               batchId->isEmpty() ? core::newBatchId() : *batchId, result);
        return;
    }
    if (call.method == protocol::method::listBatches) {
        listBatches(result);
        return;
    }
    if (call.method == protocol::method::undoBatch) {
        const std::optional<QString> batchId = batchIdArgument(call.arguments);
        if (!batchId || (!call.arguments.isNull() && !call.arguments.isStringKeyedMap())) {
            result.error(protocol::error::badArgumentsCode, protocol::error::missingArguments);
            return;
        }
        undoBatch(*batchId, result);
        return;
    }
    result.notImplemented();
}

void MetadataBridge::getMovAllMetadata(const QString& filePath, OrderedAnswers::Place place) {
    BackgroundReads& reads = backgroundReads();
    auto opened = files::RegularFile::open(filePath);
    if (const auto* failure = std::get_if<files::FileError>(&opened)) {
        reads.answers.answer(place, success(unreadableReply(filePath, *failure)));
        return;
    }
    auto file =
        std::make_shared<files::RegularFile>(std::move(std::get<files::RegularFile>(opened)));
    // A system that cannot tell has its movies read here, one after another, as they always were.
    if (files::startIsInMemory(file->descriptor(), file->identity().size).value_or(true)) {
        reads.answers.answer(place, success(readOpened(*file)));
        return;
    }
    reads.readers.start([&answers = reads.answers, place, file] {
        files::adviseScatteredReads(file->descriptor());
        answers.answer(place, success(readOpened(*file)));
    });
}

void MetadataBridge::changeFileCreationDate(const QString& filePath, const QDateTime& newDate,
                                            const std::optional<files::FileIdentity>& expected,
                                            const QString& batchId,
                                            const engine::MethodResult& result) {
    if (newDate > QDateTime::currentDateTimeUtc().addSecs(futureTolerance)) {
        result.error(protocol::error::failedCode, protocol::error::changeFailed,
                     QStringLiteral("The new creation date %1 is more than a day in the future.")
                         .arg(core::formatInternetDateTime(newDate)));
        return;
    }
    const journal::JournalFile journalFile = journal::JournalFile::atDefaultLocation();
    compactAsBatchBegins(journalFile, batchId);
    // Only the file that was read may be written: checked at the write, on its descriptor.
    if (const std::optional<files::FileError> failure = journal::changeCreationDate(
            journalFile, filePath, time::CreationTime::fromDateTime(newDate), batchId, {},
            expected)) {
        result.error(protocol::error::failedCode, protocol::error::changeFailed,
                     failure->description);
        return;
    }
    result.success(readMovie(filePath));
}

void MetadataBridge::listBatches(const engine::MethodResult& result) {
    const journal::JournalFile journalFile = journal::JournalFile::atDefaultLocation();
    journal::JournalContents contents;
    if (const std::optional<QString> failure = journalFile.read(contents)) {
        result.error(protocol::error::failedCode, protocol::error::journalUnreadable, *failure);
        return;
    }
    engine::ValueList batches;
    for (const journal::Batch& batch : journal::batchesOf(contents.records)) {
        engine::ValueMap entry{
            {QString(protocol::batch::batchId), batch.id},
            {QString(protocol::batch::startedAt), core::formatInternetDateTime(batch.startedAt)},
            {QString(protocol::batch::fileCount), static_cast<std::int64_t>(batch.changes.size())},
            {QString(protocol::batch::changedCount), batch.changedCount()},
            {QString(protocol::batch::interruptedCount), batch.interruptedCount()},
            {QString(protocol::batch::undone), batch.isUndone()},
            {QString(protocol::batch::undoneCount), batch.undoneCount()}};
        if (!batch.undoOf.isEmpty()) {
            entry.emplace_back(QString(protocol::batch::undoOf), batch.undoOf);
        }
        batches.emplace_back(std::move(entry));
    }
    result.success(
        engine::ValueMap{{QString(protocol::batch::batches), std::move(batches)},
                         {QString(protocol::batch::warnings), warningList(contents.warnings)}});
}

void MetadataBridge::undoBatch(const QString& batchId, const engine::MethodResult& result) {
    const auto outcome =
        journal::undoBatch(journal::JournalFile::atDefaultLocation(), batchId, core::newBatchId());
    if (const auto* failure = std::get_if<journal::UndoFailure>(&outcome)) {
        result.error(protocol::error::failedCode, protocol::error::undoFailed, failure->reason);
        return;
    }
    const auto& report = std::get<journal::UndoReport>(outcome);
    engine::ValueList files;
    for (const journal::UndoneFile& file : report.files) {
        files.emplace_back(
            engine::ValueMap{{QString(protocol::batch::filePath), file.path},
                             {QString(protocol::batch::result), resultName(file.result)},
                             {QString(protocol::batch::reason), file.reason}});
    }
    result.success(
        engine::ValueMap{{QString(protocol::batch::batchId), report.batchId},
                         {QString(protocol::batch::undoBatchId), report.undoBatchId},
                         {QString(protocol::batch::files), std::move(files)},
                         {QString(protocol::batch::warnings), warningList(report.warnings)}});
}

} // namespace dalvane::host
