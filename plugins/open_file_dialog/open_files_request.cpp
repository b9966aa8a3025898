#include "plugins/open_file_dialog/open_files_request.h"

#include "plugins/open_file_dialog/dialog_error.h"

namespace dalvane::open_file_dialog {

namespace {

// Letters, digits and a few harmless marks; dots only between parts ("tar.gz"). Everything
// else either means something in a glob or in a name filter, or cannot be in an extension.
bool isPlainExtension(const QString& extension) {
    if (extension.isEmpty() || extension.startsWith(u'.') || extension.endsWith(u'.') ||
        extension.contains(QLatin1String(".."))) {
        return false;
    }
    for (const QChar c : extension) {
        if (!c.isLetterOrNumber() && c != u'.' && c != u'_' && c != u'-' && c != u'+') {
            return false;
        }
    }
    return true;
}

} // namespace

void validate(const OpenFilesRequest& request) {
    for (const FileTypeGroup& group : request.groups) {
        if (group.extensions.isEmpty()) {
            throw DialogError(
                QStringLiteral("The file type group \"%1\" has no extensions.").arg(group.label));
        }
        for (const QString& extension : group.extensions) {
            if (!isPlainExtension(extension)) {
                throw DialogError(
                    QStringLiteral("The file type group \"%1\" has an invalid extension \"%2\": "
                                   "give letters and digits without the leading dot, like \"mov\".")
                        .arg(group.label, extension));
            }
        }
    }
}

} // namespace dalvane::open_file_dialog
