#pragma once

#include "plugins/open_file_dialog/file_dialog_backend.h"

namespace dalvane::open_file_dialog {

// Opens QFileDialog without blocking: the desktop's own dialog where the platform theme offers
// one (GTK, KDE, the XDG portal), Qt's own otherwise or when the application sets
// Qt::AA_DontUseNativeDialogs. Needs a QApplication.
//
// It picks existing files only; a request that allows folders fails with DialogError.
class QtFileDialogBackend : public FileDialogBackend {
public:
    QCoro::Task<QStringList> openFiles(const OpenFilesRequest& request) override;

    // Makes this the implementation behind OpenFileDialog. Throws DialogError when the
    // application object is not a QApplication.
    static void registerNative();
};

} // namespace dalvane::open_file_dialog
