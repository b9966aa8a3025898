#include "platform/media/embedded_dates.h"

#include "platform/media/byte_cursor.h"

#include <QDateTime>
#include <QXmlStreamReader>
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
constexpr qint64 millisecondsPerDay = qint64{24} * 60 * 60 * 1000;

std::optional<QString> gps9Time(const Klv& entry) {
    if (entry.sampleSize != gps9SampleSize || entry.data.size() < gps9SampleSize) {
        return std::nullopt;
    }
    const auto days = qFromBigEndian<qint32>(entry.data.data() + gps9DaysAt);
    const auto milliseconds = qFromBigEndian<qint32>(entry.data.data() + gps9MillisecondsAt);
    if (days < 0 || milliseconds < 0 || milliseconds >= millisecondsPerDay) {
        return std::nullopt;
    }
    const QDateTime time =
        QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addDays(days).addMSecs(milliseconds);
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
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

std::optional<QString> firstGpsTime(QByteArrayView sample) {
    std::optional<QString> time;
    forEachKlv(sample, [&time](const Klv& entry) {
        if (entry.key == "GPSU" && entry.type == 'U' && entry.data.size() >= 16) {
            time = trimmedLatin1(entry.data.first(16));
        } else if (entry.key == "GPS9" && entry.type == '?') {
            time = gps9Time(entry);
        }
        return time.has_value();
    });
    return time;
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
