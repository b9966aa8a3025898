/*
 * Runs one reader of dates inside its own fault scope and lets its finds into the shared list only
 * if the scope ends without a fault, so a broken source costs its own dates and one line of
 * explanation.
 */
#include "platform/media/evidence_source.h"

#include <algorithm>

namespace dalvane::media {

namespace {

QString unreadReason(ReadFault fault, const ReadLimits& limits) {
    switch (fault) {
    case ReadFault::LimitReached:
        return QStringLiteral("not read: the movie's other dates take more than %1 boxes or %2 "
                              "bytes")
            .arg(limits.maxEvidenceBoxes)
            .arg(limits.maxEvidenceKeptBytes);
    case ReadFault::ReadFailed:
        return QStringLiteral("not read: the file could not be read there");
    // None never gets here, since the one caller asks for a reason only after a fault; it is
    // listed to keep the switch complete.
    case ReadFault::Malformed:
    case ReadFault::None:
        break;
    }
    return QStringLiteral("not read: its boxes are malformed");
}

} // namespace

bool readEvidenceSource(BoxSource& source, Evidence::Kind kind, std::vector<Evidence>& evidence,
                        const std::function<void(std::vector<Evidence>&)>& read) {
    const BoxSource::EvidenceRead scope(source);
    // Kept apart from `evidence` so that dates found before a fault can be dropped with the rest.
    std::vector<Evidence> found;
    read(found);
    if (scope.fault() != ReadFault::None) {
        evidence.push_back({kind, unreadReason(scope.fault(), source.limits()), true});
        return false;
    }
    // Asked before the entries are moved out below.
    const bool added = std::any_of(found.begin(), found.end(),
                                   [](const Evidence& entry) { return !entry.unread; });
    evidence.insert(evidence.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
    return added;
}

} // namespace dalvane::media
