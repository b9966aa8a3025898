#include "plugins/open_file_dialog/native/qt_file_dialog_backend.h"

#include "plugins/open_file_dialog/dialog_error.h"
#include "plugins/open_file_dialog/native/name_filter.h"
#include "plugins/open_file_dialog/open_file_dialog.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QSettings>
#include <QWindow>
#include <memory>

namespace dalvane::open_file_dialog {

namespace {

void requireWidgetsApplication() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        throw DialogError(
            QStringLiteral("The file dialog needs the application to run as a QApplication."));
    }
}

// The awaiting coroutine resumes from inside QFileDialog::done(), which still uses the dialog
// after emitting finished(), so the dialog may only go once control is back in the event loop.
class DialogHandle {
public:
    DialogHandle()
        : m_dialog(new QFileDialog) {}
    DialogHandle(const DialogHandle&) = delete;
    DialogHandle& operator=(const DialogHandle&) = delete;
    ~DialogHandle() {
        if (m_dialog) {
            m_dialog->deleteLater();
        }
    }

    QFileDialog* get() const { return m_dialog; }
    QFileDialog* operator->() const { return m_dialog; }

private:
    QPointer<QFileDialog> m_dialog;
};

// Keeps the dialog above the window the user was working in and, being window-modal, keeps that
// window from starting a second pick meanwhile. The focus may be in a window embedded in that one,
// as a Qt Quick UI's is; only a top-level window can own a dialog.
void attachToFocusWindow(QFileDialog& dialog) {
    QWindow* owner = QGuiApplication::focusWindow();
    if (owner == nullptr) {
        return;
    }
    while (QWindow* parent = owner->parent()) {
        owner = parent;
    }
    dialog.winId();
    dialog.windowHandle()->setTransientParent(owner);
}

// The label of the group of the last pick that was not cancelled, kept between runs.
QSettings settings() {
    return QSettings(QStringLiteral("Dalvane"), QStringLiteral("Dalvane"));
}

const QString lastGroupSetting = QStringLiteral("openFileDialog/lastGroup");

QString lastGroupLabel() {
    return settings().value(lastGroupSetting).toString();
}

void setLastGroupLabel(const QString& label) {
    settings().setValue(lastGroupSetting, label);
}

qsizetype indexOfGroup(const OpenFilesRequest& request, const QString& label) {
    for (qsizetype i = 0; i < request.groups.size(); ++i) {
        if (!label.isEmpty() && request.groups.at(i).label == label) {
            return i;
        }
    }
    return -1;
}

QStringList absolutePaths(const QStringList& paths, const QDir& base) {
    QStringList result;
    result.reserve(paths.size());
    for (const QString& path : paths) {
        result.append(QDir::isAbsolutePath(path) ? path : base.absoluteFilePath(path));
    }
    return result;
}

} // namespace

QCoro::Task<QStringList> QtFileDialogBackend::openFiles(const OpenFilesRequest& request) {
    requireWidgetsApplication();
    if (request.allowFolders) {
        throw DialogError(QStringLiteral("This file dialog cannot choose folders."));
    }
    validate(request);

    const DialogHandle dialog;
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles
                                              : QFileDialog::ExistingFile);
    // The user sees "MOV (*.mov)", not the bracket patterns that make the match ignore case.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const FileTypeGroup& group : request.groups) {
        filters.append(nameFilter(group));
    }
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
    }
    // The group the user chose last time, when this request offers it again.
    const qsizetype remembered = indexOfGroup(request, lastGroupLabel());
    if (remembered >= 0) {
        dialog->selectNameFilter(filters.at(remembered));
    }
    attachToFocusWindow(*dialog.get());

    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
    if (result != QDialog::Accepted) {
        co_return QStringList{};
    }
    // Qt's own dialog answers with the name it shows, others with the whole filter.
    const QString chosen = dialog->selectedNameFilter();
    for (const FileTypeGroup& group : request.groups) {
        if (chosen == nameFilter(group) || chosen == shownName(group)) {
            setLastGroupLabel(group.label);
        }
    }
    co_return absolutePaths(dialog->selectedFiles(), dialog->directory());
}

void QtFileDialogBackend::registerNative() {
    requireWidgetsApplication();
    OpenFileDialog::setBackend(std::make_shared<QtFileDialogBackend>());
}

} // namespace dalvane::open_file_dialog
