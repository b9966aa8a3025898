#include "host/bridge/metadata_bridge.h"

#include "core/date_time.h"
#include "core/protocol.h"
#include "platform/files/creation_date.h"
#include "platform/media/movie_metadata_reader.h"

namespace dalvane::host {

namespace protocol = core::protocol;

namespace {

// The string under `key` of a string-keyed argument map; nullptr when the arguments are no such
// map or the value is absent or not a string.
const QString* stringArgument(const engine::Value& arguments, QLatin1String key) {
    if (!arguments.isStringKeyedMap()) {
        return nullptr;
    }
    const engine::Value* value = arguments.find(key);
    return value != nullptr && value->isString() ? &value->toString() : nullptr;
}

} // namespace

void MetadataBridge::handleMethodCall(const engine::MethodCall& call,
                                      const engine::MethodResult& result) {
    if (call.method == protocol::method::getMovAllMetadata) {
        const QString* filePath = stringArgument(call.arguments, protocol::argument::filePath);
        if (filePath == nullptr) {
            result.error(protocol::error::badArgumentsCode, protocol::error::missingFilePath);
            return;
        }
        getMovAllMetadata(*filePath, result);
        return;
    }
    if (call.method == protocol::method::changeFileCreationDate) {
        const QString* filePath = stringArgument(call.arguments, protocol::argument::filePath);
        const QString* newDate = stringArgument(call.arguments, protocol::argument::newDate);
        const std::optional<QDateTime> instant =
            newDate != nullptr ? core::parseDateTime(*newDate, core::DateTimeForm::Internet)
                               : std::nullopt;
        if (filePath == nullptr || !instant) {
            result.error(protocol::error::badArgumentsCode, protocol::error::missingArguments);
            return;
        }
        changeFileCreationDate(*filePath, *instant, result);
        return;
    }
    result.notImplemented();
}

void MetadataBridge::getMovAllMetadata(const QString& filePath,
                                       const engine::MethodResult& result) {
    const media::MovieMetadata movie = media::readMovieMetadata(filePath);
    engine::ValueList entries;
    for (const media::MetadataFormat& format : movie.formats) {
        for (const media::MetadataItem& item : format.items) {
            // A part the item does not have is left out, never sent as null or empty.
            engine::ValueMap entry{{QString(protocol::entry::format), format.identifier}};
            if (item.commonKey) {
                entry.emplace_back(QString(protocol::entry::commonKey), *item.commonKey);
            }
            if (item.identifier) {
                entry.emplace_back(QString(protocol::entry::identifier), *item.identifier);
            }
            if (item.value) {
                entry.emplace_back(QString(protocol::entry::value), *item.value);
            }
            entries.emplace_back(std::move(entry));
        }
    }
    const std::optional<QDateTime> created = files::readCreationDate(filePath);
    engine::ValueMap reply{{QString(protocol::reply::metadata), std::move(entries)},
                           {QString(protocol::reply::creationDateFs),
                            created ? core::formatInternetDateTime(*created) : QString()}};
    if (movie.movieHeaderCreationTime) {
        reply.emplace_back(QString(protocol::reply::movieHeaderCreationDate),
                           core::formatInternetDateTime(*movie.movieHeaderCreationTime));
    }
    result.success(std::move(reply));
}

void MetadataBridge::changeFileCreationDate(const QString& filePath, const QDateTime& newDate,
                                            const engine::MethodResult& result) {
    if (const std::optional<files::FileError> failure =
            files::writeCreationDate(filePath, newDate)) {
        result.error(protocol::error::failedCode, protocol::error::changeFailed,
                     failure->description);
        return;
    }
    getMovAllMetadata(filePath, result);
}

} // namespace dalvane::host
