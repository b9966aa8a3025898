#pragma once

#include "engine/method_channel.h"
#include "host/bridge/ordered_answers.h"
#include "host/journal/change_run.h"
#include "host/journal/journal_file.h"
#include "platform/files/file_identity.h"
#include "platform/files/folder_listings.h"
#include "platform/files/regular_file.h"

#include <QDateTime>
#include <QString>
#include <QThreadPool>

namespace dalvane::core {
struct ChangePlan;
struct ChangeRequest;
struct ReadRequest;
} // namespace dalvane::core

namespace dalvane::host {

// The host's end of the metadata channel: reads a movie's container metadata and the
// file's creation date, and sets the creation date, and the modification time when asked. Every
// call opens the file anew. The read answers with the identity of the file it read ("fileIdentity")
// and a write given that identity back ("expectedIdentity") refuses a file that is no longer the
// one read. Every creation date replaced is first recorded in its journal, by batch, and a batch
// can be undone.
//
// A batch that sends its plan first has its changes journaled a run at a time and each of its files
// opened once: the change, its read-back and the read of the movie that follows it go through the
// descriptor the plan opened.
//
// Runs on the engine's platform thread, one call at a time, and answers the calls in the order they
// came. A read of a movie that is not in memory goes to one of a few reader threads of its own, so
// that several such reads wait for the disk at once; its answer, and those of the calls after it,
// come when it is done. Any other call first waits for every read before it.
//
// One per program, made before the engine whose calls it answers and gone after it: it waits for
// its readers as it goes.
class MetadataBridge {
public:
    explicit MetadataBridge(journal::JournalFile journal);
    MetadataBridge(const MetadataBridge&) = delete;
    MetadataBridge& operator=(const MetadataBridge&) = delete;

    // The channel's call handler.
    void handleMethodCall(const engine::MethodCall& call, const engine::MethodResult& result);

private:
    // A file just changed through the plan, held open for the read that follows its change.
    struct ChangedFile {
        QString path;
        files::RegularFile file;
        QString creationDateFs;
    };

    void getMovAllMetadata(const core::ReadRequest& request, OrderedAnswers::Place place,
                           std::optional<ChangedFile> changed);
    void planChanges(const core::ChangePlan& plan);
    void changeDates(const core::ChangeRequest& request, const QDateTime& newDate,
                     const std::optional<files::FileIdentity>& expected,
                     const engine::MethodResult& result);
    // A change of the modification time, with or without the creation date: each date is reported
    // on its own.
    void changeDates(const core::ChangeRequest& request, const QDateTime& newDate,
                     const QString& batchId, const std::optional<files::FileIdentity>& expected,
                     const engine::MethodResult& result);
    // A change that writes the date into the movie's header too: the header first, then the file's
    // dates through the same descriptor, each reported on its own.
    void changeWithMovieHeader(const core::ChangeRequest& request, const QDateTime& newDate,
                               const QString& batchId,
                               const std::optional<files::FileIdentity>& expected,
                               const engine::MethodResult& result);
    void listBatches(const engine::MethodResult& result) const;
    // An empty `batchId` undoes the newest batch that changed something and is not undone.
    void undoBatch(const QString& batchId, const engine::MethodResult& result) const;
    // Takes the batch's lock in the journal before the batch's first record, unless it is held
    // already; the reason when another run holds it or the journal cannot be locked. Whether the
    // journal has grown too large is looked at as each batch begins, never within one.
    std::optional<journal::JournalFailure> beginBatch(const QString& batchId);
    // Journals what the plan kept and lets the batch's lock go: its run writes nothing more.
    void endBatch();

    const journal::JournalFile m_journal;
    // The batch of the last change, and its lock while the batch is under way; touched only on
    // the platform thread, like the two below.
    QString m_batchId;
    std::optional<journal::JournalLock> m_batchLock;
    journal::ChangeRun m_run{m_journal};
    std::optional<ChangedFile> m_changed;
    // Declared before the readers, gone after them: the readers are waited for before the line
    // and the listings go.
    OrderedAnswers m_answers;
    // The folders whose movies' sidecars were looked for, shared with the readers.
    files::FolderListings m_folders;
    QThreadPool m_readers;
};

} // namespace dalvane::host
