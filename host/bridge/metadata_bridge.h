#pragma once

#include "engine/method_channel.h"
#include "host/bridge/ordered_answers.h"
#include "platform/files/file_identity.h"

#include <QDateTime>
#include <QString>

namespace dalvane::host {

// The host's end of the metadata channel: reads a movie's container metadata and the
// file's creation date, and sets the creation date. Every call opens the file anew. The read
// answers with the identity of the file it read ("fileIdentity") and a write given that identity
// back ("expectedIdentity") refuses a file that is no longer the one read. Every creation date
// replaced is first recorded in the journal, by batch, and a batch can be undone.
// Runs on the engine's platform thread, one call at a time, and answers the calls in the order they
// came. A read of a movie that is not in memory goes to one of a few reader threads, so that
// several such reads wait for the disk at once; its answer, and those of the calls after it, come
// when it is done. Any other call first waits for every read before it.
class MetadataBridge {
public:
    // The channel's call handler.
    static void handleMethodCall(const engine::MethodCall& call,
                                 const engine::MethodResult& result);

private:
    static void getMovAllMetadata(const QString& filePath, OrderedAnswers::Place place);
    static void changeFileCreationDate(const QString& filePath, const QDateTime& newDate,
                                       const std::optional<files::FileIdentity>& expected,
                                       const QString& batchId, const engine::MethodResult& result);
    static void listBatches(const engine::MethodResult& result);
    // An empty `batchId` undoes the newest batch that changed something and is not undone.
    static void undoBatch(const QString& batchId, const engine::MethodResult& result);
};

} // namespace dalvane::host
