/*
 * Passes a request for files to whichever backend is plugged in and checks both ends: the request
 * before the backend sees it, the paths before the caller does. registerPlatformImplementation()
 * and setBackend() must both have run, in either order, before openFiles() can succeed. What they
 * set lives in one process-wide Registration without a lock, so calls have to stay on the main
 * thread.
 */
#include "plugins/open_file_dialog/open_file_dialog.h"

#include "plugins/open_file_dialog/dialog_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <exception>
#include <utility>

namespace dalvane::open_file_dialog {

namespace {

// The two fields are independent: replacing or removing the backend leaves the start-up flag set.
struct Registration {
    bool platformImplementation = false;
    std::shared_ptr<FileDialogBackend> backend;
};

Registration& registration() {
    static Registration current;
    return current;
}

// An empty list passes, so a cancelled dialog is no error; a single relative path refuses the
// whole pick.
void checkAbsolute(const QStringList& paths) {
    for (const QString& path : paths) {
        if (!QDir::isAbsolutePath(path)) {
            throw DialogError(
                QStringLiteral("The open-file dialog returned a path that is not absolute: \"%1\".")
                    .arg(path));
        }
    }
}

} // namespace

void OpenFileDialog::registerPlatformImplementation() {
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        throw DialogError(QStringLiteral(
            "The open-file dialog cannot be registered before the application object exists."));
    }
    if (QThread::currentThread() != application->thread()) {
        throw DialogError(QStringLiteral(
            "The open-file dialog must be registered on the application's main thread."));
    }
    registration().platformImplementation = true;
}

bool OpenFileDialog::isPlatformImplementationRegistered() {
    return registration().platformImplementation;
}

void OpenFileDialog::setBackend(std::shared_ptr<FileDialogBackend> backend) {
    registration().backend = std::move(backend);
}

// The request is taken by value so that it lives in the coroutine frame until the backend's task,
// which is given a reference to it, has finished.
QCoro::Task<QStringList> OpenFileDialog::openFiles(OpenFilesRequest request) {
    if (!registration().platformImplementation) {
        throw DialogError(QStringLiteral(
            "The open-file dialog was not registered when the application started."));
    }
    // A copy, so that the dialog keeps its implementation even if it is replaced meanwhile.
    const std::shared_ptr<FileDialogBackend> backend = registration().backend;
    if (!backend) {
        throw DialogError(QStringLiteral("No open-file dialog is available on this system."));
    }
    validate(request);

    QStringList chosen;
    try {
        chosen = co_await backend->openFiles(request);
    } catch (const DialogError&) {
        // Already the type callers expect, so its message goes on without the prefix added below.
        throw;
    } catch (const std::exception& failure) {
        throw DialogError(QStringLiteral("The open-file dialog failed: %1")
                              .arg(QString::fromUtf8(failure.what())));
    }
    checkAbsolute(chosen);
    co_return chosen;
}

} // namespace dalvane::open_file_dialog
