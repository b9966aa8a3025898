#pragma once

#include "plugins/open_file_dialog/file_dialog_backend.h"
#include "plugins/open_file_dialog/open_files_request.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>

namespace dalvane::open_file_dialog {

// What the application calls to let the user pick files. The dialog itself comes from a
// backend that the native half (or a test) plugs in; the application never sees which one.
//
// Main thread only.
class OpenFileDialog {
public:
    OpenFileDialog() = delete;

    // Start-up makes this the application's open-file dialog before anything asks for files.
    // Needs the application object, and must run on its thread; throws DialogError otherwise.
    static void registerPlatformImplementation();
    static bool isPlatformImplementationRegistered();

    // Replaces the dialog implementation; nullptr removes it. A dialog that is open keeps the
    // implementation it was opened with until it closes.
    static void setBackend(std::shared_ptr<FileDialogBackend> backend);

    // The chosen files as absolute paths in the dialog's order; an empty list when the user
    // cancels. Fails with DialogError when start-up did not register this dialog, when no
    // implementation is plugged in, when the request is malformed, and when the dialog fails.
    static QCoro::Task<QStringList> openFiles(OpenFilesRequest request);
};

} // namespace dalvane::open_file_dialog
