#include "cli/json_line.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using dalvane::cli::JsonLine;

// Scripts parse the rows with any JSON reader, and earlier rows were written by QJsonDocument: the
// lines must stay byte for byte what it writes.
class TestJsonLine : public QObject {
    Q_OBJECT

private slots:
    void textsAreWrittenAsQtWritesThem_data() {
        QTest::addColumn<QString>("text");
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c) {
            controls += QChar(c);
        }
        QTest::newRow("plain") << QStringLiteral("/movies/clip 1.mov");
        QTest::newRow("quotes, backslashes, slash") << QStringLiteral(R"(a "b" \c\ /d)");
        QTest::newRow("every control character") << controls;
        QTest::newRow("delete and C1 controls") << QStringLiteral("\u007f\u0085\u009f");
        QTest::newRow("two- and three-byte characters") << QStringLiteral("été 日本 \u2028\u202e");
        QTest::newRow("a pair of surrogates") << QStringLiteral("🎬 clip");
        QTest::newRow("half a pair") << (QString(QChar(0xd83c)) + u'x' + QChar(0xdfac));
        QTest::newRow("half a pair at the end") << (QStringLiteral("x") + QChar(0xd83c));
        QTest::newRow("empty") << QString();
        // Plain characters are told several at a time: each character below 0x100 at each place
        // of such a block, among plain ones.
        for (int place = 0; place < 8; ++place) {
            QString everyPlace;
            for (char16_t c = 0; c < 0x100; ++c) {
                everyPlace += QString(place, u'x') + QChar(c) + QString(7 - place, u'y');
            }
            QTest::addRow("every character at place %d of a block", place) << everyPlace;
        }
    }
    void textsAreWrittenAsQtWritesThem() {
        QFETCH(QString, text);
        JsonLine line;
        line.add(QLatin1String("path"), text);
        QCOMPARE(line.finished(), QJsonDocument(QJsonObject{{QStringLiteral("path"), text}})
                                      .toJson(QJsonDocument::Compact));
    }

    void membersAreInKeyOrderWithNulls() {
        JsonLine line;
        line.add(QLatin1String("timezone"), std::optional<QString>());
        line.add(QLatin1String("path"), std::optional<QString>(QStringLiteral("a.mov")));
        line.add(QLatin1String("cannotStoreReason"), std::optional<QString>());
        line.add(QLatin1String("canStoreCreationDate"), std::optional<bool>());
        line.add(QLatin1String("isCreatedSame"), std::optional<bool>(true));
        line.add(QLatin1String("canChangeCreationDate"), std::optional<bool>(false));
        const QJsonObject expected{{QStringLiteral("timezone"), QJsonValue::Null},
                                   {QStringLiteral("path"), QStringLiteral("a.mov")},
                                   {QStringLiteral("cannotStoreReason"), QJsonValue::Null},
                                   {QStringLiteral("canStoreCreationDate"), QJsonValue::Null},
                                   {QStringLiteral("isCreatedSame"), true},
                                   {QStringLiteral("canChangeCreationDate"), false}};
        QCOMPARE(line.finished(), QJsonDocument(expected).toJson(QJsonDocument::Compact));
    }

    // One line is emptied and written again for every row: nothing of a longer row before it may
    // be left in the next, the keys are in order whatever order the line had before, and an object
    // can be added to the end of bytes already written.
    void aClearedLineWritesOnlyTheNextObject() {
        JsonLine line;
        line.add(QLatin1String("path"), std::optional(QString(500, u'\n')));
        line.add(QLatin1String("assumed"), std::optional<bool>(true));
        QByteArray out = "[";
        line.appendTo(out);
        line.clear();
        line.add(QLatin1String("text"), std::optional(QStringLiteral("b")));
        out += ',';
        line.appendTo(out);
        line.clear();
        line.add(QLatin1String("assumed"), std::optional<bool>(false));
        line.add(QLatin1String("path"), std::optional(QStringLiteral("c")));
        out += ',';
        line.appendTo(out);
        line.clear();
        line.add(QLatin1String("zone"), std::optional<bool>());
        line.add(QLatin1String("path"), std::optional(QStringLiteral("d")));
        out += ',';
        line.appendTo(out);
        QCOMPARE(out, "[" +
                          QJsonDocument(QJsonObject{{QStringLiteral("assumed"), true},
                                                    {QStringLiteral("path"), QString(500, u'\n')}})
                              .toJson(QJsonDocument::Compact) +
                          R"(,{"text":"b"},{"assumed":false,"path":"c"},{"path":"d","zone":null})");
    }
};

QTEST_APPLESS_MAIN(TestJsonLine)
#include "tst_json_line.moc"
