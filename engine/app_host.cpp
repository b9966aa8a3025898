/*
 * Keeps one process-wide, non-owning pointer to the host, through which runApp() passes on the
 * root component.
 */
#include "engine/app_host.h"

#include <stdexcept>

namespace dalvane::engine {

namespace {
AppHost* currentHost = nullptr;
} // namespace

AppHost::~AppHost() {
    // A host destroyed after another replaced it must leave the newer one set.
    if (currentHost == this) {
        currentHost = nullptr;
    }
}

void AppHost::setCurrent(AppHost* host) {
    currentHost = host;
}

AppHost* AppHost::current() {
    return currentHost;
}

void runApp(const QUrl& root) {
    if (currentHost == nullptr) {
        throw std::logic_error("runApp: no view hosts the UI");
    }
    currentHost->run(root);
}

} // namespace dalvane::engine
