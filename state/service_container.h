#pragma once

#include "engine/failure.h"

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace dalvane::state {

// Thrown by ServiceContainer::find() for a type that nothing has registered. A failure like every
// other one on the UI side, so that one handler catches them all.
class ServiceNotFound : public engine::Failure {
public:
    explicit ServiceNotFound(std::string typeName);

    const std::string& typeName() const noexcept;

private:
    std::string m_typeName;
};

// typeid names are mangled on GCC and Clang; this turns one into what the source says.
std::string demangledTypeName(const std::type_info& type);

// The name that error messages use for T. Specialise it for a type whose default name reads
// badly; QObject and Q_GADGET types are named by their meta-object.
template <class T>
struct ServiceName {
    static std::string get() {
        if constexpr (requires { T::staticMetaObject.className(); }) {
            return T::staticMetaObject.className();
        } else {
            return demangledTypeName(typeid(T));
        }
    }
};

template <class T>
std::string serviceName() {
    return ServiceName<T>::get();
}

// A registry of long-lived objects, at most one per type, owned by the registry. The first
// object registered for a type stays for good: later registrations are dropped, so every
// caller of put() and find() ends up sharing that first object.
//
// Main thread only: nothing here is locked.
class ServiceContainer {
public:
    ServiceContainer() = default;
    ServiceContainer(const ServiceContainer&) = delete;
    ServiceContainer& operator=(const ServiceContainer&) = delete;
    ~ServiceContainer();

    // The one the process shares.
    static ServiceContainer& instance();

    // Registers service unless an object of type T is registered already, in which case
    // service is destroyed. Returns the registered object either way. Throws
    // std::invalid_argument for an empty pointer when nothing is registered for T.
    template <class T>
    T& put(std::unique_ptr<T> service) {
        if (T* registered = lookup<T>()) {
            return *registered;
        }
        if (!service) {
            throwEmptyService(serviceName<T>());
        }
        T& result = *service;
        m_entries.push_back(
            Entry{std::type_index(typeid(T)), Holder(service.release(), &destroy<T>)});
        return result;
    }

    // Throws ServiceNotFound when nothing is registered for T.
    template <class T>
    T& find() const {
        if (T* registered = lookup<T>()) {
            return *registered;
        }
        throw ServiceNotFound(serviceName<T>());
    }

    template <class T>
    bool isRegistered() const {
        return lookup<T>() != nullptr;
    }

    // How many types have an object registered.
    std::size_t size() const noexcept { return m_entries.size(); }

    // Destroys every registered object, the latest registered first, since later services
    // tend to depend on earlier ones.
    void clear();

private:
    using Holder = std::unique_ptr<void, void (*)(void*)>;
    struct Entry {
        std::type_index type;
        Holder object;
    };

    template <class T>
    static void destroy(void* object) {
        delete static_cast<T*>(object);
    }

    template <class T>
    T* lookup() const {
        return static_cast<T*>(lookup(std::type_index(typeid(T))));
    }

    void* lookup(std::type_index type) const;
    [[noreturn]] static void throwEmptyService(const std::string& typeName);

    std::vector<Entry> m_entries;
};

} // namespace dalvane::state
