/*
 * The untemplated half of the registry: a linear search by type, the teardown and the error texts.
 * The header's templates cast the pointer from lookup() back to the type it was registered under.
 * Entries stay in registration order, which clear() needs in order to destroy from the back.
 */
#include "state/service_container.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define DALVANE_HAS_CXXABI 1
#endif

namespace dalvane::state {

// The base is initialised first, so it copies typeName before the move takes it.
ServiceNotFound::ServiceNotFound(std::string typeName)
    : engine::Failure(QString::fromStdString(typeName) + QStringLiteral(" is not registered"))
    , m_typeName(std::move(typeName)) {}

const std::string& ServiceNotFound::typeName() const noexcept {
    return m_typeName;
}

std::string demangledTypeName(const std::type_info& type) {
#ifdef DALVANE_HAS_CXXABI
    int status = 0;
    // The demangler allocates with malloc, hence the free deleter.
    const std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && readable) {
        return readable.get();
    }
#endif
    return type.name();
}

ServiceContainer::~ServiceContainer() {
    clear();
}

ServiceContainer& ServiceContainer::instance() {
    static ServiceContainer container;
    return container;
}

void ServiceContainer::clear() {
    // Taken out first so that a destructor that looks something up finds an empty registry
    // instead of a half-destroyed one.
    std::vector<Entry> entries = std::exchange(m_entries, {});
    // Popped one at a time because a vector's own destructor does not promise last-to-first order.
    while (!entries.empty()) {
        entries.pop_back();
    }
}

void* ServiceContainer::lookup(std::type_index type) const {
    const auto found =
        std::ranges::find_if(m_entries, [type](const Entry& entry) { return entry.type == type; });
    return found == m_entries.end() ? nullptr : found->object.get();
}

void ServiceContainer::throwEmptyService(const std::string& typeName) {
    throw std::invalid_argument("cannot register an empty " + typeName);
}

} // namespace dalvane::state
