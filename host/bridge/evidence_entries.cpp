/*
 * Translates a date found by the media readers into the core's entry: the kind is mapped case by
 * case, so the two enums need not share names or order, and the text and unread mark pass through.
 */
#include "host/bridge/evidence_entries.h"

namespace dalvane::host {

namespace {

core::EvidenceKind evidenceKind(media::Evidence::Kind kind) {
    using Found = media::Evidence::Kind;
    switch (kind) {
    case Found::MovieDuration:
        return core::EvidenceKind::MovieDuration;
    case Found::MovieHeaderModified:
        return core::EvidenceKind::MovieHeaderModified;
    case Found::XmpCreateDate:
        return core::EvidenceKind::XmpCreateDate;
    case Found::XmpPhotoshopDateCreated:
        return core::EvidenceKind::XmpDateCreated;
    case Found::XmpExifDateTimeOriginal:
        return core::EvidenceKind::XmpDateTimeOriginal;
    case Found::GoProTimeZone:
        return core::EvidenceKind::GoProTimeZone;
    case Found::GpsTime:
        return core::EvidenceKind::GpsTime;
    case Found::SonyCreationDate:
        return core::EvidenceKind::SonyCreationDate;
    case Found::SonyTimeZone:
        return core::EvidenceKind::SonyTimeZone;
    case Found::XmpPacket:
        return core::EvidenceKind::XmpPacket;
    case Found::TakeoutTakenTime:
        break;
    }
    // Reached through the Takeout case's break, and by any value without a case above, which would
    // then pass for a Takeout date: a new kind needs its own case.
    return core::EvidenceKind::TakeoutTakenTime;
}

} // namespace

core::EvidenceEntry evidenceEntry(const media::Evidence& found) {
    // Filled by position, so the order must stay kind, text, unread.
    return {evidenceKind(found.kind), found.text, found.unread};
}

} // namespace dalvane::host
