// The folder listings a reader of many movies looks the names of sidecars up in: names compared as
// a case-insensitive file system compares them, and a listing used only while it stands for its
// folder.
#include "platform/files/folder_listings.h"
#include "tests/support/folder_times.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

using dalvane::files::FolderListings;
using dalvane::testing::settleFolder;

namespace {

bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// The folder's modification time, to put back after a change.
struct timespec modifiedTime(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim;
}

bool setModifiedTime(const QString& path, const struct timespec& time) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

class TestFolderListings : public QObject {
    Q_OBJECT

private slots:
    // What a case-insensitive file system would open is never said to be missing.
    void namesAreComparedAsACaseInsensitiveFileSystemDoes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("held");
        QTest::newRow("as listed") << "clip.mp4.json" << true;
        QTest::newRow("in other letters' case") << "CLIP.MP4.Json" << true;
        QTest::newRow("upper case listed, lower case asked") << "c0001m01.xml" << true;
        QTest::newRow("composed, listed decomposed") << u8"Café.mp4.json" << true;
        QTest::newRow("composed, in capitals") << u8"CAFÉ.MP4.JSON" << true;
        QTest::newRow("another name") << "clip.mp4.supplemental-metadata.json" << false;
        QTest::newRow("a listed name's start") << "clip.mp4.jso" << false;
        QTest::newRow("another accent") << u8"Cafè.mp4.json" << false;
    }

    void namesAreComparedAsACaseInsensitiveFileSystemDoes() {
        QFETCH(QString, name);
        QFETCH(bool, held);
        const QTemporaryDir dir;
        QVERIFY(touch(dir.filePath("clip.mp4.json")));
        QVERIFY(touch(dir.filePath("C0001M01.XML")));
        // As HFS+ writes names, and a camera's card may hold them.
        QVERIFY(touch(
            dir.filePath(QString(u8"Café.mp4.json").normalized(QString::NormalizationForm_D))));
        QVERIFY(settleFolder(dir.path()));

        FolderListings listings;
        const auto names = listings.namesIn(dir.path() + u'/');

        QVERIFY(names != nullptr);
        QCOMPARE(names->holds(name), held);
    }

    // Another change in the same tick of the file system's clock would leave the folder's times as
    // they are: a folder changed a moment ago is asked name by name until it has settled.
    void aFolderChangedAMomentAgoIsNotListed() {
        const QTemporaryDir dir;
        QVERIFY(touch(dir.filePath("clip.mp4.json")));
        FolderListings listings;

        QVERIFY(listings.namesIn(dir.path()) == nullptr);
        QVERIFY(settleFolder(dir.path()));
        QVERIFY(listings.namesIn(dir.path()) != nullptr);
    }

    // The listing made before a change never stands for the folder after it, even when the
    // folder's modification time is put back as it was.
    void aListingStandsForItsFolderOnlyAsItWasListed_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a name added") << false;
        QTest::newRow("another folder in its place") << true;
    }

    void aListingStandsForItsFolderOnlyAsItWasListed() {
        QFETCH(bool, replaced);
        const QTemporaryDir dir;
        const QString folder = dir.filePath("card");
        const QString other = dir.filePath("other");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(other));
        QVERIFY(touch(folder + "/old.json"));
        QVERIFY(touch(other + "/old.json"));
        QVERIFY(settleFolder(folder) && settleFolder(other));
        FolderListings listings;
        QVERIFY(!listings.namesIn(folder)->holds("new.json"));

        const struct timespec listed = modifiedTime(folder);
        if (replaced) {
            QVERIFY(touch(other + "/new.json"));
            QVERIFY(QDir().rename(folder, dir.filePath("away")));
            QVERIFY(QDir().rename(other, folder));
        } else {
            QVERIFY(touch(folder + "/new.json"));
        }
        QVERIFY(setModifiedTime(folder, listed));

        const auto names = listings.namesIn(folder);
        QVERIFY(names != nullptr);
        QVERIFY(names->holds("new.json"));
    }
};

QTEST_GUILESS_MAIN(TestFolderListings)
#include "tst_folder_listings.moc"
