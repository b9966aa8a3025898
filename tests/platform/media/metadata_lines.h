#pragma once

#include "platform/media/movie_metadata_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

// Results as one line per item, "format | common key | identifier | value", so that a failed
// comparison shows the whole difference. "(none)" stands for an absent part.
namespace dalvane::media::testing {

inline QString line(const QString& format, const MetadataItem& item) {
    const QString none = QStringLiteral("(none)");
    return QStringList{format, item.commonKey.value_or(none), item.identifier.value_or(none),
                       item.value.value_or(none)}
        .join(QStringLiteral(" | "));
}

inline QStringList lines(const MovieMetadata& metadata) {
    QStringList result;
    for (const MetadataFormat& format : metadata.formats) {
        for (const MetadataItem& item : format.items) {
            result << line(format.identifier, item);
        }
    }
    return result;
}

inline MovieMetadata readBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readMovieMetadata(buffer);
}

// Whether every format of `part` holds the first items of the same format in `whole`: what
// a truncated movie yields must be what the whole movie yields, only less of it.
inline bool isPrefixPerFormat(const MovieMetadata& part, const MovieMetadata& whole) {
    for (const MetadataFormat& format : part.formats) {
        const auto match = std::find_if(whole.formats.begin(), whole.formats.end(),
                                        [&format](const MetadataFormat& other) {
                                            return other.identifier == format.identifier;
                                        });
        if (match == whole.formats.end() || format.items.size() > match->items.size() ||
            !std::equal(format.items.begin(), format.items.end(), match->items.begin())) {
            return false;
        }
    }
    return true;
}

} // namespace dalvane::media::testing
