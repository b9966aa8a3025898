/*
 * Checks how MainInterface turns the JSON description of a program's delegate and main window into
 * fields, and what it refuses. One test gives every key a value, one leaves out the optional keys,
 * and a table of broken inputs checks that each error message points at the culprit. The refusals
 * are strict on purpose of the format: unknown keys, wrong types and impossible sizes end in an
 * InterfaceError instead of a default.
 */
#include "kit/interface_error.h"
#include "kit/main_interface.h"

#include <QTest>

using dalvane::kit::InterfaceError;
using dalvane::kit::MainInterface;
using dalvane::kit::StyleMask;
using dalvane::kit::StyleMaskFlag;

namespace {

// A valid file with `window` spliced in as the window's description.
QByteArray withWindow(const QByteArray& window) {
    // The text is joined unchecked, so `window` must be a complete JSON object. The delegate
    // around it is valid, which leaves the window as the only possible cause of an error.
    return R"({"delegate": {"class": "AppDelegate"}, "window": )" + window + "}";
}

// Has no optional keys, so it serves the test of the defaults as well as the rows whose error lies
// outside the window.
const QByteArray plainWindow =
    R"({"class": "MainWindow", "title": "Dalvane",
        "frame": {"x": 10, "y": 20, "width": 300, "height": 200}, "style": ["titled"]})";

} // namespace

class MainInterfaceTest : public QObject {
    Q_OBJECT

private slots:
    // The optional values differ from their defaults, so a key that was read but not stored would
    // show: defer, for one, is false here and true when left out. The negative x is valid, as a
    // position may lie left of the origin.
    void readsEveryField() {
        const MainInterface interface = MainInterface::fromJson(R"({
            "application": {"name": "Dalvane", "desktopFileName": "io.github.dalvane.Dalvane"},
            "delegate": {"class": "AppDelegate"},
            "window": {"class": "MainWindow", "title": "Dalvane",
                       "frame": {"x": -5, "y": 80, "width": 900, "height": 640},
                       "minSize": {"width": 480, "height": 400},
                       "style": ["titled", "closable", "miniaturizable", "resizable"],
                       "backing": "buffered", "defer": false, "outlet": "mainWindow"}})");

        QCOMPARE(interface.applicationName, QStringLiteral("Dalvane"));
        QCOMPARE(interface.desktopFileName, QStringLiteral("io.github.dalvane.Dalvane"));
        QCOMPARE(interface.delegateClass, QStringLiteral("AppDelegate"));
        QCOMPARE(interface.windowClass, QStringLiteral("MainWindow"));
        QCOMPARE(interface.windowTitle, QStringLiteral("Dalvane"));
        QCOMPARE(interface.windowFrame, QRect(-5, 80, 900, 640));
        QCOMPARE(interface.windowMinSize, QSize(480, 400));
        QCOMPARE(interface.windowStyle,
                 StyleMask(StyleMaskFlag::Titled | StyleMaskFlag::Closable |
                           StyleMaskFlag::Miniaturizable | StyleMaskFlag::Resizable));
        QCOMPARE(interface.windowDefer, false);
        QCOMPARE(interface.windowOutlet, QStringLiteral("mainWindow"));
    }

    // A window without "outlet" is connected to nothing: that is how an interface file leaves the
    // delegate without its main window.
    void optionalKeysHaveTheirDefaults() {
        const MainInterface interface = MainInterface::fromJson(withWindow(plainWindow));

        QVERIFY(interface.applicationName.isEmpty());
        QVERIFY(interface.desktopFileName.isEmpty());
        QCOMPARE(interface.windowDefer, true);
        // Without minSize the size stays invalid, which sets it apart from 0x0, a size that QSize
        // counts as valid.
        QVERIFY(!interface.windowMinSize.isValid());
        QVERIFY(interface.windowOutlet.isEmpty());
        QCOMPARE(interface.windowStyle, StyleMask(StyleMaskFlag::Titled));
    }

    void refusesWhatIsWrong_data() {
        QTest::addColumn<QByteArray>("json");
        // A fragment the error message must contain, mostly the path of the offending key; the
        // rest of the wording is free.
        QTest::addColumn<QString>("named");

        // Cut off after the colon, so the JSON parser itself fails and the message gives the place
        // as a byte position.
        QTest::newRow("not JSON") << QByteArray("{\"delegate\": ") << "at byte";
        // Well-formed JSON, refused only because the top level is a list.
        QTest::newRow("not an object") << QByteArray("[]") << "one object";
        QTest::newRow("no delegate")
            << QByteArray(R"({"window": )" + plainWindow + "}") << "delegate must be an object";
        QTest::newRow("delegate without class")
            << QByteArray(R"({"delegate": {}, "window": )" + plainWindow + "}") << "delegate.class";
        QTest::newRow("no window") << QByteArray(R"({"delegate": {"class": "AppDelegate"}})")
                                   << "window must be an object";
        // Since outlet is optional, ignoring the misspelt key would quietly leave the delegate
        // without its window. Refusing unknown keys turns the slip into an error.
        QTest::newRow("misspelt outlet key")
            << withWindow(R"({"class": "MainWindow", "title": "Dalvane",
                              "frame": {"x": 0, "y": 0, "width": 1, "height": 1},
                              "style": [], "outlets": "mainWindow"})")
            << "unknown key \"outlets\"";
        QTest::newRow("unknown top-level key")
            << QByteArray(R"({"menu": {}, "delegate": {"class": "A"}, "window": )" + plainWindow +
                          "}")
            << "unknown key \"menu\"";
        QTest::newRow("frame without height")
            << withWindow(R"({"class": "MainWindow", "title": "Dalvane",
                              "frame": {"x": 0, "y": 0, "width": 10}, "style": []})")
            << "window.frame.height";
        // minSize may be left out as a whole, but once it is there it needs both sides.
        QTest::newRow("minimum size without width")
            << withWindow(R"({"class": "MainWindow", "title": "Dalvane",
                              "frame": {"x": 0, "y": 0, "width": 10, "height": 10},
                              "minSize": {"height": 10}, "style": []})")
            << "window.minSize.width";
        // Zero is refused for a width, while x and y may be 0.
        QTest::newRow("zero width") << withWindow(R"({"class": "MainWindow", "title": "Dalvane",
                              "frame": {"x": 0, "y": 0, "width": 0, "height": 10}, "style": []})")
                                    << "window.frame.width";
        // JSON does not tell whole numbers from fractions, so 0.5 has to be refused explicitly or
        // it would end up as some whole pixel.
        QTest::newRow("fractional x") << withWindow(R"({"class": "MainWindow", "title": "Dalvane",
                              "frame": {"x": 0.5, "y": 0, "width": 10, "height": 10},
                              "style": []})")
                                      << "window.frame.x";
        // 4294967296 is 2 to the power of 32: positive and whole, but beyond the 2147483647 that a
        // 32-bit int can hold, so only a range check catches it.
        QTest::newRow("width beyond int")
            << withWindow(R"({"class": "MainWindow", "title": "Dalvane",
                              "frame": {"x": 0, "y": 0, "width": 4294967296, "height": 10},
                              "style": []})")
            << "window.frame.width";
        // The valid "titled" comes first, so the check has to go on through the list; the message
        // quotes the entry at fault.
        QTest::newRow("unknown style") << withWindow(R"({"class": "MainWindow", "title": "Dalvane",
                              "frame": {"x": 0, "y": 0, "width": 10, "height": 10},
                              "style": ["titled", "fullscreen"]})")
                                       << "\"fullscreen\"";
        // A bare string is not taken as a list of one, even when it is a known style name.
        QTest::newRow("style not a list")
            << withWindow(R"({"class": "MainWindow", "title": "Dalvane",
                              "frame": {"x": 0, "y": 0, "width": 10, "height": 10},
                              "style": "titled"})")
            << "window.style";
        QTest::newRow("empty title") << withWindow(R"({"class": "MainWindow", "title": "",
                              "frame": {"x": 0, "y": 0, "width": 10, "height": 10},
                              "style": []})")
                                     << "window.title";
        // The string "yes" is not converted to true.
        QTest::newRow("defer not a boolean")
            << withWindow(R"({"class": "MainWindow", "title": "Dalvane",
                              "frame": {"x": 0, "y": 0, "width": 10, "height": 10},
                              "style": [], "defer": "yes"})")
            << "window.defer";
        // The key is optional, yet a value outside the known ones is refused; readsEveryField()
        // shows "buffered" being accepted.
        QTest::newRow("unknown backing")
            << withWindow(R"({"class": "MainWindow", "title": "Dalvane",
                              "frame": {"x": 0, "y": 0, "width": 10, "height": 10},
                              "style": [], "backing": "retained"})")
            << "window.backing";
    }

    void refusesWhatIsWrong() {
        QFETCH(QByteArray, json);
        QFETCH(QString, named);

        try {
            // The result is dropped because only the exception matters; the next line is reached
            // when nothing was thrown. An exception of another type is not caught here and fails
            // the test as well.
            MainInterface::fromJson(json);
            QFAIL("the file was accepted");
        } catch (const InterfaceError& error) {
            const QString message = QString::fromStdString(error.what());
            QVERIFY2(message.contains(named), qPrintable(message));
        }
    }

    void missingFileIsNamed() {
        try {
            // The leading colon makes this a path into Qt's built-in resources, so the outcome
            // does not depend on the disk. The message must repeat the path, as that tells the
            // reader which file was meant.
            MainInterface::load(QStringLiteral(":/no/such/interface.json"));
            QFAIL("a missing file was accepted");
        } catch (const InterfaceError& error) {
            QVERIFY(QString::fromStdString(error.what()).contains(u":/no/such/interface.json"));
        }
    }
};

// Reading JSON needs no application object, so the test runs without one.
QTEST_APPLESS_MAIN(MainInterfaceTest)
#include "tst_main_interface.moc"
