#include "engine/view_controller.h"

#include <QQuickItem>
#include <QTest>

// Built into a folder without a UI library: the view controller must say so, in the log and in
// the window, and go on running.
class ViewControllerWithoutAppTest : public QObject {
    Q_OBJECT

private slots:
    void missingLibraryIsShownInTheView() {
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("the UI library could not be "
                                                               "loaded: .*dalvane-app")));
        dalvane::engine::ViewController controller;

        QQuickItem* page = controller.rootObject();
        QVERIFY(page != nullptr);
        QCOMPARE(page->window(), controller.quickWindow());
        const QString shown = page->property("description").toString();
        QVERIFY2(shown.startsWith(u"the UI library could not be loaded"), qPrintable(shown));
        // The engine is up all the same, for whatever the host installs on it.
        QCOMPARE(dalvane::engine::Engine::instance(), &controller.engine());
    }
};

QTEST_MAIN(ViewControllerWithoutAppTest)
#include "tst_view_controller_without_app.moc"
