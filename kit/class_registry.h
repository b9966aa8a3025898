#pragma once

#include "kit/application_delegate.h"
#include "kit/window.h"

#include <QRect>
#include <QString>
#include <memory>

namespace dalvane::kit {

// The classes that a main interface file can name, by name. Programs register their delegate and
// window classes while static objects are constructed (see DelegateClass and WindowClass), so that
// registering a class needs nothing but its definition.
class ClassRegistry {
public:
    using DelegateFactory = std::shared_ptr<ApplicationDelegate> (*)();
    using WindowFactory = std::unique_ptr<Window> (*)(const QRect& contentRect, StyleMask style,
                                                      bool defer);

    ClassRegistry() = delete;

    // A later registration under the same name replaces the earlier one.
    static void registerDelegateClass(const QString& name, DelegateFactory factory) noexcept;
    static void registerWindowClass(const QString& name, WindowFactory factory) noexcept;

    // Throw InterfaceError when no class of that kind is registered under `name`.
    static std::shared_ptr<ApplicationDelegate> makeDelegate(const QString& name);
    static std::unique_ptr<Window> makeWindow(const QString& name, const QRect& contentRect,
                                              StyleMask style, bool defer);
};

// Registers T, default-constructible, as a delegate class under `name`.
template <typename T>
class DelegateClass {
public:
    explicit DelegateClass(const char* name) noexcept {
        ClassRegistry::registerDelegateClass(QString::fromLatin1(name), &make);
    }

private:
    static std::shared_ptr<ApplicationDelegate> make() { return std::make_shared<T>(); }
};

// Registers T, constructible like Window, as a window class under `name`.
template <typename T>
class WindowClass {
public:
    explicit WindowClass(const char* name) noexcept {
        ClassRegistry::registerWindowClass(QString::fromLatin1(name), &make);
    }

private:
    static std::unique_ptr<Window> make(const QRect& contentRect, StyleMask style, bool defer) {
        return std::make_unique<T>(contentRect, style, defer);
    }
};

} // namespace dalvane::kit
