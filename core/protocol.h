#pragma once

#include <QLatin1String>

// The names on the metadata channel, the one road between the window (or the command line) and the
// host's bridge. Both ends spell them from here.
namespace dalvane::core::protocol {

inline constexpr QLatin1String channelName{"dalvane/metadata"};

namespace method {
inline constexpr QLatin1String getMovAllMetadata{"getMovAllMetadata"};
inline constexpr QLatin1String changeFileCreationDate{"changeFileCreationDate"};
// The batches the journal holds, newest last.
inline constexpr QLatin1String listBatches{"listBatches"};
// Puts back the creation dates one batch replaced: the one named by "batchId", or without it the
// newest batch that changed something and is not undone.
inline constexpr QLatin1String undoBatch{"undoBatch"};
} // namespace method

// Keys of the argument maps.
namespace argument {
inline constexpr QLatin1String filePath{"filePath"};
inline constexpr QLatin1String newDate{"newDate"};
// Optional: the "fileIdentity" a read answered, so that only the file read is written.
inline constexpr QLatin1String expectedIdentity{"expectedIdentity"};
// Optional on changeFileCreationDate and undoBatch: the batch a change belongs to, or the one to
// undo. A change without it is a batch of its own.
inline constexpr QLatin1String batchId{"batchId"};
} // namespace argument

// Keys of a movie's metadata, the answer to both methods.
namespace reply {
inline constexpr QLatin1String metadata{"metadata"};
inline constexpr QLatin1String creationDateFs{"creationDateFs"};
// Whether the file's volume can store a creation date (a boolean), and if not, why (a text a user
// can read). A reply without them says nothing either way.
inline constexpr QLatin1String canStoreCreationDate{"canStoreCreationDate"};
inline constexpr QLatin1String cannotStoreReason{"cannotStoreReason"};
// The identity of the file read (a text), and the safety limits the read reached (a list of
// texts, absent when none was).
inline constexpr QLatin1String fileIdentity{"fileIdentity"};
inline constexpr QLatin1String limits{"limits"};
// The movie header's creation time as the file holds it, in the internet form in UTC
// ("YYYY-MM-DDTHH:MM:SSZ"), placeholders included; absent when the movie has no header to read.
inline constexpr QLatin1String movieHeaderCreationDate{"movieHeaderCreationDate"};
// Why the file could not be read (a text a user can read: missing, not a regular file, a read the
// system refused); absent when it was read. The rest of such a reply is that of a movie without
// metadata.
inline constexpr QLatin1String unreadableReason{"unreadableReason"};
} // namespace reply

// Keys of one metadata entry. Only "format" is always present.
namespace entry {
inline constexpr QLatin1String format{"format"};
inline constexpr QLatin1String commonKey{"commonKey"};
inline constexpr QLatin1String identifier{"identifier"};
inline constexpr QLatin1String value{"value"};
} // namespace entry

// The answer to listBatches: {"batches": [batch...], "warnings": [text...]}, one map per batch.
// The answer to undoBatch: {"batchId", "undoBatchId", "files": [file...], "warnings"}.
// Counts are integers and "undone" a boolean.
namespace batch {
inline constexpr QLatin1String batches{"batches"};
inline constexpr QLatin1String warnings{"warnings"};
inline constexpr QLatin1String batchId{"batchId"};
inline constexpr QLatin1String startedAt{"startedAt"};
inline constexpr QLatin1String fileCount{"fileCount"};
inline constexpr QLatin1String changedCount{"changedCount"};
inline constexpr QLatin1String interruptedCount{"interruptedCount"};
inline constexpr QLatin1String undone{"undone"};
inline constexpr QLatin1String undoneCount{"undoneCount"};
inline constexpr QLatin1String undoOf{"undoOf"};
inline constexpr QLatin1String undoBatchId{"undoBatchId"};
inline constexpr QLatin1String files{"files"};
inline constexpr QLatin1String filePath{"filePath"};
inline constexpr QLatin1String result{"result"};
inline constexpr QLatin1String reason{"reason"};
} // namespace batch

// What undo did with one file.
namespace undo_result {
inline constexpr QLatin1String restored{"restored"};
// It already had the date it had before the batch: the batch never changed it.
inline constexpr QLatin1String unchanged{"unchanged"};
// It is no longer the file the batch changed, or its date is not the one the batch wrote.
inline constexpr QLatin1String refused{"refused"};
inline constexpr QLatin1String failed{"failed"};
} // namespace undo_result

namespace error {
inline constexpr QLatin1String badArgumentsCode{"BAD_ARGS"};
inline constexpr QLatin1String failedCode{"ERROR"};
inline constexpr QLatin1String missingFilePath{"Missing filePath"};
inline constexpr QLatin1String missingArguments{"Missing arguments"};
inline constexpr QLatin1String changeFailed{"Failed to change creation date"};
inline constexpr QLatin1String undoFailed{"Failed to undo"};
inline constexpr QLatin1String journalUnreadable{"Failed to read the journal"};
} // namespace error

// The entry that names a movie's recording date: either key qualifies.
namespace recording {
inline constexpr QLatin1String commonKey{"creationDate"};
inline constexpr QLatin1String identifier{"com.apple.quicktime.creationdate"};
} // namespace recording

} // namespace dalvane::core::protocol
