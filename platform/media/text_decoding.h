#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace dalvane::media {

// Trailing NULs, which many writers count in a string's length, are dropped everywhere.
QString decodeUtf8(QByteArrayView bytes);
// Big-endian unless a byte order mark says otherwise; the mark itself is dropped.
QString decodeUtf16(QByteArrayView bytes);
QString decodeMacRoman(QByteArrayView bytes);

// QuickTime user data text: a language below 0x400 is a Macintosh language code, whose text
// is taken as Mac Roman; above it is a packed ISO 639-2 code, and the text is UTF-8 or, with a
// byte order mark, UTF-16.
QString decodeQuickTimeText(quint16 language, QByteArrayView bytes);
// ISO and 3GPP user data strings: UTF-16 when they start with a byte order mark, else UTF-8,
// ending at a terminator (two zero bytes for UTF-16, one for UTF-8) that other fields may
// follow. The size counts the terminator; without one, the string runs to the end.
qsizetype terminatedTextSize(QByteArrayView bytes);
QString decodeTerminatedText(QByteArrayView bytes);

} // namespace dalvane::media
