#pragma once

#include "engine/binary_messenger.h"

#include <QString>

namespace dalvane::engine {

// What a plugin registers itself through: its name and the messenger of the engine it joins.
class PluginRegistrar {
public:
    PluginRegistrar(QString pluginName, BinaryMessenger& messenger)
        : m_pluginName(std::move(pluginName))
        , m_messenger(&messenger) {}

    const QString& pluginName() const { return m_pluginName; }
    BinaryMessenger& messenger() const { return *m_messenger; }

private:
    QString m_pluginName;
    BinaryMessenger* m_messenger;
};

// Hands out registrars, one per plugin name.
class PluginRegistry {
public:
    virtual ~PluginRegistry();

    virtual PluginRegistrar registrarForPlugin(const QString& pluginName) = 0;
};

} // namespace dalvane::engine
