/*
 * Builds QuickTime and MP4 movies byte by byte, hands them to readMovieMetadata through an
 * in-memory buffer and compares the outcome with what each layout should give. Most tests come in
 * pairs: the method ending in _data fills a table of bytes and expectations, and the method it is
 * named after runs once per row. Items are mostly compared as the text lines of metadata_lines.h,
 * so the small prefix helpers here must spell the format identifiers as the reader reports them.
 * Besides the values, the tests watch how the read went: whether it stopped early, which limits it
 * named and how many bytes it took. The test class has no fields, so no test depends on another
 * having run.
 */
#include "platform/media/movie_metadata_reader.h"
#include "tests/platform/media/metadata_lines.h"
#include "tests/support/box_builder.h"

#include <QTest>
#include <cmath>

using namespace dalvane::media;
using namespace dalvane::media::box_builder;
using namespace dalvane::media::testing;

namespace {

// The start of a line of each format.
QString mdta() {
    // The separator is part of the prefix, so a row only appends common key, identifier and value
    // in the order line() joins them.
    return QStringLiteral("com.apple.quicktime.mdta | ");
}

QString itunes() {
    return QStringLiteral("com.apple.itunes | ");
}

QString udta() {
    return QStringLiteral("com.apple.quicktime.udta | ");
}

QString mp4ra() {
    return QStringLiteral("org.mp4ra | ");
}

// A char array rather than a QString, because the same constant goes both into the movie's key
// table and into the expected text.
constexpr char creationDateKey[] = "com.apple.quicktime.creationdate";

// A movie whose only metadata is one keyed item holding `dataAtom`.
QByteArray movieWithValue(const QByteArray& dataAtom) {
    // Index 1 names the first key: the table is counted from 1, and an item with index 0 would
    // come back without an identifier.
    return movie({quickTimeMeta({"com.example.value"}, {item(1, {dataAtom})})});
}

QByteArray movieWithUserData(const QList<QByteArray>& children) {
    return movie({box("udta", children)});
}

// Signed 16.16 fixed point, big-endian. The step through qint32 keeps negative degrees in two's
// complement: -33.875 * 65536 is -2220032, written as FF DE 20 00. The product must fit 32 bits,
// so the magnitude has to stay below 32768.
QByteArray fixedPoint(double degrees) {
    return be32(quint32(qint32(std::lround(degrees * 65536))));
}

// The four bytes are allocated first because qToBigEndian writes through the raw pointer and does
// not grow the array.
QByteArray float32(float value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray float64(double value) {
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A movie header: version and flags, then the creation time in a field of the version's width and
// the rest of the header (modification time, time scale, duration, matrix...) as zeros.
QByteArray mvhd(quint8 version, quint64 creationTime) {
    // The version is the top byte of the word and the 24 flag bits stay zero, so version 1 gives
    // 00 00 00 01 shifted up to 01 00 00 00.
    const QByteArray versionAndFlags = be32(quint32(version) << 24);
    // Version 1 fills 4 + 8 + 100 = 112 payload bytes, every other version 4 + 4 + 92 = 100. The
    // narrow form cuts the time to 32 bits, so larger times need version 1.
    return version == 1
               ? box("mvhd", versionAndFlags + be64(creationTime) + QByteArray(100, '\0'))
               : box("mvhd", versionAndFlags + be32(quint32(creationTime)) + QByteArray(92, '\0'));
}

// 2023-06-10T08:15:30Z in seconds since 1904-01-01.
constexpr quint64 june2023 = 3769229730;

// A movie with every format and every kind of box header, for the truncation test.
QByteArray richMovie() {
    // The open-ended box has to come last in the moov, since its size runs to the end of what
    // encloses it and would swallow a sibling placed after it. The moov itself states a full
    // 64-bit size, which lets a cut anywhere inside it be noticed. Six items are spread over the
    // four formats; a change to them must be matched by the count in the truncation test.
    return ftyp() + box("mdat", QByteArray(64, '\x11')) + uuidBox("private") +
           largeBox(
               "moov",
               concat(
                   {box("mvhd", QByteArray(100, '\0')),
                    box("udta",
                        {box("\251nam", userDataText(0, "Title")), isoText("cprt", "Someone\0"),
                         fullBox("meta", concat({hdlr("mdir"),
                                                 box("ilst", {box("\251ART", {text("Band")})})})),
                         largeBox("\251cmt", userDataText(packedLanguage("eng"), "Note"))}),
                    quickTimeMeta(
                        {creationDateKey, "com.apple.quicktime.make"},
                        {item(1, {text("2024-01-02T03:04:05+06:00")}), item(2, {text("Maker")})}),
                    openEndedBox("free", QByteArray(8, '\0'))}));
}

} // namespace

// Qt Test finds the private slots by name and runs a slot's _data partner before it, so a pair
// must be renamed together or the test loses its rows.
class BoxLayoutsTest : public QObject {
    Q_OBJECT

private slots:
    void rendersDataValue_data();
    void rendersDataValue();
    void readsItems_data();
    void readsItems();
    void readsUserData_data();
    void readsUserData();
    void readsUserDataDateInEitherLayout_data();
    void readsUserDataDateInEitherLayout();
    void readsMovieHeaderCreationTime_data();
    void readsMovieHeaderCreationTime();
    void findsBoxesInEveryHeaderForm_data();
    void findsBoxesInEveryHeaderForm();
    void stopsAtFaultKeepingWholeItems_data();
    void stopsAtFaultKeepingWholeItems();
    void capsItemsAndValueLength_data();
    void capsItemsAndValueLength();
    void truncationAtEveryByteYieldsWholeItemsOnly();
    void yieldsNothingFromDeviceItCannotRead();
};

// The first argument of data() is the type code that decides how the payload is rendered. A
// payload that the code does not explain, or whose size does not suit it, is expected as a
// placeholder with its byte count.
void BoxLayoutsTest::rendersDataValue_data() {
    QTest::addColumn<QByteArray>("dataAtom");
    QTest::addColumn<QString>("expected");

    // The last letter is written as \x65 because a plain e after \x9F would be taken as a further
    // hex digit of that escape.
    QTest::newRow("UTF-8") << data(1, "Gr\xC3\xBC\xC3\x9F\x65") << "Grüße";
    // The explicit length of 4 keeps the NUL in the payload, which a plain C string would lose;
    // the reader must then leave it out of the value.
    QTest::newRow("UTF-8 with terminator") << data(1, QByteArray("end\0", 4)) << "end";
    QTest::newRow("UTF-8 sort") << data(4, "sorted") << "sorted";
    QTest::newRow("UTF-16 without mark is big-endian") << data(2, QByteArray("\0H\0i", 4)) << "Hi";
    // The mark FF FE overrides the big-endian default of the row above, so 48 00 69 00 reads as
    // Hi.
    QTest::newRow("UTF-16 little-endian mark") << data(5, QByteArray("\xFF\xFEH\0i\0", 6)) << "Hi";
    QTest::newRow("signed, 1 byte") << data(21, "\xFF") << "-1";
    // Three bytes have to be sign-extended by hand, there being no such integer type: 0xFFFFFE is
    // 16777214, and less 2^24 that is -2.
    QTest::newRow("signed, 3 bytes") << data(21, "\xFF\xFF\xFE") << "-2";
    QTest::newRow("signed, 8 bytes") << data(21, be64(quint64(-5))) << "-5";
    QTest::newRow("signed, 5 bytes is no integer") << data(21, "\1\2\3\4\5") << "<5 bytes>";
    QTest::newRow("unsigned, 4 bytes") << data(22, be32(0xFFFFFFFF)) << "4294967295";
    // The largest 64-bit value shows that the number stays unsigned to the end; passed through a
    // signed type it would print as -1.
    QTest::newRow("unsigned, 8 bytes") << data(78, be64(~quint64(0))) << "18446744073709551615";
    QTest::newRow("int8") << data(65, "\x80") << "-128";
    QTest::newRow("int16") << data(66, be16(0x8000)) << "-32768";
    QTest::newRow("int32") << data(67, be32(quint32(-70000))) << "-70000";
    // Code 67 fixes the width at four bytes, unlike code 21, which takes its width from the
    // payload. Two bytes are therefore shown as a size and not read as the number 1.
    QTest::newRow("int32 of the wrong size") << data(67, be16(1)) << "<2 bytes>";
    // 0xC8 is 200 unsigned and would be -56 if the sign were taken from the top bit.
    QTest::newRow("uint8") << data(75, "\xC8") << "200";
    QTest::newRow("uint16") << data(76, be16(0xFFFF)) << "65535";
    // The text must be made from the float itself: 0.1F widened to double and printed in its
    // shortest form would give 0.10000000149011612.
    QTest::newRow("float32, shortest form") << data(23, float32(0.1F)) << "0.1";
    QTest::newRow("float32, negative") << data(23, float32(-1.5F)) << "-1.5";
    QTest::newRow("float64") << data(24, float64(-2.5e-10)) << "-2.5e-10";
    QTest::newRow("JPEG") << data(13, QByteArray(12, '\xAB')) << "<12 bytes>";
    QTest::newRow("implicit type") << data(0, "\1") << "<1 byte>";
    // The low 24 bits hold 1, the code for UTF-8, but the top byte is not zero, so the code
    // belongs to another set and the text is not decoded.
    QTest::newRow("type set other than well-known") << data(0x01000001, "text") << "<4 bytes>";
    // A data atom starts with four bytes of type and four of locale. This one ends after the type,
    // and the item is still reported, without a value.
    QTest::newRow("no locale, so no value") << box("data", be32(1)) << "(none)";
}

void BoxLayoutsTest::rendersDataValue() {
    QFETCH(QByteArray, dataAtom);
    QFETCH(QString, expected);

    const MovieMetadata metadata = readBytes(movieWithValue(dataAtom));

    QCOMPARE(lines(metadata), QStringList{mdta() + "(none) | com.example.value | " + expected});
    // A value that cannot be rendered is not a fault in the file, so the placeholder rows and the
    // row without a value must also be read to the end.
    QVERIFY(!metadata.stoppedEarly);
}

void BoxLayoutsTest::readsItems_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    // The layout rows share this one expected line: however the containers are arranged, the same
    // key and value must come out.
    const QString creationDate =
        mdta() + "creationDate | " + creationDateKey + " | 2024-01-02T03:04:05Z";
    const QList<QByteArray> dateItem{item(1, {text("2024-01-02T03:04:05Z")})};

    QTest::newRow("moov/meta with version and flags")
        << movie({quickTimeFullMeta({creationDateKey}, dateItem)}) << QStringList{creationDate};
    QTest::newRow("udta/meta without version and flags")
        << movieWithUserData({quickTimeMeta({creationDateKey}, dateItem)})
        << QStringList{creationDate};
    // The leading word is 1, so looking for four zero bytes would not reveal the version and
    // flags; the handler box found after them does.
    QTest::newRow("meta with flags set, hdlr tells")
        << movie({box("meta", be32(1) + concat({hdlr("mdta"), keys({creationDateKey}),
                                                box("ilst", dateItem)}))})
        << QStringList{creationDate};
    // Without a handler box, the presence of a key table is enough for the list to be read as
    // keyed items.
    QTest::newRow("meta without hdlr, keys tell")
        << movie({box("meta", {keys({creationDateKey}), box("ilst", dateItem)})})
        << QStringList{creationDate};
    QTest::newRow("meta without hdlr, with version and flags")
        << movie({fullBox("meta", concat({keys({creationDateKey}), box("ilst", dateItem)}))})
        << QStringList{creationDate};
    // The list refers to keys by index, so the names can be filled in only once both boxes are
    // known, whichever comes first.
    QTest::newRow("ilst before keys")
        << movie({box("meta", {hdlr("mdta"), box("ilst", dateItem), keys({creationDateKey})})})
        << QStringList{creationDate};
    // The key table and list are valid here, yet a handler of another kind rules them out. That
    // counts as a complete read, not as a fault.
    QTest::newRow("other handler is not metadata")
        << movie({box("meta", {hdlr("pict"), keys({creationDateKey}), box("ilst", dateItem)})})
        << QStringList{};
    // The box ends before its handler field. It is still a handler box, so the rule for a missing
    // one does not apply and the keys do not rescue the list.
    QTest::newRow("hdlr too short to name a handler")
        << movie({box("meta",
                      {fullBox("hdlr", be32(0)), keys({creationDateKey}), box("ilst", dateItem)})})
        << QStringList{};
    QTest::newRow("item without value")
        << movie({quickTimeMeta({"com.apple.quicktime.title"}, {item(1, {})})})
        << QStringList{mdta() + "title | com.apple.quicktime.title | (none)"};
    // With one key in the table, indexes 0 and 2 both miss it. The values are kept and only the
    // names are absent.
    QTest::newRow("item without common key or identifier")
        << movie({quickTimeMeta({"only"},
                                {item(0, {text("zero")}), item(2, {text("past the end")})})})
        << QStringList{mdta() + "(none) | (none) | zero",
                       mdta() + "(none) | (none) | past the end"};
    // Each data atom becomes an item of its own with the key repeated, so no value is joined to or
    // replaced by another.
    QTest::newRow("one item per data atom")
        << movie({quickTimeMeta({"com.apple.quicktime.comment"},
                                {item(1, {text("one"), text("two")})})})
        << QStringList{mdta() + "description | com.apple.quicktime.comment | one",
                       mdta() + "description | com.apple.quicktime.comment | two"};
    QTest::newRow("common keys")
        << movie({quickTimeMeta({"com.apple.quicktime.artist", "com.apple.quicktime.author",
                                 "com.apple.quicktime.copyright", "com.apple.quicktime.title"},
                                {item(1, {text("a")}), item(2, {text("b")}), item(3, {text("c")}),
                                 item(4, {text("d")})})})
        << QStringList{mdta() + "artist | com.apple.quicktime.artist | a",
                       mdta() + "author | com.apple.quicktime.author | b",
                       mdta() + "copyrights | com.apple.quicktime.copyright | c",
                       mdta() + "title | com.apple.quicktime.title | d"};
    // More keys claimed than the box holds: the claim is not believed.
    QTest::newRow("key count beyond the box")
        << movie({box("meta", {hdlr("mdta"),
                               fullBox("keys", be32(0xFFFFFFFF) + be32(8 + 4) + "mdta" + "key1"),
                               box("ilst", {item(1, {text("v")})})})})
        << QStringList{mdta() + "(none) | key1 | v"};
    // The byte A9 is percent-encoded in identifiers. A ---- item is named after its mean and name
    // boxes together, so the one with mean alone has no identifier. The leading space of the
    // fourth value is kept, hence the two spaces in its expected line.
    QTest::newRow("iTunes list")
        << movieWithUserData({fullBox(
               "meta",
               concat({hdlr("mdir"),
                       box("ilst", {box("\251nam", {text("Song")}), box("\251day", {text("2001")}),
                                    box("----", {fullBox("mean", "com.apple.iTunes"),
                                                 fullBox("name", "iTunSMPB"), text(" 0 1")}),
                                    box("----", {fullBox("mean", "org.example")}),
                                    box("covr", {data(14, QByteArray(40, 'p'))}),
                                    box("trkn", {data(0, QByteArray(8, '\0'))})})}))})
        << QStringList{itunes() + "title | itsk/%A9nam | Song",
                       itunes() + "creationDate | itsk/%A9day | 2001",
                       itunes() + "(none) | itlk/com.apple.iTunes.iTunSMPB |  0 1",
                       itunes() + "(none) | (none) | (none)",
                       itunes() + "artwork | itsk/covr | <40 bytes>",
                       itunes() + "(none) | itsk/trkn | <8 bytes>"};
    // Formats come in their fixed order whatever the order of their boxes; items keep file order.
    QTest::newRow("format order")
        << movie({box("udta",
                      {isoText("titl", "Iso"), box("\251day", userDataText(0, "day")),
                       fullBox("meta",
                               concat({hdlr("mdir"), box("ilst", {box("\251nam", {text("It")})})})),
                       quickTimeMeta({"first"}, {item(1, {text("1")})})}),
                  quickTimeMeta({"second"}, {item(1, {text("2")})})})
        << QStringList{mdta() + "(none) | first | 1", mdta() + "(none) | second | 2",
                       itunes() + "title | itsk/%A9nam | It",
                       udta() + "creationDate | udta/%A9day | day",
                       mp4ra() + "title | uiso/titl | Iso"};
    // The keys would be recognised in the movie's own boxes; lying inside a trak is what keeps
    // them out of the result.
    QTest::newRow("metadata in tracks is not the movie's")
        << movie({box("trak", {box("udta", {box("\251nam", userDataText(0, "Track"))}),
                               quickTimeMeta({creationDateKey}, dateItem)})})
        << QStringList{};
}

void BoxLayoutsTest::readsItems() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);

    const MovieMetadata metadata = readBytes(file);

    QCOMPARE(lines(metadata), expected);
    QVERIFY(!metadata.stoppedEarly);
}

void BoxLayoutsTest::readsUserData_data() {
    QTest::addColumn<QList<QByteArray>>("children");
    QTest::addColumn<QStringList>("expected");

    // Language code 0 selects Mac Roman, in which 8E is é, A5 the bullet, DB the euro sign and F0
    // a private-use character, U+F8FF.
    QTest::newRow("Mac Roman")
        << QList<QByteArray>{box("\251cmt", userDataText(0, "Caf\x8E \xA5 \xDB \xF0"))}
        << QStringList{udta() + "description | udta/%A9cmt | Café • € \uF8FF"};
    QTest::newRow("packed language, UTF-8")
        << QList<QByteArray>{box("\251xyz", userDataText(packedLanguage("fra"), "+48.85+002.35/"))}
        << QStringList{udta() + "location | udta/%A9xyz | +48.85+002.35/"};
    // The mark FE FF switches the string from UTF-8 to UTF-16: 65E5 and 672C are the two
    // characters expected.
    QTest::newRow("packed language, UTF-16 with mark")
        << QList<QByteArray>{box("\251nam",
                                 userDataText(packedLanguage("jpn"), "\xFE\xFF\x65\xE5\x67\x2C"))}
        << QStringList{udta() + "title | udta/%A9nam | 日本"};
    // One atom may hold several strings, and the encoding is chosen for each: code 1 is read as
    // Mac Roman, where 8D is ç, the packed code as UTF-8. The literal is split after \x8D because
    // the letter a would extend the escape.
    QTest::newRow("one item per language")
        << QList<QByteArray>{box("\251cpy", userDataText(1, "Fran\x8D"
                                                            "ais") +
                                                userDataText(packedLanguage("deu"), "Meins"))}
        << QStringList{udta() + "copyrights | udta/%A9cpy | Français",
                       udta() + "copyrights | udta/%A9cpy | Meins"};
    QTest::newRow("empty atom has no value")
        << QList<QByteArray>{box("\251aut", QByteArray())}
        << QStringList{udta() + "author | udta/%A9aut | (none)"};
    // The string claims 50 bytes and 5 follow. The atom's own size is sound, so the reader can
    // step to the next atom and the read does not count as stopped early.
    QTest::newRow("string longer than its atom is dropped, the next atom read")
        << QList<QByteArray>{box("\251ART", be16(50) + be16(0) + "short"),
                             box("\251mak", userDataText(0, "Make"))}
        << QStringList{udta() + "make | udta/%A9mak | Make"};
    // The free and uuid boxes give no item at all, while other unknown codes are reported by size
    // without their content being decoded.
    QTest::newRow("other atoms by size, space holders skipped")
        << QList<QByteArray>{box("free", QByteArray(9, '\0')), box("XMP_", QByteArray(30, '<')),
                             uuidBox("vendor"), box("name", "clip")}
        << QStringList{udta() + "(none) | udta/XMP_ | <30 bytes>",
                       udta() + "(none) | udta/name | <4 bytes>"};
    QTest::newRow("non-printable code percent-encoded")
        << QList<QByteArray>{box(QByteArray("\0\x01zz", 4), "x")}
        << QStringList{udta() + "(none) | udta/%00%01zz | <1 byte>"};
    // A few rules meet here. The byte after the album's terminator is not part of its text. The
    // place is stored longitude first but written latitude first, so 139.75, -33.875 and 40 become
    // -33.8750+139.7500+40.000/. For a box that is not decoded the size covers the whole payload:
    // 4 bytes of version and flags plus 10 make 14.
    QTest::newRow("ISO and 3GPP boxes")
        << QList<QByteArray>{
               isoText("titl", QByteArray("Title\0", 6)),
               isoText("cprt", QByteArray("\xFE\xFF\0C\0o\0\0", 8)),
               isoText("albm", QByteArray("Album\0\x07", 7)),
               isoText("date", "2011-11-11"),
               fullBox("yrrc", be16(2020)),
               fullBox("loci", be16(packedLanguage("eng")) + QByteArray("Home\0\0", 6) + fixedPoint(139.75)
                                   + fixedPoint(-33.875) + fixedPoint(40) + QByteArray("Earth\0\0", 7)),
               fullBox("kywd", QByteArray(10, '\0')),
           }
        << QStringList{mp4ra() + "title | uiso/titl | Title", mp4ra() + "copyrights | uiso/cprt | Co",
                       mp4ra() + "albumName | uiso/albm | Album", mp4ra() + "creationDate | uiso/date | 2011-11-11",
                       mp4ra() + "(none) | uiso/yrrc | 2020", mp4ra() + "location | uiso/loci | -33.8750+139.7500+40.000/",
                       mp4ra() + "(none) | uiso/kywd | <14 bytes>"};
    // The first box ends inside its version and flags, the second after the place name. Both keep
    // their item, so a short box is told apart from an absent one.
    QTest::newRow("ISO box too short for its fields has no value")
        << QList<QByteArray>{box("yrrc", be16(0)), fullBox("loci", be16(0) + "Home")}
        << QStringList{mp4ra() + "(none) | uiso/yrrc | (none)",
                       mp4ra() + "location | uiso/loci | (none)"};
    // QuickTime may end the list with a 32-bit zero.
    QTest::newRow("zero terminator")
        << QList<QByteArray>{box("\251day", userDataText(0, "d")), be32(0)}
        << QStringList{udta() + "creationDate | udta/%A9day | d"};
}

void BoxLayoutsTest::readsUserData() {
    QFETCH(QList<QByteArray>, children);
    QFETCH(QStringList, expected);

    const MovieMetadata metadata = readBytes(movieWithUserData(children));

    QCOMPARE(lines(metadata), expected);
    QVERIFY(!metadata.stoppedEarly);
}

// The layouts `udta/date` was found in: 3GPP's (version and flags, language, string) and the
// string alone, as ExifTool writes it (`-UserData:DateTimeOriginal=...`).
void BoxLayoutsTest::readsUserDataDateInEitherLayout_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("expected");
    const QByteArray date = "2020-11-20T15:04:02+0100";
    QTest::newRow("ExifTool: the string alone, no terminator") << date << QString(date);
    QTest::newRow("the string alone, terminated") << date + '\0' << QString(date);
    // The string begins six bytes in, after four of version and flags and two of language; in the
    // two rows above it begins at the first byte.
    QTest::newRow("3GPP: version and flags, language und, terminated")
        << be32(0) + be16(packedLanguage("und")) + date + '\0' << QString(date);
    QTest::newRow("3GPP: language code zero, no terminator")
        << be32(0) + be16(0) + date << QString(date);
    // An octal escape takes at most three digits, so \0002 is a NUL followed by the character 2.
    // The ten bytes are the mark and the four digits of 2024.
    QTest::newRow("3GPP: UTF-16 with its byte order mark")
        << be32(0) + be16(packedLanguage("eng")) + QByteArray("\xFE\xFF\0002\0000\0002\0004", 10) +
               QByteArray(2, '\0')
        << QStringLiteral("2024");
    QTest::newRow("the string alone, UTF-16 with its byte order mark")
        << QByteArray("\xFE\xFF\0002\0000\0002\0004", 10) << QStringLiteral("2024");
}

void BoxLayoutsTest::readsUserDataDateInEitherLayout() {
    QFETCH(QByteArray, payload);
    QFETCH(QString, expected);

    const MovieMetadata metadata = readBytes(movieWithUserData({box("date", payload)}));

    // Both layouts must end in the same identifier and common key, so nothing that uses the result
    // has to know which one the file had.
    QCOMPARE(lines(metadata), QStringList{mp4ra() + "creationDate | uiso/date | " + expected});
    QVERIFY(!metadata.stoppedEarly);
}

void BoxLayoutsTest::readsMovieHeaderCreationTime_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected"); // empty: no creation time
    // Gives the reader a box besides the header to go through; the item it yields is not compared
    // in this test.
    const QByteArray dayItem = box("udta", {box("\251day", userDataText(0, "d"))});

    // The value 3769229730 is above 2^31, so a field read as signed would land before 1904.
    QTest::newRow("version 0, 32-bit") << movie({mvhd(0, june2023)}) << "2023-06-10T08:15:30Z";
    QTest::newRow("version 1, 64-bit") << movie({mvhd(1, june2023)}) << "2023-06-10T08:15:30Z";
    // 2^32 seconds after the start of 1904 is 2040-02-06T06:28:16Z, and 5 more give the expected
    // time. Dropping the upper half would give 1904-01-01T00:00:05Z.
    QTest::newRow("version 1 past 32 bits")
        << movie({mvhd(1, (quint64(1) << 32) + 5)}) << "2040-02-06T06:28:21Z";
    QTest::newRow("zero is returned as written") << movie({mvhd(0, 0)}) << "1904-01-01T00:00:00Z";
    // The payload of a 64-bit box starts after 16 bytes instead of 8. It holds just the version
    // and the time, so the reader must not insist on the rest of the header.
    QTest::newRow("after the user data, in a 64-bit box")
        << movie({dayItem, largeBox("mvhd", be32(0) + be32(quint32(june2023)))})
        << "2023-06-10T08:15:30Z";
    // The second header holds 1 and would turn the answer into one second past the start of 1904
    // if it replaced the first.
    QTest::newRow("only the first header counts")
        << movie({mvhd(0, june2023), mvhd(0, 1)}) << "2023-06-10T08:15:30Z";
    QTest::newRow("beyond the year 9999") << movie({mvhd(1, ~quint64(0)), dayItem}) << "";
    QTest::newRow("unknown version") << movie({box("mvhd", be32(2u << 24) + be64(june2023))}) << "";
    // Version 1 calls for eight bytes of time and four are there. The time is left out instead of
    // being pieced together from too few bytes.
    QTest::newRow("too short for its field, the rest still read")
        << movie({box("mvhd", be32(1u << 24) + be32(quint32(june2023))), dayItem}) << "";
    QTest::newRow("empty header") << movie({box("mvhd", QByteArray()), dayItem}) << "";
    QTest::newRow("outside the moov") << ftyp() + mvhd(0, june2023) + box("moov", {dayItem}) << "";
}

void BoxLayoutsTest::readsMovieHeaderCreationTime() {
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);

    const MovieMetadata metadata = readBytes(file);

    QCOMPARE(metadata.movieHeaderCreationTime.has_value(), !expected.isEmpty());
    // Rows that expect no time pass the check above with an empty optional, which must not be
    // dereferenced.
    if (metadata.movieHeaderCreationTime) {
        QCOMPARE(metadata.movieHeaderCreationTime->timeSpec(), Qt::UTC);
        QCOMPARE(metadata.movieHeaderCreationTime->toString(Qt::ISODate), expected);
    }
    QVERIFY(!metadata.stoppedEarly);
    // The version and the one field, never the rest of the header.
    QVERIFY2(metadata.bytesRead < 120, qPrintable(QString::number(metadata.bytesRead)));
}

void BoxLayoutsTest::findsBoxesInEveryHeaderForm_data() {
    QTest::addColumn<QByteArray>("file");

    // Every row wraps this same atom, so a single expected line serves them all and only the
    // headers around it differ.
    const QByteArray day = box("\251day", userDataText(0, "d"));
    const QByteArray moovPayload = box("udta", {day});

    QTest::newRow("64-bit moov") << ftyp() + largeBox("moov", moovPayload);
    QTest::newRow("64-bit udta") << ftyp() + box("moov", largeBox("udta", day));
    QTest::newRow("64-bit atom") << ftyp() +
                                        box("moov",
                                            box("udta", largeBox("\251day", userDataText(0, "d"))));
    QTest::newRow("moov to the end of the file") << ftyp() + openEndedBox("moov", moovPayload);
    // A size of zero reaches to the end of the enclosing box, here the moov, and not to the end of
    // the file as in the row above.
    QTest::newRow("udta to the end of moov") << ftyp() + box("moov", openEndedBox("udta", day));
    // A uuid box has 16 more bytes after its header for the user type, and they belong to the size
    // that has to be stepped over.
    QTest::newRow("uuid boxes around")
        << uuidBox("a") + ftyp() + uuidBox(QByteArray(100, 'b')) +
               box("moov", {uuidBox("c"), box("udta", {uuidBox("d"), day})});
    // The 5000 bytes of media are far above the limit of 200 bytes read, so the row fails if the
    // reader goes through the mdat instead of seeking past it.
    QTest::newRow("moov after mdat")
        << ftyp() + box("mdat", QByteArray(5000, '\x42')) + box("moov", moovPayload);
    QTest::newRow("moov after 64-bit mdat")
        << ftyp() + largeBox("mdat", QByteArray(5000, '\x42')) + box("moov", moovPayload);
    // A box of size 8 is a header with nothing after it, which is valid; the reader has to move on
    // by those 8 bytes to reach the moov.
    QTest::newRow("moov after mdat of size 8")
        << ftyp() + box("mdat", QByteArray()) + box("moov", moovPayload);
    // The track's content is no valid box: its first four bytes would claim a size of 0x33333333.
    // Descending into it would stop the read before the user data.
    QTest::newRow("moov after tracks")
        << ftyp() + box("moov", {box("mvhd", QByteArray(100, '\0')),
                                 box("trak", QByteArray(3000, '\x33')), moovPayload});
}

void BoxLayoutsTest::findsBoxesInEveryHeaderForm() {
    QFETCH(QByteArray, file);

    const MovieMetadata metadata = readBytes(file);

    QCOMPARE(lines(metadata), QStringList{udta() + "creationDate | udta/%A9day | d"});
    QVERIFY(!metadata.stoppedEarly);
    // Headers and the one atom: sizes are stepped over, never read through.
    QVERIFY2(metadata.bytesRead < 200, qPrintable(QString::number(metadata.bytesRead)));
}

void BoxLayoutsTest::stopsAtFaultKeepingWholeItems_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");
    // The start of the one limit the read must report, or empty for a plain fault.
    QTest::addColumn<QString>("limit");

    const QByteArray day = box("\251day", userDataText(0, "d"));
    const QString dayLine = udta() + "creationDate | udta/%A9day | d";
    // 1536 * 1024 is 1572864 bytes, half as much again as the 1048576 the reader keeps.
    const QByteArray moreThanKept(qsizetype(1536) * 1024, 'a');

    // The sound atom comes first in these rows: what was read before the fault must survive it,
    // and the faulty atom must leave no item behind.
    QTest::newRow("child larger than its parent")
        << movieWithUserData({day, boxWithSize("\251nam", 1000, userDataText(0, "n"))})
        << QStringList{dayLine} << QString("");
    // A size of 4 does not even cover the 8-byte header, so stepping by it would land inside the
    // same box.
    QTest::newRow("size smaller than a header")
        << movieWithUserData({day, boxWithSize("\251nam", 4, userDataText(0, "n"))})
        << QStringList{dayLine} << QString("");
    // The 64-bit header alone takes 16 bytes, which makes 15 the largest size that is still wrong.
    QTest::newRow("64-bit size smaller than its header")
        << movieWithUserData({day, largeBox("\251nam", userDataText(0, "n"), 15)})
        << QStringList{dayLine} << QString("");
    // Adding this size to any position above zero wraps around in 64 bits, so an end computed that
    // way would seem to lie inside the file.
    QTest::newRow("64-bit size beyond any file")
        << movieWithUserData({day, largeBox("\251nam", userDataText(0, "n"), ~quint64(0))})
        << QStringList{dayLine} << QString("");
    // The size agrees with the bytes present, 8 + 12 = 20, but a uuid box needs 8 + 16 = 24 for
    // its header and user type.
    QTest::newRow("uuid box too small for its user type")
        << movieWithUserData({day, boxWithSize("uuid", 20, QByteArray(12, 'u'))})
        << QStringList{dayLine} << QString("");
    QTest::newRow("data atom larger than its item")
        << movie({quickTimeMeta({"k"},
                                {item(1, {text("kept")}),
                                 item(1, {boxWithSize("data", 500, be32(1) + be32(0) + "v")})})})
        << QStringList{mdta() + "(none) | k | kept"} << QString("");
    // The moov overruns the file, yet the boxes present in it are whole. They are read and
    // reported, and the false size shows only in the early stop.
    QTest::newRow("moov claims more than the file holds")
        << ftyp() + largeBox("moov", box("udta", {day}), ~quint64(0) >> 1) << QStringList{dayLine}
        << QString("");
    QTest::newRow("file ends in the mdat")
        << ftyp() + boxWithSize("mdat", 1 << 30, "frames") << QStringList{} << QString("");
    QTest::newRow("text value beyond the kept-bytes limit")
        << movie({quickTimeMeta({"k"}, {item(1, {text("kept")}), item(1, {text(moreThanKept)})})})
        << QStringList{mdta() + "(none) | k | kept"}
        << QString("The movie's metadata is larger than 1048576 bytes");
    QTest::newRow("user data text beyond the kept-bytes limit")
        << movieWithUserData({day, box("\251cmt", userDataText(0, "x") + moreThanKept)})
        << QStringList{dayLine} << QString("The movie's metadata is larger than 1048576 bytes");
    // The 30000 empty boxes stand before the moov, so the count of 20000 is used up before the
    // user data is reached and no item is found.
    QTest::newRow("more boxes than the limit")
        << ftyp() + box("free", QByteArray()).repeated(30000) + movie({box("udta", {day})})
        << QStringList{} << QString("The movie has more than 20000 boxes");
}

void BoxLayoutsTest::stopsAtFaultKeepingWholeItems() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QFETCH(QString, limit);

    const MovieMetadata metadata = readBytes(file);

    QCOMPARE(lines(metadata), expected);
    // Holds for plain faults and limits alike; the branch below tells the two apart.
    QVERIFY(metadata.stoppedEarly);
    if (limit.isEmpty()) {
        QCOMPARE(metadata.limitsReached, std::vector<QString>{});
    } else {
        // The size is checked first because front() on an empty vector is undefined, and a failed
        // QCOMPARE leaves the method.
        QCOMPARE(metadata.limitsReached.size(), 1u);
        QVERIFY2(metadata.limitsReached.front().startsWith(limit),
                 qPrintable(metadata.limitsReached.front()));
    }
}

void BoxLayoutsTest::capsItemsAndValueLength_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("items");
    QTest::addColumn<qsizetype>("longestValue");
    QTest::addColumn<QStringList>("limits");

    const QString tooManyItems =
        QStringLiteral("The movie has more than 1000 metadata items; the rest were not read.");
    const QString valueCut =
        QStringLiteral("A metadata value longer than 1024 characters was cut.");
    // What a crafted file packs into its kept megabyte: 4-byte strings of one character each.
    QByteArray dayStrings;
    // One string takes 2 bytes of length, 2 of language and 1 of text. The loop ends at 209713
    // strings or 1048565 bytes, which with the 8-byte box header stays within 1 MB, so the item
    // limit is what this row meets and not the kept-bytes limit.
    while (dayStrings.size() + 5 <= (1 << 20) - 8) {
        dayStrings += userDataText(0, "7");
    }
    QByteArray manyItems;
    for (int i = 0; i < 1500; ++i) {
        manyItems += item(1, {text("v")});
    }

    QTest::newRow("1 MB of one-character user data strings")
        << movieWithUserData({box("\251day", dayStrings)}) << 1000 << qsizetype(1)
        << QStringList{tooManyItems};
    // The same limit is reached through many small items, where the row above packs its strings
    // into a single atom.
    QTest::newRow("1500 keyed items") << movie({quickTimeMeta({"k"}, {manyItems})}) << 1000
                                      << qsizetype(1) << QStringList{tooManyItems};
    QTest::newRow("many user data boxes")
        << movieWithUserData({box("\251cmt", userDataText(0, "c")).repeated(1200)}) << 1000
        << qsizetype(1) << QStringList{tooManyItems};
    QTest::newRow("a value of 100 000 characters") << movieWithValue(text(QByteArray(100'000, 'x')))
                                                   << 1 << qsizetype(1024) << QStringList{valueCut};
    // The limit itself is still allowed: 1024 characters come back whole and no cut is reported.
    QTest::newRow("a value of exactly 1024 characters")
        << movieWithValue(text(QByteArray(1024, 'x'))) << 1 << qsizetype(1024) << QStringList{};
    // The counterpart for items: exactly 1000 must not be reported as too many.
    QTest::newRow("1000 items, none dropped")
        << movieWithUserData({box("\251cmt", userDataText(0, "c")).repeated(1000)}) << 1000
        << qsizetype(1) << QStringList{};
}

void BoxLayoutsTest::capsItemsAndValueLength() {
    QFETCH(QByteArray, file);
    QFETCH(int, items);
    QFETCH(qsizetype, longestValue);
    QFETCH(QStringList, limits);

    const MovieMetadata metadata = readBytes(file);

    int count = 0;
    qsizetype longest = 0;
    // The count runs over all formats because the limit is for the movie as a whole. An item
    // without a value counts with length 0.
    for (const MetadataFormat& format : metadata.formats) {
        for (const MetadataItem& item : format.items) {
            ++count;
            longest = std::max(longest, item.value.value_or(QString()).size());
        }
    }
    QCOMPARE(count, items);
    QCOMPARE(longest, longestValue);
    // The complete messages are compared, so a changed wording fails here, and so does a second
    // limit reported beside the expected one.
    QCOMPARE(QStringList(metadata.limitsReached.begin(), metadata.limitsReached.end()), limits);
}

void BoxLayoutsTest::truncationAtEveryByteYieldsWholeItemsOnly() {
    const QByteArray bytes = richMovie();
    const MovieMetadata whole = readBytes(bytes);
    // Pins down the reference first. If the whole movie gave fewer items, the prefix checks below
    // would pass while proving less.
    QCOMPARE(lines(whole).size(), 6);
    QVERIFY(!whole.stoppedEarly);

    // Starts with an empty file and ends one byte short of the whole, which was checked above.
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        const MovieMetadata part = readBytes(bytes.first(size));
        const QByteArray where = QByteArray("cut at ") + QByteArray::number(size);
        QVERIFY2(isPrefixPerFormat(part, whole), where);
        // A cut between two top-level boxes, say right after the ftyp, looks like a complete file
        // without metadata and need not be reported as stopped. Once a format has been found, the
        // cut must be reported.
        QVERIFY2(part.stoppedEarly || part.formats.empty(), where);
    }
}

void BoxLayoutsTest::yieldsNothingFromDeviceItCannotRead() {
    QBuffer closed;
    // The buffer holds a movie with one readable item, so the empty result comes from the device
    // not being open and not from its content.
    closed.setData(movie({box("udta", {box("\251day", userDataText(0, "d"))})}));
    QVERIFY(readMovieMetadata(closed).formats.empty());

    QBuffer writeOnly;
    // This device is open, but not for reading, so a check for an open device would not be enough.
    QVERIFY(writeOnly.open(QIODevice::WriteOnly));
    QVERIFY(readMovieMetadata(writeOnly).formats.empty());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(BoxLayoutsTest)
#include "tst_box_layouts.moc"
