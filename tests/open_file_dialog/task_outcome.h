#pragma once

#include "plugins/open_file_dialog/dialog_error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>

namespace dalvane::testing {

// How a dialog task ended. QCoro::waitFor() would never return from a task that throws, so
// the failure is caught inside a coroutine and handed back as a value.
struct DialogOutcome {
    QStringList paths;
    QString error; // empty unless the task failed with DialogError
    bool failed = false;
};

inline QCoro::Task<DialogOutcome> capture(QCoro::Task<QStringList> task) {
    DialogOutcome outcome;
    try {
        // Not inside the braces of an initializer: GCC 12 destroys such a co_await result twice.
        outcome.paths = co_await task;
    } catch (const open_file_dialog::DialogError& error) {
        outcome.error = error.message();
        outcome.failed = true;
    } catch (const std::exception& other) {
        outcome.error = QStringLiteral("not a DialogError: ") + other.what();
        outcome.failed = true;
    }
    co_return outcome;
}

inline DialogOutcome outcomeOf(QCoro::Task<QStringList> task) {
    return QCoro::waitFor(capture(std::move(task)));
}

} // namespace dalvane::testing
