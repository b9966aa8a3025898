#pragma once

#include "plugins/open_file_dialog/open_file_dialog.h"

namespace dalvane::testing {

// What the window asks the open-file dialog for when the user picks movies: several files of the
// "MOV" group, no folders.
inline open_file_dialog::OpenFilesRequest movieFilesRequest() {
    return {{{QStringLiteral("MOV"), {QStringLiteral("mov")}}}, true, false};
}

} // namespace dalvane::testing
