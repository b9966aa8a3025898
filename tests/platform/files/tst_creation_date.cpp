/*
 * Checks the reading and writing of file creation dates against real files on the local disk, on
 * tmpfs and on a mounted NTFS volume. Test data names a place, and pathFor() turns it into a path
 * only when its row runs; a place that is absent on this machine leads to a skip, not a failure.
 * The write tests also read back what must stay the same: the file's content and times, the date
 * of another file, or the date already there after a refusal. Tests that remount a volume or
 * change the effective user mount one of their own, because the shared one from initTestCase()
 * serves the remaining tests.
 */
#include "platform/files/creation_date.h"
#include "platform/files/creation_date_support.h"
#include "platform/files/regular_file.h"
#include "platform/time/creation_time.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/ntfs_volume.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>

using dalvane::files::creationDateSupport;
using dalvane::files::FileIdentity;
using dalvane::files::readCreationDate;
using dalvane::files::RegularFile;
using dalvane::files::writeCreationDate;
using dalvane::testing::FileSnapshot;
using dalvane::testing::NtfsVolume;

namespace {

// The data functions name places instead of paths because they run before the rows do, and a file
// made that early would not be about as old as the row that reads it.
enum class Place {
    LocalTemp,             // QDir::tempPath(), a disk file system on any test machine
    SharedMemory,          // /dev/shm, tmpfs
    Ntfs,                  // the NTFS test volume
    Missing,               // a name in the local temp folder that no file has
    Empty,                 // ""
    NtfsWithTrailingSpace, // an NTFS file's path with a space added
    WithNul,               // a local file's path with a NUL and more text after it
    Proc,                  // /proc/version: no birth time and no NTFS attribute
};

// Fixed to UTC so that the expected instants do not move with the time zone of the machine that
// runs the tests.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0) {
    return {QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC};
}

// The access time, which a file snapshot leaves out.
timespec accessTimeOf(const QString& path) {
    struct stat info {};
    stat(QFile::encodeName(path).constData(), &info);
    return info.st_atim;
}

} // namespace

// What happens to a movie's path between the read and the write.
enum class Swap {
    None,
    SymlinkToOther, // the name now a link to another movie
    OtherMovie,     // another movie renamed onto the name
    Rewritten,      // the same file, one byte longer
    Fifo,           // a named pipe in the movie's place
};

// Test data columns store their values by meta type, so addColumn() and QFETCH need these types to
// be known to it.
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Swap)
Q_DECLARE_METATYPE(dalvane::testing::NtfsVolume::Access)

class CreationDateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test pairs the slots by name: it calls the one ending in _data first, then the other once
    // for each row. Renaming one without the other breaks the pair.
    void exactCreationTime_data();
    void exactCreationTime();

    void read_data();
    void read();

    void writeOnNtfs_data();
    void writeOnNtfs();

    void writeFailure_data();
    void writeFailure();

    void readOnlyVolumeRefusesTheWrite();
    void anotherUsersFile_data();
    void anotherUsersFile();
    void supportThroughTheDescriptorMatchesThePath();
    void supportIsAskedAgainAfterARemount();
    void supportSeesTheMountTurnReadOnlyInPlace();

    void identityText();
    void writeRefusesAFileThatIsNoLongerTheOneRead_data();
    void writeRefusesAFileThatIsNoLongerTheOneRead();
    void openRefusesWhatIsNotARegularFile_data();
    void openRefusesWhatIsNotARegularFile();

private:
    QString makeFile(const QString& folder, const QByteArray& content = "moov");
    QString pathFor(Place place);

    QTemporaryDir m_localDir;
    // Made in initTestCase() and left invalid where /dev/shm cannot be used, which pathFor()
    // checks before it makes a file there.
    std::unique_ptr<QTemporaryDir> m_sharedMemoryDir;
    // Shared by the tests that need a writable NTFS volume. It must stay mounted and writable
    // between them, so nothing here remounts it.
    std::unique_ptr<NtfsVolume> m_volume;
    // Counts up over all folders, so two files of one run do not get the same name: the first is
    // movie-1.mov, the next movie-2.mov, wherever they are.
    int m_fileCount = 0;
};

// Runs before the other tests, and a failed check here stops them all. Only the local folder is
// required; without the NTFS volume the reason is logged and the tests that need it skip
// themselves.
void CreationDateTest::initTestCase() {
    QVERIFY(m_localDir.isValid());
    m_sharedMemoryDir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/dalvane-XXXXXX"));
    m_volume = std::make_unique<NtfsVolume>();
    if (!m_volume->isMounted()) {
        qInfo("NTFS cases will be skipped: %s", qPrintable(m_volume->skipReason()));
    }
}

// Returns an empty string when the file cannot be opened or takes fewer bytes than given, so
// callers test the path before they use it.
QString CreationDateTest::makeFile(const QString& folder, const QByteArray& content) {
    QString path = QDir(folder).filePath(QStringLiteral("movie-%1.mov").arg(++m_fileCount));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        return {};
    }
    // Leaving the function closes the file and writes out what is buffered, so its size and
    // modification time are settled when the caller gets the path.
    return path;
}

// An empty string when the place is not available here; the test then skips.
QString CreationDateTest::pathFor(Place place) {
    switch (place) {
    case Place::LocalTemp:
        return makeFile(m_localDir.path());
    case Place::SharedMemory:
        return m_sharedMemoryDir->isValid() ? makeFile(m_sharedMemoryDir->path()) : QString();
    case Place::Ntfs:
        return m_volume->isMounted() ? makeFile(m_volume->mountPoint()) : QString();
    case Place::Missing:
        return m_localDir.filePath(QStringLiteral("no-such-movie.mov"));
    case Place::Empty:
        return {};
    case Place::NtfsWithTrailingSpace:
        // The file is made without the space, so the returned path names nothing. Code that
        // trimmed it would find the real file and change the wrong one.
        return m_volume->isMounted() ? makeFile(m_volume->mountPoint()) + u' ' : QString();
    case Place::WithNul:
        // A C function reads a path only up to the NUL. For movie-3.mov, NUL, /other it would see
        // the existing movie-3.mov, so the code under test has to notice the NUL itself.
        return makeFile(m_localDir.path()) + QChar(u'\0') + QStringLiteral("/other");
    case Place::Proc:
        return QStringLiteral("/proc/version");
    }
    return {};
}

void CreationDateTest::exactCreationTime_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("nanoseconds");

    // A FILETIME counts steps of 100 ns from 1601, which is 11,644,473,600 seconds before 1970.
    // This row is therefore tick 1, the smallest count that is not zero.
    QTest::newRow("one tick past the FILETIME epoch") << qint64{-11'644'473'600} << 100;
    // The nanoseconds count forward from the second even before 1970: -1 s plus 999,999,900 ns is
    // 100 ns before the epoch.
    QTest::newRow("one tick before 1970") << qint64{-1} << 999'999'900;
    // A path through milliseconds would drop these 100 ns, so this row fails if the exact form is
    // rounded anywhere between the write and the read.
    QTest::newRow("one tick past a millisecond") << qint64{1'714'523'400} << 100;
}

// A date written in the exact form on NTFS is read back to the tick.
void CreationDateTest::exactCreationTime() {
    QFETCH(qint64, seconds);
    QFETCH(int, nanoseconds);
    const dalvane::time::CreationTime time{seconds, nanoseconds};

    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    const QString path = makeFile(m_volume->mountPoint(), "exact");
    QVERIFY(!path.isEmpty());
    const auto failure = dalvane::files::writeCreationTime(path, time);
    // value_or() gives the message something to print when there is no failure, since the text may
    // be built for a passing check too.
    QVERIFY2(!failure, qPrintable(failure.value_or(dalvane::files::FileError{}).description));
    QCOMPARE(dalvane::files::readCreationTime(path), std::optional(time));
}

void CreationDateTest::read_data() {
    QTest::addColumn<Place>("place");
    QTest::addColumn<bool>("readable");

    QTest::newRow("new local file, birth time") << Place::LocalTemp << true;
    QTest::newRow("new NTFS file, ntfs-3g attribute") << Place::Ntfs << true;
    QTest::newRow("missing file") << Place::Missing << false;
    QTest::newRow("empty path") << Place::Empty << false;
    QTest::newRow("path with NUL") << Place::WithNul << false;
    QTest::newRow("file system without creation dates") << Place::Proc << false;
}

void CreationDateTest::read() {
    QFETCH(Place, place);
    QFETCH(bool, readable);

    // A file's time stamp can come from a coarser clock than this one and lie slightly before it,
    // so both bounds get two seconds of slack. A file made at 12:00:00 may show any time from
    // 11:59:58 to 12:00:02.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    const QString path = pathFor(place);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(2);
    // Only the NTFS row may be skipped for an empty path: in the row for Place::Empty the empty
    // string is the input itself.
    if (place == Place::Ntfs && path.isEmpty()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }

    const auto created = readCreationDate(path);
    if (!readable) {
        QVERIFY2(!created, qPrintable(created.value_or(QDateTime()).toString(Qt::ISODate)));
        return;
    }
    QVERIFY(created);
    // Comparing two QDateTime values compares instants, so a local time would pass the check
    // below; the time specification has to be tested by itself.
    QCOMPARE(created->timeSpec(), Qt::UTC);
    QVERIFY2(*created >= before && *created <= after,
             qPrintable(created->toString(Qt::ISODateWithMs) + " is not about now"));
}

void CreationDateTest::writeOnNtfs_data() {
    QTest::addColumn<QDateTime>("instant");

    QTest::newRow("recording date") << utc(2024, 5, 1, 0, 30, 0);
    QTest::newRow("before 1970") << utc(1969, 7, 20, 20, 17, 40);
    // One millisecond is 10,000 ticks, the earliest whole-millisecond date that can be written.
    // The epoch itself is tick 0 and is refused, as writeFailure() checks.
    QTest::newRow("a millisecond past the FILETIME epoch") << utc(1601, 1, 1, 0, 0, 0, 1);
    QTest::newRow("milliseconds kept") << utc(2024, 5, 1, 0, 30, 0, 250);
}

// Writes a date and then shows that nothing else about the file moved. The order of the steps
// matters, because taking a snapshot reads the file and can itself change the access time.
void CreationDateTest::writeOnNtfs() {
    QFETCH(QDateTime, instant);
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    QByteArray content(qsizetype{256} * 1024, '\0');
    for (qsizetype i = 0; i < content.size(); ++i) {
        // The quotient shifts the pattern by one every 251 bytes, so neighbouring blocks differ:
        // byte 0 is 0, while byte 256 is 1792 + 1, which is 1 in its low eight bits. Content that
        // was moved or repeated would not match.
        content[i] = static_cast<char>(i * 7 + i / 251);
    }
    const QString path = makeFile(m_volume->mountPoint(), content);
    QVERIFY(!path.isEmpty());
    // Times far from now, so that a write that touched them could not go unnoticed.
    const timespec times[2] = {{981'158'400, 123'000'000}, {949'363'200, 456'000'000}};
    // The first entry is the access time, in 2001, and the second the modification time, in 2000.
    // Both have a fraction of a second, so a write that restored them in whole seconds would be
    // noticed.
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const FileSnapshot before = FileSnapshot::of(path);
    // Shows that the snapshot really sees the attributes ntfs-3g offers, and that the file is on
    // the kind of volume this test is about.
    QVERIFY(before.extendedAttributes().contains("system.ntfs_attrib"));
    // The snapshot read the file, which may have moved its access time: set it again.
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    // Read back rather than taken from the array, so the later comparison is with what the volume
    // really stored.
    const timespec accessedBefore = accessTimeOf(path);

    const auto failure = writeCreationDate(path, instant);
    QVERIFY2(!failure, qPrintable(failure.value_or(dalvane::files::FileError{}).description));

    // Must come before the second snapshot, which reads the file and could move the access time
    // that is checked here.
    const timespec accessed = accessTimeOf(path);
    QCOMPARE(accessed.tv_sec, accessedBefore.tv_sec);
    QCOMPARE(accessed.tv_nsec, accessedBefore.tv_nsec);
    QCOMPARE(FileSnapshot::of(path), before);
    QCOMPARE(readCreationDate(path), std::optional<QDateTime>(instant));

    // Skips only the last check: those above have already passed by now, and a failure in one of
    // them would have ended the test earlier.
    if (const QString reason = NtfsVolume::getfattrSkipReason(); !reason.isEmpty()) {
        QSKIP(qPrintable(reason));
    }
    // A second opinion from an outside tool. If the reading and writing code shared one mistake,
    // such as a wrong byte order, they would still agree with each other.
    const auto seenByGetfattr = NtfsVolume::creationTimeByGetfattr(path);
    QVERIFY(seenByGetfattr);
    QCOMPARE(*seenByGetfattr, instant);
}

void CreationDateTest::writeFailure_data() {
    QTest::addColumn<Place>("place");
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<int>("code");
    // The exact sentence for the system's own failures; for file systems that cannot keep a
    // creation date, the name the description must give them.
    QTest::addColumn<QString>("description");

    const QDateTime recording = utc(2024, 5, 1, 0, 30, 0);
    // The temp folder's file system differs between machines, so its name is asked here.
    // m_localDir lies in the same folder.
    const QString localType = QString::fromLatin1(QStorageInfo(QDir::tempPath()).fileSystemType());

    QTest::newRow("local disk") << Place::LocalTemp << recording << EOPNOTSUPP << localType;
    QTest::newRow("tmpfs") << Place::SharedMemory << recording << EOPNOTSUPP << "tmpfs";
    QTest::newRow("missing file") << Place::Missing << recording << ENOENT
                                  << "No such file or directory";
    QTest::newRow("empty path") << Place::Empty << recording << ENOENT
                                << "No such file or directory";
    QTest::newRow("path not trimmed")
        << Place::NtfsWithTrailingSpace << recording << ENOENT << "No such file or directory";
    QTest::newRow("path with NUL")
        << Place::WithNul << recording << ENOENT << "No such file or directory";
    // One second before 1601 would be -10,000,000 ticks, which the unsigned FILETIME cannot hold.
    QTest::newRow("before 1601 on NTFS") << Place::Ntfs << utc(1600, 12, 31, 23, 59, 59) << EINVAL
                                         << "The new creation date is outside the range a file "
                                            "system can store.";
    // FILETIME 0 is NTFS's "no date": a file given it would show no creation date at all.
    QTest::newRow("FILETIME epoch on NTFS")
        << Place::Ntfs << utc(1601, 1, 1, 0, 0, 0) << EINVAL
        << "The new creation date 1601-01-01 00:00:00 UTC cannot be written: NTFS and SMB take it "
           "to mean that the file has no creation date.";
}

void CreationDateTest::writeFailure() {
    QFETCH(Place, place);
    QFETCH(QDateTime, instant);
    QFETCH(int, code);
    QFETCH(QString, description);

    const QString path = pathFor(place);
    // An empty path means a missing place except in the row whose input is the empty path. That
    // one must go on and get ENOENT.
    if (path.isEmpty() && place != Place::Empty) {
        QSKIP(place == Place::SharedMemory ? "/dev/shm is not available"
                                           : qPrintable(m_volume->skipReason()));
    }
    // Whatever the file the path might be taken for, if trimmed or cut, must keep its date.
    const QString untrimmed = path.trimmed().section(QChar(u'\0'), 0, 0);
    // For the row with a space this is the path without it, and for the row with a NUL the part
    // before it, so both name a file that exists. In the other rows it is the path itself, and
    // where there is no file both reads give no date.
    const auto createdBefore = readCreationDate(untrimmed);

    const auto failure = writeCreationDate(path, instant);
    QVERIFY(failure);
    QCOMPARE(failure->code, code);
    // The sentence names a file system that depends on the machine, so only its name, in any case,
    // and the subject are looked for. The other descriptions are compared whole.
    if (code == EOPNOTSUPP) {
        QVERIFY2(failure->description.contains(description, Qt::CaseInsensitive) &&
                     failure->description.contains(QStringLiteral("creation date")),
                 qPrintable(failure->description));
    } else {
        QCOMPARE(failure->description, description);
    }
    QCOMPARE(readCreationDate(untrimmed), createdBefore);
}

// Mounts its own volume, since the shared one would stay read-only for the tests after this one.
// The date is read after the remount, which also shows that a read-only volume can still be read.
void CreationDateTest::readOnlyVolumeRefusesTheWrite() {
    NtfsVolume volume;
    if (!volume.isMounted()) {
        QSKIP(qPrintable(volume.skipReason()));
    }
    const QString path = makeFile(volume.mountPoint());
    QVERIFY(!path.isEmpty());
    QVERIFY2(volume.remountReadOnly(), qPrintable(volume.skipReason()));
    const auto createdBefore = readCreationDate(path);
    QVERIFY(createdBefore);

    const auto failure = writeCreationDate(path, utc(2024, 5, 1, 0, 30, 0));
    QVERIFY(failure);
    QCOMPARE(failure->code, EROFS);
    QCOMPARE(failure->description, QStringLiteral("Read-only file system"));
    QCOMPARE(readCreationDate(path), createdBefore);
}

// Where the disk is mounted with permissions only a file's owner may set its creation date: a file
// of another user is said to be one that cannot change before anything is tried, by the rule the
// write itself meets. Without permissions anyone who may open the file may change it.
void CreationDateTest::anotherUsersFile_data() {
    QTest::addColumn<NtfsVolume::Access>("access");
    QTest::addColumn<bool>("changeable");
    QTest::newRow("mounted with permissions") << NtfsVolume::Access::OwnersOnly << false;
    QTest::newRow("mounted without") << NtfsVolume::Access::ReadWrite << true;
}

void CreationDateTest::anotherUsersFile() {
    QFETCH(NtfsVolume::Access, access);
    QFETCH(bool, changeable);
    if (::geteuid() != 0) {
        QSKIP("acting as another user needs root");
    }
    NtfsVolume volume(access);
    if (!volume.isMounted()) {
        QSKIP(qPrintable(volume.skipReason()));
    }
    const QString path = makeFile(volume.mountPoint());
    // Opened while still root, so what follows depends on who owns the file and not on whether the
    // other user could have opened it.
    const auto opened = RegularFile::open(path);
    QVERIFY(std::holds_alternative<RegularFile>(opened));
    const RegularFile& file = std::get<RegularFile>(opened);
    // Root gets a yes first. A refusal after the switch can then only come from the change of
    // user, not from the volume.
    QVERIFY(creationDateSupport(file).supported);

    constexpr uid_t nobody = 65534;
    // Only the effective user changes; the real one stays root, which is what lets the process
    // switch back below.
    QCOMPARE(::seteuid(nobody), 0);
    const auto support = creationDateSupport(file);
    const auto failure =
        dalvane::files::writeCreationTime(file, dalvane::time::CreationTime{1'714'523'400, 0});
    // Root comes back before the results are looked at. A failed QCOMPARE returns from the
    // function at once, and the remaining tests would then run as the other user.
    QCOMPARE(::seteuid(0), 0);

    QCOMPARE(support.supported, changeable);
    QCOMPARE(failure.has_value(), !changeable);
    if (!changeable) {
        QCOMPARE(support.reason,
                 "This file belongs to another user, and on this NTFS disk (mounted "
                 "with permissions) only a file's owner can change its creation "
                 "date.");
        QCOMPARE(failure->code, EPERM);
    }
}

namespace {

// What the volume can store, asked through an open descriptor.
dalvane::files::CreationDateSupport supportOfOpened(const QString& path) {
    auto opened = RegularFile::open(path);
    if (auto* file = std::get_if<RegularFile>(&opened)) {
        return creationDateSupport(*file);
    }
    // A failed open gets a reason of its own, so the comparison with the answer by path fails and
    // shows what went wrong.
    return {false, QStringLiteral("not opened")};
}

} // namespace

// Answers for volumes that can never store a date are kept per mount: asked in turns, two mounts
// of different file systems each keep their own answer, the same as asking by path.
void CreationDateTest::supportThroughTheDescriptorMatchesThePath() {
    QStringList paths{pathFor(Place::LocalTemp), pathFor(Place::SharedMemory)};
    // pathFor() gives an empty string for a place that is not available; the test goes on with
    // what is left.
    paths.removeAll(QString());
    QVERIFY(!paths.isEmpty());
    // The first round can fill the kept answers and the later ones can use them. With two paths
    // the calls alternate between the mounts, so an answer kept under the wrong mount would show
    // up as the other's.
    for (int round = 0; round < 3; ++round) {
        for (const QString& path : std::as_const(paths)) {
            const auto byPath = creationDateSupport(path);
            const auto byDescriptor = supportOfOpened(path);
            QCOMPARE(byDescriptor.supported, byPath.supported);
            QCOMPARE(byDescriptor.reason, byPath.reason);
            // A refusal without a reason would leave the user with nothing to read.
            QVERIFY(!byDescriptor.reason.isEmpty() || byDescriptor.supported);
        }
    }
}

// A volume that can store a date is asked every time: a remount can make it read-only.
void CreationDateTest::supportIsAskedAgainAfterARemount() {
    NtfsVolume volume;
    if (!volume.isMounted()) {
        QSKIP(qPrintable(volume.skipReason()));
    }
    const QString path = makeFile(volume.mountPoint());
    QVERIFY(!path.isEmpty());
    // Asked once while writable, so that an answer wrongly kept for this mount would be repeated
    // after the remount and fail the test.
    QVERIFY(supportOfOpened(path).supported);
    QVERIFY2(volume.remountReadOnly(), qPrintable(volume.skipReason()));
    const auto readOnly = supportOfOpened(path);
    QVERIFY(!readOnly.supported);
    QVERIFY2(readOnly.reason.contains(QStringLiteral("read-only")), qPrintable(readOnly.reason));
}

// The same mount made read-only and writable again while it lasts (its id stays): each answer
// follows it, though the mount is known to be ntfs-3g's after the first.
void CreationDateTest::supportSeesTheMountTurnReadOnlyInPlace() {
    NtfsVolume volume;
    if (!volume.isMounted()) {
        QSKIP(qPrintable(volume.skipReason()));
    }
    const QString path = makeFile(volume.mountPoint());
    QVERIFY(!path.isEmpty());
    QVERIFY(supportOfOpened(path).supported);
    // With bind, the remount changes the flag of this mount point only and leaves the file system
    // as it is. Any result but 0 counts as a failure, including the negative ones for a program
    // that could not start or crashed.
    const auto remount = [&volume](const QString& mode) {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,bind,") + mode,
                                  volume.mountPoint()}) == 0;
    };
    if (!remount(QStringLiteral("ro"))) {
        QSKIP("mount cannot make the volume read-only in place here");
    }
    const auto readOnly = supportOfOpened(path);
    // Made writable again before the answer is checked, so a failed check does not leave the mount
    // read-only.
    QVERIFY(remount(QStringLiteral("rw")));
    QVERIFY(!readOnly.supported);
    QVERIFY2(readOnly.reason.contains(QStringLiteral("read-only")), qPrintable(readOnly.reason));
    QVERIFY(supportOfOpened(path).supported);
}

void CreationDateTest::identityText() {
    const FileIdentity identity{2049, 1234567890123, 1048576, -1'000'000'001};
    QCOMPARE(identity.toText(), QStringLiteral("2049:1234567890123:1048576:-1000000001"));
    QCOMPARE(FileIdentity::fromText(identity.toText()), std::optional(identity));
    // The limits of the number types: the first two fields reach 18446744073709551615 and the last
    // two go down to -9223372036854775808. Parsing all four as one type would lose one end or the
    // other.
    const FileIdentity widest{
        std::numeric_limits<quint64>::max(), std::numeric_limits<quint64>::max(),
        std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()};
    QCOMPARE(FileIdentity::fromText(widest.toText()), std::optional(widest));
    // In turn: nothing, a field too few, a field too many, a letter, an empty last field, and a
    // sign on a field that is unsigned.
    for (const QString text : {"", "1:2:3", "1:2:3:4:5", "a:2:3:4", "1:2:3:", "-1:2:3:4"}) {
        QCOMPARE(FileIdentity::fromText(text), std::nullopt);
    }
}

void CreationDateTest::writeRefusesAFileThatIsNoLongerTheOneRead_data() {
    QTest::addColumn<Swap>("swap");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("description");

    QTest::newRow("still the file read") << Swap::None << 0 << QString();
    QTest::newRow("swapped for a link to another movie")
        << Swap::SymlinkToOther << ESTALE
        << "The file changed since it was read: its name now leads to another file.";
    QTest::newRow("swapped for another movie")
        << Swap::OtherMovie << ESTALE
        << "The file changed since it was read: its name now leads to another file.";
    QTest::newRow("rewritten in place")
        << Swap::Rewritten << ESTALE
        << "The file changed since it was read: its size or modification time is no longer "
           "the same.";
    // A pipe is refused for what it is, with EINVAL, and not as a changed file with ESTALE.
    QTest::newRow("swapped for a named pipe") << Swap::Fifo << EINVAL << "Not a regular file";
}

// The identity is taken when the movie is read; whatever took its name since must not get the
// date, and the other movie keeps its own creation date.
void CreationDateTest::writeRefusesAFileThatIsNoLongerTheOneRead() {
    QFETCH(Swap, swap);
    QFETCH(int, code);
    QFETCH(QString, description);
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    const QString movie = makeFile(m_volume->mountPoint());
    const QString other = makeFile(m_volume->mountPoint(), "another movie");
    QVERIFY(!movie.isEmpty() && !other.isEmpty());
    const QDateTime otherCreated = utc(2001, 2, 3, 4, 5, 6);
    // Gives the other movie a date unlike today's or the one written below, so any later change to
    // it can be seen.
    QVERIFY(!writeCreationDate(other, otherCreated));
    // The opened file ends with the lambda, so only the identity is carried over the swap, as when
    // a movie is read now and written later.
    const FileIdentity read = [&movie] {
        auto opened = RegularFile::open(movie);
        return std::get<RegularFile>(opened).identity();
    }();
    // The original is renamed and not deleted. While it exists, its inode number cannot pass to
    // the file that takes its name, and its date can still be checked at the end.
    const QString kept = movie + QStringLiteral(".kept");

    switch (swap) {
    case Swap::None:
        break;
    case Swap::SymlinkToOther:
        QVERIFY(QFile::rename(movie, kept));
        QVERIFY(QFile::link(other, movie));
        break;
    case Swap::OtherMovie:
        QVERIFY(QFile::rename(movie, kept));
        QVERIFY(QFile::copy(other, movie));
        // A copy is a new file with a creation date of its own, so it is set to a known one that
        // the end of the test can compare.
        QVERIFY(!writeCreationDate(movie, otherCreated));
        break;
    // Still the same file under the same name, grown from four bytes to five. The block closes it,
    // so the new size is on the volume before the write is tried.
    case Swap::Rewritten: {
        QFile file(movie);
        QVERIFY(file.open(QIODevice::Append) && file.write("x") == 1);
        break;
    }
    case Swap::Fifo:
        QVERIFY(QFile::rename(movie, kept));
        QCOMPARE(mkfifo(QFile::encodeName(movie).constData(), 0644), 0);
        break;
    }

    const QDateTime recording = utc(2024, 5, 1, 0, 30, 0);
    const auto failure = writeCreationDate(movie, recording, read);

    if (code == 0) {
        QVERIFY2(!failure, qPrintable(failure.value_or(dalvane::files::FileError{}).description));
        QCOMPARE(readCreationDate(movie), std::optional(recording));
        return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->code, code);
    QCOMPARE(failure->description, description);
    QCOMPARE(readCreationDate(other), std::optional(otherCreated));
    if (swap == Swap::OtherMovie) {
        QCOMPARE(readCreationDate(movie), std::optional(otherCreated));
    }
    // Here the original still has its own name; in the other refused cases it was renamed, so its
    // date is read under the kept name.
    if (swap == Swap::Rewritten) {
        QVERIFY(readCreationDate(movie) != std::optional(recording));
    } else {
        QVERIFY(readCreationDate(kept) != std::optional(recording));
    }
}

void CreationDateTest::openRefusesWhatIsNotARegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");
    QTest::newRow("named pipe, without waiting for a writer") << "fifo"
                                                              << "Not a regular file";
    QTest::newRow("folder") << "folder"
                            << "Not a regular file";
    QTest::newRow("device") << "device"
                            << "Not a regular file";
    QTest::newRow("link to a missing file") << "dangling"
                                            << "No such file or directory";
}

void CreationDateTest::openRefusesWhatIsNotARegularFile() {
    QFETCH(QString, kind);
    QFETCH(QString, description);
    const QString path = m_localDir.filePath(kind);
    if (kind == u"fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"device") {
        // A link stands in for a device because making a device node needs root. It also shows
        // that the check looks at what the link leads to.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else {
        QVERIFY(QFile::link(m_localDir.filePath(QStringLiteral("nothing")), path));
    }

    // Opening and writing by path are tried one after the other and must give the same
    // description.
    auto opened = RegularFile::open(path);
    QVERIFY(std::holds_alternative<dalvane::files::FileError>(opened));
    QCOMPARE(std::get<dalvane::files::FileError>(opened).description, description);
    const auto failure = writeCreationDate(path, utc(2024, 5, 1, 0, 30, 0));
    QVERIFY(failure);
    QCOMPARE(failure->description, description);
}

QTEST_GUILESS_MAIN(CreationDateTest)
#include "tst_creation_date.moc"
