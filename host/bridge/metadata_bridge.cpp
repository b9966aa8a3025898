#include "host/bridge/metadata_bridge.h"

#include "core/batch.h"
#include "core/date_time.h"
#include "core/file_record.h"
#include "core/messages.h"
#include "core/protocol.h"
#include "core/recording_date.h"
#include "core/service_errors.h"
#include "host/bridge/evidence_entries.h"
#include "host/bridge/header_dates_reply.h"
#include "host/bridge/ordered_answers.h"
#include "host/journal/batch_history.h"
#include "host/journal/header_change.h"
#include "host/journal/journaled_change.h"
#include "host/journal/undo.h"
#include "platform/files/creation_date.h"
#include "platform/files/creation_date_support.h"
#include "platform/files/file_errors.h"
#include "platform/files/folder_listings.h"
#include "platform/files/modification_time.h"
#include "platform/files/page_cache.h"
#include "platform/files/regular_file.h"
#include "platform/files/share_creation_date.h"
#include "platform/media/movie_metadata_reader.h"
#include "platform/media/sidecar_dates.h"

#include <QSet>
#include <memory>
#include <variant>

namespace dalvane::host {

namespace protocol = core::protocol;

namespace {

// Reads that have to wait for the disk run side by side on these threads: a disk, and more so an
// SSD or a network share, answers several requests at once faster than one after another. Reads
// of movies already in memory are not worth a thread's hand-over and stay on the calling thread.
constexpr int readerThreads = 8;

core::MovieReply movieReply(const media::MovieMetadata& movie, const QString& creationDateFs) {
    core::MovieReply reply;
    for (const media::MetadataFormat& format : movie.formats) {
        for (const media::MetadataItem& item : format.items) {
            reply.metadata.append(core::MetadataEntry{format.identifier, item.commonKey,
                                                      item.identifier, item.value});
        }
    }
    reply.creationDateFs = creationDateFs;
    if (movie.movieHeaderCreationTime) {
        reply.movieHeaderCreationDate =
            core::formatInternetDateTime(*movie.movieHeaderCreationTime);
    }
    for (const QString& limit : movie.limitsReached) {
        reply.limits << limit;
    }
    return reply;
}

// The other dates of the movie, and those of the files beside it.
void addEvidence(core::MovieReply& reply, const media::MovieMetadata& movie,
                 const QString& filePath, files::FolderListings& folders) {
    for (const media::Evidence& found : movie.evidence) {
        reply.evidence << evidenceEntry(found);
    }
    for (const media::Evidence& found : media::readSidecarDates(filePath, &folders)) {
        reply.evidence << evidenceEntry(found);
    }
}

// Whether the file's volume can store a creation date, found without writing.
void addSupport(core::MovieReply& reply, const files::CreationDateSupport& support) {
    reply.canStoreCreationDate = support.supported;
    reply.creationDateOverShare = support.place == files::CreationDatePlace::ShareAttribute;
    if (!support.supported) {
        reply.cannotStoreReason = support.reason;
    }
}

QString formatted(const std::optional<QDateTime>& created) {
    return created ? core::formatInternetDateTime(*created) : QString();
}

core::MovieReply unreadableReply(const QString& filePath, const files::FileError& failure) {
    // Answered like a movie without metadata, with the creation date the path still shows.
    core::MovieReply reply =
        movieReply(media::MovieMetadata{}, formatted(files::readCreationDate(filePath)));
    addSupport(reply, files::creationDateSupport(filePath));
    reply.unreadableReason = failure.description;
    return reply;
}

// The modification time the open told, and whether it can be set, for a read that asks for them.
void addModificationTime(core::MovieReply& reply, const files::RegularFile& file) {
    reply.modificationDateFs = core::formatInternetDateTime(
        time::CreationTime::fromNanoseconds(file.identity().modifiedNs).toDateTime());
    const files::ModificationTimeSupport support = files::modificationTimeSupport(file);
    reply.canSetModificationTime = support.supported;
    if (!support.supported) {
        reply.cannotSetModificationTimeReason = support.reason;
    }
}

// The metadata, the creation date and the identity all come from one open descriptor, so the
// identity is that of the file whose dates the answer shows. What the caller already knows of the
// file (its creation date, what its volume can store) is not asked again.
core::MovieReply readOpened(const files::RegularFile& file, const core::ReadRequest& request,
                            const QString& creationDateFs,
                            const files::CreationDateSupport& support,
                            files::FolderListings& folders) {
    const media::MovieMetadata movie = media::readMovieMetadata(
        file.descriptor(), file.identity().size, {.collectEvidence = request.withEvidence});
    core::MovieReply reply = movieReply(movie, creationDateFs);
    if (request.withEvidence) {
        addEvidence(reply, movie, request.filePath, folders);
    }
    addSupport(reply, support);
    reply.fileIdentity = file.identity().toText();
    if (movie.readErrorCode != 0) {
        reply.unreadableReason = files::systemFailure(movie.readErrorCode).description;
    } else if (!movie.isMovie) {
        reply.notAMovie = true;
        reply.unreadableReason = QString(core::FileRecord::notAMovieReason);
    }
    if (request.modificationTime) {
        addModificationTime(reply, file);
    }
    if (request.movieHeader) {
        reply.headerDates = headerDatesOf(file);
    }
    return reply;
}

// The file's user.DOSATTRIB is asked for once, for the creation date shown and for what can be
// done with it.
core::MovieReply readOpened(const files::RegularFile& file, const core::ReadRequest& request,
                            files::FolderListings& folders) {
    const std::optional<files::ShareAttribute> attribute = files::readShareAttribute(file);
    return readOpened(file, request, formatted(files::readCreationDate(file, attribute)),
                      files::creationDateSupport(file, attribute), folders);
}

// The answer to a read, found without leaving this thread.
core::MovieReply readMovie(const QString& filePath, files::FolderListings& folders) {
    auto opened = files::RegularFile::open(filePath);
    if (const auto* failure = std::get_if<files::FileError>(&opened)) {
        return unreadableReply(filePath, *failure);
    }
    return readOpened(std::get<files::RegularFile>(opened), core::ReadRequest{filePath}, folders);
}

// The answer holds the reply as the value it is sent as, so that sending it copies nothing.
OrderedAnswers::Answer success(const core::MovieReply& reply) {
    return [value = reply.toValue()](const engine::MethodResult& result) { result.success(value); };
}

void badArguments(const engine::MethodResult& result) {
    result.error(protocol::error::badArgumentsCode, protocol::error::missingArguments);
}

} // namespace

MetadataBridge::MetadataBridge(journal::JournalFile journal)
    : m_journal(std::move(journal)) {
    m_readers.setMaxThreadCount(readerThreads);
}

void MetadataBridge::handleMethodCall(const engine::MethodCall& call,
                                      const engine::MethodResult& result) {
    // Only the call right after a change may read through the file the change held open.
    std::optional<ChangedFile> changed = std::exchange(m_changed, std::nullopt);
    if (call.method == protocol::method::getMovAllMetadata) {
        const std::optional<core::ReadRequest> request =
            core::ReadRequest::fromValue(call.arguments);
        const OrderedAnswers::Place place = m_answers.queue(result);
        if (!request) {
            m_answers.answer(place, [](const engine::MethodResult& late) {
                late.error(protocol::error::badArgumentsCode, protocol::error::missingFilePath);
            });
            return;
        }
        getMovAllMetadata(*request, place, std::move(changed));
        return;
    }
    // Whatever else is asked comes after every read asked before it: a change waits for the reads
    // of its file to be answered, with the date they found.
    m_answers.waitUntilAllAnswered();
    if (call.method == protocol::method::changeFileCreationDate) {
        const std::optional<core::ChangeRequest> request =
            core::ChangeRequest::fromValue(call.arguments);
        const std::optional<QDateTime> instant =
            request ? core::parseDateTime(request->newDate, core::DateTimeForm::Internet)
                    : std::nullopt;
        // Optional: the identity a read answered, so that only the file read is written. Callers
        // that do not send it write whatever file the path names.
        const std::optional<files::FileIdentity> expected =
            request && request->expectedIdentity
                ? files::FileIdentity::fromText(*request->expectedIdentity)
                : std::nullopt;
        if (!instant || (request->expectedIdentity && !expected)) {
            badArguments(result);
            return;
        }
        changeDates(*request, *instant, expected, result);
        return;
    }
    if (call.method == protocol::method::planChanges ||
        call.method == protocol::method::finishChanges) {
        const std::optional<core::ChangePlan> plan = core::ChangePlan::fromValue(call.arguments);
        if (!plan) {
            badArguments(result);
            return;
        }
        if (call.method == protocol::method::planChanges) {
            planChanges(*plan);
        } else if (plan->batchId == m_batchId) {
            endBatch();
        }
        result.success(engine::Value());
        return;
    }
    // The journal is read whole below: what a plan kept is written first. The calls come one at a
    // time, so no batch of this bridge is under way while it is read.
    endBatch();
    if (call.method == protocol::method::listBatches) {
        listBatches(result);
        return;
    }
    if (call.method == protocol::method::undoBatch) {
        const std::optional<core::UndoRequest> request =
            core::UndoRequest::fromValue(call.arguments);
        if (!request) {
            badArguments(result);
            return;
        }
        undoBatch(request->batchId.value_or(QString()), result);
        return;
    }
    result.notImplemented();
}

void MetadataBridge::getMovAllMetadata(const core::ReadRequest& request,
                                       OrderedAnswers::Place place,
                                       std::optional<ChangedFile> changed) {
    // The read after a change: the file was just written through this descriptor, its date read
    // back, and its volume (or the share's attribute) took the date.
    if (changed && changed->path == request.filePath) {
        const files::CreationDateSupport took{true,
                                              {},
                                              files::readShareCreationTime(changed->file)
                                                  ? files::CreationDatePlace::ShareAttribute
                                                  : files::CreationDatePlace::FileSystem};
        m_answers.answer(place, success(readOpened(changed->file, request, changed->creationDateFs,
                                                   took, m_folders)));
        return;
    }
    auto opened = files::RegularFile::open(request.filePath);
    if (const auto* failure = std::get_if<files::FileError>(&opened)) {
        m_answers.answer(place, success(unreadableReply(request.filePath, *failure)));
        return;
    }
    auto file =
        std::make_shared<files::RegularFile>(std::move(std::get<files::RegularFile>(opened)));
    // A system that cannot tell has its movies read here, one after another, as they always were.
    if (files::startIsInMemory(file->descriptor(), file->identity().size).value_or(true)) {
        m_answers.answer(place, success(readOpened(*file, request, m_folders)));
        return;
    }
    m_readers.start([&answers = m_answers, &folders = m_folders, place, file, request] {
        files::adviseScatteredReads(file->descriptor());
        answers.answer(place, success(readOpened(*file, request, folders)));
    });
}

void MetadataBridge::changeDates(const core::ChangeRequest& request, const QDateTime& newDate,
                                 const std::optional<files::FileIdentity>& expected,
                                 const engine::MethodResult& result) {
    if (core::isMoreThanADayAhead(newDate, QDateTime::currentDateTimeUtc())) {
        result.error(protocol::error::failedCode, protocol::error::changeFailed,
                     QStringLiteral("The new creation date %1 is more than a day in the future.")
                         .arg(core::formatInternetDateTime(newDate)));
        return;
    }
    const QString batchId = request.batchId.value_or(core::newBatchId());
    if (const std::optional<journal::JournalFailure> failure = beginBatch(batchId)) {
        result.error(protocol::error::failedCode, protocol::error::changeFailed, failure->reason);
        return;
    }
    if (request.setsMovieHeader) {
        changeWithMovieHeader(request, newDate, batchId, expected, result);
        return;
    }
    if (!request.targets().plannedAhead()) {
        changeDates(request, newDate, batchId, expected, result);
        return;
    }
    const time::CreationTime newTime = time::CreationTime::fromDateTime(newDate);
    if (std::optional<journal::PinnedChange> pinned =
            m_run.take(batchId, journal::PlannedWrite{request.filePath, newTime, expected})) {
        journal::Outcome outcome;
        const std::optional<files::FileError> failure =
            journal::changePinned(m_journal, *pinned, outcome);
        m_run.settle(std::move(outcome));
        if (failure) {
            result.error(protocol::error::failedCode, protocol::error::changeFailed,
                         failure->description);
            return;
        }
        // The caller reads the movie again, through the file held open for it.
        const QString creationDateFs = formatted(newTime.toDateTime());
        m_changed = ChangedFile{request.filePath, std::move(pinned->file), creationDateFs};
        core::MovieReply reply;
        reply.creationDateFs = creationDateFs;
        result.success(reply.toValue());
        return;
    }
    // Only the file that was read may be written: checked at the write, on its descriptor.
    if (const std::optional<files::FileError> failure = journal::changeCreationDate(
            m_journal, request.filePath, newTime, batchId, {}, expected)) {
        result.error(protocol::error::failedCode, protocol::error::changeFailed,
                     failure->description);
        return;
    }
    result.success(readMovie(request.filePath, m_folders).toValue());
}

void MetadataBridge::planChanges(const core::ChangePlan& plan) {
    // The plan before is journaled whole as the batch begins, before the journal may be
    // compacted. A batch whose lock cannot be taken is not planned: each of its changes, sent
    // alone, is refused with the reason.
    if (beginBatch(plan.batchId)) {
        return;
    }
    QList<journal::PlannedWrite> writes;
    for (const core::ChangeRequest& change : plan.changes) {
        const std::optional<QDateTime> instant =
            core::parseDateTime(change.newDate, core::DateTimeForm::Internet);
        const std::optional<files::FileIdentity> expected =
            change.expectedIdentity ? files::FileIdentity::fromText(*change.expectedIdentity)
                                    : std::nullopt;
        // A change the bridge would refuse is left out of the plan: sent alone, it is refused
        // with its reason, before anything is journaled.
        if (instant && (!change.expectedIdentity || expected) && change.targets().plannedAhead() &&
            !core::isMoreThanADayAhead(*instant, QDateTime::currentDateTimeUtc())) {
            writes.append(journal::PlannedWrite{
                change.filePath, time::CreationTime::fromDateTime(*instant), expected});
        }
    }
    // The batch's shift goes before its first change, so that every change journaled is one of a
    // batch whose shift is known. A journal that cannot take it cannot take the changes either:
    // each of them is refused with the reason.
    if (plan.shift && plan.shift->seconds != 0) {
        m_journal.append(
            journal::BatchNote{plan.batchId, QDateTime::currentDateTimeUtc(), *plan.shift});
    }
    m_run.plan(plan.batchId, writes);
}

void MetadataBridge::changeDates(const core::ChangeRequest& request, const QDateTime& newDate,
                                 const QString& batchId,
                                 const std::optional<files::FileIdentity>& expected,
                                 const engine::MethodResult& result) {
    const time::CreationTime time = time::CreationTime::fromDateTime(newDate);
    const journal::DateFailures failures = journal::changeDates(
        m_journal, request.filePath,
        journal::NewDates{request.setsCreationDate ? std::optional(time) : std::nullopt,
                          request.setsModificationTime ? std::optional(time) : std::nullopt},
        batchId, expected);
    const bool creationDateSet = request.setsCreationDate && !failures.creationDate;
    const bool modificationTimeSet = request.setsModificationTime && !failures.modificationTime;
    // Nothing set is a failed change, as for the creation date alone; one date set is a change
    // whose answer says why the other was not.
    if (!creationDateSet && !modificationTimeSet) {
        // One reason when both dates failed for the same one (a file gone, a journal that cannot
        // be written); each date named with its own otherwise.
        const bool twoReasons =
            failures.creationDate && failures.modificationTime &&
            failures.creationDate->description != failures.modificationTime->description;
        const files::FileError& first =
            failures.creationDate ? *failures.creationDate : *failures.modificationTime;
        result.error(protocol::error::failedCode, protocol::error::changeFailed,
                     twoReasons ? QStringLiteral("The creation date could not be changed: %1 The "
                                                 "modification time could not be changed: %2")
                                      .arg(core::asSentence(failures.creationDate->description),
                                           core::asSentence(failures.modificationTime->description))
                                : first.description);
        return;
    }
    core::MovieReply reply = readMovie(request.filePath, m_folders);
    if (failures.creationDate) {
        reply.creationDateFailure = failures.creationDate->description;
    }
    if (failures.modificationTime) {
        reply.modificationTimeFailure = failures.modificationTime->description;
    }
    result.success(reply.toValue());
}

void MetadataBridge::changeWithMovieHeader(const core::ChangeRequest& request,
                                           const QDateTime& newDate, const QString& batchId,
                                           const std::optional<files::FileIdentity>& expected,
                                           const engine::MethodResult& result) {
    const auto opened = files::RegularFile::open(request.filePath, expected);
    if (const auto* failure = std::get_if<files::FileError>(&opened)) {
        result.error(protocol::error::failedCode, protocol::error::changeFailed,
                     failure->description);
        return;
    }
    const files::RegularFile& file = std::get<files::RegularFile>(opened);
    const journal::ChangeOf of{batchId, {}, {}};
    // The header first: its write moves the modification time, which it puts back before the
    // file's own dates are written, so that those are written last, as ntfs-3g keeps them.
    const journal::HeaderChange header =
        journal::changeMovieHeader(m_journal, file, request.filePath, newDate, of);
    if (header.failure) {
        result.error(protocol::error::failedCode, protocol::error::changeFailed,
                     header.failure->description);
        return;
    }
    const time::CreationTime time = time::CreationTime::fromDateTime(newDate);
    journal::DateFailures failures;
    if (request.setsCreationDate || request.setsModificationTime) {
        failures = journal::changeDates(
            m_journal, file, request.filePath,
            journal::NewDates{request.setsCreationDate ? std::optional(time) : std::nullopt,
                              request.setsModificationTime ? std::optional(time) : std::nullopt},
            of);
    }
    // A header that already held the moment counts as written: the file's dates alone decide
    // whether anything was done.
    const bool dateSet = (request.setsCreationDate && !failures.creationDate) ||
                         (request.setsModificationTime && !failures.modificationTime);
    if (!header.written && !dateSet && (failures.creationDate || failures.modificationTime)) {
        result.error(protocol::error::failedCode, protocol::error::changeFailed,
                     (failures.creationDate ? *failures.creationDate : *failures.modificationTime)
                         .description);
        return;
    }
    core::MovieReply reply = readMovie(request.filePath, m_folders);
    if (failures.creationDate) {
        reply.creationDateFailure = failures.creationDate->description;
    }
    if (failures.modificationTime) {
        reply.modificationTimeFailure = failures.modificationTime->description;
    }
    result.success(reply.toValue());
}

std::optional<journal::JournalFailure> MetadataBridge::beginBatch(const QString& batchId) {
    if (batchId == m_batchId && m_batchLock) {
        return std::nullopt;
    }
    endBatch();
    auto locked = m_journal.lockBatch(batchId);
    if (std::holds_alternative<journal::BatchInProgress>(locked)) {
        return journal::JournalFailure{
            QStringLiteral("Another run is changing or undoing the batch %1 now, so nothing was "
                           "changed.")
                .arg(batchId)};
    }
    if (const auto* failure = std::get_if<journal::JournalFailure>(&locked)) {
        return journal::JournalFailure{
            QStringLiteral("The journal that keeps every date replaced could not be locked, so "
                           "nothing was changed: %1")
                .arg(failure->reason)};
    }
    m_batchLock = std::move(std::get<journal::JournalLock>(locked));
    if (batchId != m_batchId) {
        m_batchId = batchId;
        // A journal too large to compact still takes records; one that cannot take them stops the
        // change that follows, with the reason.
        m_journal.compact();
    }
    return std::nullopt;
}

void MetadataBridge::endBatch() {
    m_run.finish();
    m_batchLock.reset();
}

void MetadataBridge::listBatches(const engine::MethodResult& result) const {
    journal::JournalContents contents;
    if (const std::optional<journal::JournalFailure> failure = m_journal.read(contents)) {
        result.error(protocol::error::failedCode, protocol::error::journalUnreadable,
                     failure->reason);
        return;
    }
    core::BatchList list;
    for (const journal::Batch& batch : journal::batchesOf(contents.records)) {
        core::BatchSummary summary{batch.id,
                                   batch.startedAt,
                                   static_cast<int>(batch.changes.size()),
                                   batch.changedCount(),
                                   batch.interruptedCount(),
                                   batch.isUndone(),
                                   batch.undoOf,
                                   batch.undoneCount(),
                                   batch.shift,
                                   {},
                                   false,
                                   false,
                                   false,
                                   batch.needsUndo()};
        QSet<QString> named;
        for (const journal::JournaledChange& change : batch.changes) {
            if (!named.contains(change.intent.path)) {
                named.insert(change.intent.path);
                summary.paths << change.intent.path;
            }
            summary.setsCreationDate |= change.intent.setsCreationDate;
            summary.setsModificationTime |= change.intent.modifiedAfter.has_value();
            summary.setsMovieHeader |= !change.intent.headerBytes.isEmpty();
        }
        list.batches.append(std::move(summary));
    }
    list.warnings = contents.warnings;
    result.success(list.toValue());
}

void MetadataBridge::undoBatch(const QString& batchId, const engine::MethodResult& result) const {
    const auto outcome = journal::undoBatch(m_journal, batchId, core::newBatchId());
    if (const auto* failure = std::get_if<journal::UndoFailure>(&outcome)) {
        result.error(protocol::error::failedCode, protocol::error::undoFailed, failure->reason);
        return;
    }
    result.success(std::get<core::UndoReport>(outcome).toValue());
}

} // namespace dalvane::host
