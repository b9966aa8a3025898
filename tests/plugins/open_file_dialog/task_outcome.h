#pragma once

#include "plugins/open_file_dialog/dialog_error.h"
#include "tests/support/run_task.h"

#include <QString>
#include <QStringList>
#include <exception>

namespace dalvane::testing {

// How a dialog task ended, as a value the tests can compare.
struct DialogOutcome {
    QStringList paths;
    QString error; // empty unless the task failed with DialogError
    bool failed = false;
};

inline DialogOutcome outcomeOf(QCoro::Task<QStringList> task) {
    DialogOutcome outcome;
    try {
        outcome.paths = runTask(std::move(task));
    } catch (const open_file_dialog::DialogError& error) {
        outcome.error = error.message();
        outcome.failed = true;
    } catch (const std::exception& other) {
        outcome.error = QStringLiteral("not a DialogError: ") + other.what();
        outcome.failed = true;
    }
    return outcome;
}

} // namespace dalvane::testing
