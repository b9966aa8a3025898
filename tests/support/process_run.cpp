/*
 * Runs external programs to their end within a time limit and gathers exit code and decoded output
 * into one value.
 */
#include "tests/support/process_run.h"

#include <QtGlobal>

namespace dalvane::testing {

ProcessRun finishedRun(QProcess& process, int timeoutMs) {
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait collects the killed process, so the caller's QProcess is not left
        // running.
        process.kill();
        process.waitForFinished();
        qWarning("%s %s did not finish", qPrintable(process.program()),
                 qPrintable(process.arguments().join(u' ')));
        return {};
    }
    // After a crash exitCode() means nothing, so -1 stands in for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

ProcessRun runProcess(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    return finishedRun(process, timeoutMs);
}

} // namespace dalvane::testing
