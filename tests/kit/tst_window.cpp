// A window asks its content view controller before it closes: the view may keep it open while it
// finishes its work, and close it itself afterwards.
#include "kit/view_controller.h"
#include "kit/window.h"

#include <QPointer>
#include <QWidget>
#include <QtTest>
#include <memory>

namespace {

class HoldingController : public dalvane::kit::ViewController {
public:
    // The window that shows the view owns it.
    QWidget* view() override {
        if (m_view == nullptr) {
            m_view = new QWidget;
        }
        return m_view;
    }
    bool viewShouldClose() override {
        ++asked;
        return mayClose;
    }

    bool mayClose = false;
    int asked = 0;

private:
    QPointer<QWidget> m_view;
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void contentMayKeepTheWindowOpen() {
        dalvane::kit::Window window(
            QRect(0, 0, 320, 200),
            dalvane::kit::StyleMaskFlag::Titled | dalvane::kit::StyleMaskFlag::Closable, false);
        auto controller = std::make_unique<HoldingController>();
        HoldingController* holding = controller.get();
        window.setContentViewController(std::move(controller));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(holding->asked, 1);

        holding->mayClose = true;
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QCOMPARE(holding->asked, 2);
    }
};

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
