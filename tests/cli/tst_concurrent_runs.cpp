// dalvane-cli runs side by side on a real NTFS volume: a fix slowed down (each creation date write
// held back by strace) while an undo of its batch is asked for and one of its movies is touched.
// Whatever the timing, every change reported is one the disk kept and every change can be put
// back.
#include "core/date_time.h"
#include "platform/files/creation_date.h"
#include "tests/support/fixtures.h"
#include "tests/support/ntfs_volume.h"
#include "tests/support/process_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using dalvane::testing::fixture;
using dalvane::testing::NtfsVolume;
using dalvane::time::CreationTime;

namespace {

constexpr int runTimeoutMs = 120'000;

using Run = dalvane::testing::ProcessRun;

Run finished(QProcess& process) {
    return dalvane::testing::finishedRun(process, runTimeoutMs);
}

Run runCli(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(DALVANE_CLI_EXECUTABLE), arguments);
    return finished(process);
}

// Why strace cannot slow a program down here; empty when it can.
QString straceProblem(const QString& strace) {
    if (strace.isEmpty()) {
        return QStringLiteral("strace is not installed");
    }
    QProcess probe;
    probe.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "inject=fsetxattr:delay_enter=1",
                         "/bin/true"});
    const Run run = finished(probe);
    return run.exitCode == 0
               ? QString()
               : QStringLiteral("strace cannot trace a program here: %1").arg(run.err.trimmed());
}

bool waitFor(const std::function<bool()>& reached, const QProcess& running) {
    QElapsedTimer waited;
    waited.start();
    while (!reached()) {
        if (running.state() != QProcess::Running || waited.elapsed() > runTimeoutMs) {
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

} // namespace

class TestConcurrentRuns : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_stateHome.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_stateHome.path()));
        m_volume = std::make_unique<NtfsVolume>();
    }

    // An undo asked for while the batch is still being written is refused and puts nothing back;
    // a movie touched after its batch was planned is refused and left as it is. Once the fix is
    // done, undo puts every creation date back.
    void undoAndEditsDuringASlowFix() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (const QString problem = straceProblem(strace); !problem.isEmpty()) {
            QSKIP(qPrintable(problem));
        }
        const QString folder = m_volume->mountPoint() + QStringLiteral("/slow");
        QVERIFY(QDir().mkpath(folder));
        constexpr int movieCount = 60;
        QStringList movies;
        QList<std::optional<CreationTime>> before;
        for (int i = 0; i < movieCount; ++i) {
            movies << QStringLiteral("%1/%2.mov").arg(folder).arg(i, 2, 10, QChar(u'0'));
            QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), movies.last()));
            before << dalvane::files::readCreationTime(movies.last());
            QVERIFY(before.last());
        }
        const CreationTime written = CreationTime::fromDateTime(*dalvane::core::parseDateTime(
            u"2024-05-01T09:30:00+09:00", dalvane::core::DateTimeForm::Internet));
        const QString touched = movies.last();

        // 40 ms a creation date: the batch takes over two seconds.
        QProcess fix;
        fix.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=fsetxattr", "-e",
                           "inject=fsetxattr:delay_enter=40000",
                           QStringLiteral(DALVANE_CLI_EXECUTABLE), "fix", folder});
        QVERIFY(fix.waitForStarted());
        QVERIFY(
            waitFor([&] { return dalvane::files::readCreationTime(movies[3]) == written; }, fix));

        const Run early = runCli({"undo"});
        const timespec edited[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(touched).constData(), edited, 0), 0);
        QCOMPARE(fix.state(), QProcess::Running);

        QCOMPARE(early.exitCode, 1);
        QVERIFY2(early.err.contains("is still being changed by another run"),
                 qPrintable(early.err));
        QCOMPARE(early.out, QString());
        QCOMPARE(dalvane::files::readCreationTime(movies[3]), written);

        const Run run = finished(fix);
        QCOMPARE(run.exitCode, 1);
        const QStringList rows = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), movieCount);
        QVERIFY2(rows.last().startsWith("failed\t") &&
                     rows.last().contains("The file changed since it was read"),
                 qPrintable(rows.last()));
        QCOMPARE(dalvane::files::readCreationTime(touched), before.last());
        for (int i = 0; i + 1 < movieCount; ++i) {
            QVERIFY2(rows[i].startsWith("changed\t"), qPrintable(rows[i]));
            QCOMPARE(dalvane::files::readCreationTime(movies[i]), written);
        }

        const Run undo = runCli({"undo"});
        QCOMPARE(undo.exitCode, 0);
        QCOMPARE(undo.out.count(QStringLiteral("restored\t")), movieCount - 1);
        for (int i = 0; i < movieCount; ++i) {
            QCOMPARE(dalvane::files::readCreationTime(movies[i]), before[i]);
        }
        const Run again = runCli({"undo"});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains("holds no batch to undo"), qPrintable(again.err));
    }

private:
    QTemporaryDir m_stateHome;
    std::unique_ptr<NtfsVolume> m_volume;
};

QTEST_GUILESS_MAIN(TestConcurrentRuns)
#include "tst_concurrent_runs.moc"
