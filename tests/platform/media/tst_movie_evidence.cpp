// The other dates a movie carries, read only when asked: XMP packets, GoPro's zone and GPS time,
// the movie's length, Sony's XML, and the sidecars beside it.
#include "platform/files/folder_listings.h"
#include "platform/media/embedded_dates.h"
#include "platform/media/movie_metadata_reader.h"
#include "platform/media/sidecar_dates.h"
#include "tests/platform/media/metadata_lines.h"
#include "tests/support/box_builder.h"
#include "tests/support/folder_times.h"

#include <QTemporaryDir>
#include <QTest>

using namespace dalvane::media;
using namespace dalvane::media::box_builder;
using dalvane::files::FolderListings;
using dalvane::testing::settleFolder;
using Kind = dalvane::media::Evidence::Kind;

namespace {

// The payload of an XMP `uuid` box opens with these sixteen bytes; the rows below prepend them by
// hand, so that the same text under another user type can show that the reader checks them.
const QByteArray xmpUuid = QByteArray::fromHex("BE7ACFCB97A942E89C71999491E3AFAC");

// The edit times come first and carry other values, so a reader that took the first date it met
// would report 2025. The three recording dates appear both as attributes and as an element,
// because XMP allows either form.
const QByteArray packet = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF><rdf:Description
 xmp:ModifyDate="2025-01-01T10:00:00+01:00" xmp:MetadataDate="2025-01-01T10:00:00+01:00"
 xmp:CreateDate="2024-05-01T09:30:00+02:00"><photoshop:DateCreated>2024-05-01T09:30:00.5+02:00</photoshop:DateCreated>
 <exif:DateTimeOriginal>2024-05-01T09:30:00</exif:DateTimeOriginal></rdf:Description></rdf:RDF></x:xmpmeta>)";

// The user type of the box of user media data in `moov`.
const QByteArray userMediaUuid = "USMT" + QByteArray::fromHex("21D24FCEBB88695CFAC9C740");

// An item of an `MTDT` box: its size, tag, language, encoding (0: binary), value.
QByteArray mtdtItem(quint32 tag, const QByteArray& value) {
    // The size counts the item's own ten header bytes (2 + 4 + 2 + 2) as well as the value, so a
    // two-byte zone makes an item of 12. A reader steps to the next item by this size alone.
    return be16(quint16(10 + value.size())) + be32(tag) + be16(0x55C4) + be16(0) + value;
}

// A `uuid` box of user media data whose `MTDT` holds `items`.
QByteArray userMedia(const QList<QByteArray>& items) {
    // The user type stands before the inner box, and the count of items before the items
    // themselves.
    return box("uuid", userMediaUuid + box("MTDT", be16(quint16(items.size())) + concat(items)));
}

// A GPMF entry: key, type, size of one sample, repeat, the data padded to 32 bits.
QByteArray klv(QByteArrayView key, char type, quint8 sampleSize, quint16 repeat,
               const QByteArray& data) {
    // Padding follows the data without being counted: `sampleSize` times `repeat` still gives the
    // unpadded length. Nine bytes get (4 - 1) % 4 = 3 zeros; eight get (4 - 0) % 4 = 0, where the
    // outer modulo keeps a full group of four from being added.
    QByteArray padded = data;
    padded.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
    return key.toByteArray() + type + char(sampleSize) + be16(repeat) + padded;
}

// A container has type 0 and sample size 1, so its repeat is the byte count of its children and
// must fit 16 bits. No padding is needed here, since children built by `klv` or `nested` already
// end on a multiple of four.
QByteArray nested(QByteArrayView key, const QByteArray& children) {
    return key.toByteArray() + '\0' + char(1) + be16(quint16(children.size())) + children;
}

// Creation and modification are both zero, so the header yields a length and no modification date.
// The length in seconds is `duration` over `timeScale`.
QByteArray mvhd(quint32 timeScale, quint32 duration) {
    return box("mvhd", be32(0) + be32(0) + be32(0) + be32(timeScale) + be32(duration) +
                           QByteArray(80, '\0'));
}

// How a telemetry track's payloads lie in its chunks.
enum class Chunks { OneEach, AllInOne, OneEachWide };

// A telemetry track whose payloads of `sizes` lie one after another from `offset`, one a second.
QByteArray telemetryTrack(quint64 offset, const QList<quint32>& sizes,
                          Chunks chunks = Chunks::OneEach) {
    // A leading zero in `stsz` says that the samples differ in size and that a table of sizes
    // follows its count.
    QByteArray sizeTable = be32(0) + be32(quint32(sizes.size()));
    QList<quint64> chunkOffsets;
    quint64 at = offset;
    for (const quint32 size : sizes) {
        sizeTable += be32(size);
        // With all payloads in one chunk only the first offset is listed; a reader has to find the
        // others by adding up the sizes before them. Otherwise each payload starts a chunk of its
        // own.
        if (chunks != Chunks::AllInOne || chunkOffsets.isEmpty()) {
            chunkOffsets << at;
        }
        at += size;
    }
    // `OneEachWide` writes the same offsets as 64-bit numbers; the box type chosen further down
    // must change with them, or the entries would be read at the wrong width.
    QByteArray offsetTable = be32(quint32(chunkOffsets.size()));
    for (const quint64 chunk : chunkOffsets) {
        offsetTable += chunks == Chunks::OneEachWide ? be64(chunk) : be32(quint32(chunk));
    }
    // The single `stsc` entry holds from chunk 1 on, so this number and the count of chunk offsets
    // must multiply to the count of payloads.
    const quint32 perChunk = chunks == Chunks::AllInOne ? quint32(sizes.size()) : 1;
    // The media runs at 1000 units a second and each sample lasts 1001, which is the 1.001 s
    // spacing that the GPS rows are measured against. The sample entry `gpmd` is what sets this
    // track apart from the one `videoTrack` builds.
    return box(
        "trak",
        {box("tkhd", QByteArray(84, '\0')),
         box("mdia",
             {fullBox("mdhd", be32(0) + be32(0) + be32(1000) + be32(1001 * quint32(sizes.size())) +
                                  be32(0)),
              hdlr("meta"),
              box("minf",
                  {box("stbl", {fullBox("stsd", be32(1) + box("gpmd", QByteArray(8, '\0'))),
                                fullBox("stts", be32(1) + be32(quint32(sizes.size())) + be32(1001)),
                                fullBox("stsc", be32(1) + be32(1) + be32(perChunk) + be32(1)),
                                fullBox("stsz", sizeTable),
                                fullBox(chunks == Chunks::OneEachWide ? "co64" : "stco",
                                        offsetTable)})})})});
}

// A GPS stream as HERO5 to HERO10 and the Max write it: fix, UTC time, precision, readings.
// HERO5 writes GPSU as characters, later cameras as a date type.
QByteArray gps5Payload(quint32 fix, const QByteArray& time, char timeType = 'U') {
    // The accelerometer stream comes first, so the reader has to pass over a stream without GPS
    // keys to reach the right one. `time` must be 16 characters long, the sample size declared for
    // GPSU; `timeType` changes only the type letter, not the bytes.
    return nested("DEVC",
                  klv("DVNM", 'c', 1, 4, "HERO") +
                      nested("STRM", klv("ACCL", 's', 6, 2, QByteArray(12, '\0'))) +
                      nested("STRM", klv("GPSF", 'L', 4, 1, be32(fix)) +
                                         klv("GPSU", timeType, 16, 1, time) +
                                         klv("GPSP", 'S', 2, 1, be16(fix != 0 ? 250 : 9999)) +
                                         klv("GPS5", 'l', 20, 1, QByteArray(20, '\0'))));
}

// GPS9 as HERO11 and later write it: each reading carries its day, time and fix.
QByteArray gps9Payload(quint16 fix, qint32 days, qint32 milliseconds) {
    // TYPE spells out one reading: seven 4-byte fields and two 2-byte ones, 7 * 4 + 2 * 2 = 32
    // bytes, the sample size given to GPS9. The day and the milliseconds are the sixth and seventh
    // fields, the fix is the last. The stream stands alone, without a DEVC around it.
    return nested("STRM", klv("TYPE", 'c', 1, 9, "lllllllSS") +
                              klv("GPS9", '?', 32, 1,
                                  QByteArray(20, '\0') + be32(quint32(days)) +
                                      be32(quint32(milliseconds)) + be16(0) + be16(fix)));
}

// A track with a sample table but no telemetry: its sample entry is `avc1`, and its one sample
// points at the start of the file. It goes before the telemetry track, so that the reader must
// choose by content and not take the first track.
QByteArray videoTrack() {
    return box(
        "trak",
        {box("mdia",
             {box("minf", {box("stbl", {fullBox("stsd", be32(1) + box("avc1", QByteArray(8, '\0'))),
                                        fullBox("stsz", be32(0) + be32(1) + be32(4)),
                                        fullBox("stco", be32(1) + be32(0))})})})});
}

// ftyp, an mdat holding `payloads` one after another, then moov with `moovChildren`; the first
// payload's offset is where the mdat's payload begins.
QByteArray withPayloads(const QList<QByteArray>& payloads,
                        const std::function<QList<QByteArray>(quint64, QList<quint32>)>& moov) {
    // The 8 bytes are the size and type of the `mdat` header. Because `mdat` comes before `moov`,
    // the offsets do not depend on how large `moov` turns out; with the boxes the other way round
    // they could not be known before `moov` was built.
    const quint64 offset = quint64(ftyp().size() + 8);
    QList<quint32> sizes;
    for (const QByteArray& payload : payloads) {
        sizes << quint32(payload.size());
    }
    return ftyp() + box("mdat", concat(payloads)) + box("moov", moov(offset, sizes));
}

// Reads the bytes as an open device with evidence asked for; the tests compare it with
// `testing::readBytes`, which stands for the read without evidence.
MovieMetadata readWithEvidence(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readMovieMetadata(buffer, {.collectEvidence = true});
}

} // namespace

// Lets the QTest columns and QFETCH carry a list of evidence. It stands outside the unnamed
// namespace because the macro specializes a Qt template at global scope.
Q_DECLARE_METATYPE(std::vector<dalvane::media::Evidence>)

class TestMovieEvidence : public QObject {
    Q_OBJECT

private slots:
    void readsTheEvidence_data() {
        QTest::addColumn<QByteArray>("movie");
        QTest::addColumn<std::vector<Evidence>>("expected");

        // 7500 units at 600 a second are 12.5 s, written with three decimals.
        QTest::newRow("the length from the movie header")
            << movie({mvhd(600, 7500)}) << std::vector<Evidence>{{Kind::MovieDuration, "12.500"}};
        // 2024-05-01T07:30:00Z created, modified two hours later: named; alike or zero: not.
        QTest::newRow("a header modified apart from its creation")
            << movie({box("mvhd", be32(0) + be32(3797393400) + be32(3797400600) + be32(600) +
                                      be32(600) + QByteArray(80, '\0'))})
            << std::vector<Evidence>{{Kind::MovieDuration, "1.000"},
                                     {Kind::MovieHeaderModified, "2024-05-01T09:30:00Z"}};
        // Only the creation time differs from the row above, so this row shows that the
        // modification date is left out because the two agree.
        QTest::newRow("a header modified as created")
            << movie({box("mvhd", be32(0) + be32(3797400600) + be32(3797400600) + be32(600) +
                                      be32(600) + QByteArray(80, '\0'))})
            << std::vector<Evidence>{{Kind::MovieDuration, "1.000"}};
        // The expected list is compared in order and in full, so a modify or metadata date
        // slipping in would fail the row. Zone and fraction stay exactly as the packet writes
        // them.
        QTest::newRow("XMP in user data: recording dates, never edit times")
            << movie({box("udta", {box("XMP_", packet)})})
            << std::vector<Evidence>{{Kind::XmpCreateDate, "2024-05-01T09:30:00+02:00"},
                                     {Kind::XmpPhotoshopDateCreated, "2024-05-01T09:30:00.5+02:00"},
                                     {Kind::XmpExifDateTimeOriginal, "2024-05-01T09:30:00"}};
        // This packet lies outside `moov`, so the reader has to go on through the top-level boxes
        // after it.
        QTest::newRow("XMP in the top-level uuid box after moov")
            << movie({}) + box("uuid", xmpUuid + R"(<x xmp:CreateDate="2024-05-01T09:30:00Z"/>)")
            << std::vector<Evidence>{{Kind::XmpCreateDate, "2024-05-01T09:30:00Z"}};
        QTest::newRow("another uuid box holds no XMP")
            << movie({}) + uuidBox(R"(<x xmp:CreateDate="2024-05-01T09:30:00Z"/>)")
            << std::vector<Evidence>{};
        // The zone is a signed 16-bit number: -300 goes in as its two's complement and has to come
        // out negative, not as 65236.
        QTest::newRow("GoPro's zone in its settings")
            << movie({box("udta", {box("GPMF", nested("DEVC", klv("DVNM", 'c', 1, 4, "HERO") +
                                                                  klv("TZON", 's', 2, 1,
                                                                      be16(quint16(-300)))))})})
            << std::vector<Evidence>{{Kind::GoProTimeZone, "-300"}};
        // The offset of 1 MiB lies far beyond these few hundred bytes. Such a sample gives neither
        // a time nor a reason, and `readsTheEvidence` also checks that the read does not count as
        // stopped early.
        QTest::newRow("a sample past the end of the file: no GPS time, the rest still read")
            << movie({telemetryTrack(1 << 20, {40, 40}),
                      box("udta", {box("\251day", userDataText(0, "2024"))})})
            << std::vector<Evidence>{};
        // The zone is the second item, so it is found only if the first is stepped over by its
        // size. It counts minutes from UTC: 60 becomes +01:00.
        QTest::newRow("Sony's zone tag beside the header, after another item")
            << movie({mvhd(600, 600),
                      userMedia({mtdtItem(0x03, "2024/05/01 09:30:00"), mtdtItem(0x0B, be16(60))})})
            << std::vector<Evidence>{{Kind::MovieDuration, "1.000"},
                                     {Kind::SonyTimeZone, "+01:00"}};
        // -330 minutes are 5 hours and 30 minutes west; the sign has to be taken off before hours
        // and minutes are split, or the rest would carry it too.
        QTest::newRow("a zone west of UTC")
            << movie({userMedia({mtdtItem(0x0B, be16(quint16(-330)))})})
            << std::vector<Evidence>{{Kind::SonyTimeZone, "-05:30"}};
        // The item claims 40 bytes where only 12 are there (2 + 4 + 4 + 2). Its zone value is in
        // place and readable, yet it is dropped, because the size cannot be right.
        QTest::newRow("an item that runs past its box: no zone")
            << movie({box("uuid", userMediaUuid + box("MTDT", be16(1) + be16(40) + be32(0x0B) +
                                                                  be32(0) + be16(60)))})
            << std::vector<Evidence>{};
        QTest::newRow("Sony's XML in a top-level meta box")
            << movie({}) +
                   fullBox(
                       "meta",
                       concat(
                           {hdlr("nrtm"),
                            fullBox(
                                "xml ",
                                R"(<NonRealTimeMeta><CreationDate value="2024-05-01T09:30:00+09:00"/></NonRealTimeMeta>)")}))
            << std::vector<Evidence>{{Kind::SonyCreationDate, "2024-05-01T09:30:00+09:00"}};
    }

    // Each movie is read twice, with evidence and without: the first read must give exactly the
    // expected list, the second the same formats and an empty list.
    void readsTheEvidence() {
        QFETCH(QByteArray, movie);
        QFETCH(std::vector<Evidence>, expected);
        const MovieMetadata metadata = readWithEvidence(movie);
        QCOMPARE(metadata.evidence, expected);
        QVERIFY(!metadata.stoppedEarly);
        // Asked or not, the metadata is the same; unasked, there is no evidence.
        const MovieMetadata plain = testing::readBytes(movie);
        QCOMPARE(plain.formats, metadata.formats);
        QVERIFY(plain.evidence.empty());
    }

    // The GPS time of a telemetry track: the first payload with a fix whose time the next
    // payload's confirms, one spacing (1.001 s here) later, give or take half of one.
    void readsTheGpsTime_data() {
        // The layout travels as an int, and `readsTheGpsTime` casts it back to `Chunks`. The
        // payloads are whole GPMF entries; their offsets and sizes are worked out when the movie
        // is built.
        QTest::addColumn<QList<QByteArray>>("payloads");
        QTest::addColumn<int>("chunks");
        QTest::addColumn<std::vector<Evidence>>("expected");
        const auto time = [](const QString& text) {
            return std::vector<Evidence>{{Kind::GpsTime, text}};
        };
        // The `true` marks an entry that gives a reason in place of a date. The count in the text
        // is the number of payloads looked at, here all that the row supplies.
        const auto unused = [](int payloads) {
            return std::vector<Evidence>{
                {Kind::GpsTime,
                 QStringLiteral(
                     "not used: no steady GPS fix with a valid time in its first %1 samples")
                     .arg(payloads),
                 true}};
        };

        // The time is passed on as the camera's own digits, without a zone or a conversion.
        QTest::newRow("HERO5: GPSU as characters, a 3D fix from the first payload")
            << QList<QByteArray>{gps5Payload(3, "170412162357.000", 'c'),
                                 gps5Payload(3, "170412162358.001", 'c')}
            << int(Chunks::OneEach) << time("170412162357.000");
        // The next time may lie 1.001 s later, give or take 0.5005. From 14.000 to 16.470 is 2.470
        // s, so the first payload is refused; from 16.470 to 17.470 is 1.000 s, so the second is
        // taken.
        QTest::newRow("Max: the first payload seconds stale, payloads in one chunk")
            << QList<QByteArray>{gps5Payload(3, "240501073014.000"),
                                 gps5Payload(3, "240501073016.470"),
                                 gps5Payload(3, "240501073017.470")}
            << int(Chunks::AllInOne) << time("240501073016.470");
        // The first payload's time would be confirmed by the second, but it has no fix and is
        // passed over. A fix of 2 is enough.
        QTest::newRow("a 2D fix found in the second payload, through 64-bit offsets")
            << QList<QByteArray>{gps5Payload(0, "240501073010.000"),
                                 gps5Payload(2, "240501073011.000"),
                                 gps5Payload(2, "240501073012.000")}
            << int(Chunks::OneEachWide) << time("240501073011.000");
        // Days count from 2000-01-01: 8766 reach the start of 2024 and 121 more reach 1 May.
        // 27010000 ms are 7 h 30 min 10 s. Being numbers and not digits, they come out as an ISO
        // time in UTC.
        QTest::newRow("GPS9: its own fix, day and time")
            << QList<QByteArray>{gps9Payload(3, 8887, 27010000), gps9Payload(3, 8887, 27011000)}
            << int(Chunks::OneEach) << time("2024-05-01T07:30:10.000Z");
        // The two times are a plain second apart and would confirm each other; the missing fix
        // alone rules them out.
        QTest::newRow("no fix: the receiver's own clock is not used")
            << QList<QByteArray>{gps5Payload(0, "240501073010.000"),
                                 gps5Payload(0, "240501073011.000")}
            << int(Chunks::OneEach) << unused(2);
        // The fields run past their ranges: hour 25 with minute 61 and second 99, hour 25 with
        // minute 62, and a second of 60. They have the shape of a time and a fix beside them, so
        // only a range check refuses them.
        QTest::newRow("a fix, but clock fields that name no time")
            << QList<QByteArray>{gps5Payload(3, "240501256199.000"),
                                 gps5Payload(3, "240501256200.000"),
                                 gps5Payload(3, "240501235960.000")}
            << int(Chunks::OneEach) << unused(3);
        QTest::newRow("a fix in the last payload only: nothing confirms it")
            << QList<QByteArray>{gps5Payload(0, "240501073010.000"),
                                 gps5Payload(3, "240501073011.000")}
            << int(Chunks::OneEach) << unused(2);
        // Without a GPS stream there is no entry whatever; the reason is given only where GPS data
        // was there and could not be used.
        QTest::newRow("no GPS stream at all")
            << QList<QByteArray>{nested("STRM", klv("ACCL", 's', 6, 1, QByteArray(6, '\0'))),
                                 nested("STRM", klv("ACCL", 's', 6, 1, QByteArray(6, '\0')))}
            << int(Chunks::OneEach) << std::vector<Evidence>{};
    }

    void readsTheGpsTime() {
        QFETCH(QList<QByteArray>, payloads);
        QFETCH(int, chunks);
        QFETCH(std::vector<Evidence>, expected);
        const QByteArray movie = withPayloads(payloads, [chunks](quint64 offset,
                                                                 const QList<quint32>& sizes) {
            return QList<QByteArray>{videoTrack(), telemetryTrack(offset, sizes, Chunks(chunks))};
        });
        // Nothing else in these movies yields evidence, since they have no movie header, so the
        // list holds the GPS entry or nothing.
        QCOMPARE(readWithEvidence(movie).evidence, expected);
    }

    // A fault in one source of evidence drops that source alone: the metadata, the limits and
    // whether the read stopped early are those of a read without evidence.
    void evidenceNeverTakesFromTheMetadata_data() {
        QTest::addColumn<QByteArray>("movie");
        QTest::addColumn<std::vector<Evidence>>("expected");
        // A creation date that a read without evidence finds too. Most rows put it after the
        // fault, where it would be lost if the fault ended the walk through the boxes.
        const QByteArray metadata = quickTimeMeta({"com.apple.quicktime.creationdate"},
                                                  {item(1, {text("2024-05-01T09:30:00+02:00")})});
        const QString malformed = QStringLiteral("not read: its boxes are malformed");
        const QString pastBudget = QStringLiteral(
            "not read: the movie's other dates take more than 20000 boxes or 1048576 bytes");

        // A box needs at least 8 bytes for its own header, so a size of 3 can never be right. The
        // fault lies inside a track and is therefore reported under the GPS time.
        QTest::newRow("a 3-byte box inside a track, the metadata after it")
            << movie({box("trak", {box("mdia", {boxWithSize("minf", 3, {})})}), metadata})
            << std::vector<Evidence>{{Kind::GpsTime, malformed, true}};
        // The first track's `stsd` claims 9 bytes but has only its 8-byte header. Each track
        // answers for itself: the first leaves a reason, the second still gives its time.
        QTest::newRow("a telemetry track whose sample table breaks, then a good one")
            << withPayloads(
                   {gps5Payload(3, "240501073010.000"), gps5Payload(3, "240501073011.000")},
                   [&metadata](quint64 offset, const QList<quint32>& sizes) {
                       return QList<QByteArray>{
                           box("trak",
                               {box("mdia",
                                    {box("minf", {box("stbl", {boxWithSize("stsd", 9, {})})})})}),
                           telemetryTrack(offset, sizes), metadata};
                   })
            << std::vector<Evidence>{{Kind::GpsTime, malformed, true},
                                     {Kind::GpsTime, "240501073010.000"}};
        // Each packet is read up to 256 KiB: four fill the evidence's megabyte.
        QByteArray large = R"(<x xmp:CreateDate="2024-05-01T09:30:00Z"/>)";
        // The date stands at the front and spaces fill the packet to 300 KiB, more than is read of
        // it. Cutting the packet at 256 KiB therefore loses no date.
        large.append(QByteArray(qsizetype{300} * 1024 - large.size(), ' '));
        const Evidence date{Kind::XmpCreateDate, "2024-05-01T09:30:00Z"};
        // 4 * 262144 = 1048576 bytes use up the budget exactly, so the fifth and sixth packets
        // each leave a reason, while the metadata behind them is still read in full.
        QTest::newRow("six large XMP packets before the metadata")
            << movie({box("udta", QList<QByteArray>(6, box("XMP_", large))), metadata})
            << std::vector<Evidence>{date,
                                     date,
                                     date,
                                     date,
                                     {Kind::XmpPacket, pastBudget, true},
                                     {Kind::XmpPacket, pastBudget, true}};
        // The fault is at the top level, in no source of evidence, so no reason is noted. The rest
        // of the check is that both reads agree on whether they stopped early.
        QTest::newRow("a box after moov that fits nowhere")
            << movie({metadata}) + boxWithSize("uuid", 3, {}) << std::vector<Evidence>{};
        // The `xml ` child claims 5 bytes, less than its own header. The fault stays inside the
        // `meta` box, whose outer size is sound, so the reader can go on to the XMP box after it.
        QTest::newRow("Sony's meta box with a broken child, then XMP")
            << movie({metadata}) + fullBox("meta", boxWithSize("xml ", 5, "<x/>")) +
                   box("uuid", xmpUuid + R"(<x xmp:CreateDate="2024-05-01T09:30:00Z"/>)")
            << std::vector<Evidence>{{Kind::SonyCreationDate, malformed, true}, date};
    }

    void evidenceNeverTakesFromTheMetadata() {
        QFETCH(QByteArray, movie);
        QFETCH(std::vector<Evidence>, expected);
        const MovieMetadata metadata = readWithEvidence(movie);
        const MovieMetadata plain = testing::readBytes(movie);
        QCOMPARE(metadata.evidence, expected);
        QCOMPARE(testing::lines(metadata), testing::lines(plain));
        // Without this check two empty results would compare equal, and a fault that lost the
        // metadata in both reads would pass unseen.
        QVERIFY(!testing::lines(plain).isEmpty());
        QCOMPARE(metadata.stoppedEarly, plain.stoppedEarly);
        QCOMPARE(metadata.limitsReached, plain.limitsReached);
    }

    // Sony's NonRealTimeMeta, read as XML: the `value` of the CreationDate element, nothing else.
    void readsSonyXml_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected"); // empty: none
        const QByteArray date = "2024-05-01T09:30:00+09:00";
        // Near misses surround the date: `lastUpdate` on the root holds another date, and
        // `Duration` also has a `value`. The default namespace applies to the element as well, so
        // it has to be found whatever namespace it is in.
        QTest::newRow("as the camera writes it")
            << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<NonRealTimeMeta xmlns="urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00" lastUpdate="2024-05-02T10:00:00+09:00">
<Duration value="300"/><CreationDate value="2024-05-01T09:30:00+09:00"/></NonRealTimeMeta>)")
            << QString(date);
        // A plain text search would stop at the date of 1999; an XML reader sees a comment and
        // passes over it.
        QTest::newRow("one in a comment first")
            << "<M><!-- <CreationDate value=\"1999-01-01T00:00:00Z\"/> --><CreationDate value=\"" +
                   date + "\"/></M>"
            << QString(date);
        // The attribute's whole name has to match, for a search for `value=` would hit the end of
        // `oldvalue=` first.
        QTest::newRow("oldvalue before value")
            << "<M><CreationDate oldvalue=\"1999-01-01T00:00:00Z\" value=\"" + date + "\"/></M>"
            << QString(date);
        QTest::newRow("oldvalue alone")
            << QByteArray("<M><CreationDate oldvalue=\"" + date + "\"/></M>") << QString();
        QTest::newRow("in a text, not an element")
            << QByteArray("<M>&lt;CreationDate value=\"" + date + "\"/&gt;</M>") << QString();
        // The entity names a file on the local disk. If it were expanded, the file's content would
        // come out as the date; the result has to be empty instead.
        QTest::newRow("an external entity is never loaded")
            << QByteArray(
                   "<!DOCTYPE M [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><M><CreationDate "
                   "value=\"&e;\"/></M>")
            << QString();
    }

    void readsSonyXml() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        // No date and an empty date look the same here, as both compare equal to an empty string.
        QCOMPARE(sonyCreationDate(xml).value_or(QString()), expected);
    }

    void takeoutSidecarNames_data() {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QStringList>("names");
        // Both possible names are returned, the longer first; the order is part of what the test
        // compares.
        QTest::newRow("short name")
            << "VID_1.mp4" << QStringList{"VID_1.mp4.supplemental-metadata.json", "VID_1.mp4.json"};
        QTest::newRow("a copy's number moves behind the extension")
            << "clip(1).mp4"
            << QStringList{"clip.mp4.supplemental-metadata(1).json", "clip.mp4(1).json"};
        QTest::newRow("a copy's number alone before the extension")
            << "(12).mp4" << QStringList{".mp4.supplemental-metadata(12).json", ".mp4(12).json"};
        QTest::newRow("no number in the brackets")
            << "clip().mp4"
            << QStringList{"clip().mp4.supplemental-metadata.json", "clip().mp4.json"};
        QTest::newRow("a number not right before the extension")
            << "clip(1)x.mp4"
            << QStringList{"clip(1)x.mp4.supplemental-metadata.json", "clip(1)x.mp4.json"};
        QTest::newRow("no extension behind the number")
            << "clip(1)" << QStringList{"clip(1).supplemental-metadata.json", "clip(1).json"};
        // A line feed in the stem keeps the number where it is, whereas the next row, with a line
        // feed after the number, still moves it.
        QTest::newRow("a line feed before the number")
            << "clip\n(1).mp4"
            << QStringList{"clip\n(1).mp4.supplemental-metadata.json", "clip\n(1).mp4.json"};
        QTest::newRow("a line feed in the extension")
            << "clip(1).mp\n4"
            << QStringList{"clip.mp\n4.supplemental-metadata(1).json", "clip.mp\n4(1).json"};
        QTest::newRow("half a surrogate pair: no copy's number is read")
            << (QStringLiteral("clip") + QChar(0xd83c) + QStringLiteral("(1).mp4"))
            << QStringList{QStringLiteral("clip") + QChar(0xd83c) +
                               QStringLiteral("(1).mp4.supplemental-metadata.json"),
                           QStringLiteral("clip") + QChar(0xd83c) + QStringLiteral("(1).mp4.json")};
        // The brackets and 50 digits make 52 characters, more than the 51 a whole name may have.
        // No cut could make room, so both names come back at full length.
        const QString longNumber = u'(' + QString(50, u'7') + u')';
        QTest::newRow("a copy's number longer than the room: nothing is cut")
            << QStringLiteral("clip%1.mp4").arg(longNumber)
            << QStringList{QStringLiteral("clip.mp4.supplemental-metadata%1.json").arg(longNumber),
                           QStringLiteral("clip.mp4%1.json").arg(longNumber)};
        // The movie's name has 29 characters and `.json` takes 5, which leaves 51 - 34 = 17 for
        // `.supplemental-met`. The second name has only 34 and stays whole.
        QTest::newRow("cut to 51 characters")
            << "PXL_20221215_011015207.TS.mp4"
            << QStringList{"PXL_20221215_011015207.TS.mp4.supplemental-met.json",
                           "PXL_20221215_011015207.TS.mp4.json"};
    }

    void takeoutSidecarNames() {
        QFETCH(QString, movie);
        QFETCH(QStringList, names);
        // The qualified name is needed: inside the class the plain one would find this test slot
        // and not the function under test.
        QCOMPARE(dalvane::media::takeoutSidecarNames(movie), names);
    }

    void readsTheSidecars_data() {
        QTest::addColumn<bool>("listed");
        QTest::newRow("each name opened") << false;
        QTest::newRow("names looked up in the folder's listing") << true;
    }

    void readsTheSidecars() {
        QFETCH(bool, listed);
        const QTemporaryDir dir;
        // The file closes when the lambda ends, so its content is on disk before a sidecar is
        // looked for.
        const auto write = [&dir](const QString& name, const QByteArray& content) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        // The sidecar's title is `clip.mp4`, without the copy's number, and it must still be
        // accepted for `clip(2).mp4`.
        write("clip(2).mp4", "movie");
        write(
            "clip.mp4(2).json",
            R"({"title":"clip.mp4","photoTakenTime":{"timestamp":"1714548600","formatted":"1 May 2024"}})");
        // Sony's sidecar takes the movie's name without its extension and adds `M01.XML`.
        write("C0001.MP4", "movie");
        write(
            "C0001M01.XML",
            R"(<NonRealTimeMeta><CreationDate value="2024-05-01T09:30:00+09:00"/></NonRealTimeMeta>)");
        // A sidecar that is not JSON gives an empty list, the same as no sidecar, and leaves no
        // entry with a reason.
        write("other.mp4", "movie");
        write("other.mp4.json", "{not json");
        write("lone.mp4", "movie");
        FolderListings listings;
        FolderListings* const folders = listed ? &listings : nullptr;
        // The folder is settled after the last write and before the first read, so that the
        // listing can be relied on from the start.
        QVERIFY(!listed || settleFolder(dir.path()));

        QCOMPARE(readSidecarDates(dir.filePath("clip(2).mp4"), folders),
                 (std::vector<Evidence>{{Kind::TakeoutTakenTime, "1714548600"}}));
        QCOMPARE(readSidecarDates(dir.filePath("C0001.MP4"), folders),
                 (std::vector<Evidence>{{Kind::SonyCreationDate, "2024-05-01T09:30:00+09:00"}}));
        QVERIFY(readSidecarDates(dir.filePath("other.mp4"), folders).empty());
        QVERIFY(readSidecarDates(dir.filePath("lone.mp4"), folders).empty());
        // Shows that the listed run really went through the listing; without it, that run could
        // open each name and still pass. The folder's key ends in a slash.
        QVERIFY(!listed || listings.namesIn(dir.path() + u'/') != nullptr);
    }

    // A sidecar swapped for a link after its folder was listed is not read through the link, nor
    // is one that was a link all along; one added since the listing is found.
    void readsNoSidecarThroughALink() {
        const QTemporaryDir dir;
        const QString movie = dir.filePath("clip.mp4");
        const QString sidecar = dir.filePath("clip.mp4.json");
        const QString elsewhere = dir.filePath("elsewhere.json");
        const auto write = [](const QString& path, const QByteArray& timestamp) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"title":"clip.mp4","photoTakenTime":{"timestamp":)" + timestamp + "}}");
        };
        QVERIFY(QFile(movie).open(QIODevice::WriteOnly));
        write(sidecar, "1714548600");
        // The link's target has a timestamp of its own, so a date read through the link could not
        // be mistaken for the sidecar's earlier one.
        write(elsewhere, "1000000000");
        QVERIFY(settleFolder(dir.path()));
        FolderListings folders;
        // This first read also fills `folders`, so the listing now knows the sidecar as a plain
        // file. The swap below works against that knowledge.
        QCOMPARE(readSidecarDates(movie, &folders),
                 (std::vector<Evidence>{{Kind::TakeoutTakenTime, "1714548600"}}));

        // The old file has to go first, because a link is not created over an existing name.
        QVERIFY(QFile::remove(sidecar) && QFile::link(elsewhere, sidecar));
        // Three reads, three ways in: with the listing made before the swap, with the folder
        // settled again, and with no listing at all. None may follow the link.
        QVERIFY(readSidecarDates(movie, &folders).empty());
        QVERIFY(settleFolder(dir.path()));
        QVERIFY(readSidecarDates(movie, &folders).empty());
        QVERIFY(readSidecarDates(movie).empty());

        QVERIFY(QFile::remove(sidecar));
        write(dir.filePath("clip.mp4.supplemental-metadata.json"), "1714548601");
        // The folder is not settled after this write, so the new sidecar has to be found although
        // the earlier listing lacks it. Its timestamp is one second later, which tells it from the
        // first.
        QCOMPARE(readSidecarDates(movie, &folders),
                 (std::vector<Evidence>{{Kind::TakeoutTakenTime, "1714548601"}}));
    }

    // A timestamp written as a JSON number is passed on as its seconds; one that no count of
    // seconds can be is passed on as written, never forced into an integer it does not fit.
    void takeoutTimestampsAsNumbers_data() {
        QTest::addColumn<QByteArray>("timestamp");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << QByteArray("1714548600") << "1714548600";
        // The fraction is cut off, not rounded: .75 would otherwise give 1714548601.
        QTest::newRow("fraction") << QByteArray("1714548600.75") << "1714548600";
        // 1e300 is beyond any 64-bit integer, and converting it would be undefined in C++. The
        // text is the number written out again, hence the plus sign in the exponent.
        QTest::newRow("far too large") << QByteArray("1e300") << "1e+300";
        QTest::newRow("far too small") << QByteArray("-1e300") << "-1e+300";
    }

    void takeoutTimestampsAsNumbers() {
        QFETCH(QByteArray, timestamp);
        QFETCH(QString, text);
        const QTemporaryDir dir;
        // Opening for writing creates an empty movie; the temporary object closes it at once. Only
        // the movie's name matters for finding the sidecar.
        QFile(dir.filePath("clip.mp4")).open(QIODevice::WriteOnly);
        QFile sidecar(dir.filePath("clip.mp4.json"));
        QVERIFY(sidecar.open(QIODevice::WriteOnly));
        sidecar.write(R"({"title":"clip.mp4","photoTakenTime":{"timestamp":)" + timestamp + "}}");
        // `sidecar` lives until the test ends, so without this call the text could still sit in
        // its buffer when the dates are read.
        sidecar.close();
        QCOMPARE(readSidecarDates(dir.filePath("clip.mp4")),
                 (std::vector<Evidence>{{Kind::TakeoutTakenTime, text}}));
    }

    // Two movies whose names are cut to one sidecar's: its title says whose it is; without one, it
    // is taken only where no other movie could own it.
    void takesACutSidecarOnlyForItsMovie() {
        const QTemporaryDir dir;
        const auto write = [&dir](const QString& name, const QByteArray& content) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        // Each name has 53 characters, and the 51 of a sidecar's name less `.json` leave 46. Both
        // are cut after `GoPro_pa`, before the digit that tells them apart, so they share one
        // sidecar.
        const QString part1 = "GX010123_20240501_093000_holiday_trip_GoPro_part1.mp4";
        const QString part2 = "GX010123_20240501_093000_holiday_trip_GoPro_part2.mp4";
        const QString sidecar = dalvane::media::takeoutSidecarNames(part1).first();
        QCOMPARE(sidecar, dalvane::media::takeoutSidecarNames(part2).first());
        const std::vector<Evidence> taken{{Kind::TakeoutTakenTime, "1714548600"}};
        write(part1, "movie");
        write(part2, "movie");
        write(sidecar, R"({"title":")" + part1.toUtf8() +
                           R"(","photoTakenTime":{"timestamp":"1714548600"}})");
        // The title keeps the full, uncut name, which settles the owner: the first movie gets the
        // date, the second nothing.
        QCOMPARE(readSidecarDates(dir.filePath(part1)), taken);
        QVERIFY(readSidecarDates(dir.filePath(part2)).empty());

        // Opening for writing empties the file, so this replaces the sidecar with one that has no
        // title.
        write(sidecar, R"({"photoTakenTime":{"timestamp":"1714548600"}})");
        QVERIFY(readSidecarDates(dir.filePath(part1)).empty());
        // With the second movie gone, the same unchanged sidecar has just one possible owner and
        // is taken. No listing is passed, so the read sees the folder as it is now.
        QVERIFY(QFile::remove(dir.filePath(part2)));
        QCOMPARE(readSidecarDates(dir.filePath(part1)), taken);
    }
};

// Runs the tests on a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestMovieEvidence)
#include "tst_movie_evidence.moc"
