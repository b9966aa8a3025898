#include "host/bridge/evidence_entries.h"

#include "core/protocol.h"

namespace dalvane::host {

namespace {

QLatin1String evidenceSource(media::Evidence::Kind kind) {
    namespace names = core::protocol::evidence;
    switch (kind) {
    case media::Evidence::Kind::MovieDuration:
        return names::movieDuration;
    case media::Evidence::Kind::MovieHeaderModified:
        return names::movieHeaderModified;
    case media::Evidence::Kind::XmpCreateDate:
        return names::xmpCreateDate;
    case media::Evidence::Kind::XmpPhotoshopDateCreated:
        return names::xmpDateCreated;
    case media::Evidence::Kind::XmpExifDateTimeOriginal:
        return names::xmpDateTimeOriginal;
    case media::Evidence::Kind::GoProTimeZone:
        return names::goProTimeZone;
    case media::Evidence::Kind::GpsTime:
        return names::gpsTime;
    case media::Evidence::Kind::SonyCreationDate:
        return names::sonyCreationDate;
    case media::Evidence::Kind::SonyTimeZone:
        return names::sonyTimeZone;
    case media::Evidence::Kind::XmpPacket:
        return names::xmpPacket;
    case media::Evidence::Kind::TakeoutTakenTime:
        break;
    }
    return names::takeoutTakenTime;
}

} // namespace

core::EvidenceEntry evidenceEntry(const media::Evidence& found) {
    return {evidenceSource(found.kind), found.text, found.unread};
}

} // namespace dalvane::host
