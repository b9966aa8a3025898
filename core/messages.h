#pragma once

#include "core/clock_shift.h"
#include "core/date_targets.h"
#include "core/header_dates.h"
#include "engine/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What travels on the metadata channel, one type per message. The host's bridge fills them and
// sends toValue(); the metadata service reads what came with fromValue(). These are the only places
// that spell the channel's keys.
namespace dalvane::core {

// One item of a movie's metadata. Only the format is always there; a part the item does not have
// is left out of the message, never sent as null or empty.
struct MetadataEntry {
    QString format;
    std::optional<QString> commonKey;
    std::optional<QString> identifier;
    std::optional<QString> value;

    engine::Value toValue() const;
    // A key or value that is no text is read as its text.
    static MetadataEntry fromValue(const engine::Value& map);

    friend bool operator==(const MetadataEntry&, const MetadataEntry&) = default;
};

// Where a date, or what tells how to read one, was found beside the metadata. The channel carries
// it by its protocol::evidence name.
enum class EvidenceKind {
    // The movie header's length, in seconds.
    MovieDuration,
    // The movie header's modification time, where it differs from its creation time.
    MovieHeaderModified,
    XmpCreateDate,
    XmpDateCreated,
    XmpDateTimeOriginal,
    // Only as a source that could not be read.
    XmpPacket,
    GoProTimeZone,
    GpsTime,
    SonyCreationDate,
    SonyTimeZone,
    TakeoutTakenTime,
};

// The channel's name for the kind, and the kind of a name; nothing for a name this side does not
// know.
QLatin1String evidenceName(EvidenceKind kind);
std::optional<EvidenceKind> evidenceKindNamed(QStringView name);

// A date, or what tells how to read one, found beside the metadata: its kind and its text as found.
struct EvidenceEntry {
    EvidenceKind kind = EvidenceKind::MovieDuration;
    QString text;
    // The source could not be read; its text says why, in a user's words.
    bool unread = false;

    friend bool operator==(const EvidenceEntry&, const EvidenceEntry&) = default;
};

// The answer to a read, and to a change, which reads the file again after it.
struct MovieReply {
    // In the order the host read them.
    QList<MetadataEntry> metadata;
    // The file system's creation date in the internet form; empty when it gave none.
    QString creationDateFs;
    // The movie header's creation time as the file holds it, in the internet form in UTC,
    // placeholders included; absent when the movie has no header to read.
    std::optional<QString> movieHeaderCreationDate;
    // The safety limits the read reached, in words.
    QStringList limits;
    // Whether the file's volume can store a creation date, and if not, why in a user's words;
    // absent when the host does not say, which counts as able.
    std::optional<bool> canStoreCreationDate;
    std::optional<QString> cannotStoreReason;
    // The identity of the file read, for a change to give back.
    std::optional<QString> fileIdentity;
    // Why the file could not be read, in a user's words; the rest is then that of a movie without
    // metadata.
    std::optional<QString> unreadableReason;
    // The file was read whole and holds no QuickTime or MP4 movie at all.
    bool notAMovie = false;
    // Only for a read that asked for them: the file's modification time in the internet form
    // (empty when it gave none), and whether it can be set, and if not, why in a user's words.
    std::optional<QString> modificationDateFs = std::nullopt;
    std::optional<bool> canSetModificationTime = std::nullopt;
    std::optional<QString> cannotSetModificationTimeReason = std::nullopt;
    // Only for a change of both dates of which one was set and the other not: why not, in a user's
    // words.
    std::optional<QString> creationDateFailure = std::nullopt;
    std::optional<QString> modificationTimeFailure = std::nullopt;
    // Only when the read asked for it; in the order found.
    QList<EvidenceEntry> evidence = {};
    // Whether the creation date is the one SMB clients see, which the Samba server that shares the
    // file's disk keeps in the file's user.DOSATTRIB; sent only when it is.
    bool creationDateOverShare = false;
    // Only for a read that asked for them: the dates in the movie's own header, and whether they
    // can be written.
    std::optional<HeaderDates> headerDates = std::nullopt;
    // Only for a change that wrote the movie's header and left another date unset, or the other way
    // round: why the header was not written, in a user's words.
    std::optional<QString> movieHeaderFailure = std::nullopt;

    engine::Value toValue() const;
    // A null reply is an empty one. Throws engine::Failure for a reply of the wrong shape: no map,
    // metadata that is no list, a date that is no text. A part that is in no form it may have is
    // left out; so are the entries that are no maps.
    static MovieReply fromValue(const engine::Value& value);

    friend bool operator==(const MovieReply&, const MovieReply&) = default;
};

// The arguments of a read.
struct ReadRequest {
    QString filePath;
    // Asks for the file's modification time and whether it can be set too.
    bool modificationTime = false;
    // Also the other dates the movie and the files beside it hold (MovieReply::evidence).
    bool withEvidence = false;
    // Also the dates in the movie's own header (MovieReply::headerDates).
    bool movieHeader = false;

    engine::Value toValue() const;
    // Nothing without a path, or with a modificationTime, withEvidence or movieHeader that is no
    // flag.
    static std::optional<ReadRequest> fromValue(const engine::Value& arguments);

    friend bool operator==(const ReadRequest&, const ReadRequest&) = default;
};

// The arguments of a change.
struct ChangeRequest {
    QString filePath;
    // The recording's date and time followed by its offset, in the internet form.
    QString newDate;
    // The identity a read answered, so that only the file read is written; without it whatever
    // file the path names is.
    std::optional<QString> expectedIdentity;
    // The batch the change belongs to; without one the change is a batch of its own.
    std::optional<QString> batchId;
    // Which dates `newDate` is written to: the creation date unless told otherwise, the
    // modification time only when asked. Sent only when they are not these defaults.
    bool setsCreationDate = true;
    bool setsModificationTime = false;
    // The movie's own header too: its creation times and date texts, in place. Sent only when set.
    bool setsMovieHeader = false;

    DateTargets targets() const {
        return {setsCreationDate, setsModificationTime, setsMovieHeader};
    }

    engine::Value toValue() const;
    // Nothing when the path or the date is missing or no text, an identity or a batch id is there
    // but no text or no batch id, either date's flag is there but no flag, or no date is to be set.
    static std::optional<ChangeRequest> fromValue(const engine::Value& arguments);

    friend bool operator==(const ChangeRequest&, const ChangeRequest&) = default;
};

// The arguments of a plan, and of its end (which has no changes).
struct ChangePlan {
    QString batchId;
    // In the batch's order; their own batch ids are not sent.
    QList<ChangeRequest> changes;
    // How far the batch moves its movies' recording moments, for the journal to keep with it;
    // nothing when it moves none.
    std::optional<ClockShift> shift = std::nullopt;

    engine::Value toValue() const;
    // Nothing for arguments that are no map, a batch id that is missing or no batch id, a change
    // that is not one, or a shift that is there and no shift.
    static std::optional<ChangePlan> fromValue(const engine::Value& arguments);

    friend bool operator==(const ChangePlan&, const ChangePlan&) = default;
};

// The arguments of an undo.
struct UndoRequest {
    // Without one, the newest batch that changed something and is not undone.
    std::optional<QString> batchId;

    engine::Value toValue() const;
    // No arguments at all are an undo without a batch id. Nothing for arguments that are no map,
    // or a batch id that is no batch id.
    static std::optional<UndoRequest> fromValue(const engine::Value& arguments);

    friend bool operator==(const UndoRequest&, const UndoRequest&) = default;
};

// One batch as the journal tells it.
struct BatchSummary {
    QString id;
    QDateTime startedAt;
    int fileCount = 0;
    // Writes that were read back as done.
    int changedCount = 0;
    // Writes begun but never reported: the program stopped in between.
    int interruptedCount = 0;
    bool undone = false;
    // The batch this one undid; empty for an ordinary batch.
    QString undoOf;
    // Of the files it changed (or may have), those put back since; `undone` once all are.
    int undoneCount = 0;
    // How far the batch moved its movies' recording moments; nothing when it moved none.
    std::optional<ClockShift> shift = std::nullopt;
    // The files it changed or began to change, each once, as they were named then: a user finds
    // a batch by its folders, and `dalvane-cli undo PATH` by a movie or folder.
    QStringList paths{};
    // Which dates it set: undo's summary says which it puts back.
    bool setsCreationDate = true;
    bool setsModificationTime = false;
    // Whether it wrote dates into movies' headers.
    bool setsMovieHeader = false;
    // Whether some change may have written a file that is not back yet: what an undo of it would
    // put back. Decided by the journal, never recounted from the counts above.
    bool needsUndo = false;

    friend bool operator==(const BatchSummary&, const BatchSummary&) = default;
};

// The answer to a listing of the journal.
struct BatchList {
    // Oldest first.
    QList<BatchSummary> batches;
    // Lines of the journal that could not be read.
    QStringList warnings;

    engine::Value toValue() const;
    // Throws engine::Failure for an answer without a list of batches. A count or date in no form it
    // may have reads as none.
    static BatchList fromValue(const engine::Value& value);

    friend bool operator==(const BatchList&, const BatchList&) = default;
};

// What undo did with one file.
struct UndoneFile {
    enum class Result {
        Restored,
        // It already had the date it had before the batch: the batch never changed it.
        Unchanged,
        // It is no longer the file the batch changed, or its date is not the one the batch wrote.
        Refused,
        Failed,
    };
    QString path;
    Result result = Result::Refused;
    // Why it was not restored, in a user's words.
    QString reason;

    friend bool operator==(const UndoneFile&, const UndoneFile&) = default;
};

// The answer to an undo.
struct UndoReport {
    QString batchId;
    // The batch the undo was journaled as.
    QString undoBatchId;
    QList<UndoneFile> files;
    QStringList warnings;

    engine::Value toValue() const;
    // Throws engine::Failure for an answer without a list of files. A result the service does not
    // know reads as a failure.
    static UndoReport fromValue(const engine::Value& value);

    friend bool operator==(const UndoReport&, const UndoReport&) = default;
};

} // namespace dalvane::core
