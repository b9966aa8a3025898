#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace dalvane::media {

// Key spaces that prefix four-character codes in identifiers.
namespace key_spaces {
inline constexpr QStringView userData = u"udta";
inline constexpr QStringView iTunesShort = u"itsk";
inline constexpr QStringView iTunesLong = u"itlk";
inline constexpr QStringView isoUserData = u"uiso";
} // namespace key_spaces

// Bytes outside printable ASCII become %XX: "\xA9day" is "%A9day".
QString percentEncoded(QByteArrayView bytes);
// "udta/%A9day" for key space "udta" and code ©day.
QString fourCcIdentifier(QStringView keySpace, quint32 code);

// The format-independent key of an item, per format.
std::optional<QString> quickTimeMetadataCommonKey(QStringView key);
std::optional<QString> userDataCommonKey(quint32 code);
std::optional<QString> iTunesCommonKey(quint32 code);
std::optional<QString> isoUserDataCommonKey(quint32 code);

} // namespace dalvane::media
