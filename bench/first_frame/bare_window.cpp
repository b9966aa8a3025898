// The reference for the application's first frame: the least a Qt Quick program does to show a
// window of the same size as the application's main window. Given a QML file, it shows that
// instead, so that what a window's content costs can be measured the same way.
#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QStringList>
#include <QUrl>

int main(int argc, char* argv[]) {
    const QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1) {
        engine.load(QUrl::fromLocalFile(arguments.at(1)));
    } else {
        engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                          "Window { width: 900; height: 640; visible: true }\n"));
    }
    return engine.rootObjects().isEmpty() ? 1 : QGuiApplication::exec();
}
