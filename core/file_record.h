#pragma once

#include "core/evidence_resolver.h"
#include "core/header_dates.h"
#include "core/movie_verdict.h"
#include "core/protocol.h"
#include "core/recording_date.h"

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace dalvane::core {

// One movie as a read found it (what the host answered, every piece of evidence and the recording
// decided from them), what a plan makes of it (`verdict`), and what the last batch did to it. The
// reading is made whole by the metadata service and never changed; the verdict is made from it by
// verdictOf() alone, anew for each plan.
//
// The keys are the record's names where it is written out (dalvane-cli's JSON lines) and in
// toVariantMap().
struct FileRecord {
    // The record's keys, in the order they are set.
    static constexpr QLatin1String recordingDateKey{"recordingDate"};
    static constexpr QLatin1String createdKey{"created"};
    static constexpr QLatin1String isCreatedSameKey{"isCreatedSame"};
    static constexpr QLatin1String canChangeCreationDateKey{"canChangeCreationDate"};
    static constexpr QLatin1String createdStrKey{"createdStr"};
    // Only for a creation date that is the one SMB clients see.
    static constexpr QLatin1String createdOverShareKey{"createdOverShare"};
    static constexpr QLatin1String recordingDateStrKey{"recordingDateStr"};
    static constexpr QLatin1String timezoneKey{"timezone"};
    static constexpr QLatin1String canStoreCreationDateKey = protocol::key::canStoreCreationDate;
    static constexpr QLatin1String cannotStoreReasonKey = protocol::key::cannotStoreReason;
    static constexpr QLatin1String changeResultKey{"changeResult"};
    static constexpr QLatin1String changeFailureKey{"changeFailure"};
    static constexpr QLatin1String fileIdentityKey = protocol::key::fileIdentity;
    static constexpr QLatin1String limitsKey = protocol::key::limits;
    static constexpr QLatin1String unreadableReasonKey = protocol::key::unreadableReason;
    static constexpr QLatin1String modifiedStrKey{"modifiedStr"};
    static constexpr QLatin1String isModifiedSameKey{"isModifiedSame"};
    static constexpr QLatin1String canChangeModificationTimeKey{"canChangeModificationTime"};
    static constexpr QLatin1String canSetModificationTimeKey =
        protocol::key::canSetModificationTime;
    static constexpr QLatin1String cannotSetModificationTimeReasonKey{
        "cannotSetModificationTimeReason"};
    // Only with the movie's header as a target.
    static constexpr QLatin1String movieHeaderTimesKey{"movieHeaderTimes"};
    static constexpr QLatin1String movieHeaderTextsKey{"movieHeaderTexts"};
    static constexpr QLatin1String movieHeaderNewTimeKey{"movieHeaderNewTime"};
    static constexpr QLatin1String isMovieHeaderSameKey{"isMovieHeaderSame"};
    static constexpr QLatin1String canChangeMovieHeaderKey{"canChangeMovieHeader"};
    static constexpr QLatin1String cannotWriteIntoMovieReasonKey{"cannotWriteIntoMovieReason"};

    // What the last batch, or the undo of it, did to the movie.
    enum class ChangeResult { None, Changed, Failed, Restored, NotRestored };
    static constexpr QLatin1String recordingSourceKey{"recordingSource"};
    // Only where the recording date rests on an assumption.
    static constexpr QLatin1String assumedKey{"assumed"};
    // Only with other dates turned on.
    static constexpr QLatin1String evidenceKey = protocol::key::evidence;
    static constexpr QLatin1String conflictKey{"conflict"};
    // Only in a record as a plan with an adjustment sees it.
    static constexpr QLatin1String recordedStrKey{"recordedStr"};
    static constexpr QLatin1String shiftKey = protocol::key::shift;
    static constexpr QLatin1String chosenKey{"chosen"};
    // Only with other dates turned off.
    static constexpr QLatin1String unzonedRecordingStrKey{"unzonedRecordingStr"};
    static constexpr QLatin1String suggestedRecordingDateKey{"suggestedRecordingDate"};
    static constexpr QLatin1String suggestedRecordingSourceKey{"suggestedRecordingSource"};
    // Only with originals to take dates from.
    static constexpr QLatin1String noOriginalReasonKey{"noOriginalReason"};

    // What a user is told beside a movie header assumed to be UTC.
    static constexpr QLatin1String movieHeaderNote{
        "UTC by the file format; some cameras write local time"};

    // The unreadable reason of a file that holds no movie at all: it was read, and nothing in it is
    // a QuickTime or MP4 movie.
    static constexpr QLatin1String notAMovieReason{"Not a movie"};

    // The recording as read: the metadata's, or the one the evidence decided; nothing without one.
    std::optional<RecordingDate> recording;
    // Invalid when the file system gave no creation date.
    QDateTime created;
    // Whether the creation date is the one SMB clients see, kept by the Samba server that shares
    // the file's disk (which cannot keep one itself) in the file's user.DOSATTRIB; it is read and
    // changed there like any other.
    bool createdOverShare = false;
    // What a user is told beside such a date.
    static constexpr QLatin1String overShareNote{"as shown over the network share"};
    // The creation date exactly as the host answered it (possibly empty); absent only in a map
    // that never had it.
    std::optional<QString> createdStr;
    // Whether the file's volume can store a creation date, and if not, why in a user's words;
    // absent when the host did not say, which counts as able. The disk's own answer, whatever the
    // recording date: the verdict says what a change can do.
    std::optional<bool> canStoreCreationDate;
    std::optional<QString> cannotStoreReason;
    // The identity of the file read, given back with a change so that no other file is written;
    // absent when the host did not tell it.
    std::optional<QString> fileIdentity;
    // The safety limits the read reached, in words: what the record says may be incomplete.
    QStringList limits;
    // Why the file could not be read, in a user's words; absent when it was read. The rest of the
    // record is then that of a movie without metadata.
    std::optional<QString> unreadableReason;
    // The file was read and holds no QuickTime or MP4 movie at all (its unreadable reason is then
    // notAMovieReason).
    bool notAMovie = false;
    ChangeResult changeResult = ChangeResult::None;
    // Why the change failed or its undo did not put the date back, in a user's words, for
    // ChangeResult::Failed and ChangeResult::NotRestored.
    QString changeFailure;

    // With other dates turned on: every date and clue the movie carries, and whether two
    // independent ones disagree (then there is no recording date and `conflictText` says which).
    QList<RecordingEvidence> evidence;
    bool conflict = false;
    QString conflictText;

    // The camera that recorded the movie as its metadata names it, make and model
    // ("Sony ILCE-7M3"); absent when it names neither.
    std::optional<QString> camera;
    // With other dates turned off, for a movie whose metadata names no recording date with its
    // zone: the metadata's clock time without a zone ("YYYY-MM-DDTHH:MM:SS" as written; empty
    // without one), and the date that the dates read so far suggest, with how it was decided
    // (invalid and empty without one). They let a user see what turning other dates on would give.
    QString unzonedRecordingStr{};
    // With originals to take dates from: why this movie took no date from one, in a user's words
    // ("2 originals match: DUP.mov, DUP.mp4"); absent when it took one, or without originals.
    std::optional<QString> noOriginalReason = std::nullopt;
    QDateTime suggestedRecordingDate{};
    QString suggestedRecordingSource{};

    // With the modification time as a target (read so), and only then: the modification time as the
    // host answered it (possibly empty), and parsed (invalid when empty); and whether it can be
    // set at all, and if not, why in a user's words. Absent when the record was read without.
    std::optional<QString> modifiedStr = std::nullopt;
    QDateTime modified{};
    std::optional<bool> canSetModificationTime = std::nullopt;
    std::optional<QString> cannotSetModificationTimeReason = std::nullopt;
    // With the movie's header as a target (read so), and only then: the dates it holds and why
    // nothing can be written into it.
    std::optional<HeaderDates> headerDates = std::nullopt;

    // What the plan makes of the reading above.
    MovieVerdict verdict{};

    // The recording as read, "YYYY-MM-DDTHH:MM:SS" immediately followed by its offset; empty
    // without one.
    QString readRecordingText() const;

    // Where a recording date that did not come from the metadata was found, in a sentence (with
    // movieHeaderNote for a header assumed to be UTC, and saying so for a candidate the user
    // chose), or what disagrees, and why no original gave the date; empty otherwise.
    QString recordingSourceNote() const;
    // The same without why no original gave the date.
    QString sourceNote() const;
    // The evidence one line each: source, the text as found and its moment in UTC where it has
    // one.
    QString evidenceText() const;

    // The record as one map, for tests that compare records whole; the front ends read the
    // fields.
    QVariantMap toVariantMap() const;
};

} // namespace dalvane::core
