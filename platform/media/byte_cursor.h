#pragma once

#include <QByteArrayView>
#include <QtEndian>
#include <optional>

namespace dalvane::media {

// Big-endian fields taken one after another from bytes in memory; a field that is not wholly
// there is refused and nothing is consumed.
class ByteCursor {
public:
    explicit ByteCursor(QByteArrayView bytes)
        : m_bytes(bytes) {}

    qsizetype remaining() const { return m_bytes.size(); }
    QByteArrayView rest() const { return m_bytes; }

    std::optional<QByteArrayView> take(qsizetype count) {
        if (count < 0 || count > m_bytes.size()) {
            return std::nullopt;
        }
        const QByteArrayView taken = m_bytes.first(count);
        m_bytes = m_bytes.sliced(count);
        return taken;
    }

    bool skip(qsizetype count) { return take(count).has_value(); }

    template <typename T>
    std::optional<T> number() {
        const auto field = take(sizeof(T));
        if (!field) {
            return std::nullopt;
        }
        return qFromBigEndian<T>(field->data());
    }

private:
    QByteArrayView m_bytes;
};

} // namespace dalvane::media
