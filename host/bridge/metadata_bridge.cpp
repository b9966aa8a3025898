#include "host/bridge/metadata_bridge.h"

#include "platform/files/creation_date.h"
#include "platform/media/movie_metadata_reader.h"
#include "platform/time/internet_date_time.h"

namespace dalvane::host {

namespace {

// The string under `key` of a string-keyed argument map; nullptr when the arguments are no such
// map or the value is absent or not a string.
const QString* stringArgument(const engine::Value& arguments, QStringView key) {
    if (!arguments.isStringKeyedMap()) {
        return nullptr;
    }
    const engine::Value* value = arguments.find(key);
    return value != nullptr && value->isString() ? &value->toString() : nullptr;
}

} // namespace

void MetadataBridge::handleMethodCall(const engine::MethodCall& call,
                                      const engine::MethodResult& result) {
    if (call.method == u"getMovAllMetadata") {
        const QString* filePath = stringArgument(call.arguments, u"filePath");
        if (filePath == nullptr) {
            result.error(QStringLiteral("BAD_ARGS"), QStringLiteral("Missing filePath"));
            return;
        }
        getMovAllMetadata(*filePath, result);
        return;
    }
    if (call.method == u"changeFileCreationDate") {
        const QString* filePath = stringArgument(call.arguments, u"filePath");
        const QString* newDate = stringArgument(call.arguments, u"newDate");
        const std::optional<QDateTime> instant =
            newDate != nullptr ? time::parseInternetDateTime(*newDate) : std::nullopt;
        if (filePath == nullptr || !instant) {
            result.error(QStringLiteral("BAD_ARGS"), QStringLiteral("Missing arguments"));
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
            engine::ValueMap entry{{"format", format.identifier}};
            if (item.commonKey) {
                entry.emplace_back("commonKey", *item.commonKey);
            }
            if (item.identifier) {
                entry.emplace_back("identifier", *item.identifier);
            }
            if (item.value) {
                entry.emplace_back("value", *item.value);
            }
            entries.emplace_back(std::move(entry));
        }
    }
    const std::optional<QDateTime> created = files::readCreationDate(filePath);
    result.success(engine::ValueMap{
        {"metadata", std::move(entries)},
        {"creationDateFs", created ? time::formatInternetDateTime(*created) : QString()}});
}

void MetadataBridge::changeFileCreationDate(const QString& filePath, const QDateTime& newDate,
                                            const engine::MethodResult& result) {
    if (const std::optional<files::FileError> failure =
            files::writeCreationDate(filePath, newDate)) {
        result.error(QStringLiteral("ERROR"), QStringLiteral("Failed to change creation date"),
                     failure->description);
        return;
    }
    getMovAllMetadata(filePath, result);
}

} // namespace dalvane::host
