#include "host/bridge/header_dates_reply.h"

#include "platform/files/modification_time.h"
#include "platform/media/movie_header_dates.h"

namespace dalvane::host {

namespace {

QString boxName(media::HeaderTimeField::Box box) {
    switch (box) {
    case media::HeaderTimeField::Box::Movie:
        return QStringLiteral("mvhd");
    case media::HeaderTimeField::Box::Track:
        return QStringLiteral("tkhd");
    case media::HeaderTimeField::Box::Media:
        return QStringLiteral("mdhd");
    }
    return {};
}

// The identifiers the metadata reader gives the same items.
QString identifierOf(media::HeaderDateText::Kind kind) {
    return kind == media::HeaderDateText::Kind::CreationDateKey
               ? QStringLiteral("com.apple.quicktime.creationdate")
               : QStringLiteral("udta/%A9day");
}

} // namespace

core::HeaderDates headerDatesOf(const files::RegularFile& file) {
    const media::HeaderDates found =
        media::findHeaderDates(file.descriptor(), file.identity().size);
    core::HeaderDates dates;
    for (const media::HeaderTimeField& field : found.fields) {
        if (const std::optional<QDateTime> instant = field.instant()) {
            dates.times.append({boxName(field.box), *instant});
        }
    }
    for (const media::HeaderDateText& text : found.texts) {
        dates.texts.append({identifierOf(text.kind), QString::fromLatin1(text.text),
                            media::dateTextMoment(text.text).value_or(QDateTime()),
                            text.leftReason});
    }
    dates.cannotWriteReason = found.refusalReason();
    // A write into the movie moves its modification time, which must then be put back: what keeps
    // that from being set (a read-only disk, another user's file) keeps the header as it is.
    if (dates.cannotWriteReason.isEmpty()) {
        const files::ModificationTimeSupport support = files::modificationTimeSupport(file);
        dates.cannotWriteReason = support.reason;
    }
    return dates;
}

} // namespace dalvane::host
