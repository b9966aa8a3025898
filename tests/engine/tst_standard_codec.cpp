/*
 * Checks the binary codec in both directions. Values are encoded and decoded again and must come
 * back equal, strings are also compared byte for byte, and broken input has to end in CodecError.
 * On top of plain values it covers method calls and the three kinds of answer envelope: success,
 * error and not implemented. Helpers build raw input and deeply nested values, which test the
 * nesting limit on both sides of its edge.
 */
#include "engine/failure.h"
#include "engine/standard_codec.h"

#include <QtTest>
#include <limits>

using namespace dalvane::engine;

// Lets Value be used as a column type in the test tables. The macro has to stand outside any
// namespace, hence the full name.
Q_DECLARE_METATYPE(dalvane::engine::Value)

namespace {

// Takes ints so that bytes above 127, such as 0xff, can be listed without a narrowing error. The
// cast keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

// Wraps the number 1 in the given count of lists: depth 0 is 1 itself, depth 2 is [[1]]. The
// innermost value does not count as a level.
Value nested(int depth) {
    Value value = 1;
    for (int i = 0; i < depth; ++i) {
        value = ValueList{value};
    }
    return value;
}

// The same with maps, since the nesting limit must hold for them as well as for lists.
Value nestedMaps(int depth) {
    Value value = 1;
    for (int i = 0; i < depth; ++i) {
        value = ValueMap{{"key", value}};
    }
    return value;
}

} // namespace

class TestStandardCodec : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() {
        QTest::addColumn<Value>("value");
        QTest::newRow("null") << Value();
        QTest::newRow("true") << Value(true);
        QTest::newRow("false") << Value(false);
        QTest::newRow("int zero") << Value(0);
        QTest::newRow("int min") << Value(std::numeric_limits<std::int64_t>::min());
        QTest::newRow("int max") << Value(std::numeric_limits<std::int64_t>::max());
        QTest::newRow("double") << Value(-1.25e300);
        QTest::newRow("empty string") << Value(QString());
        QTest::newRow("unicode string") << Value(QStringLiteral("Kyōto 🎬 ©day"));
        // U+007F takes one byte in UTF-8 and U+0080 takes two, so this string of two characters is
        // three bytes long.
        QTest::newRow("the last ASCII character and the first past it")
            << Value(QString(QChar(0x7f)) + QChar(0x80));
        QTest::newRow("long string (u16 size)") << Value(QString(300, QLatin1Char('x')));
        QTest::newRow("huge string (u32 size)") << Value(QString(70000, QLatin1Char('y')));
        // The length is passed because the data starts with a zero byte, where a plain C string
        // would end.
        QTest::newRow("bytes") << Value(QByteArray("\0\1\2\xff", 4));
        QTest::newRow("list") << Value(ValueList{1, "two", 3.0, Value(), ValueList{}});
        QTest::newRow("string-keyed map")
            << Value(ValueMap{{"filePath", "/a.mov"}, {"newDate", "2024-05-01T09:30:00+09:00"}});
        // Mixes string, integer and null keys. Their order is part of what must survive.
        QTest::newRow("map with non-string keys, order kept")
            << Value(ValueMap{{"z", 1}, {2, "two"}, {Value(), true}, {"a", ValueMap{}}});
        // The deepest value the decoder accepts; one level more is among the malformed inputs.
        QTest::newRow("deep but allowed") << nested(StandardCodec::maxNesting);
        QTest::newRow("maps deep but allowed") << nestedMaps(StandardCodec::maxNesting);
    }
    void roundTrip() {
        QFETCH(Value, value);
        QCOMPARE(StandardCodec::decode(StandardCodec::encode(value)), value);
    }

    // The bytes themselves, not only the way back: a string is its tag, its size in bytes and its
    // UTF-8, whether it is written unit by unit (ASCII) or converted, at each width of the size.
    void stringsAreWrittenAsTheirUtf8_data() {
        QTest::addColumn<QString>("text");
        // Holds just the expected size field. The test itself adds the tag before it and the text
        // after it.
        QTest::addColumn<QByteArray>("sizeBytes");
        QTest::newRow("empty") << QString() << bytes({0});
        // Sizes up to 253 fit in the single byte. 254 and 255 are markers that announce a size in
        // the next two or four bytes.
        QTest::newRow("ASCII, the longest one-byte size") << QString(253, u'a') << bytes({253});
        // The first 254 is the marker; 254, 0 is the size itself, low byte first.
        QTest::newRow("ASCII, the shortest two-byte size")
            << QString(254, u'a') << bytes({254, 254, 0});
        QTest::newRow("ASCII, the longest two-byte size")
            << QString(0xffff, u'a') << bytes({254, 0xff, 0xff});
        // 0x10000 is one more than two bytes can hold. After the marker 255 come its four bytes,
        // low byte first: 0, 0, 1, 0.
        QTest::newRow("ASCII, the shortest four-byte size")
            << QString(0x10000, u'a') << bytes({255, 0, 0, 1, 0});
        // 126 units, 253 bytes: a size counted in units would be 126.
        QTest::newRow("two bytes a character")
            << (QString(125, QChar(0xe9)) + u'x') << bytes({251});
        // 253 units but 252 + 2 = 254 bytes. A size counted in units would still have fitted in
        // one byte.
        QTest::newRow("ASCII, then one character past it")
            << (QString(252, u'a') + QChar(0x80)) << bytes({254, 254, 0});
        // Two UTF-16 units that form one character of four UTF-8 bytes, not two characters of
        // three bytes each.
        QTest::newRow("a pair of surrogates") << QStringLiteral("🎬") << bytes({4});
        QTest::newRow("half a pair, written as a question mark")
            << (QStringLiteral("x") + QChar(0xd83c)) << bytes({2});
    }
    void stringsAreWrittenAsTheirUtf8() {
        QFETCH(QString, text);
        QFETCH(QByteArray, sizeBytes);
        QCOMPARE(StandardCodec::encode(text), bytes({5}) + sizeBytes + text.toUtf8());
        // Repeats the string inside a list (tag 7, count 2) with the integer 1 after it (tag 3,
        // eight bytes, low byte first). A string that left the write position wrong would damage
        // the integer.
        QCOMPARE(StandardCodec::encode(ValueList{text, 1}),
                 bytes({7, 2, 5}) + sizeBytes + text.toUtf8() + bytes({3, 1, 0, 0, 0, 0, 0, 0, 0}));
    }

    // Keys read before are handed out again: a key is never taken for another that was read before
    // it, whatever their lengths and however many there are, and keys past ASCII, empty or long
    // come back as written too.
    void mapKeysComeBackAsWritten() {
        // The last two keys consist of the same letter and differ only in length, 65 against 64.
        QStringList keys{QString(), QStringLiteral("clé"), QString(65, u'k'), QString(64, u'k')};
        // Adds a padded and a plain form of each number, such as k0007 and k7. This makes 2000
        // further keys that look alike, none of them equal.
        for (int i = 0; i < 1000; ++i) {
            keys << QStringLiteral("k%1").arg(i, 4, 10, QChar(u'0'))
                 << QStringLiteral("k%1").arg(i);
        }
        // In the second round each key has been read before, so the round checks keys that are
        // handed out again and not just first reads.
        for (int round = 0; round < 2; ++round) {
            for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
                // Each map holds one key twice, outside and in the inner map, with its neighbour
                // read in between.
                const Value map(ValueMap{{keys[i], 1}, {keys[i + 1], ValueMap{{keys[i], 2}}}});
                QCOMPARE(StandardCodec::decode(StandardCodec::encode(map)), map);
            }
        }
    }

    void stringKeyedMapsAreToldApart() {
        QVERIFY(Value(ValueMap{{"a", 1}}).isStringKeyedMap());
        // A single key of another type is enough to make the answer no.
        QVERIFY(!Value(ValueMap{{"a", 1}, {2, 1}}).isStringKeyedMap());
        QVERIFY(!Value(ValueList{}).isStringKeyedMap());
        // The integer key must stay an integer on the way through and not turn into the string
        // "1".
        const Value decoded = StandardCodec::decode(StandardCodec::encode(ValueMap{{1, "x"}}));
        QVERIFY(decoded.isMap() && !decoded.isStringKeyedMap());
    }

    // A key may be written in Latin-1, UTF-8 or UTF-16, and keys of one length differ.
    void keysAreFoundInEveryEncoding() {
        // "clé" has three characters but four bytes in UTF-8, as many as "clef", so comparing
        // lengths in the wrong unit could mix the two up. The integer key comes first and must be
        // passed over by the search.
        const Value map(ValueMap{{2, "number"}, {"clé", "accented"}, {"clef", "plain"}, {"cl", 1}});
        QCOMPARE(map.find(QLatin1String("clef"))->toString(), QStringLiteral("plain"));
        QCOMPARE(map.find(QLatin1String("cl\xe9"))->toString(), QStringLiteral("accented"));
        QCOMPARE(map.find(u8"clé")->toString(), QStringLiteral("accented"));
        QCOMPARE(map.find(u"clé")->toString(), QStringLiteral("accented"));
        QCOMPARE(map.find(u"clef")->toString(), QStringLiteral("plain"));
        // As long as "clé" in characters, but not the same text. A missing key gives a null
        // pointer.
        QVERIFY(map.find(u"cle") == nullptr);
        QVERIFY(map.find(u8"cl\u00e9f") == nullptr);
        // Searching a value that is no map gives null too, even if a list contains the text.
        QVERIFY(Value(ValueList{"clef"}).find(u"clef") == nullptr);
    }

    void malformed_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown tag") << bytes({42});
        QTest::newRow("truncated int") << bytes({3, 1, 2, 3});
        QTest::newRow("truncated double") << bytes({4, 0});
        QTest::newRow("string longer than input") << bytes({5, 10, 'a', 'b'});
        QTest::newRow("u16 size cut") << bytes({5, 254, 1});
        // The size reads as 0x7fffffff, far more than the input holds.
        QTest::newRow("u32 size larger than input") << bytes({6, 255, 0xff, 0xff, 0xff, 0x7f});
        QTest::newRow("list count larger than input") << bytes({7, 255, 0xff, 0xff, 0xff, 0xff, 0});
        // Three entries need at least six bytes, a tag for each key and value, and only four
        // follow.
        QTest::newRow("map count larger than input") << bytes({8, 3, 0, 0, 0, 0});
        QTest::newRow("map missing value") << bytes({8, 1, 0});
        // 0xc3 begins a two-byte character, but 0x28 cannot continue one.
        QTest::newRow("invalid utf-8") << bytes({5, 2, 0xc3, 0x28});
        // A complete null followed by one more byte: decoding has to use up the whole input.
        QTest::newRow("trailing bytes") << bytes({0, 0});
        // Encoding accepts this depth, and the limit applies when the bytes are decoded.
        QTest::newRow("too deep") << StandardCodec::encode(nested(StandardCodec::maxNesting + 1));
        QTest::newRow("maps too deep")
            << StandardCodec::encode(nestedMaps(StandardCodec::maxNesting + 1));
        // 100000 lists that each announce one element, written by hand so that no such value has
        // to be built. The nesting limit must stop the decoder long before the end of the input.
        QByteArray bomb;
        for (int i = 0; i < 100000; ++i) {
            bomb.append(bytes({7, 1}));
        }
        QTest::newRow("nesting bomb") << bomb;
    }
    void malformed() {
        QFETCH(QByteArray, input);
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardCodec::decode(input));
    }

    void methodCallRoundTrip() {
        const MethodCall call{QStringLiteral("getMovAllMetadata"),
                              ValueMap{{"filePath", "/x.mov"}}};
        const MethodCall decoded =
            StandardCodec::decodeMethodCall(StandardCodec::encodeMethodCall(call));
        QCOMPARE(decoded.method, call.method);
        QCOMPARE(decoded.arguments, call.arguments);
        // A well-formed value is not necessarily a method call: a lone integer is refused.
        QVERIFY_THROWS_EXCEPTION(CodecError,
                                 StandardCodec::decodeMethodCall(StandardCodec::encode(Value(1))));
    }

    void envelopes() {
        const QString method = QStringLiteral("m");
        const QString channel = QStringLiteral("c");
        // The method and channel names are passed along because the text of the not-implemented
        // error names them.
        QCOMPARE(StandardCodec::decodeEnvelope(StandardCodec::encodeSuccess("ok"), method, channel),
                 Value("ok"));
        try {
            StandardCodec::decodeEnvelope(StandardCodec::encodeError("ERROR", "Failed", "why"),
                                          method, channel);
            QFAIL("an error envelope must throw");
        } catch (const ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("ERROR"));
            QCOMPARE(error.message(), QStringLiteral("Failed"));
            QCOMPARE(error.details(), Value("why"));
            // The text shown for the error comes from its details here, not from its message, and
            // what() gives the same text in UTF-8.
            QCOMPARE(error.text(), QStringLiteral("why"));
            QCOMPARE(QString::fromUtf8(error.what()), error.text());
        }
        try {
            StandardCodec::decodeEnvelope(StandardCodec::encodeNotImplemented(), method, channel);
            QFAIL("the not-implemented answer must throw");
        } catch (const MissingImplementationError& error) {
            QCOMPARE(error.text(), QStringLiteral("MissingImplementationError(No implementation "
                                                  "found for method m on channel c)"));
        }
        QVERIFY_THROWS_EXCEPTION(CodecError,
                                 StandardCodec::decodeEnvelope(bytes({7}), method, channel));
        // An error envelope whose code, message and details are all null is refused as malformed
        // and does not turn into a ChannelError.
        QVERIFY_THROWS_EXCEPTION(
            CodecError, StandardCodec::decodeEnvelope(bytes({1, 0, 0, 0}), method, channel));
    }
};

QTEST_GUILESS_MAIN(TestStandardCodec)
#include "tst_standard_codec.moc"
