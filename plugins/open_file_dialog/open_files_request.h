#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dalvane::open_file_dialog {

// One entry of the dialog's file type choice, e.g. {"MOV", {"mov"}}. Extensions are given
// without the dot, and match regardless of letter case.
struct FileTypeGroup {
    QString label;
    QStringList extensions;

    friend bool operator==(const FileTypeGroup&, const FileTypeGroup&) = default;
};

struct OpenFilesRequest {
    QList<FileTypeGroup> groups;
    bool allowMultiple = true;
    bool allowFolders = false;

    friend bool operator==(const OpenFilesRequest&, const OpenFilesRequest&) = default;
};

// Throws DialogError naming the first thing wrong with the request: a group without
// extensions, or an extension that is empty, starts with a dot or holds a character that a
// file pattern would read as something other than itself.
void validate(const OpenFilesRequest& request);

} // namespace dalvane::open_file_dialog
