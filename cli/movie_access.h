#pragma once

#include <QString>
#include <optional>

namespace dalvane::cli {

// Why the file at `path` cannot be read as a movie (missing, a broken or looping link, a pipe, a
// device, a read that the system refuses), in a sentence for the user; nothing when it can.
//
// The metadata channel answers an unreadable movie with an empty result, which is right for the
// application, where the dialog only offers files that exist. Here paths come from the command line
// and from folders, so a movie answered without a recording date is checked to tell the user what
// went wrong.
std::optional<QString> unreadableReason(const QString& path);

} // namespace dalvane::cli
