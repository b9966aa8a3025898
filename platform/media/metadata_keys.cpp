/*
 * Translates the item names of four metadata formats into one common vocabulary and builds
 * printable identifiers from raw codes. Each lookup function scans its own constant table, and a
 * key that is not listed gives nothing, which leaves the item without a common key. The
 * identifiers are made independently of the tables, so an unlisted code still gets one.
 */
#include "platform/media/metadata_keys.h"

#include "platform/media/box_source.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <utility>

namespace dalvane::media {

namespace {

// A linear scan that returns the first exact match, case included. The text is copied out of the
// table into a QString.
template <typename Key, std::size_t size>
std::optional<QString> lookUp(const std::array<std::pair<Key, QStringView>, size>& table, Key key) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&key](const auto& entry) { return entry.first == key; });
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second.toString();
}

// Several keys may share one common key, as comment and description do here, so a movie can yield
// the same common key more than once.
constexpr std::array<std::pair<QStringView, QStringView>, 13> quickTimeMetadataKeys{{
    {u"com.apple.quicktime.creationdate", u"creationDate"},
    {u"com.apple.quicktime.make", u"make"},
    {u"com.apple.quicktime.model", u"model"},
    {u"com.apple.quicktime.software", u"software"},
    {u"com.apple.quicktime.location.ISO6709", u"location"},
    {u"com.apple.quicktime.title", u"title"},
    {u"com.apple.quicktime.artist", u"artist"},
    {u"com.apple.quicktime.author", u"author"},
    {u"com.apple.quicktime.comment", u"description"},
    {u"com.apple.quicktime.description", u"description"},
    {u"com.apple.quicktime.copyright", u"copyrights"},
    {u"com.apple.quicktime.album", u"albumName"},
    {u"com.apple.quicktime.publisher", u"publisher"},
}};

// The octal \251 is the byte 0xA9, the © of these codes. An octal escape ends after three digits,
// whereas a hexadecimal one would swallow the letters "da" of "day". The array size must match the
// entries: a larger one would add empty entries that answer to code 0.
constexpr std::array<std::pair<quint32, QStringView>, 13> userDataKeys{{
    {fourCc("\251day"), u"creationDate"},
    {fourCc("\251mak"), u"make"},
    {fourCc("\251mod"), u"model"},
    {fourCc("\251swr"), u"software"},
    {fourCc("\251xyz"), u"location"},
    {fourCc("\251nam"), u"title"},
    {fourCc("\251ART"), u"artist"},
    {fourCc("\251aut"), u"author"},
    {fourCc("\251cmt"), u"description"},
    {fourCc("\251des"), u"description"},
    {fourCc("\251cpy"), u"copyrights"},
    {fourCc("\251alb"), u"albumName"},
    {fourCc("\251prd"), u"publisher"},
}};

// Not the user data table again: `desc`, `cprt` and `covr` are plain codes without ©, and make,
// model and location are not listed.
constexpr std::array<std::pair<quint32, QStringView>, 10> iTunesKeys{{
    {fourCc("\251day"), u"creationDate"},
    {fourCc("\251too"), u"software"},
    {fourCc("\251nam"), u"title"},
    {fourCc("\251ART"), u"artist"},
    {fourCc("\251aut"), u"author"},
    {fourCc("\251cmt"), u"description"},
    {fourCc("desc"), u"description"},
    {fourCc("cprt"), u"copyrights"},
    {fourCc("\251alb"), u"albumName"},
    {fourCc("covr"), u"artwork"},
}};

// `yrrc` holds a bare year, which is no creation date.
constexpr std::array<std::pair<quint32, QStringView>, 8> isoUserDataKeys{{
    {fourCc("date"), u"creationDate"},
    {fourCc("titl"), u"title"},
    {fourCc("perf"), u"artist"},
    {fourCc("auth"), u"author"},
    {fourCc("dscp"), u"description"},
    {fourCc("cprt"), u"copyrights"},
    {fourCc("albm"), u"albumName"},
    {fourCc("loci"), u"location"},
}};

// Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where it is
// unsigned they fail the second.
bool isPrintableAscii(char byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

} // namespace

QString percentEncoded(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        if (isPrintableAscii(byte)) {
            text.append(QLatin1Char(byte));
        } else {
            // The cast to quint8 keeps a negative char from being printed as a negative number.
            // Two padded digits make 0x0A "%0A".
            text.append(QStringLiteral("%%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper());
        }
    }
    return text;
}

QString fourCcIdentifier(QStringView keySpace, quint32 code) {
    // Big-endian order puts the four characters back as they stand in the file: 0xA9646179 becomes
    // the bytes A9 64 61 79 on any machine, hence "%A9day".
    const quint32 stored = qToBigEndian(code);
    return keySpace.toString() + QLatin1Char('/') +
           percentEncoded(QByteArrayView(reinterpret_cast<const char*>(&stored), 4));
}

std::optional<QString> quickTimeMetadataCommonKey(QStringView key) {
    return lookUp(quickTimeMetadataKeys, key);
}

std::optional<QString> userDataCommonKey(quint32 code) {
    return lookUp(userDataKeys, code);
}

std::optional<QString> iTunesCommonKey(quint32 code) {
    return lookUp(iTunesKeys, code);
}

std::optional<QString> isoUserDataCommonKey(quint32 code) {
    return lookUp(isoUserDataKeys, code);
}

} // namespace dalvane::media
