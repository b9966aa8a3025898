#pragma once

#include <QHash>
#include <QMutex>
#include <optional>

namespace dalvane::files {

// What a mount says of itself while it lasts, by its unique id (statx's STATX_MNT_ID_UNIQUE): the
// id is never given to another mount, so an answer kept here is never stale. Shared by the reader
// threads.
template <class Value>
class PerMountCache {
public:
    std::optional<Value> find(quint64 mountId) {
        const QMutexLocker lock(&m_mutex);
        const auto it = m_values.constFind(mountId);
        return it == m_values.constEnd() ? std::nullopt : std::optional<Value>(*it);
    }

    void remember(quint64 mountId, const Value& value) {
        const QMutexLocker lock(&m_mutex);
        // Mounts come and go over a long session; a few dozen are ever in use at once.
        if (m_values.size() >= maxMounts) {
            m_values.clear();
        }
        m_values.insert(mountId, value);
    }

private:
    static constexpr qsizetype maxMounts = 256;

    QMutex m_mutex;
    QHash<quint64, Value> m_values;
};

} // namespace dalvane::files
