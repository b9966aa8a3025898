// The application's own screen in the least a Qt Quick program does to show it: the UI library's
// root in a QML window of the main window's size, loaded by a QQmlApplicationEngine, with the
// engine the UI talks through but without the application's window, view and kit. Against the real
// program it measures what the hosting costs; against the bare window, what the screen costs.
#include "engine/app_host.h"
#include "engine/engine.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

extern "C" void dalvane_app_main(); // NOLINT(readability-identifier-naming)

namespace {

class BareScreenHost : public dalvane::engine::AppHost {
public:
    void run(const QUrl& root) override {
        m_qmlEngine.loadData(QByteArrayLiteral("import QtQuick\n"
                                               "Window {\n"
                                               "    width: 900; height: 640; visible: true\n"
                                               "    Loader { anchors.fill: parent; source: \"") +
                             root.toString().toUtf8() + QByteArrayLiteral("\" }\n}\n"));
    }

private:
    QQmlApplicationEngine m_qmlEngine;
};

} // namespace

int main(int argc, char* argv[]) {
    const QGuiApplication application(argc, argv);
    const dalvane::engine::Engine engine;
    BareScreenHost host;
    dalvane::engine::AppHost::setCurrent(&host);
    dalvane_app_main();
    return QGuiApplication::exec();
}
