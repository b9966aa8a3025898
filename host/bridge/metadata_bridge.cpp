#include "host/bridge/metadata_bridge.h"

#include "platform/files/creation_date.h"
#include "platform/files/regular_file.h"
#include "platform/media/movie_metadata_reader.h"
#include "platform/time/internet_date_time.h"

#include <QFile>
#include <variant>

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

// A camera whose clock is a few hours ahead, or a zone written wrong, is common; more than a day
// ahead is a date that never happened, and a creation date in the future misleads every program
// that sorts by it.
constexpr qint64 futureTolerance = qint64{24} * 60 * 60;

engine::ValueMap movieReply(const media::MovieMetadata& movie, const QString& creationDateFs) {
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
    engine::ValueMap reply{{"metadata", std::move(entries)}, {"creationDateFs", creationDateFs}};
    if (!movie.limitsReached.empty()) {
        engine::ValueList limits;
        for (const QString& limit : movie.limitsReached) {
            limits.emplace_back(limit);
        }
        reply.emplace_back("limits", std::move(limits));
    }
    return reply;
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
        // Optional: the identity a getMovAllMetadata answer gave, so that only the file read is
        // written. Callers that do not send it write whatever file the path names.
        const engine::Value* identityValue =
            call.arguments.isStringKeyedMap() ? call.arguments.find(u"expectedIdentity") : nullptr;
        const QString* identityText = stringArgument(call.arguments, u"expectedIdentity");
        const std::optional<files::FileIdentity> expected =
            identityText != nullptr ? files::FileIdentity::fromText(*identityText) : std::nullopt;
        if (filePath == nullptr || !instant || (identityValue != nullptr && !expected)) {
            result.error(QStringLiteral("BAD_ARGS"), QStringLiteral("Missing arguments"));
            return;
        }
        changeFileCreationDate(*filePath, *instant, expected, result);
        return;
    }
    result.notImplemented();
}

void MetadataBridge::getMovAllMetadata(const QString& filePath,
                                       const engine::MethodResult& result) {
    // The metadata, the creation date and the identity all come from one open descriptor, so the
    // identity is that of the file whose dates the answer shows.
    auto opened = files::RegularFile::open(filePath);
    auto* file = std::get_if<files::RegularFile>(&opened);
    if (file == nullptr) {
        const std::optional<QDateTime> created = files::readCreationDate(filePath);
        result.success(movieReply(media::readMovieMetadata(filePath),
                                  created ? time::formatInternetDateTime(*created) : QString()));
        return;
    }
    QFile device;
    // Unbuffered: QFile would otherwise read ahead 16 KB at every seek.
    const media::MovieMetadata movie =
        device.open(file->descriptor(), QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::DontCloseHandle)
            ? media::readMovieMetadata(device)
            : media::MovieMetadata{};
    const std::optional<QDateTime> created = files::readCreationDate(*file);
    engine::ValueMap reply =
        movieReply(movie, created ? time::formatInternetDateTime(*created) : QString());
    reply.emplace_back("fileIdentity", file->identity().toText());
    result.success(std::move(reply));
}

void MetadataBridge::changeFileCreationDate(const QString& filePath, const QDateTime& newDate,
                                            const std::optional<files::FileIdentity>& expected,
                                            const engine::MethodResult& result) {
    const QString failed = QStringLiteral("Failed to change creation date");
    if (newDate > QDateTime::currentDateTimeUtc().addSecs(futureTolerance)) {
        result.error(QStringLiteral("ERROR"), failed,
                     QStringLiteral("The new creation date %1 is more than a day in the future.")
                         .arg(time::formatInternetDateTime(newDate.toUTC())));
        return;
    }
    if (const std::optional<files::FileError> failure =
            files::writeCreationDate(filePath, newDate, expected)) {
        result.error(QStringLiteral("ERROR"), failed, failure->description);
        return;
    }
    getMovAllMetadata(filePath, result);
}

} // namespace dalvane::host
