#include "kit/application_main.h"

#include "kit/application_delegate.h"
#include "kit/class_registry.h"
#include "kit/interface_error.h"
#include "kit/main_interface.h"
#include "kit/notification.h"
#include "kit/window.h"

#include <QApplication>
#include <QMetaProperty>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>

namespace dalvane::kit {

namespace {

constexpr int startupFailed = 1;

void reportStartupFailure(const char* reason) {
    std::fprintf(stderr, "%s: cannot start: %s\n", qPrintable(QCoreApplication::applicationName()),
                 reason);
    std::fflush(stderr);
}

void connectOutlet(ApplicationDelegate& delegate, const QString& outlet, Window* window) {
    const QMetaObject* type = delegate.metaObject();
    const int index = type->indexOfProperty(outlet.toUtf8().constData());
    if (index < 0 || !type->property(index).write(&delegate, QVariant::fromValue(window))) {
        throw InterfaceError(
            QStringLiteral("the application delegate class %1 has no window outlet \"%2\"")
                .arg(QString::fromLatin1(type->className()), outlet));
    }
}

} // namespace

int applicationMain(int argc, char** argv) {
    QApplication application(argc, argv);
    try {
        const MainInterface interface = MainInterface::load(mainInterfacePath);
        if (!interface.applicationName.isEmpty()) {
            QCoreApplication::setApplicationName(interface.applicationName);
        }
        if (!interface.desktopFileName.isEmpty()) {
            QGuiApplication::setDesktopFileName(interface.desktopFileName);
        }

        const std::shared_ptr<ApplicationDelegate> delegate =
            ClassRegistry::makeDelegate(interface.delegateClass);
        const std::unique_ptr<Window> window =
            ClassRegistry::makeWindow(interface.windowClass, interface.windowFrame,
                                      interface.windowStyle, interface.windowDefer);
        window->setWindowTitle(interface.windowTitle);
        if (!interface.windowOutlet.isEmpty()) {
            connectOutlet(*delegate, interface.windowOutlet, window.get());
        }
        window->setMinSize(interface.windowMinSize);
        window->awakeFromNib();
        // A frame made for a larger screen, or for one without scaling, must not leave the
        // window's controls out of reach.
        window->setFrame(window->constrainFrameRect(window->frame()), false);
        window->show();

        // The delegate decides, not Qt's default of always quitting.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(&application, &QGuiApplication::lastWindowClosed, delegate.get(),
                         [&delegate] {
                             if (delegate->applicationShouldTerminateAfterLastWindowClosed()) {
                                 QCoreApplication::quit();
                             }
                         });
        QTimer::singleShot(0, delegate.get(), [&delegate, &application] {
            // A failure must not unwind through the event loop, which cannot carry it.
            try {
                delegate->applicationDidFinishLaunching(
                    {applicationDidFinishLaunchingNotification, &application});
            } catch (const std::exception& failure) {
                reportStartupFailure(failure.what());
                QCoreApplication::exit(startupFailed);
            }
        });
        return QCoreApplication::exec();
    } catch (const std::exception& failure) {
        reportStartupFailure(failure.what());
        return startupFailed;
    }
}

} // namespace dalvane::kit
