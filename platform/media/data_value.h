#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace dalvane::media {

// The value of a QuickTime `data` atom, known by the type indicator in front of it (the
// well-known types of QuickTime metadata, which iTunes item lists share).
class DataValue {
public:
    explicit DataValue(quint32 typeIndicator, qint64 size);

    // Whether the bytes matter: text and numbers are rendered from them, anything else only
    // from its size, so cover art and the like are never read.
    bool needsBytes() const { return m_kind != Kind::Binary; }
    QString render(QByteArrayView bytes) const;

    static QString describeBinary(qint64 size);

private:
    enum class Kind { Utf8, Utf16, Signed, Unsigned, Float32, Float64, Binary };
    static Kind kindOf(quint32 typeIndicator, qint64 size);

    Kind m_kind;
    qint64 m_size;
};

} // namespace dalvane::media
