#pragma once

#include <QLatin1String>

// The names on the metadata channel, the one road between the window (or the command line) and the
// host's bridge: the channel, its methods and its errors. Both ends spell them from here; the keys
// of what the methods carry are spelled by the messages (core/messages.h), those a record shares
// with them here.
namespace dalvane::core::protocol {

inline constexpr QLatin1String channelName{"dalvane/metadata"};

namespace method {
inline constexpr QLatin1String getMovAllMetadata{"getMovAllMetadata"};
inline constexpr QLatin1String changeFileCreationDate{"changeFileCreationDate"};
// A batch's changes, sent before the first of them: the host journals them a run at a time, each
// run flushed once, and makes each change of the plan as it comes through the file it held open
// since. A change of the plan is answered with the creation date read back and no metadata, since
// the caller reads the movie again.
inline constexpr QLatin1String planChanges{"planChanges"};
// The end of a batch's plan: what the host kept of its changes is journaled.
inline constexpr QLatin1String finishChanges{"finishChanges"};
// The batches the journal holds, newest last.
inline constexpr QLatin1String listBatches{"listBatches"};
// Puts back the creation dates one batch replaced: the one named by "batchId", or without it the
// newest batch that changed something and is not undone.
inline constexpr QLatin1String undoBatch{"undoBatch"};
} // namespace method

namespace error {
inline constexpr QLatin1String badArgumentsCode{"BAD_ARGS"};
inline constexpr QLatin1String failedCode{"ERROR"};
inline constexpr QLatin1String missingFilePath{"Missing filePath"};
inline constexpr QLatin1String missingArguments{"Missing arguments"};
inline constexpr QLatin1String changeFailed{"Failed to change creation date"};
inline constexpr QLatin1String undoFailed{"Failed to undo"};
inline constexpr QLatin1String journalUnreadable{"Failed to read the journal"};
} // namespace error

// The keys that a movie's reply on the channel and its record as written out (dalvane-cli's JSON
// lines) share, spelled once for both.
namespace key {
inline constexpr QLatin1String canSetModificationTime{"canSetModificationTime"};
inline constexpr QLatin1String canStoreCreationDate{"canStoreCreationDate"};
inline constexpr QLatin1String cannotStoreReason{"cannotStoreReason"};
inline constexpr QLatin1String evidence{"evidence"};
inline constexpr QLatin1String fileIdentity{"fileIdentity"};
inline constexpr QLatin1String limits{"limits"};
inline constexpr QLatin1String shift{"shift"};
inline constexpr QLatin1String unreadableReason{"unreadableReason"};
} // namespace key

// The entry that names a movie's recording date: either key qualifies.
namespace recording {
inline constexpr QLatin1String commonKey{"creationDate"};
inline constexpr QLatin1String identifier{"com.apple.quicktime.creationdate"};
} // namespace recording

// The common keys of the entries that name the camera that recorded a movie.
namespace camera {
inline constexpr QLatin1String makeKey{"make"};
inline constexpr QLatin1String modelKey{"model"};
} // namespace camera

// What a read asked for its evidence ("withEvidence": true) answers beside the metadata: a list of
// {"source", "text"}, the text as found; a source that is there but could not be read has
// "unread": true and says why in its text. The other dates the metadata items carry (a QuickTime
// creation date without a zone, ©day, Samsung's offset) are read from the items themselves.
namespace evidence {
// Seconds, decimal.
inline constexpr QLatin1String movieDuration{"movieDuration"};
// The movie header's modification time in the internet form, only where it differs from the
// creation time.
inline constexpr QLatin1String movieHeaderModified{"movieHeaderModified"};
inline constexpr QLatin1String xmpCreateDate{"xmp:CreateDate"};
inline constexpr QLatin1String xmpDateCreated{"photoshop:DateCreated"};
inline constexpr QLatin1String xmpDateTimeOriginal{"exif:DateTimeOriginal"};
// Minutes east of UTC.
inline constexpr QLatin1String goProTimeZone{"goProTimeZone"};
// GPSU's "yymmddhhmmss.sss", or an internet date-time in UTC.
inline constexpr QLatin1String gpsTime{"gpsTime"};
inline constexpr QLatin1String sonyCreationDate{"sonyCreationDate"};
// "+hh:mm": the camera's offset, which does not say how its header is written.
inline constexpr QLatin1String sonyTimeZone{"sonyTimeZone"};
// Seconds since 1970 in UTC.
inline constexpr QLatin1String takeoutTakenTime{"takeoutTakenTime"};
// Only as a source that could not be read.
inline constexpr QLatin1String xmpPacket{"xmpPacket"};
// Metadata items that are evidence.
inline constexpr QLatin1String samsungUtcOffset{"com.samsung.android.utc_offset"};
inline constexpr QLatin1String userDataDay{"udta/%A9day"};
inline constexpr QLatin1String iTunesDay{"itsk/%A9day"};
inline constexpr QLatin1String isoUserDataDate{"uiso/date"};
} // namespace evidence

} // namespace dalvane::core::protocol
