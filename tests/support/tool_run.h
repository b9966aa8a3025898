#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace dalvane::testing {

// How a program run to its end went: its exit status, -1 when it did not start, crashed or ran
// out of time; and its command line on a first line, then what it wrote to standard output and
// standard error, then why it did not end by itself if it did not.
struct ToolRun {
    int status = -1;
    QString output;
};

// Runs `program` with `arguments` and waits up to `timeoutMs` for it to end, killing it then.
ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace dalvane::testing
