/*
 * Keeps two tables from class name to factory function, one for delegates and one for windows.
 * Static registration objects fill them before main() runs, and applicationMain() later creates
 * its delegate and window from the names in the interface file. As the tables are separate, a
 * delegate class and a window class can share a name.
 */
#include "kit/class_registry.h"

#include "kit/interface_error.h"

#include <QHash>

namespace dalvane::kit {

namespace {

// Function-local, so that registrations from other files' static objects find it constructed.
QHash<QString, ClassRegistry::DelegateFactory>& delegateClasses() {
    static QHash<QString, ClassRegistry::DelegateFactory> classes;
    return classes;
}

QHash<QString, ClassRegistry::WindowFactory>& windowClasses() {
    static QHash<QString, ClassRegistry::WindowFactory> classes;
    return classes;
}

} // namespace

void ClassRegistry::registerDelegateClass(const QString& name, DelegateFactory factory) noexcept {
    delegateClasses().insert(name, factory);
}

void ClassRegistry::registerWindowClass(const QString& name, WindowFactory factory) noexcept {
    windowClasses().insert(name, factory);
}

std::shared_ptr<ApplicationDelegate> ClassRegistry::makeDelegate(const QString& name) {
    // value() returns a null pointer for a name that is not in the table, so an unknown class is
    // caught before the call.
    const DelegateFactory factory = delegateClasses().value(name);
    if (factory == nullptr) {
        throw InterfaceError(
            QStringLiteral("the program has no application delegate class \"%1\"").arg(name));
    }
    return factory();
}

std::unique_ptr<Window> ClassRegistry::makeWindow(const QString& name, const QRect& contentRect,
                                                  StyleMask style, bool defer) {
    const WindowFactory factory = windowClasses().value(name);
    if (factory == nullptr) {
        throw InterfaceError(QStringLiteral("the program has no window class \"%1\"").arg(name));
    }
    return factory(contentRect, style, defer);
}

} // namespace dalvane::kit
