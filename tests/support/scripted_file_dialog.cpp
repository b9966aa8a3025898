/*
 * Stands in for the platform's file dialog: a test queues answers, and each openFiles() call takes
 * the oldest one. An answer is either a list of paths or a Failure, which becomes a DialogError.
 * Requests are recorded for the test to inspect.
 */
#include "tests/support/scripted_file_dialog.h"

#include "plugins/open_file_dialog/dialog_error.h"
#include "plugins/open_file_dialog/open_file_dialog.h"

#include <QCoro/QCoroTimer>
#include <chrono>

namespace dalvane::testing {

using open_file_dialog::DialogError;
using open_file_dialog::OpenFileDialog;

std::shared_ptr<ScriptedFileDialog> ScriptedFileDialog::install() {
    OpenFileDialog::registerPlatformImplementation();
    // Ownership is shared, so the test queues answers on the very object the plugin calls.
    auto dialog = std::make_shared<ScriptedFileDialog>();
    OpenFileDialog::setBackend(dialog);
    return dialog;
}

void ScriptedFileDialog::answerWith(const QStringList& paths) {
    m_answers.enqueue(paths);
}

void ScriptedFileDialog::cancelNext() {
    // An empty list is how a cancelled dialog is told.
    m_answers.enqueue(QStringList{});
}

void ScriptedFileDialog::failNext(const QString& message) {
    m_answers.enqueue(Failure{message});
}

QList<open_file_dialog::OpenFilesRequest> ScriptedFileDialog::requests() const {
    return m_requests;
}

qsizetype ScriptedFileDialog::queuedAnswers() const {
    return m_answers.size();
}

QCoro::Task<QStringList>
ScriptedFileDialog::openFiles(const open_file_dialog::OpenFilesRequest& request) {
    // Recorded first, so even a call that finds no answer shows up in requests().
    m_requests.append(request);
    if (m_answers.isEmpty()) {
        throw DialogError(QStringLiteral("The scripted file dialog has no answer queued."));
    }
    // Taken before suspending, so overlapping calls get their answers in call order.
    const Answer answer = m_answers.dequeue();
    // Resumes from the event loop, so the caller sees an answer that arrives later, never at once.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (const auto* failure = std::get_if<Failure>(&answer)) {
        throw DialogError(failure->message);
    }
    co_return std::get<QStringList>(answer);
}

} // namespace dalvane::testing
