// The reference for the application's first frame: the least a Qt Quick program does to show a
// window of the same size as the application's main window.
#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[]) {
    const QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { width: 900; height: 640; visible: true }\n"));
    return QGuiApplication::exec();
}
