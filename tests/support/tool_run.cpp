#include "tests/support/tool_run.h"

#include <QProcess>

namespace dalvane::testing {

ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs,
                const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that never started does not finish either, so its exit code of 0 is never read.
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    const bool exited = finished && process.exitStatus() == QProcess::NormalExit;
    QString output =
        program + u' ' + arguments.join(u' ') + u'\n' + QString::fromLocal8Bit(process.readAll());
    if (!exited) {
        output += process.errorString();
    }
    return {exited ? process.exitCode() : -1, output};
}

} // namespace dalvane::testing
