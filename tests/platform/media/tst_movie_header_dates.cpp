/*
 * Checks the rewriting of creation dates inside a movie file: finding them, planning the byte
 * changes and writing them in place. findHeaderDates lists binary header fields and date texts,
 * planHeaderDates turns that list and a target time into patches, and replaceBytes applies them to
 * an open RegularFile. Input comes from sample movies or from small movies assembled box by box,
 * for cases such as version 1 headers and damaged ones. Movies to be written to are first placed
 * in a temporary directory, so the samples stay as they are.
 */
#include "platform/files/in_place_bytes.h"
#include "platform/files/regular_file.h"
#include "platform/media/movie_header_dates.h"
#include "tests/support/box_builder.h"
#include "tests/support/fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using namespace dalvane::media;
using namespace dalvane::media::box_builder;
using dalvane::files::ByteReplacement;
using dalvane::files::RegularFile;
using dalvane::testing::fixture;

namespace {

using Field = HeaderTimeField::Box;

// A header box of the version's width: version and flags, the creation time, then zeros.
QByteArray headerBox(QByteArrayView type, quint8 version, quint64 creationTime) {
    // The version takes the top byte and the flags the lower three, so version 1 gives 0x01000000.
    // Any version other than 1 gets the 32-bit layout, which lets a test build a header with the
    // unknown version 2.
    const QByteArray versionAndFlags = be32(quint32(version) << 24);
    // The zeros fill the body up to the full length of an mvhd: 4 + 8 + 100 = 112 bytes for
    // version 1, 4 + 4 + 92 = 100 otherwise. The tkhd and mdhd boxes use the same padding.
    return version == 1
               ? box(type, versionAndFlags + be64(creationTime) + QByteArray(100, '\0'))
               : box(type, versionAndFlags + be32(quint32(creationTime)) + QByteArray(92, '\0'));
}

// 2023-06-10T08:15:30Z in seconds since 1904-01-01.
constexpr quint64 june2023 = 3769229730;

// A track with a track header and a media header, and a sample table with 64-bit chunk offsets.
QByteArray track(quint8 version, quint64 creationTime) {
    // The two dates sit at different depths, tkhd directly in the trak and mdhd one level down in
    // the mdia, so a search has to descend to find both.
    return box("trak",
               {headerBox("tkhd", version, creationTime),
                box("mdia", {headerBox("mdhd", version, creationTime),
                             box("minf", {box("stbl", {fullBox("co64", be32(1) + be64(16))})})})});
}

// Writes the bytes under a fixed name, so a second call with the same directory replaces the first
// file. The QFile is closed when the function returns, which flushes the data before a caller
// opens the path. A failed write gives an empty path.
QString pathOf(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("crafted.mov"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

// The descriptor is closed before the dates are returned, so callers work only with what the
// search has collected.
HeaderDates datesOf(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const HeaderDates dates = findHeaderDates(descriptor, QFileInfo(path).size());
    ::close(descriptor);
    return dates;
}

// Each field as "box@width=UTC time", each text as "text|left" or "text|writable".
QStringList describe(const HeaderDates& dates) {
    // Indexed by the numeric value of HeaderTimeField::Box, so the names must stay in the order of
    // its enumerators.
    static const QStringList names{QStringLiteral("mvhd"), QStringLiteral("tkhd"),
                                   QStringLiteral("mdhd")};
    QStringList lines;
    for (const HeaderTimeField& field : dates.fields) {
        lines << QStringLiteral("%1@%2=%3")
                     .arg(names.at(int(field.box)))
                     .arg(field.width)
                     .arg(field.instant()->toString(Qt::ISODate));
    }
    // Texts follow the fields whatever their place in the file. An empty leftReason marks a text
    // that can be rewritten; otherwise the text is reported but left alone.
    for (const HeaderDateText& text : dates.texts) {
        lines << QString::fromLatin1(text.text) + (text.leftReason.isEmpty()
                                                       ? QStringLiteral("|writable")
                                                       : QStringLiteral("|left"));
    }
    return lines;
}

// Carries a plan over to the type that replaceBytes takes. The bytes seen while planning become
// the expected ones, which are compared with the file before writing.
std::vector<ByteReplacement> replacementsOf(const HeaderPlan& plan) {
    std::vector<ByteReplacement> replacements;
    for (const BytePatch& patch : plan.patches) {
        replacements.push_back({patch.offset, patch.before, patch.after});
    }
    return replacements;
}

} // namespace

class TestMovieHeaderDates : public QObject {
    Q_OBJECT

private slots:
    // A row fills either the file or the crafted column and leaves the other empty; findsEveryDate
    // picks the source by whether the file name is empty.
    void findsEveryDate_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("crafted");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<HeaderRefusal>("refusal");

        const QString june = QStringLiteral("2023-06-10T08:15:30Z");
        const QStringList threeOfJune{"mvhd@4=" + june, "tkhd@4=" + june, "mdhd@4=" + june};
        QTest::newRow("mp4, moov last")
            << "header_only.mp4" << QByteArray() << threeOfJune << HeaderRefusal::None;
        // The movie fragments add no dates of their own: the expected list is the same as for the
        // plain MP4.
        QTest::newRow("fragmented (moof)")
            << "fragmented.mp4" << QByteArray() << threeOfJune << HeaderRefusal::None;
        QTest::newRow("co64, key text")
            << "co64.mov" << QByteArray()
            << QStringList{"mvhd@4=1904-01-01T00:00:00Z", "tkhd@4=1904-01-01T00:00:00Z",
                           "mdhd@4=1904-01-01T00:00:00Z", "2024-05-01T09:30:00+0900|writable"}
            << HeaderRefusal::None;
        QTest::newRow("moov first, zero header")
            << "moov_first.mov" << QByteArray()
            << QStringList{"mvhd@4=1904-01-01T00:00:00Z", "tkhd@4=1904-01-01T00:00:00Z",
                           "mdhd@4=1904-01-01T00:00:00Z", "2019-12-31T23:59:59+00:00|writable"}
            << HeaderRefusal::None;
        QTest::newRow("user data day and key")
            << "two_formats.mov" << QByteArray()
            << QStringList{"mvhd@4=1904-01-01T00:00:00Z", "tkhd@4=1904-01-01T00:00:00Z",
                           "mdhd@4=1904-01-01T00:00:00Z", "2018-08-08T08:08:08+08:00|writable",
                           "2018-08-08T08:08:08+08:00|writable"}
            << HeaderRefusal::None;
        QTest::newRow("phone layout key")
            << "phone_layout.mov" << QByteArray()
            << QStringList{"mvhd@4=1904-01-01T00:00:00Z", "tkhd@4=1904-01-01T00:00:00Z",
                           "mdhd@4=1904-01-01T00:00:00Z", "2021-03-14T15:09:26+01:00|writable"}
            << HeaderRefusal::None;
        // A text without a zone names no definite instant, so it is marked as left. That is no
        // reason to refuse the movie, and its three header fields are still listed.
        QTest::newRow("text without zone")
            << "creationdate_nozone.mov" << QByteArray()
            << QStringList{"mvhd@4=1904-01-01T00:00:00Z", "tkhd@4=1904-01-01T00:00:00Z",
                           "mdhd@4=1904-01-01T00:00:00Z", "2024-05-01T09:30:00|left"}
            << HeaderRefusal::None;

        const QString juneV1 = QStringLiteral("@8=") + june;
        // The track comes before the mvhd here, yet the mvhd is expected first, so the list does
        // not simply follow file order. The width of 8 is the 64-bit time of version 1.
        QTest::newRow("version 1, header after the track")
            << QString() << movie({track(1, june2023), headerBox("mvhd", 1, june2023)})
            << QStringList{"mvhd" + juneV1, "tkhd" + juneV1, "mdhd" + juneV1}
            << HeaderRefusal::None;
        QTest::newRow("compressed header")
            << QString()
            << movie({box("cmov", {box("dcom", QByteArray("zlib")), box("cmvd", be32(0))})})
            << QStringList() << HeaderRefusal::Compressed;
        QTest::newRow("no moov") << QString() << ftyp() + box("mdat", QByteArray(32, '\x01'))
                                 << QStringList() << HeaderRefusal::NoHeader;
        // The track has two readable dates, but without an mvhd none of them is reported.
        QTest::newRow("moov without mvhd")
            << QString() << movie({track(0, june2023)}) << QStringList() << HeaderRefusal::NoHeader;
        QTest::newRow("unknown version") << QString() << movie({headerBox("mvhd", 2, june2023)})
                                         << QStringList() << HeaderRefusal::UnknownVersion;
        // The tkhd body ends after its 4 bytes of version and flags, where the creation time would
        // begin. The sound mvhd before it is not reported either: a refusal comes with an empty
        // list, never a partial one.
        QTest::newRow("track header cut short")
            << QString()
            << movie({headerBox("mvhd", 0, june2023), box("trak", {box("tkhd", be32(0))})})
            << QStringList() << HeaderRefusal::Unreadable;
    }

    void findsEveryDate() {
        QFETCH(QString, file);
        QFETCH(QByteArray, crafted);
        QFETCH(QStringList, expected);
        QFETCH(HeaderRefusal, refusal);
        QTemporaryDir dir;
        const HeaderDates dates = datesOf(file.isEmpty() ? pathOf(dir, crafted) : fixture(file));
        QCOMPARE(dates.refusal, refusal);
        QCOMPARE(describe(dates), expected);
        // A reason is given exactly when the search refuses, so a caller can show it without a
        // special case.
        QCOMPARE(dates.refusalReason().isEmpty(), refusal == HeaderRefusal::None);
    }

    void rewritesTextInItsOwnForm_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");

        // 2024-05-01T07:30:00.250Z, in each text's own zone and form.
        QTest::newRow("offset without colon")
            << QByteArray("2023-11-20T18:05:42+0100") << QByteArray("2024-05-01T08:30:00+0100");
        QTest::newRow("offset with colon")
            << QByteArray("2024-01-01T00:00:00+09:00") << QByteArray("2024-05-01T16:30:00+09:00");
        // Eight hours back from 07:30Z is 23:30 on the day before, so the date has to change along
        // with the time, here across a month end.
        QTest::newRow("negative, day before")
            << QByteArray("2022-07-04T06:15:00-08:00") << QByteArray("2024-04-30T23:30:00-08:00");
        QTest::newRow("zone letter")
            << QByteArray("2024-05-01T00:30:00Z") << QByteArray("2024-05-01T07:30:00Z");
        QTest::newRow("space, fraction") << QByteArray("2024-05-01 09:30:00.123+0900")
                                         << QByteArray("2024-05-01 16:30:00.250+0900");
        // The fraction keeps its number of digits: 250 milliseconds become .250 in the row above
        // and .250000 here.
        QTest::newRow("long fraction") << QByteArray("2024-05-01T09:30:00.000000Z")
                                       << QByteArray("2024-05-01T07:30:00.250000Z");
        // From here on, an empty expected value stands for a refusal to rewrite: without a zone,
        // with colons in the date, or with only a year.
        QTest::newRow("no zone") << QByteArray("2024-05-01T09:30:00") << QByteArray();
        QTest::newRow("exif colons") << QByteArray("2024:05:01 09:30:00+02:00") << QByteArray();
        QTest::newRow("year only") << QByteArray("2024") << QByteArray();
    }

    void rewritesTextInItsOwnForm() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        const QDateTime moment(QDate(2024, 5, 1), QTime(7, 30, 0, 250), Qt::UTC);
        const std::optional<QByteArray> rewritten = rewrittenDateText(text, moment);
        QCOMPARE(rewritten.value_or(QByteArray()), expected);
        // The length must not change, because the text is overwritten where it stands and a longer
        // one would run into the bytes behind it.
        QVERIFY(!rewritten || rewritten->size() == text.size());
    }

    void plansOnlyWhatDiffers() {
        // The texts name 2018-08-08T00:08:08Z; the headers hold zero.
        const HeaderDates dates = datesOf(fixture(QStringLiteral("two_formats.mov")));
        const QDateTime named(QDate(2018, 8, 8), QTime(0, 8, 8), Qt::UTC);
        // 08:08:08+08:00 is 00:08:08Z, so both texts already say the right time and only the mvhd,
        // tkhd and mdhd fields need a patch.
        QCOMPARE(planHeaderDates(dates, named).patches.size(), std::size_t(3));
        // A minute later the two texts are wrong as well: 3 fields + 2 texts = 5 patches.
        QCOMPARE(planHeaderDates(dates, named.addSecs(60)).patches.size(), std::size_t(5));
        // The number below is 2023-06-10T08:15:30Z in Unix time, the value already in all three
        // fields, so the plan is empty.
        const HeaderDates june = datesOf(fixture(QStringLiteral("header_only.mp4")));
        QVERIFY(planHeaderDates(june, QDateTime::fromSecsSinceEpoch(1'686'384'930, Qt::UTC))
                    .patches.empty());
        // A 32-bit field cannot hold a time past February 2040; nothing is planned then.
        const HeaderPlan late =
            planHeaderDates(dates, QDateTime(QDate(2041, 1, 1), QTime(0, 0), Qt::UTC));
        // The two texts could express the year 2041, but the plan is all or nothing: a field that
        // cannot hold the time stops the texts from being changed too.
        QVERIFY(!late.refusal.isEmpty());
        QVERIFY(late.patches.empty());
        // A text that cannot be rewritten is listed in textsLeft and does not hold up the three
        // header fields.
        const HeaderPlan left =
            planHeaderDates(datesOf(fixture(QStringLiteral("creationdate_nozone.mov"))), named);
        QCOMPARE(left.textsLeft.size(), std::size_t(1));
        QCOMPARE(left.patches.size(), std::size_t(3));
    }

    void writesInPlace_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("crafted");
        QTest::newRow("moov last") << "header_only.mp4" << QByteArray();
        QTest::newRow("moov first") << "moov_first.mov" << QByteArray();
        QTest::newRow("fragmented") << "fragmented.mp4" << QByteArray();
        QTest::newRow("co64 and key text") << "co64.mov" << QByteArray();
        QTest::newRow("two texts") << "two_formats.mov" << QByteArray();
        QTest::newRow("version 1")
            << QString() << movie({headerBox("mvhd", 1, june2023), track(1, june2023)});
    }

    void writesInPlace() {
        QFETCH(QString, file);
        QFETCH(QByteArray, crafted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("movie.mov"));
        if (file.isEmpty()) {
            QFile::rename(pathOf(dir, crafted), path);
        } else {
            QVERIFY(QFile::copy(fixture(file), path));
            // QFile::copy takes over the permissions of its source, so the copy of a read-only
            // sample could not be opened for writing without this.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        auto opened = RegularFile::open(path);
        // The reference points into the variant, so opened has to live as long as movie is used.
        // If opening failed, std::get throws and the test fails here.
        const RegularFile& movie = std::get<RegularFile>(opened);
        // The moment is a whole second because the header fields count whole seconds; with a
        // fraction the comparison of instants further down would not hold.
        const QDateTime moment(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC);
        // Searching and writing go through the same open file, so the offsets in the plan belong
        // to the file that is then changed.
        const HeaderPlan plan =
            planHeaderDates(findHeaderDates(movie.descriptor(), movie.identity().size), moment);
        QVERIFY(!plan.patches.empty());
        // An empty optional means the write succeeded; otherwise it holds the failure.
        QCOMPARE(dalvane::files::replaceBytes(movie, replacementsOf(plan)), std::nullopt);

        // Opening the file again starts at its beginning with an empty buffer, so this reads what
        // is now stored.
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray after = original.readAll();
        QCOMPARE(after.size(), before.size());
        // Only the planned bytes differ.
        QByteArray expected = before;
        // Applies the plan to the old bytes in memory. The replaced length equals the length of
        // the new bytes, so nothing behind a patch moves and the result can be compared byte for
        // byte.
        for (const BytePatch& patch : plan.patches) {
            expected.replace(patch.offset, patch.after.size(), patch.after);
        }
        QVERIFY(after == expected);
        // Searches the written file afresh, which shows that the boxes can still be parsed and
        // that the fields hold the new time.
        const HeaderDates now = datesOf(path);
        QVERIFY(!now.fields.empty());
        for (const HeaderTimeField& field : now.fields) {
            QCOMPARE(field.instant(), moment);
        }
        // Planning again for the same moment finds nothing to do, which covers the texts as well
        // as the fields.
        QVERIFY(planHeaderDates(now, moment).patches.empty());
    }

    // The bytes are checked before anything is written: a range that no longer holds what was
    // planned refuses the whole write.
    void refusesBytesNotAsPlanned() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("movie.mp4"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("header_only.mp4")), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        auto opened = RegularFile::open(path);
        const RegularFile& movie = std::get<RegularFile>(opened);
        std::vector<ByteReplacement> replacements = replacementsOf(
            planHeaderDates(findHeaderDates(movie.descriptor(), movie.identity().size),
                            QDateTime(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC)));
        // Flips one bit in the expected bytes of the last replacement only. The earlier ones still
        // match, so code that checked and wrote them one at a time would already have changed the
        // file before noticing.
        replacements.back().expected[0] = char(replacements.back().expected[0] ^ 0x40);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const auto failure = dalvane::files::replaceBytes(movie, replacements);
        QVERIFY(failure);
        // The wording is part of the test, so a change to the message in replaceBytes has to be
        // made here too.
        QVERIFY(failure->description.contains(QStringLiteral("another program changed it")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares the complete content, which proves that the replacements with matching bytes
        // were not written either.
        QVERIFY(file.readAll() == before);
    }
};

QTEST_GUILESS_MAIN(TestMovieHeaderDates)
#include "tst_movie_header_dates.moc"
