// dalvane-cli on a NAS: run on the server over the folder a real Samba server shares, it changes
// the creation date SMB clients see (smbclient's allinfo tells it, as Windows and macOS would), and
// its undo gives the server back the very blob it had. A blob Dalvane cannot decode is left alone.
#include "platform/files/dos_attributes.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/fixtures.h"
#include "tests/support/process_run.h"
#include "tests/support/samba_share.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/xattr.h>

using dalvane::testing::FileSnapshot;
using dalvane::testing::fixture;
using dalvane::testing::SambaShare;

namespace {

constexpr int runTimeoutMs = 60'000;

using Run = dalvane::testing::ProcessRun;

QByteArray shareAttributeOf(const QString& path) {
    QByteArray blob(256, '\0');
    const ssize_t size =
        ::getxattr(qPrintable(path), dalvane::files::dosAttributesName, blob.data(), blob.size());
    return size < 0 ? QByteArray() : blob.first(size);
}

} // namespace

class TestSambaShare : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_stateHome.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_stateHome.path()));
        qputenv("TZ", "UTC");
    }

    void fixAndUndoWhatClientsSee() {
        SambaShare share;
        if (!share.isRunning()) {
            QSKIP(qPrintable(share.skipReason()));
        }
        // 2024-05-01T09:30:00+09:00 by its metadata.
        QVERIFY(share.put(fixture("creationdate_colon.mov"), "movie.mov"));
        QVERIFY(share.put(fixture("creationdate_nocolon.mov"), "odd.mov"));
        const QString movie = share.folder() + "/movie.mov";
        const QString odd = share.folder() + "/odd.mov";
        // What smbd wrote as the file came in: version 5, the archive bit and the time of the copy.
        const std::optional<dalvane::files::DosAttributes> copied =
            dalvane::files::decodeDosAttributes(shareAttributeOf(movie));
        QVERIFY(copied);
        QCOMPARE(copied->version, 5);
        // No NUL after its text: smbd guesses from such a blob, so Dalvane never writes it.
        const QByteArray malformed = QByteArray::fromHex("3078323030");
        QVERIFY(::setxattr(qPrintable(odd), dalvane::files::dosAttributesName,
                           malformed.constData(), static_cast<size_t>(malformed.size()), 0) == 0);
        const FileSnapshot movieBefore = FileSnapshot::of(movie);
        const FileSnapshot oddBefore = FileSnapshot::of(odd);
        const std::optional<QString> shownBefore = share.createTime("movie.mov");
        QVERIFY(shownBefore);

        const Run fix = runCli({"fix", share.folder()});

        QCOMPARE(fix.exitCode, 1);
        QCOMPARE(fix.err, "dalvane-cli: 1 of 2 movies could not be changed\n");
        QCOMPARE(fix.out, QStringList({"changed\t2024-05-01T00:30:00Z\t2024-05-01T09:30:00+09:00\t"
                                       "metadata\t" +
                                           movie + "\t(created as shown over the network share)",
                                       "cannot store\t" + createdOf(odd) +
                                           "\t2023-11-20T18:05:42+0100\tmetadata\t" + odd +
                                           "\tThe share's attribute is not in a form Dalvane "
                                           "knows."})
                                  .join(u'\n') +
                              u'\n');
        QCOMPARE(share.createTime("movie.mov"), "Wed May  1 00:30:00 2024 UTC");
        const std::optional<dalvane::files::DosAttributes> changed =
            dalvane::files::decodeDosAttributes(shareAttributeOf(movie));
        QVERIFY(changed);
        QCOMPARE(changed->withCreateTime(0), copied->withCreateTime(0));
        // Only the blob changed: not the content, not the modification time.
        const QString changes = movieBefore.changesIn(FileSnapshot::of(movie));
        QVERIFY2(changes.count(u'\n') == 0 && changes.startsWith("extended attributes: "),
                 qPrintable(changes));
        QCOMPARE(FileSnapshot::of(odd), oddBefore);

        const Run undo = runCli({"undo"});

        QCOMPARE(undo.exitCode, 0);
        QCOMPARE(FileSnapshot::of(movie), movieBefore);
        QCOMPARE(share.createTime("movie.mov"), shownBefore);
        QCOMPARE(FileSnapshot::of(odd), oddBefore);
        QVERIFY(share.stop());
    }

private:
    static Run runCli(const QStringList& arguments) {
        return dalvane::testing::runProcess(QStringLiteral(DALVANE_CLI_EXECUTABLE), arguments,
                                            runTimeoutMs);
    }

    // The created column of a row that did not change.
    static QString createdOf(const QString& path) {
        const Run inspect = runCli({"inspect", path});
        return inspect.out.section(u'\t', 1, 1);
    }

    QTemporaryDir m_stateHome;
};

QTEST_GUILESS_MAIN(TestSambaShare)
#include "tst_samba_share.moc"
