/*
 * Checks the decoding and encoding of the DOS attribute blobs that SMB servers store, working on
 * bytes in memory without any file. Blobs are written as hex text: each test turns them into
 * bytes, decodes them and compares fields, or encodes the result and compares hex again. Whole
 * blobs of versions 3, 4 and 5 must come back byte for byte, and with a new create time they must
 * keep their form. Whatever is malformed or cut short must decode to nothing, because a blob that
 * was misread would be damaged when written back.
 */
#include "platform/files/dos_attributes.h"

#include <QTest>

using dalvane::files::decodeDosAttributes;
using dalvane::files::DosAttributes;
using dalvane::files::encodeDosAttributes;

namespace {

// Created 2026-12-17T22:40:49Z, as smbd 4.17 wrote it for a file copied in over SMB.
const QByteArray sambaVersion5 = "000005000500000011000000200000001960dba9778edd01";
// ksmbd's and Samba 4.9's form: an itime before the create time.
const QByteArray version4 = "00000400040000005100000020000000f0e0d0c0b0a0d9011960dba9778edd01";
// Samba before 4.9: the attributes as text too, and every size and the change time.
const QByteArray version3 =
    "307832300000030003000000110000002000000000000000000000000000000000000000"
    "000000001960dba9778edd010000000000000000";
// A text of four bytes with its NUL: no padding before the version, none before the fields.
const QByteArray version3ShortText =
    "30783000030003000100000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000";
// Attributes only, no create time: smbd shows a date of its own making.
const QByteArray version5WithoutCreateTime = "000005000500000001000000220000000000000000000000";

// 2024-05-01T09:30:00Z.
constexpr quint64 recordedTicks = 0x01da9baa234f5c00;

// fromHex() skips characters that are not hex digits instead of failing, so a typing mistake in a
// blob shows up as a wrong length and not as an error here.
QByteArray bytes(const QByteArray& hex) {
    return QByteArray::fromHex(hex);
}

} // namespace

class DosAttributesTest : public QObject {
    Q_OBJECT

private slots:
    // Every field read, and the blob written again from them to the byte.
    void decodesWholeBlobs_data() {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<quint32>("attributes");
        QTest::addColumn<quint64>("shownCreateTime");

        // The blob starts with an empty text's NUL and a padding byte. Then come version 5, level
        // 5, two bytes of padding, flags 0x11 and attributes 0x20. Numbers are little-endian, so
        // the last eight bytes, 19 60 db a9 77 8e dd 01, read as 0x01dd8e77a9db6019.
        QTest::newRow("Samba 4.17, version 5")
            << sambaVersion5 << 5 << QByteArray() << 0x11U << 0x20U << quint64(0x01dd8e77a9db6019);
        // Flag 0x40 in 0x51 announces the itime, which comes before the create time. The value
        // expected is the second of the two, so taking the first eight bytes would fail.
        QTest::newRow("version 4")
            << version4 << 4 << QByteArray() << 0x51U << 0x20U << quint64(0x01dd8e77a9db6019);
        // The text with its NUL takes five bytes, so one byte of padding brings the version to an
        // even offset, 6. Two more after the level bring the flags to offset 12, a multiple of
        // four.
        QTest::newRow("version 3")
            << version3 << 3 << QByteArray("0x20") << 0x11U << 0x20U << quint64(0x01dd8e77a9db6019);
        QTest::newRow("version 3, no padding")
            << version3ShortText << 3 << QByteArray("0x0") << 0x01U << 0x0U << quint64(0);
        // The eight bytes for the create time are there but flag 0x10 is not, so no date is shown
        // and the 0 stands for an empty result.
        QTest::newRow("no create time")
            << version5WithoutCreateTime << 5 << QByteArray() << 0x01U << 0x22U << quint64(0);
    }

    void decodesWholeBlobs() {
        QFETCH(QByteArray, blob);
        QFETCH(int, version);
        QFETCH(QByteArray, text);
        QFETCH(quint32, flags);
        QFETCH(quint32, attributes);
        QFETCH(quint64, shownCreateTime);

        const std::optional<DosAttributes> decoded = decodeDosAttributes(bytes(blob));
        QVERIFY(decoded);
        QCOMPARE(decoded->version, version);
        QCOMPARE(decoded->attributeText, text);
        QCOMPARE(decoded->validFlags, flags);
        QCOMPARE(decoded->attributes, attributes);
        QCOMPARE(decoded->shownCreateTime().value_or(0), shownCreateTime);
        // Encoding has to give the same bytes back, which also covers the fields that are not
        // compared one by one above.
        QCOMPARE(encodeDosAttributes(*decoded).toHex(), blob);
    }

    // A new create time keeps the blob's form; the create-time flag is added where it was missing,
    // and nothing else moves.
    void rewritesInTheSameForm_data() {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QByteArray>("rewritten");

        QTest::newRow("version 5")
            << sambaVersion5 << QByteArray("00000500050000001100000020000000005c4f23aa9bda01");
        // The flags go from 0x01 to 0x11, since a reader would ignore the new time without 0x10.
        // The attributes stay 0x22.
        QTest::newRow("version 5, flag added")
            << version5WithoutCreateTime
            << QByteArray("00000500050000001100000022000000005c4f23aa9bda01");
        // Only the last eight bytes differ from the original; the itime before them is kept as it
        // was.
        QTest::newRow("version 4")
            << version4
            << QByteArray("00000400040000005100000020000000f0e0d0c0b0a0d901005c4f23aa9bda01");
        QTest::newRow("version 3")
            << version3
            << QByteArray("30783230000003000300000011000000200000000000000000000000000000000000"
                          "000000000000005c4f23aa9bda010000000000000000");
        QTest::newRow("version 3, flag added")
            << version3ShortText
            << QByteArray("307830000300030011000000000000000000000000000000000000000000000000000000"
                          "005c4f23aa9bda010000000000000000");
    }

    void rewritesInTheSameForm() {
        QFETCH(QByteArray, blob);
        QFETCH(QByteArray, rewritten);

        const std::optional<DosAttributes> decoded = decodeDosAttributes(bytes(blob));
        QVERIFY(decoded);
        const QByteArray encoded = encodeDosAttributes(decoded->withCreateTime(recordedTicks));
        QCOMPARE(encoded.toHex(), rewritten);
        // Decoded once more to show that the new time is really shown, which needs the flag as
        // well as the bytes.
        QCOMPARE(decodeDosAttributes(encoded)->shownCreateTime(), recordedTicks);
    }

    // Anything but one whole, well-formed blob of a known version is never decoded, so never
    // rewritten.
    void refusesMalformedBlobs_data() {
        QTest::addColumn<QByteArray>("blob");

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no NUL") << QByteArray("307832300a");
        QTest::newRow("text only") << QByteArray("3078323000");
        QTest::newRow("trailing byte") << sambaVersion5 + "00";
        QTest::newRow("trailing blob") << sambaVersion5 + sambaVersion5;
        // Two hex digits are one byte, so the create time is left with seven of its eight.
        QTest::newRow("one byte short") << sambaVersion5.chopped(2);
        QTest::newRow("version 2")
            << QByteArray("000002000200000011000000200000001960dba9778edd01");
        QTest::newRow("version 6")
            << QByteArray("000006000600000011000000200000001960dba9778edd01");
        QTest::newRow("version 0xFFFF")
            << QByteArray("0000ffffffff000011000000200000001960dba9778edd01");
        QTest::newRow("level not the version")
            << QByteArray("000005000400000011000000200000001960dba9778edd01");
        QTest::newRow("padding after the text")
            << QByteArray("000105000500000011000000200000001960dba9778edd01");
        QTest::newRow("padding after the level")
            << QByteArray("000005000500010011000000200000001960dba9778edd01");
        // Flags 0x51 are right for version 4 but not here: version 5 has no itime, so 0x40 is
        // refused even though the length fits.
        QTest::newRow("itime flag in version 5")
            << QByteArray("000005000500000051000000200000001960dba9778edd01");
        QTest::newRow("unknown flag")
            << QByteArray("00000400040000005101000020000000f0e0d0c0b0a0d9011960dba9778edd01");
        // Version 4 holds an itime as well and takes 32 bytes; these are 24. The length must be
        // judged by the version.
        QTest::newRow("version 4 as long as version 5")
            << QByteArray("000004000400000011000000200000001960dba9778edd01");
        // The text reads 0z20 and the rest is a sound version 3 blob, so only the check of the
        // text can refuse it.
        QTest::newRow("text not hex")
            << QByteArray("307a32300000030003000000110000002000000000000000000000000000000000000000"
                          "000000001960dba9778edd010000000000000000");
        QTest::newRow("text without digits")
            << QByteArray("30780000050005001100000020000000") + "1960dba9778edd01";
    }

    void refusesMalformedBlobs() {
        QFETCH(QByteArray, blob);
        QVERIFY(!decodeDosAttributes(bytes(blob)));
    }

    // No blob cut short anywhere is mistaken for a whole one.
    void refusesEveryCutBlob() {
        for (const QByteArray& hex : {sambaVersion5, version4, version3, version3ShortText}) {
            const QByteArray whole = bytes(hex);
            // Starts at zero bytes and stops one short of the whole, so each cut is tried: inside
            // the text, the padding and the numbers, and between two fields.
            for (qsizetype length = 0; length < whole.size(); ++length) {
                QVERIFY2(!decodeDosAttributes(whole.first(length)),
                         qPrintable(QStringLiteral("%1 cut to %2 bytes")
                                        .arg(QString::fromLatin1(hex))
                                        .arg(length)));
            }
        }
    }
};

QTEST_APPLESS_MAIN(DosAttributesTest)
#include "tst_dos_attributes.moc"
