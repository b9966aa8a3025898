/*
 * Runs the movie metadata reader over sample movies and over awkward paths, and compares what
 * comes back with written-out expectations. A file name from a data row becomes a path,
 * readMovieMetadata reads it, and lines() turns the result into text that is compared in order.
 * The movie header time has its own test because it is a separate field of the result and does not
 * show up in those lines. Two further tests go beyond whole files read by path: one reads
 * truncated bytes from memory, the other reads through an open descriptor.
 */
#include "platform/media/movie_metadata_reader.h"
#include "tests/platform/media/metadata_lines.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dalvane::media;
using namespace dalvane::media::testing;
using dalvane::testing::fixture;

namespace {

// Builds the line expected for a date stored under the QuickTime key. Such a line has four parts
// joined by " | ", and only the last one, the value, differs between rows. It is appended
// untouched, so a row that passes +0100 expects +0100 back and not +01:00.
QString quickTimeCreationDate(const QString& value) {
    return QStringLiteral("com.apple.quicktime.mdta | creationDate | "
                          "com.apple.quicktime.creationdate | ") +
           value;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is called first to fill the
// table, then the slot of the same name without the suffix runs once per row, so the two must keep
// matching names and column names.
class MovieFixturesTest : public QObject {
    Q_OBJECT

private slots:
    void readsFixture_data();
    void readsFixture();
    void readsMovieHeaderCreationTime_data();
    void readsMovieHeaderCreationTime();
    void yieldsNothingForPathsThatAreNoMovie_data();
    void yieldsNothingForPathsThatAreNoMovie();
    void truncatedFixtureYieldsWholeItemsOnly_data();
    void truncatedFixtureYieldsWholeItemsOnly();
    void descriptorIsReadInPlace();
};

// The spellings of the zone and of the fraction differ from row to row on purpose: the reader
// hands the text on as stored, even when it has no zone.
void MovieFixturesTest::readsFixture_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("offset with colon")
        << "creationdate_colon.mov"
        << QStringList{quickTimeCreationDate("2024-05-01T09:30:00+09:00")};
    QTest::newRow("offset without colon")
        << "creationdate_nocolon.mov"
        << QStringList{quickTimeCreationDate("2023-11-20T18:05:42+0100")};
    QTest::newRow("negative offset")
        << "creationdate_negative.mov"
        << QStringList{quickTimeCreationDate("2022-07-04T06:15:00-07:00")};
    QTest::newRow("fraction of a second")
        << "creationdate_fraction.mov"
        << QStringList{quickTimeCreationDate("2024-05-01T09:30:00.123+0900")};
    // QStringList equality depends on order, so this row fixes the sequence of the items as well
    // as their values. The location stays one ISO 6709 string and is not split into coordinates.
    QTest::newRow("phone layout")
        << "phone_layout.mov"
        << QStringList{
               "com.apple.quicktime.mdta | make | com.apple.quicktime.make | Apple",
               "com.apple.quicktime.mdta | model | com.apple.quicktime.model | iPhone 12",
               "com.apple.quicktime.mdta | software | com.apple.quicktime.software | 14.4",
               quickTimeCreationDate("2021-03-14T15:09:26+01:00"),
               QStringLiteral("com.apple.quicktime.mdta | location | ") +
                   "com.apple.quicktime.location.ISO6709 | +35.6586+139.7454+040.000/",
           };
    // The key shows the byte 0xA9 that starts the box name in percent-escaped form, which keeps
    // the line plain ASCII.
    QTest::newRow("user data date")
        << "udta_day.mov"
        << QStringList{"com.apple.quicktime.udta | creationDate | udta/%A9day | "
                       "2020-02-29T12:00:00+0000"};
    // ©day comes first in the file; the formats keep their fixed order all the same.
    QTest::newRow("two formats") << "two_formats.mov"
                                 << QStringList{
                                        quickTimeCreationDate("2018-08-08T08:08:08+08:00"),
                                        "com.apple.quicktime.udta | creationDate | udta/%A9day | "
                                        "2018-08-08T08:08:08+08:00"};
    QTest::newRow("zone letter Z")
        << "creationdate_z.mov" << QStringList{quickTimeCreationDate("2024-05-01T00:30:00Z")};
    QTest::newRow("no zone") << "creationdate_nozone.mov"
                             << QStringList{quickTimeCreationDate("2024-05-01T09:30:00")};
    QTest::newRow("no metadata") << "no_metadata.mov" << QStringList{};
    // This movie and the next do carry a creation time in the movie header, but that is not a
    // metadata item, so the list is empty. readsMovieHeaderCreationTime finds the times in the
    // same two files.
    QTest::newRow("MP4 with only a header time") << "header_only.mp4" << QStringList{};
    QTest::newRow("MOV with only a header time") << "header_only.mov" << QStringList{};
    // This row and the next expect the same line, so the position of the moov must not affect the
    // result.
    QTest::newRow("moov last") << "moov_last.mov"
                               << QStringList{quickTimeCreationDate("2019-12-31T23:59:59+00:00")};
    QTest::newRow("moov first") << "moov_first.mov"
                                << QStringList{quickTimeCreationDate("2019-12-31T23:59:59+00:00")};
}

void MovieFixturesTest::readsFixture() {
    QFETCH(QString, file);
    QFETCH(QStringList, expected);

    const MovieMetadata metadata = readMovieMetadata(fixture(file));

    QCOMPARE(lines(metadata), expected);
    // For the rows that expect an empty list, this tells a movie read to its end without metadata
    // from one where reading was given up.
    QVERIFY(!metadata.stoppedEarly);
    // Box headers and metadata only: the media data of the larger movies (about 1 MB) is
    // stepped over whether it comes before the moov or after it.
    QVERIFY2(metadata.bytesRead > 0 && metadata.bytesRead < 2048,
             qPrintable(QString::number(metadata.bytesRead)));
}

void MovieFixturesTest::readsMovieHeaderCreationTime_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");

    QTest::newRow("MP4") << "header_only.mp4"
                         << "2023-06-10T08:15:30Z";
    QTest::newRow("MOV") << "header_only.mov"
                         << "2021-09-01T12:00:00Z";
    // The header field counts seconds from 1904-01-01 UTC, so a stored 0 reads as that very
    // instant. It must not become an empty optional, or the has_value() check fails.
    QTest::newRow("zero is returned as written") << "header_zero.mp4"
                                                 << "1904-01-01T00:00:00Z";
    // The key in this movie says 2024-05-01 while its header holds zero. Both are reported side by
    // side; neither stands in for the other.
    QTest::newRow("beside a recording value") << "creationdate_colon.mov"
                                              << "1904-01-01T00:00:00Z";
    QTest::newRow("moov after the media data") << "moov_last.mov"
                                               << "1904-01-01T00:00:00Z";
}

void MovieFixturesTest::readsMovieHeaderCreationTime() {
    QFETCH(QString, file);
    QFETCH(QString, expected);

    const MovieMetadata metadata = readMovieMetadata(fixture(file));

    QVERIFY(metadata.movieHeaderCreationTime.has_value());
    // The time spec matters to the next comparison too: Qt writes the trailing Z of an ISO date
    // only for UTC.
    QCOMPARE(metadata.movieHeaderCreationTime->timeSpec(), Qt::UTC);
    QCOMPARE(metadata.movieHeaderCreationTime->toString(Qt::ISODate), expected);
}

void MovieFixturesTest::yieldsNothingForPathsThatAreNoMovie_data() {
    QTest::addColumn<QString>("name");

    QTest::newRow("missing") << "missing.mov";
    QTest::newRow("folder") << "folder.mov";
    QTest::newRow("named pipe") << "pipe.mov";
    QTest::newRow("empty file") << "empty.mov";
    QTest::newRow("no permission") << "locked.mov";
    QTest::newRow("empty path") << "";
}

// The whole set of odd entries is created anew for each row, although a row reads just one of
// them. Nothing creates missing.mov.
void MovieFixturesTest::yieldsNothingForPathsThatAreNoMovie() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("folder.mov"));
    // Opening a pipe for reading would wait for a writer that never comes.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe.mov")).constData(), 0600), 0);
    QFile empty(dir.filePath("empty.mov"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), dir.filePath("locked.mov")));
    QVERIFY(QFile::setPermissions(dir.filePath("locked.mov"), QFileDevice::Permissions{}));
    // The name is tested first so that && never opens the other entries here; opening pipe.mov
    // this way would block the test. Root can read a file with no permission bits, in which case
    // the row has nothing to show.
    if (name == "locked.mov" && QFile(dir.filePath(name)).open(QIODevice::ReadOnly)) {
        QSKIP("running as root: permissions do not keep this process from reading the file");
    }

    // The empty name goes in as it is. Joined to the directory it would name the directory itself
    // and repeat the folder row.
    const MovieMetadata metadata = readMovieMetadata(name.isEmpty() ? name : dir.filePath(name));

    QVERIFY(metadata.formats.empty());
    QCOMPARE(metadata.bytesRead, 0);
}

void MovieFixturesTest::truncatedFixtureYieldsWholeItemsOnly_data() {
    QTest::addColumn<QString>("file");

    QTest::newRow("phone layout") << "phone_layout.mov";
    QTest::newRow("two formats") << "two_formats.mov";
}

void MovieFixturesTest::truncatedFixtureYieldsWholeItemsOnly() {
    QFETCH(QString, file);
    QFile movie(fixture(file));
    QVERIFY(movie.open(QIODevice::ReadOnly));
    const QByteArray bytes = movie.readAll();
    const MovieMetadata whole = readBytes(bytes);
    QVERIFY(!whole.formats.empty());

    // Tries each length from 0 to one byte short of the file. The full length is left out because
    // an uncut movie has formats and does not stop early, which would fail the second check below.
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        const MovieMetadata part = readBytes(bytes.first(size));
        const QByteArray where = QByteArray("cut at ") + QByteArray::number(size);
        // An item cut in half must be dropped, not returned with a shortened value: what remains
        // has to be a leading part of the whole movie's items, format by format.
        QVERIFY2(isPrefixPerFormat(part, whole), where);
        // The moov comes last: a cut anywhere in it is noticed, not taken for a shorter movie.
        QVERIFY2(part.stoppedEarly || part.formats.empty(), where);
        QVERIFY2(part.bytesRead <= size, where);
    }
}

// The bridge reads through the descriptor it also writes the creation date through: the read must
// not move its offset, and a file shorter than the size given (it shrank after the size was taken)
// is noticed, not read past.
void MovieFixturesTest::descriptorIsReadInPlace() {
    const QTemporaryDir dir;
    const QString path = dir.filePath("movie.mov");
    QVERIFY(QFile::copy(fixture("moov_last.mov"), path));
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(descriptor >= 0);
    // The size is taken once, before the file shrinks, and passed to both reads, so the second
    // read gets a size that is too large by half the file.
    const qint64 size = QFileInfo(path).size();
    // An offset of 5 rather than 0 also exposes a reader that moves the offset and then rewinds to
    // the start.
    QCOMPARE(::lseek(descriptor, 5, SEEK_SET), 5);

    const MovieMetadata whole = readMovieMetadata(descriptor, size);
    // This truncates the same file that the descriptor has open, so the next read meets the early
    // end.
    QVERIFY(QFile::resize(path, size / 2));
    const MovieMetadata shrunk = readMovieMetadata(descriptor, size);

    // Checked after both reads, so neither the complete nor the interrupted one may move the
    // offset.
    QCOMPARE(::lseek(descriptor, 0, SEEK_CUR), 5);
    ::close(descriptor);
    QCOMPARE(lines(whole), lines(readMovieMetadata(fixture("moov_last.mov"))));
    QVERIFY(!whole.formats.empty() && !whole.stoppedEarly);
    // The moov is at the end of this movie, so the half that is left yields no items, and the
    // early stop must be reported.
    QVERIFY(shrunk.formats.empty() && shrunk.stoppedEarly);
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc file below is
// included because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(MovieFixturesTest)
#include "tst_movie_fixtures.moc"
