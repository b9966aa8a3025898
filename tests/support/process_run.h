#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace dalvane::testing {

// How a program run to its end went, its two outputs apart: the exit code, -1 when it did not
// start, crashed or ran out of time.
struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to `timeoutMs` for the started `process` to end, killing it then, and says how it went.
ProcessRun finishedRun(QProcess& process, int timeoutMs);

// Runs `program` with `arguments` to its end, as finishedRun() waits for it.
ProcessRun runProcess(const QString& program, const QStringList& arguments, int timeoutMs);

} // namespace dalvane::testing
