#pragma once

#include "plugins/open_file_dialog/open_files_request.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace dalvane::open_file_dialog {

// A dialog implementation: the desktop's native dialog, or a scripted one in tests.
//
// openFiles() answers with the chosen files as absolute paths in the dialog's order, or an
// empty list when the user cancels, and fails with DialogError. The request it is given lives
// until the returned task has finished.
class FileDialogBackend {
public:
    FileDialogBackend() = default;
    FileDialogBackend(const FileDialogBackend&) = delete;
    FileDialogBackend& operator=(const FileDialogBackend&) = delete;
    virtual ~FileDialogBackend();

    virtual QCoro::Task<QStringList> openFiles(const OpenFilesRequest& request) = 0;
};

} // namespace dalvane::open_file_dialog
