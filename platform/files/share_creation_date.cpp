/*
 * Takes the creation date from a file's decoded share attribute, converting its ticks, and gives
 * nothing as soon as the attribute, its decoded form or its date is missing.
 */
#include "platform/files/share_creation_date.h"

#include "platform/time/file_time.h"

namespace dalvane::files {

std::optional<CreationTime> ShareAttribute::shownCreationTime() const {
    const std::optional<quint64> ticks = decoded ? decoded->shownCreateTime() : std::nullopt;
    return ticks ? std::optional(time::creationTimeFromFileTime(*ticks)) : std::nullopt;
}

std::optional<CreationTime> readShareCreationTime(const RegularFile& file) {
    const std::optional<ShareAttribute> attribute = readShareAttribute(file);
    return attribute ? attribute->shownCreationTime() : std::nullopt;
}

} // namespace dalvane::files
