#pragma once

#include "core/evidence_resolver.h"
#include "core/header_dates.h"
#include "core/recording_adjustment.h"

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace dalvane::core {

// The analysis of one movie: its recording date from the metadata, the file system's creation date,
// whether they agree to the second and whether the creation date can be changed. Made whole by the
// metadata service and replaced whole, never edited.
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
    static constexpr QLatin1String canStoreCreationDateKey{"canStoreCreationDate"};
    static constexpr QLatin1String cannotStoreReasonKey{"cannotStoreReason"};
    static constexpr QLatin1String changeResultKey{"changeResult"};
    static constexpr QLatin1String changeFailureKey{"changeFailure"};
    static constexpr QLatin1String fileIdentityKey{"fileIdentity"};
    static constexpr QLatin1String limitsKey{"limits"};
    static constexpr QLatin1String unreadableReasonKey{"unreadableReason"};
    static constexpr QLatin1String modifiedStrKey{"modifiedStr"};
    static constexpr QLatin1String isModifiedSameKey{"isModifiedSame"};
    static constexpr QLatin1String canChangeModificationTimeKey{"canChangeModificationTime"};
    static constexpr QLatin1String canSetModificationTimeKey{"canSetModificationTime"};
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
    static constexpr QLatin1String evidenceKey{"evidence"};
    static constexpr QLatin1String conflictKey{"conflict"};
    // Only in a record as a plan with an adjustment sees it.
    static constexpr QLatin1String recordedStrKey{"recordedStr"};
    static constexpr QLatin1String shiftKey{"shift"};
    static constexpr QLatin1String chosenKey{"chosen"};
    // Only with other dates turned off.
    static constexpr QLatin1String unzonedRecordingStrKey{"unzonedRecordingStr"};
    static constexpr QLatin1String suggestedRecordingDateKey{"suggestedRecordingDate"};
    static constexpr QLatin1String suggestedRecordingSourceKey{"suggestedRecordingSource"};
    // Only with originals to take dates from.
    static constexpr QLatin1String noOriginalReasonKey{"noOriginalReason"};

    // Where a recording date was found, the value of "recordingSource": the metadata, or the
    // tier and sources that decided it from other evidence ("movie header, assumed UTC").
    static constexpr QLatin1String metadataSource{"metadata"};
    static constexpr QLatin1String assumedUtcSource{"movie header, assumed UTC"};
    // What a user is told beside a movie header assumed to be UTC.
    static constexpr QLatin1String movieHeaderNote{
        "UTC by the file format; some cameras write local time"};

    // The unreadable reason of a file that holds no movie at all: it was read, and nothing in it is
    // a QuickTime or MP4 movie.
    static constexpr QLatin1String notAMovieReason{"Not a movie"};

    // Invalid when the metadata names no recording date.
    QDateTime recordingDate;
    // Invalid when the file system gave no creation date.
    QDateTime created;
    bool isCreatedSame = false;
    bool canChangeCreationDate = false;
    // Whether the creation date is the one SMB clients see, kept by the Samba server that shares
    // the file's disk (which cannot keep one itself) in the file's user.DOSATTRIB; it is read and
    // changed there like any other.
    bool createdOverShare = false;
    // What a user is told beside such a date.
    static constexpr QLatin1String overShareNote{"as shown over the network share"};
    // The creation date exactly as the host answered it (possibly empty); absent only in a map
    // that never had it.
    std::optional<QString> createdStr;
    // The recording's local date and time, "YYYY-MM-DDTHH:MM:SS", and its offset as written; both
    // absent without a recording date.
    std::optional<QString> recordingDateStr;
    std::optional<QString> timezone;
    // Whether the file's volume can store a creation date, and if not, why in a user's words;
    // absent when the host did not say, which counts as able. The disk's own answer, whatever the
    // recording date: see creationDateStorable() for what a change can do.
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
    ChangeResult changeResult = ChangeResult::None;
    // Why the recording date itself can be no file date, whatever the disk: no file system keeps
    // one before 1601, and none more than a day ahead is ever set. Judged with the recording date
    // (compareWithRecording), kept apart from the disk's answers, so that a date moved by a plan is
    // judged anew without touching them.
    enum class DateRefusal { None, BeforeFileTimes, InTheFuture };
    DateRefusal dateRefusal = DateRefusal::None;
    // Why the change failed or its undo did not put the date back, in a user's words, for
    // ChangeResult::Failed and ChangeResult::NotRestored.
    QString changeFailure;

    // metadataSource or how the evidence decided; absent without a recording date.
    std::optional<QString> recordingSource;
    // With other dates turned on: every date and clue the movie carries, and whether two
    // independent ones disagree (then there is no recording date and `conflictText` says which).
    QList<RecordingEvidence> evidence;
    bool conflict = false;
    // Whether the recording date rests on an assumption (see RecordingDate::assumed): a change is
    // then offered as a guess, apart from one the movie's own dates confirm.
    bool recordingAssumed = false;
    QString conflictText;

    // The camera that recorded the movie as its metadata names it, make and model
    // ("Sony ILCE-7M3"); absent when it names neither.
    std::optional<QString> camera;
    // Only in a record as a plan sees it (plannedRecord): what the plan changed of the recording
    // date, and that recording, as read or chosen, before its shift. The recording date above is
    // then the moment the plan writes.
    std::optional<RecordingAdjustment> adjustment;
    QString recordedText;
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
    // host answered it (possibly empty), and parsed (invalid when empty); whether it agrees with
    // the recording date to the second; whether a batch sets it; and whether it can be set at all,
    // and if not, why in a user's words. Absent, or false, when the record was read without.
    std::optional<QString> modifiedStr = std::nullopt;
    QDateTime modified{};
    bool isModifiedSame = false;
    bool canChangeModificationTime = false;
    std::optional<bool> canSetModificationTime = std::nullopt;
    std::optional<QString> cannotSetModificationTimeReason = std::nullopt;

    // With the movie's header as a target (read so), and only then: the dates it holds, whether
    // they all name the recording date to the second, and whether a batch writes it into them.
    std::optional<HeaderDates> headerDates = std::nullopt;
    bool isHeaderSame = false;
    bool canChangeMovieHeader = false;

    // What a change can do with each date, and why not: the disk's answer where it refuses, else
    // the recording date's refusal; absent when the host did not say and nothing refuses it (which
    // counts as able).
    std::optional<bool> creationDateStorable() const;
    std::optional<QString> creationDateUnstorableReason() const;
    std::optional<bool> modificationTimeSettable() const;
    std::optional<QString> modificationTimeUnsettableReason() const;

    // The date text a change sends: the recording's local date and time immediately followed by its
    // offset (nothing when absent). Empty without a recording date.
    QString recordingText() const;

    // Whether a batch would set either of the movie's dates.
    bool canChangeAnyDate() const {
        return canChangeCreationDate || canChangeModificationTime || canChangeMovieHeader;
    }
    // Whether a batch changes this movie: it must be marked changeable and have a date to send.
    bool canChange() const { return canChangeAnyDate() && !recordingText().isEmpty(); }

    // Why the movie's dates cannot change although the recording date differs: why the creation
    // date cannot be stored, and with the modification time as a target, why that cannot be set
    // either; with the movie's header as a target, why nothing can be written into it.
    QString cannotChangeReason() const;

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
