#pragma once

#include "engine/method_channel.h"
#include "platform/files/file_identity.h"

#include <QDateTime>
#include <QString>

namespace dalvane::host {

// The host's end of the metadata channel: reads a movie's container metadata and the
// file's creation date, and sets the creation date. Stateless: every call opens the file anew.
// The read answers with the identity of the file it read ("fileIdentity") and a write given that
// identity back ("expectedIdentity") refuses a file that is no longer the one read.
// Runs on the engine's platform thread and answers every call before it returns.
class MetadataBridge {
public:
    // The channel's call handler.
    static void handleMethodCall(const engine::MethodCall& call,
                                 const engine::MethodResult& result);

private:
    static void getMovAllMetadata(const QString& filePath, const engine::MethodResult& result);
    static void changeFileCreationDate(const QString& filePath, const QDateTime& newDate,
                                       const std::optional<files::FileIdentity>& expected,
                                       const engine::MethodResult& result);
};

} // namespace dalvane::host
