#pragma once

#include "plugins/open_file_dialog/open_files_request.h"

#include <QString>
#include <QStringList>

namespace dalvane::open_file_dialog {

// A file pattern for one extension that ignores letter case, because file patterns on Linux
// desktops do not: phones name their movies IMG_0001.MOV. "mov" -> "*.[mM][oO][vV]".
// The extension must have passed validate().
QString caseInsensitivePattern(const QString& extension);

// A name filter in QFileDialog's "Label (pattern pattern)" form whose label shows the patterns as
// people write them: {"MOV", {"mov"}} -> "MOV (*.mov) (*.[mM][oO][vV])", which a dialog that hides
// the filters' details shows as "MOV (*.mov)". A group without a label is named after its
// extensions.
QString nameFilter(const FileTypeGroup& group);
// The group's name as such a dialog shows it: "MOV (*.mov)".
QString shownName(const FileTypeGroup& group);

} // namespace dalvane::open_file_dialog
