/*
 * Builds filter strings for a file dialog from a group of extensions: a readable name, then glob
 * patterns that match either letter case.
 */
#include "plugins/open_file_dialog/native/name_filter.h"

namespace dalvane::open_file_dialog {

QString caseInsensitivePattern(const QString& extension) {
    QString pattern = QStringLiteral("*.");
    for (const QChar c : extension) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        // Digits and marks have no case and stay bare: "mp4" becomes "*.[mM][pP]4".
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += u'[';
            pattern += lower;
            pattern += upper;
            pattern += u']';
        }
    }
    return pattern;
}

QString shownName(const FileTypeGroup& group) {
    QStringList shown;
    shown.reserve(group.extensions.size());
    for (const QString& extension : group.extensions) {
        shown.append(QStringLiteral("*.") + extension);
    }
    // Without a label, {"mov", "mp4"} is shown as "MOV, MP4 (*.mov *.mp4)".
    const QString label =
        group.label.isEmpty() ? group.extensions.join(QStringLiteral(", ")).toUpper() : group.label;
    return QStringLiteral("%1 (%2)").arg(label, shown.join(u' '));
}

// QtFileDialogBackend::openFiles() finds the chosen group again by comparing the dialog's answer
// with this string and with shownName().
QString nameFilter(const FileTypeGroup& group) {
    QStringList patterns;
    patterns.reserve(group.extensions.size());
    for (const QString& extension : group.extensions) {
        patterns.append(caseInsensitivePattern(extension));
    }
    return QStringLiteral("%1 (%2)").arg(shownName(group), patterns.join(u' '));
}

} // namespace dalvane::open_file_dialog
