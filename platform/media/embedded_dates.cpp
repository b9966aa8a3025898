#include "platform/media/embedded_dates.h"

#include "platform/media/byte_cursor.h"

#include <QDateTime>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>

namespace dalvane::media {

namespace {

// Longer than any date written with an offset and a fraction; a longer value is no date.
constexpr qsizetype longestDateText = 40;

QString trimmedLatin1(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.trimmed());
}

// `name="value"`, `name='value'` or `<name>value</name>`, first occurrence of either.
std::optional<QString> xmlValue(QByteArrayView packet, QByteArrayView name) {
    qsizetype from = 0;
    while (true) {
        const qsizetype at = packet.indexOf(name, from);
        if (at < 0) {
            return std::nullopt;
        }
        from = at + name.size();
        const QByteArrayView rest = packet.sliced(from);
        // "xmp:CreateDateX" names another property.
        if (rest.startsWith('=') && rest.size() > 1 && (rest[1] == '"' || rest[1] == '\'')) {
            const qsizetype end = rest.indexOf(rest[1], 2);
            if (end > 2 && end - 2 <= longestDateText) {
                return trimmedLatin1(rest.sliced(2, end - 2));
            }
        } else if (rest.startsWith('>') && at > 0 && packet[at - 1] == '<') {
            const qsizetype end = rest.indexOf('<', 1);
            if (end > 1 && end - 1 <= longestDateText) {
                return trimmedLatin1(rest.sliced(1, end - 1));
            }
        }
    }
}

// One key-length-value entry of GPMF: four-character key, type, size of one sample, repeat.
struct Klv {
    QByteArrayView key;
    char type;
    qsizetype sampleSize;
    QByteArrayView data;
};

constexpr qsizetype klvHeaderSize = 8;

// Every leaf of a GPMF stream in order. Nested entries (type 0) are stepped into: their
// children follow their header, so the walk is flat and cannot recurse.
template <typename Visit>
void forEachKlv(QByteArrayView bytes, Visit visit) {
    qsizetype position = 0;
    while (bytes.size() - position >= klvHeaderSize) {
        const QByteArrayView header = bytes.sliced(position, klvHeaderSize);
        const char type = header[4];
        const auto sampleSize = qsizetype(quint8(header[5]));
        const auto repeat = qsizetype(qFromBigEndian<quint16>(header.data() + 6));
        position += klvHeaderSize;
        if (type == 0) {
            continue;
        }
        const qsizetype length = sampleSize * repeat;
        if (length > bytes.size() - position) {
            return;
        }
        if (visit(Klv{header.first(4), type, sampleSize, bytes.sliced(position, length)})) {
            return;
        }
        position += (length + 3) & ~qsizetype(3);
    }
}

// GPS9: latitude, longitude, altitude, 2D and 3D speed, days since 2000, seconds since midnight
// (thousandths), precision and fix, as written by the cameras that carry it.
constexpr qsizetype gps9SampleSize = 32;
constexpr qsizetype gps9DaysAt = 20;
constexpr qsizetype gps9MillisecondsAt = 24;
constexpr qsizetype gps9FixAt = 30;
constexpr qint64 millisecondsPerDay = qint64{24} * 60 * 60 * 1000;
// GPSF and GPS9's fix: 0 none, 2 two-dimensional, 3 three-dimensional.
constexpr quint32 twoDimensionalFix = 2;
// GPSU: "yymmddhhmmss" and, usually, a fraction.
constexpr qsizetype gpsuLength = 16;
constexpr qsizetype gpsuFieldsLength = 12;

GpsClock gps9Clock(const Klv& entry) {
    const char* first = entry.data.data();
    const auto days = qFromBigEndian<qint32>(first + gps9DaysAt);
    const auto milliseconds = qFromBigEndian<qint32>(first + gps9MillisecondsAt);
    GpsClock clock;
    clock.fixed = qFromBigEndian<quint16>(first + gps9FixAt) >= twoDimensionalFix;
    if (days < 0 || milliseconds < 0 || milliseconds >= millisecondsPerDay) {
        return clock;
    }
    clock.time =
        QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addDays(days).addMSecs(milliseconds);
    clock.text = clock.time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    return clock;
}

// GPSU's fields as an instant in UTC; invalid unless they name one.
QDateTime gpsuTime(QStringView text) {
    const auto field = [text](qsizetype at) {
        const QStringView digits = text.sliced(at, 2);
        return digits[0].isDigit() && digits[1].isDigit() ? digits.toInt() : -1;
    };
    if (text.size() < gpsuFieldsLength) {
        return {};
    }
    const QDate date(2000 + field(0), field(2), field(4));
    QTime time(field(6), field(8), field(10));
    // A fraction of a second, digits after a point; its thousandths count.
    const QStringView fraction = text.sliced(gpsuFieldsLength);
    if (!fraction.isEmpty()) {
        const QStringView digits = fraction.sliced(1);
        if (fraction[0] != u'.' || digits.isEmpty() ||
            !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) {
            return {};
        }
        time = time.addMSecs(digits.first(std::min<qsizetype>(digits.size(), 3))
                                 .toString()
                                 .leftJustified(3, u'0')
                                 .toInt());
    }
    if (field(0) < 0 || !date.isValid() || !time.isValid()) {
        return {};
    }
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

std::vector<XmpDate> xmpRecordingDates(QByteArrayView packet) {
    static constexpr std::array<QByteArrayView, 3> properties{
        "xmp:CreateDate", "photoshop:DateCreated", "exif:DateTimeOriginal"};
    std::vector<XmpDate> dates;
    for (const QByteArrayView property : properties) {
        if (auto text = xmlValue(packet, property); text && !text->isEmpty()) {
            dates.push_back({QString::fromLatin1(property), std::move(*text)});
        }
    }
    return dates;
}

void appendXmpEvidence(QByteArrayView packet, std::vector<Evidence>& evidence) {
    for (XmpDate& date : xmpRecordingDates(packet)) {
        const Evidence::Kind kind =
            date.property == u"xmp:CreateDate"          ? Evidence::Kind::XmpCreateDate
            : date.property == u"photoshop:DateCreated" ? Evidence::Kind::XmpPhotoshopDateCreated
                                                        : Evidence::Kind::XmpExifDateTimeOriginal;
        evidence.push_back({kind, std::move(date.text)});
    }
}

std::optional<QString> goProTimeZone(QByteArrayView gpmf) {
    std::optional<QString> zone;
    forEachKlv(gpmf, [&zone](const Klv& entry) {
        if (entry.key != "TZON" || entry.type != 's' || entry.sampleSize != 2) {
            return false;
        }
        zone = QString::number(qFromBigEndian<qint16>(entry.data.data()));
        return true;
    });
    return zone;
}

std::optional<GpsClock> payloadGpsClock(QByteArrayView payload) {
    std::optional<QString> gpsu;
    std::optional<quint32> fix;
    std::optional<GpsClock> gps9;
    forEachKlv(payload, [&](const Klv& entry) {
        if (entry.key == "GPSU" && (entry.type == 'U' || entry.type == 'c') &&
            entry.data.size() >= gpsuLength && !gpsu) {
            gpsu = trimmedLatin1(entry.data.first(gpsuLength));
        } else if (entry.key == "GPSF" && entry.type == 'L' && entry.sampleSize == 4 && !fix) {
            fix = qFromBigEndian<quint32>(entry.data.data());
        } else if (entry.key == "GPS9" && entry.type == '?' && entry.sampleSize == gps9SampleSize &&
                   entry.data.size() >= gps9SampleSize) {
            gps9 = gps9Clock(entry);
        }
        return gps9.has_value() || (gpsu && fix);
    });
    if (gps9) {
        return gps9;
    }
    if (!gpsu) {
        return std::nullopt;
    }
    return GpsClock{*gpsu, gpsuTime(*gpsu), fix.value_or(0) >= twoDimensionalFix};
}

std::optional<QString> userMediaTimeZone(QByteArrayView mtdt) {
    // A count, then entries: their size (the ten bytes of these fields included), tag, language,
    // encoding and value. TimeZone is tag 11, a signed 16-bit count of minutes.
    constexpr qsizetype entryFieldsSize = 10;
    constexpr quint32 timeZoneTag = 0x0B;
    ByteCursor cursor(mtdt);
    const auto count = cursor.number<quint16>();
    for (quint16 index = 0; count && index < *count; ++index) {
        const auto size = cursor.number<quint16>();
        const auto tag = cursor.number<quint32>();
        if (!size || *size < entryFieldsSize || !tag || !cursor.skip(4)) {
            return std::nullopt;
        }
        const auto value = cursor.take(*size - entryFieldsSize);
        if (!value) {
            return std::nullopt;
        }
        if (*tag == timeZoneTag && value->size() == 2) {
            const int minutes = qFromBigEndian<qint16>(value->data());
            return QStringLiteral("%1%2:%3")
                .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
                .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0'));
        }
    }
    return std::nullopt;
}

std::optional<QString> sonyCreationDate(QByteArrayView xml) {
    // A real reader, so that a comment, a text or another attribute (`oldvalue=`) is never taken
    // for the date. It never loads external entities and bounds how far internal ones expand.
    QXmlStreamReader reader(xml.toByteArray());
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.name() == u"CreationDate") {
            const QStringView value = reader.attributes().value(QLatin1String("value")).trimmed();
            if (value.isEmpty() || value.size() > longestDateText) {
                return std::nullopt;
            }
            return value.toString();
        }
    }
    return std::nullopt;
}

} // namespace dalvane::media
