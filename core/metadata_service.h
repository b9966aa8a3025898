#pragma once

#include "core/date_targets.h"
#include "core/file_record.h"
#include "core/messages.h"
#include "core/recording_date.h"
#include "engine/method_channel.h"

#include <QLoggingCategory>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace dalvane::core {

Q_DECLARE_LOGGING_CATEGORY(lcMetadata)

// Why a change of two dates left one of them unset while it set the other, in a user's words;
// nothing for a date that was set, or not asked for.
struct UnsetDates {
    std::optional<QString> creationDate;
    std::optional<QString> modificationTime;
    std::optional<QString> movieHeader = std::nullopt;
};

// The front ends' only way to the movie metadata channel, and the place where a movie's raw
// metadata becomes a FileRecord: the recording date, the file's creation date, whether they agree
// to the second and whether the creation date can be changed.
//
// A movie's metadata is a map {"metadata": list of entries, "creationDateFs": text}, with
// "movieHeaderCreationDate": text when the host read the movie's header.
class MetadataService {
public:
    // Talks through the running engine's messenger.
    MetadataService();
    explicit MetadataService(engine::BinaryMessenger& messenger);

    // Fails only with DateFormatError, when a date text in the answer cannot be read. With the
    // modification time among the targets, the record says how it stands too.
    QCoro::Task<FileRecord> extractMetadata(QString filePath, RecordingDateOptions options = {},
                                            DateTargets targets = {}) const;

    // Fails with ServiceError "Failed to change creation date: " + the channel failure's text.
    // With the file identity of the record read, the host refuses a file that is no longer that
    // one. Changes sent with one `batchId` are undone together; without one the change is a batch
    // of its own. The new date goes to each date of `targets`; when one of two was set and the
    // other not, the change stands and says why the other was not.
    QCoro::Task<UnsetDates> changeDates(QString filePath, QString newDate,
                                        QString expectedIdentity = {}, QString batchId = {},
                                        DateTargets targets = {}) const;

    // The calls made on this thread while the returned batch lives reach the host together when it
    // ends, and the answers they get as the host handles them come back together: a change and the
    // read that follows it cost one round trip. Never kept across a co_await.
    engine::BinaryMessenger::Batch callsTogether() const;

    // Tells the host a batch's changes before the first of them is sent, so that it journals them
    // together; `finishChanges` after the last. Never fail: a host that takes no plan makes each
    // change alone, as safely.
    QCoro::Task<> planChanges(ChangePlan plan) const;
    QCoro::Task<> finishChanges(QString batchId) const;

    // The batches in the journal, oldest first. Fails with ServiceError "Failed to read the
    // journal: " + the channel failure's text.
    QCoro::Task<BatchList> listBatches() const;
    // Puts back the creation dates the batch replaced; an empty `batchId` undoes the newest batch
    // not yet undone. Fails with ServiceError "Failed to undo: " + the channel failure's text.
    QCoro::Task<UndoReport> undoBatch(QString batchId) const;

private:
    // What a failure's message says after the operation's name.
    enum class FailureText {
        // The channel failure's whole text.
        Channel,
        // The host's reason alone when it gave one: it is written for the user.
        HostReason,
    };

    // The one way a call other than a read is made: its reply, read by `read`, or a ServiceError
    // "`failed`: " + the failure's text, whatever failed (the call, or a reply of the wrong shape).
    template <typename Reply>
    QCoro::Task<Reply> ask(QLatin1String method, engine::Value arguments, QLatin1String failed,
                           FailureText failureText, Reply (*read)(const engine::Value&)) const;

    engine::MethodChannel m_channel;
};

} // namespace dalvane::core
