#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtEndian>
#include <optional>

// Movies assembled box by box, for layouts and faults that no encoder writes. Every function
// returns the bytes of one box or field, so a movie is written as nested calls.
namespace dalvane::media::box_builder {

inline QByteArray be16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray be32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray be64(quint64 value) {
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray concat(const QList<QByteArray>& parts) {
    QByteArray bytes;
    for (const QByteArray& part : parts) {
        bytes += part;
    }
    return bytes;
}

// `type` is four bytes, e.g. "moov" or "\251day".
inline QByteArray box(QByteArrayView type, const QByteArray& payload) {
    Q_ASSERT(type.size() == 4);
    return be32(quint32(8 + payload.size())) + type.toByteArray() + payload;
}

inline QByteArray box(QByteArrayView type, const QList<QByteArray>& children) {
    return box(type, concat(children));
}

// A header whose size field says anything at all.
inline QByteArray boxWithSize(QByteArrayView type, quint32 size, const QByteArray& payload) {
    return be32(size) + type.toByteArray() + payload;
}

// Size 1 and a 64-bit size after the type: the true size unless another is given.
inline QByteArray largeBox(QByteArrayView type, const QByteArray& payload,
                           std::optional<quint64> size = std::nullopt) {
    return be32(1) + type.toByteArray() + be64(size.value_or(quint64(16 + payload.size()))) +
           payload;
}

// Size 0: the box runs to the end of its parent.
inline QByteArray openEndedBox(QByteArrayView type, const QByteArray& payload) {
    return be32(0) + type.toByteArray() + payload;
}

inline QByteArray uuidBox(const QByteArray& payload) {
    return box("uuid", QByteArray(16, '\x5A') + payload);
}

inline QByteArray fullBox(QByteArrayView type, const QByteArray& payload) {
    return box(type, be32(0) + payload);
}

inline QByteArray ftyp() {
    return box("ftyp", QByteArray("qt  ") + be32(0x200) + "qt  ");
}

inline QByteArray movie(const QList<QByteArray>& moovChildren) {
    return ftyp() + box("moov", moovChildren);
}

inline QByteArray hdlr(QByteArrayView handler) {
    return fullBox("hdlr", be32(0) + handler.toByteArray() + QByteArray(12, '\0') + '\0');
}

inline QByteArray keys(const QList<QByteArray>& names) {
    QByteArray payload = be32(quint32(names.size()));
    for (const QByteArray& name : names) {
        payload += be32(quint32(8 + name.size())) + "mdta" + name;
    }
    return fullBox("keys", payload);
}

inline QByteArray data(quint32 type, const QByteArray& value) {
    return box("data", be32(type) + be32(0) + value);
}

inline QByteArray text(const QByteArray& utf8) {
    return data(1, utf8);
}

// An `ilst` item of QuickTime metadata: its type is the 1-based index of its key.
inline QByteArray item(quint32 keyIndex, const QList<QByteArray>& children) {
    return box(be32(keyIndex), children);
}

// QuickTime `meta` as phones write it: no version and flags.
inline QByteArray quickTimeMeta(const QList<QByteArray>& keyNames, const QList<QByteArray>& items) {
    return box("meta", {hdlr("mdta"), keys(keyNames), box("ilst", items)});
}

// QuickTime `meta` as ffmpeg writes it in `udta`: with version and flags.
inline QByteArray quickTimeFullMeta(const QList<QByteArray>& keyNames,
                                    const QList<QByteArray>& items) {
    return fullBox("meta", concat({hdlr("mdta"), keys(keyNames), box("ilst", items)}));
}

// One string of a QuickTime user data text atom.
inline QByteArray userDataText(quint16 language, const QByteArray& bytes) {
    return be16(quint16(bytes.size())) + be16(language) + bytes;
}

// ISO 639-2/T letters packed five bits each.
inline quint16 packedLanguage(const char (&code)[4]) {
    return quint16(((code[0] - 0x60) << 10) | ((code[1] - 0x60) << 5) | (code[2] - 0x60));
}

// An ISO or 3GPP user data string box: version and flags, language, terminated string.
inline QByteArray isoText(QByteArrayView type, const QByteArray& bytes) {
    return fullBox(type, be16(packedLanguage("eng")) + bytes);
}

} // namespace dalvane::media::box_builder
