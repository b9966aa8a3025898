// The App library's entry and root: what start-up registers and in which order, the title and
// locale, the notifications drawn over the screen, and one look whatever the system's appearance.
#include "core/metadata_service.h"
#include "state/service_container.h"
#include "state/transient_notifications.h"
#include "tests/support/log_capture.h"
#include "tests/ui/view/app_harness.h"
#include "tests/ui/view/records.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <cmath>

using dalvane::core::MetadataService;
using dalvane::state::ServiceContainer;
using dalvane::state::TransientNotifications;
using dalvane::testing::AppHarness;
using dalvane::testing::LogCapture;
using Phase = TransientNotifications::Phase;
using namespace std::chrono_literals;

namespace {

// The directory has to be a string literal, since it is joined to the slash while compiling.
QString screenshotPath(const QString& name) {
    return QStringLiteral(DALVANE_SCREENSHOT_DIR "/") + name;
}

// A host that only notes what it was asked to show.
class NotingHost : public dalvane::engine::AppHost {
public:
    // Becoming the current host sends the entry's request to show a root here, so no window is
    // opened.
    NotingHost() { setCurrent(this); }
    void run(const QUrl& root) override { roots << root; }
    QList<QUrl> roots;
};

// Puts the application's own notification timing back when a test that shortened it ends.
class Durations {
public:
    // The old timing is saved in the initializer list, before the body replaces it. Declare this
    // ahead of the harness, so that the window is gone before the timing is put back.
    explicit Durations(TransientNotifications::Durations shortened)
        : m_saved(TransientNotifications::instance().durations()) {
        TransientNotifications::instance().setDurations(shortened);
    }
    ~Durations() { TransientNotifications::instance().setDurations(m_saved); }
    Durations(const Durations&) = delete;
    Durations& operator=(const Durations&) = delete;

private:
    TransientNotifications::Durations m_saved;
};

// Pixels that differ by more than the rounding noise of text drawn in another order (a channel
// or two at glyph edges).
int differingPixels(const QImage& a, const QImage& b) {
    constexpr int noise = 4;
    // The loops follow the size of `a`, so `b` must be at least as large. Only the largest channel
    // difference counts: red 10 against 14 is still noise, 10 against 15 is a differing pixel.
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor pa = a.pixelColor(x, y);
            const QColor pb = b.pixelColor(x, y);
            const int delta =
                std::max({std::abs(pa.red() - pb.red()), std::abs(pa.green() - pb.green()),
                          std::abs(pa.blue() - pb.blue())});
            count += delta > noise ? 1 : 0;
        }
    }
    return count;
}
// The WCAG contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    // Luminance runs from 0 for black to 1 for white, so black on white gives 1.05 / 0.05 = 21 and
    // two equal colours give 1. The order of the arguments does not matter.
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour drawn over an item that stands out most from its background: its text's own colour
// where the glyphs are solid.
QColor farthest(const QImage& image, const QQuickItem* item, const QColor& background) {
    // The image is measured in device pixels and the item in logical ones. At a ratio of 2, an
    // item of 100 by 20 at (10, 10) covers 200 by 40 pixels from (20, 20).
    const qreal scale = image.devicePixelRatio();
    const QRect area =
        QRectF(item->mapToScene(QPointF(0, 0)) * scale, item->size() * scale).toAlignedRect() &
        image.rect();
    QColor found = background;
    // A ratio of 1 is the background against itself. If nothing is drawn over the item, the
    // background comes back and a later contrast check sees 1. Smoothed glyph edges lie between
    // text and background, so they lose to the solid parts.
    double most = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (const double ratio = contrast(colour, background); ratio > most) {
                most = ratio;
                found = colour;
            }
        }
    }
    return found;
}

} // namespace

// Tests of the entry and the root it loads. Most build a harness of their own, but the service
// container and the notifications are single objects for the whole process, so what one test
// leaves in them reaches the next. That is why the tests clear the container, restore the timing
// and wait for the notification to end.
class TestApp : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        // Runs after each test and each data row. A notification still on its way out would
        // otherwise appear in the next test's window.
        QTRY_COMPARE_WITH_TIMEOUT(TransientNotifications::instance().phase(), Phase::Hidden, 10000);
    }

    void startupRegistersOneMetadataServiceBeforeTheFirstFrame() {
        AppHarness app;
        bool framed = false;
        bool serviceAtFirstFrame = false;
        std::size_t registeredAtFirstFrame = 0;
        const MetadataService* service = nullptr;
        QObject context;
        // Connected before start(), which may already draw the first frame. The signal can come
        // from the render thread; the context object brings the lambda to the test's thread, and
        // as the last local declared it ends the connection before the captured variables go.
        connect(&app.view(), &QQuickWindow::frameSwapped, &context, [&] {
            if (framed) {
                return;
            }
            framed = true;
            ServiceContainer& container = ServiceContainer::instance();
            serviceAtFirstFrame = container.isRegistered<MetadataService>();
            registeredAtFirstFrame = container.size();
            // The address is kept to be compared at the end: a service registered again after the
            // first frame would be a different object.
            service = serviceAtFirstFrame ? &container.find<MetadataService>() : nullptr;
        });
        QVERIFY(app.start());
        // An exposed window need not have swapped a frame yet, so this is waited for separately.
        QTRY_VERIFY(framed);
        QVERIFY(serviceAtFirstFrame);
        // The service and the screen's controller, nothing else and nothing twice.
        QCOMPARE(registeredAtFirstFrame, std::size_t{2});
        QVERIFY(ServiceContainer::instance().isRegistered<dalvane::ui::MainViewController>());
        QCOMPARE(&ServiceContainer::instance().find<MetadataService>(), service);
    }

    void dialogRegistrationFailureIsOneLineAndStartUpGoesOn() {
        // No harness here: an engine and a host that only takes notes are enough to follow the
        // entry, and no window has to be created from the other thread.
        const dalvane::engine::Engine engine;
        ServiceContainer::instance().clear();
        NotingHost host;
        const LogCapture log("dalvane.startup");
        // Away from the application's thread the dialog refuses to be registered.
        QThread* starter = QThread::create([] { dalvane_app_main(); });
        starter->start();
        // The log and the host are read only after the thread has finished, so neither is still
        // being written.
        QVERIFY(starter->wait(10000));
        delete starter;

        const QStringList lines = log.lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(u"open_file_dialog") &&
                     lines[0].contains(u"must be registered on the application's main thread"),
                 qPrintable(lines[0]));
        QVERIFY(!lines[0].contains(u'\n'));
        QVERIFY(ServiceContainer::instance().isRegistered<MetadataService>());
        // The root is still requested, and exactly once, after the dialog's registration has
        // failed.
        QCOMPARE(host.roots.size(), 1);
        QCOMPARE(host.roots[0].fileName(), QStringLiteral("DalvaneApp.qml"));
        // No harness destructor empties the container in this test.
        ServiceContainer::instance().clear();
    }

    void screenWithoutMetadataServiceIsAClearErrorNotACrash() {
        // The screen shown without running the entry, which registers the service.
        AppHarness app;
        const LogCapture log(nullptr);
        app.view().setSource(
            QUrl(QStringLiteral("qrc:/qt-project.org/imports/Dalvane/DalvaneApp.qml")));
        // The button shows that the QML loaded and the screen was built even though its controller
        // is missing.
        QVERIFY(app.item(QStringLiteral("selectButton")) != nullptr);
        const QString lines = log.lines().join(u'\n');
        QVERIFY2(lines.contains(QStringLiteral("The main screen has no controller: "
                                               "dalvane::core::MetadataService is not registered")),
                 qPrintable(lines));
    }

    void rootSetsTitleAndLocale() {
        AppHarness app;
        QVERIFY(app.start());
        QCOMPARE(app.view().title(), QStringLiteral("Dalvane"));
        QQuickItem* root = app.view().rootObject();
        QCOMPARE(root->objectName(), QStringLiteral("dalvaneApp"));
        // Read as a property by name, since the root's C++ type is not public. The expected locale
        // is fixed and does not depend on the machine running the test.
        QCOMPARE(root->property("locale").value<QLocale>().name(), QStringLiteral("en_US"));
        // Controls inherit it from the root.
        QCOMPARE(
            app.item(QStringLiteral("selectButton"))->property("locale").value<QLocale>().name(),
            QStringLiteral("en_US"));
    }

    // At the foot of the file list, whatever the window's size: it covers none of the window's
    // buttons, switches or counts, and it slides up into view and away again.
    void notificationSlidesInThenIsGone_data() {
        // Each row runs the test with a new harness; the second checks that the card still fits
        // when there is little room.
        QTest::addColumn<QSize>("size");
        QTest::newRow("as the window opens") << QSize(900, 640);
        QTest::newRow("smallest") << QSize(480, 400);
    }

    void notificationSlidesInThenIsGone() {
        QFETCH(QSize, size);
        // The three times add up to 2100 ms, which leaves the waits below, with their default
        // limit of five seconds, enough time to see the notification go.
        const Durations timing({600ms, 1200ms, 300ms});
        AppHarness app;
        QVERIFY(app.start());
        DALVANE_REQUIRE_DRAWING(app);
        app.view().resize(size);
        app.store(QStringLiteral("/movies/a.mov"), dalvane::testing::changeableRecord());
        app.store(QStringLiteral("/movies/b.mov"), dalvane::testing::recordWithoutRecordingDate());
        // Both rows have to be built before the reference picture is taken, or their late arrival
        // would count as a difference.
        QTRY_VERIFY(app.showsRows(2));
        QQuickItem* card = app.item(QStringLiteral("notificationCard"));
        QVERIFY(card != nullptr);
        QVERIFY(!card->isVisible());
        const auto sceneRect = [](const QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QQuickItem* list = app.item(QStringLiteral("fileList"));
        const QRect foot = sceneRect(list).toAlignedRect();
        QTRY_COMPARE(app.view().size(), size);
        // Taken while the card is hidden. It serves twice: the shown card must differ from it, and
        // the picture after the card has gone must match it again.
        const QImage before = app.grab().copy(foot);

        QList<qreal> entering;
        QObject context;
        connect(&app.view(), &QQuickWindow::frameSwapped, &context, [&] {
            // One position per frame, and only while the card is entering, so the list holds the
            // path of the slide and not where it rests.
            if (TransientNotifications::instance().phase() == Phase::Entering) {
                entering << card->y();
            }
        });
        TransientNotifications::instance().show(
            QStringLiteral("Limit"), QStringLiteral("You can select up to 10 files only."));
        QTRY_COMPARE(TransientNotifications::instance().phase(), Phase::Shown);
        // The card rests 8 above the list's foot. With a list 300 high and a card 60 high that is
        // y = 232; the first recorded position must be beyond 240, and at least one must lie
        // between 232 and 300.
        const qreal shownY = list->height() - card->height() - 8;
        // The phase can change before the item has reached its last position, so the position is
        // waited for as well.
        QTRY_COMPARE(card->y(), shownY);
        // It slid: partly below the list's foot first, then the rest of the way up.
        QVERIFY(!entering.isEmpty());
        QVERIFY(entering.first() > list->height() - card->height());
        QVERIFY(std::any_of(entering.begin(), entering.end(),
                            [&](qreal y) { return y > shownY && y < list->height(); }));

        const QRectF drawn = sceneRect(card);
        QVERIFY(sceneRect(list).contains(drawn));
        // Each control must exist, so that a renamed one fails here instead of dropping out of the
        // overlap check. The name is the failure message.
        for (const char* name :
             {"selectButton", "selectionSummary", "movieHeaderSwitch", "modificationTimeSwitch",
              "adjustTimesButton", "changeButton", "datesFromOriginalsButton"}) {
            const QQuickItem* control = app.item(QString::fromLatin1(name));
            QVERIFY(control != nullptr);
            QVERIFY2(!drawn.intersects(sceneRect(control)), name);
        }

        QQuickItem* title = app.item(QStringLiteral("notificationTitle"));
        QQuickItem* message = app.item(QStringLiteral("notificationMessage"));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Limit"));
        QCOMPARE(message->property("text").toString(),
                 QStringLiteral("You can select up to 10 files only."));
        QVERIFY(title->property("font").value<QFont>().bold());
        QVERIFY(message->property("font").value<QFont>().weight() <
                title->property("font").value<QFont>().weight());
        QVERIFY(title->mapToScene(QPointF(0, 0)).y() < message->mapToScene(QPointF(0, 0)).y());
        const QImage shown = app.grab();
        QVERIFY(differingPixels(shown.copy(foot), before) > 0);
        // Allows 48 for each channel, 144 in all, because smoothed thin text may have no fully
        // black pixel.
        QVERIFY(AppHarness::closestDistance(shown, title, QColor(0, 0, 0)) <= 3 * 0x30);

        QTRY_COMPARE(TransientNotifications::instance().phase(), Phase::Hidden);
        QVERIFY(!card->isVisible());
        // Grabbed again on each try, since the window may need another frame after the phase has
        // become hidden.
        QTRY_COMPARE(differingPixels(app.grab().copy(foot), before), 0);
    }

    void swipeDownDismissesAShownNotification() {
        // The notification would stay for a minute by itself, so reaching the hidden phase within
        // the three seconds allowed below can only come from the swipe.
        const Durations timing({200ms, 60s, 200ms});
        AppHarness app;
        QVERIFY(app.start());
        TransientNotifications::instance().show(QStringLiteral("Error"),
                                                QStringLiteral("Failed to change date"));
        QTRY_COMPARE(TransientNotifications::instance().phase(), Phase::Shown);
        QQuickItem* card = app.item(QStringLiteral("notificationCard"));
        QQuickItem* list = app.item(QStringLiteral("fileList"));
        // The press point is worked out from the card's position, so the card has to be at rest
        // first.
        QTRY_COMPARE(card->y(), list->height() - card->height() - 8);

        QPoint at = card->mapToScene(QPointF(card->width() / 2, 4)).toPoint();
        QTest::mousePress(&app.view(), Qt::LeftButton, {}, at);
        // Six moves of 10 make a drag of 60 downwards. Separate moves with a short delay let the
        // drag be recognised on the way, which a single jump to the end might not.
        for (int step = 0; step < 6; ++step) {
            at.ry() += 10;
            QTest::mouseMove(&app.view(), at, 10);
        }
        QTest::mouseRelease(&app.view(), Qt::LeftButton, {}, at, 10);
        QTRY_COMPARE_WITH_TIMEOUT(TransientNotifications::instance().phase(), Phase::Hidden, 3000);
    }

    // Light or dark as the system is: the cards take the theme's colours, and every text on them
    // reads at 4.5:1 or better. The light picture is the one the package shows.
    void lookFollowsTheSystemAppearance() {
        // Only the exact value Dark selects the dark expectations; an unset variable or any other
        // value means light. One run checks one appearance, so covering both takes two runs.
        const bool dark = qEnvironmentVariable("QT_QUICK_CONTROLS_MATERIAL_THEME") == u"Dark";
        AppHarness app;
        QVERIFY(app.start());
        DALVANE_REQUIRE_DRAWING(app);

        // The same records in both runs, whatever disk the build is on and whenever the run is:
        // two movies that can change and one without metadata, in a folder as a user has one.
        auto* controller = app.controller();
        QVERIFY(controller != nullptr);
        const QString folder = QStringLiteral("/home/you/Videos/Summer trip/");
        controller->files()->store(folder + QStringLiteral("harbour.mov"),
                                   dalvane::testing::changeableRecord());
        // 06:15 at seven hours behind UTC is 13:15 UTC. The local text, the offset and the instant
        // have to agree, as they are stored side by side.
        controller->files()->store(
            folder + QStringLiteral("IMG_0412.MOV"),
            dalvane::testing::recordOf(QStringLiteral("2022-07-04T06:15:00"),
                                       QStringLiteral("-07:00"),
                                       QDateTime(QDate(2022, 7, 4), QTime(13, 15), Qt::UTC)));
        controller->files()->store(folder + QStringLiteral("screen_capture.mov"),
                                   dalvane::testing::recordWithoutRecordingDate());
        QTRY_VERIFY(app.showsRows(3));
        // Two of the three can change, because the last record has no recording date to take over.
        // Waiting for the text also ensures that the picture is taken after the count has been
        // updated.
        QTRY_COMPARE(app.item(QStringLiteral("changeableFilesText"))->property("text").toString(),
                     QStringLiteral("Can Change Creation Date: 2"));
        const QImage image = app.grab();
        const QColor card = dark ? QColor(0x42, 0x42, 0x42) : QColor(0xFF, 0xFF, 0xFF);
        const QColor leftAlone = dark ? QColor(0x38, 0x38, 0x38) : QColor(0xEE, 0xEE, 0xEE);
        // The point is halfway across and 2 below the row's top, where the card's own colour is
        // expected and no text. The row that cannot change has a different background from the
        // others.
        QCOMPARE(AppHarness::pixel(image, app.row(2), QPointF(app.row(2)->width() / 2, 2)),
                 leftAlone);
        QCOMPARE(AppHarness::pixel(image, app.row(0), QPointF(app.row(0)->width() / 2, 2)), card);
        for (int i = 0; i < 3; ++i) {
            for (const char* name : {"fileNameText", "createdText", "statusDetailText"}) {
                const QQuickItem* label = AppHarness::child(app.row(i), QString::fromLatin1(name));
                // A row need not show all three labels, so a missing or hidden one is passed over.
                if (label == nullptr || !label->isVisible()) {
                    continue;
                }
                const QColor background = i == 2 ? leftAlone : card;
                // The strongest colour found in the label stands for its text. White on the dark
                // card's 0x42 grey would give about 10, well over the limit.
                const double ratio = contrast(farthest(image, label, background), background);
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("row %1, %2: %3:1")
                                                      .arg(i)
                                                      .arg(QLatin1String(name))
                                                      .arg(ratio)));
            }
        }
        // Reached only when the checks above have passed, so a failing look does not replace an
        // earlier picture. An existing directory counts as success.
        QVERIFY(QDir().mkpath(QStringLiteral(DALVANE_SCREENSHOT_DIR)));
        // The two appearances have separate names, so the second run keeps the picture of the
        // first.
        QVERIFY(image.save(screenshotPath(dark ? QStringLiteral("main_view_three_rows_dark.png")
                                               : QStringLiteral("main_view_three_rows.png"))));
    }
};

// Creates the application object before the tests run, which the windows they open require.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
