#pragma once

#include "plugins/open_file_dialog/file_dialog_backend.h"
#include "plugins/open_file_dialog/open_files_request.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <memory>
#include <variant>

namespace dalvane::testing {

// A file dialog that answers from a script: each openFiles() takes the next queued answer
// (chosen paths, a cancel or a failure) and records the request it was given. Answers arrive
// on a later turn of the event loop, as a real dialog's would. With nothing queued, openFiles()
// fails with DialogError so that a test that opens one dialog too many says so.
class ScriptedFileDialog : public open_file_dialog::FileDialogBackend {
public:
    // Registers the dialog at start-up as the application does, and plugs a new scripted
    // dialog in behind it.
    static std::shared_ptr<ScriptedFileDialog> install();

    void answerWith(const QStringList& paths);
    void cancelNext();
    void failNext(const QString& message);

    QList<open_file_dialog::OpenFilesRequest> requests() const;
    qsizetype queuedAnswers() const;

    QCoro::Task<QStringList> openFiles(const open_file_dialog::OpenFilesRequest& request) override;

private:
    struct Failure {
        QString message;
    };
    using Answer = std::variant<QStringList, Failure>;

    QQueue<Answer> m_answers;
    QList<open_file_dialog::OpenFilesRequest> m_requests;
};

} // namespace dalvane::testing
