// The creation date a Samba server shows SMB clients of a file on a disk that cannot keep one: read
// from the file's user.DOSATTRIB, said so, and written there in the blob's own form, on the local
// temporary folder's file system (ext4 or the like).
#include "platform/files/creation_date.h"
#include "platform/files/creation_date_support.h"
#include "platform/files/dos_attributes.h"
#include "platform/files/regular_file.h"
#include "platform/files/share_creation_date.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using dalvane::files::CreationDatePlace;
using dalvane::files::CreationDateSupport;
using dalvane::files::RegularFile;
using dalvane::time::CreationTime;
namespace files = dalvane::files;

namespace {

const QByteArray sambaVersion5 = "000005000500000011000000200000001960dba9778edd01";
// 2026-12-17T22:40:49.2961817Z, the create time of that blob.
const CreationTime sambaCreateTime{1'797'547'249, 296'181'700};

bool setShareAttribute(const QString& path, const QByteArray& blob) {
    return ::setxattr(qPrintable(path), files::dosAttributesName, blob.constData(),
                      static_cast<size_t>(blob.size()), 0) == 0;
}

QByteArray shareAttributeOf(const QString& path) {
    QByteArray blob(256, '\0');
    const ssize_t size =
        ::getxattr(qPrintable(path), files::dosAttributesName, blob.data(), blob.size());
    return size < 0 ? QByteArray() : blob.first(size);
}

RegularFile opened(const QString& path) {
    return std::get<RegularFile>(RegularFile::open(path));
}

} // namespace

class ShareCreationDateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile probe(m_dir.filePath("probe"));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.close();
        if (!setShareAttribute(probe.fileName(), QByteArray::fromHex(sambaVersion5))) {
            QSKIP("The temporary folder's file system keeps no user.* attributes.");
        }
        struct stat info {};
        QVERIFY(::stat(qPrintable(probe.fileName()), &info) == 0);
        if (files::creationDateSupport(opened(probe.fileName())).place !=
            CreationDatePlace::ShareAttribute) {
            QSKIP("The temporary folder's file system keeps creation dates of its own.");
        }
    }

    // What the row and the preflight say of a file, by what its attribute holds.
    void readAndSupport_data() {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("overShare");

        QTest::newRow("Samba's version 5") << sambaVersion5 << true << QString() << true;
        // Changeable: the create time and its flag are added.
        QTest::newRow("no create time")
            << QByteArray("000005000500000001000000200000000000000000000000") << true << QString()
            << false;
        QTest::newRow("no NUL") << QByteArray("3078323030") << false
                                << "The share's attribute is not in a form Dalvane knows." << false;
        QTest::newRow("version 6")
            << QByteArray("000006000600000011000000200000001960dba9778edd01") << false
            << "The share's attribute is not in a form Dalvane knows." << false;
        QTest::newRow("trailing byte")
            << sambaVersion5 + "00" << false
            << "The share's attribute is not in a form Dalvane knows." << false;
    }

    void readAndSupport() {
        QFETCH(QByteArray, blob);
        QFETCH(bool, supported);
        QFETCH(QString, reason);
        QFETCH(bool, overShare);
        const QString path = newFile();
        const std::optional<QDateTime> onDisk = files::readCreationDate(path);
        QVERIFY(setShareAttribute(path, QByteArray::fromHex(blob)));

        const RegularFile file = opened(path);
        const CreationDateSupport support = files::creationDateSupport(file);

        QCOMPARE(support.supported, supported);
        QCOMPARE(support.reason, reason);
        QCOMPARE(support.place == CreationDatePlace::ShareAttribute, overShare);
        QCOMPARE(files::readCreationDate(file),
                 overShare ? std::optional(sambaCreateTime.toDateTime()) : onDisk);
        QCOMPARE(files::readCreationTime(file),
                 overShare ? std::optional(sambaCreateTime) : files::readCreationTime(path));
    }

    // A file without the attribute is answered as before: the disk cannot store the date.
    void withoutTheAttributeTheDiskAnswers() {
        const CreationDateSupport support = files::creationDateSupport(opened(newFile()));
        QVERIFY(!support.supported);
        QVERIFY2(support.reason.contains("cannot store a creation date"),
                 qPrintable(support.reason));
        QCOMPARE(support.place, CreationDatePlace::FileSystem);
    }

    // The write goes through the descriptor, is read back, and changes nothing but the blob's
    // create time: not the content, not the modification time, not the DOS attributes.
    void writeKeepsEverythingElse() {
        const QString path = newFile();
        QVERIFY(setShareAttribute(path, QByteArray::fromHex(sambaVersion5)));
        struct stat before {};
        QVERIFY(::stat(qPrintable(path), &before) == 0);
        const QDateTime recorded(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);

        QVERIFY(!files::writeCreationDate(path, recorded));

        QCOMPARE(files::readCreationDate(path), recorded);
        QCOMPARE(shareAttributeOf(path).toHex(),
                 QByteArray("00000500050000001100000020000000005c4f23aa9bda01"));
        struct stat after {};
        QVERIFY(::stat(qPrintable(path), &after) == 0);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QCOMPARE(after.st_size, before.st_size);
    }

    // A disk mounted read-only is said so before anything is written, and the write is refused
    // with the blob left as it was.
    void readOnlyMountIsSaid() {
        if (::geteuid() != 0) {
            QSKIP("A read-only bind mount needs root.");
        }
        const QString path = newFile();
        QVERIFY(setShareAttribute(path, QByteArray::fromHex(sambaVersion5)));
        const QString mountPoint = m_dir.filePath("read-only");
        QVERIFY(QDir().mkpath(mountPoint));
        if (QProcess::execute("mount", {"--bind", m_dir.filePath("."), mountPoint}) != 0) {
            QSKIP("mount --bind is not allowed here.");
        }
        const auto unmount =
            qScopeGuard([&mountPoint] { QProcess::execute("umount", {mountPoint}); });
        QCOMPARE(QProcess::execute("mount", {"-o", "remount,bind,ro", mountPoint}), 0);
        const QString readOnly = mountPoint + "/" + QFileInfo(path).fileName();

        const CreationDateSupport support = files::creationDateSupport(opened(readOnly));

        QVERIFY(!support.supported);
        QCOMPARE(support.reason, "The disk that holds this file is mounted read-only, so the "
                                 "creation date the network share shows cannot be changed.");
        QCOMPARE(support.place, CreationDatePlace::ShareAttribute);
        const std::optional<files::FileError> refused =
            files::writeCreationDate(readOnly, QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC));
        QVERIFY(refused);
        QCOMPARE(refused->code, EROFS);
        QCOMPARE(shareAttributeOf(path), QByteArray::fromHex(sambaVersion5));
    }

    // An undo's bytes go back as they were; bytes Dalvane cannot decode are never written.
    void restorePutsBackOnlyKnownBlobs() {
        const QString path = newFile();
        QVERIFY(setShareAttribute(path, QByteArray::fromHex(sambaVersion5)));
        const RegularFile file = opened(path);
        const QByteArray withoutCreateTime =
            QByteArray::fromHex("000005000500000001000000200000000000000000000000");

        QVERIFY(!files::restoreShareAttribute(file, withoutCreateTime));
        QCOMPARE(shareAttributeOf(path), withoutCreateTime);

        const std::optional<files::FileError> refused =
            files::restoreShareAttribute(file, QByteArray::fromHex("3078323030"));
        QVERIFY(refused);
        QCOMPARE(refused->description, "The share's attribute is not in a form Dalvane knows.");
        QCOMPARE(shareAttributeOf(path), withoutCreateTime);
    }

private:
    QString newFile() {
        QFile file(m_dir.filePath(QStringLiteral("movie-%1.mov").arg(++m_count)));
        if (!file.open(QIODevice::WriteOnly) || file.write("movie") != 5) {
            return {};
        }
        return file.fileName();
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

QTEST_APPLESS_MAIN(ShareCreationDateTest)
#include "tst_share_creation_date.moc"
