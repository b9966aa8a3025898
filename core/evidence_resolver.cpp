#include "core/evidence_resolver.h"

#include "core/date_time.h"
#include "core/protocol.h"
#include "core/text_scan.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace dalvane::core {

namespace {

constexpr qint64 agreement = qint64{2} * 60;
constexpr qint64 quarterHour = qint64{15} * 60;
constexpr qint64 widestOffset = qint64{14} * 60 * 60;
constexpr qint64 secondsPerMinute = 60;

// A clock time with no zone is held as if it were UTC: its fields are what counts.
// Invalid when either is: Qt would take an invalid time for midnight, and a clock that reads 25:61
// names no moment at all.
QDateTime wallClock(QDate date, QTime time) {
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

// Where a date text was found, for what the row says of one that names no moment.
enum class Found { InMetadata, Elsewhere };

// What a source's list says of a text that has a date's form but names no moment.
QString noValidMoment(const QString& text, Found found = Found::Elsewhere) {
    return (found == Found::InMetadata ? QStringLiteral("its metadata names ") : QString()) + text +
           QStringLiteral(", which is no valid moment");
}

bool isPlausible(const QDateTime& time, const QDateTime& now) {
    return time.isValid() && isPlausibleHeaderTime(time, now);
}

// What one clue says, once read.
struct Reading {
    enum class Kind {
        // An instant: with its own offset, or from a UTC clock.
        Instant,
        // A clock time without a zone.
        WallClock,
        // An offset from UTC (a camera's zone tag).
        Zone,
        // A day without a time: it can confirm, never decide.
        Day,
        // Something else that is shown only, or a placeholder.
        Shown,
    };
    RecordingEvidence shown;
    Kind kind = Kind::Shown;
    QDateTime time;
    // For an instant: whether it wrote an offset of its own (otherwise it is UTC); for a zone, the
    // offset.
    std::optional<int> offsetSeconds;
    // An independent UTC clock: GPS, a Pixel file name.
    bool clock = false;
    // For a zone: how the camera that wrote it writes the movie header's time.
    enum class Header {
        // In UTC, as Android does (Samsung).
        Utc,
        // In its own local time (GoPro).
        Local,
        // Either, as far as the file tells (Sony).
        Unknown,
    };
    Header header = Header::Unknown;
};

// A clue that is shown and decides nothing, until it is read further.
Reading shownOnly(const QString& source, const QString& text) {
    Reading reading;
    reading.shown = RecordingEvidence{source, text, {}};
    return reading;
}

// The offset of a zone tag: "+0200", "+02:00", "-0530", blanks around.
std::optional<int> readOffset(QStringView text) {
    return zoneOffsetSeconds(text.trimmed());
}

// A date text's fields as evidence counts them: whole seconds, and an offset that some zone on
// Earth has (none is further than 14 hours from UTC); nothing for a text of no date's form, or
// with such an offset.
std::optional<WrittenDateTime> readDateText(QStringView text) {
    std::optional<WrittenDateTime> date = readDateTime(text, DateTimeForm::Tagged);
    if (!date || (date->offsetSeconds && std::abs(*date->offsetSeconds) > widestOffset)) {
        return std::nullopt;
    }
    if (date->fields.isValid()) {
        if (const int msec = date->fields.time().msec(); msec != 0) {
            date->fields = date->fields.addMSecs(-msec);
        }
    }
    return date;
}

Reading dateReading(const QString& source, const QString& text, const QDateTime& now,
                    Found found = Found::Elsewhere) {
    Reading reading = shownOnly(source, text);
    const std::optional<WrittenDateTime> date = readDateText(text);
    if (date && !date->fields.isValid()) {
        reading.shown.text = noValidMoment(text, found);
        return reading;
    }
    if (!date || !isPlausible(date->fields, now)) {
        return reading;
    }
    if (!date->hasTime) {
        reading.kind = Reading::Kind::Day;
        reading.time = date->fields;
    } else if (date->offsetSeconds) {
        reading.kind = Reading::Kind::Instant;
        reading.time = date->fields.addSecs(-*date->offsetSeconds);
        reading.offsetSeconds = date->offsetSeconds;
        reading.shown.moment = reading.time;
    } else {
        reading.kind = Reading::Kind::WallClock;
        reading.time = date->fields;
    }
    return reading;
}

// `instant` is invalid when the text names no moment (`named`), or names nothing.
Reading instantReading(const QString& source, const QString& text, const QDateTime& instant,
                       const QDateTime& now, bool clock, bool named = false) {
    Reading reading = shownOnly(source, text);
    if (named && !instant.isValid()) {
        reading.shown.text = noValidMoment(text);
    }
    if (isPlausible(instant, now)) {
        reading.kind = Reading::Kind::Instant;
        reading.time = instant;
        reading.clock = clock;
        reading.shown.moment = instant;
    }
    return reading;
}

Reading zoneReading(const QString& source, const QString& text, std::optional<int> offset,
                    Reading::Header header) {
    Reading reading = shownOnly(source, text);
    if (offset && std::abs(*offset) <= widestOffset) {
        reading.kind = Reading::Kind::Zone;
        reading.offsetSeconds = offset;
        reading.header = header;
    }
    return reading;
}

// GPSU: "yymmddhhmmss.sss" in UTC; GPS9 as an internet date-time. Nothing when the text is in
// neither form; an invalid time when its fields name no moment (hour 25, second 60).
std::optional<QDateTime> gpsTime(const QString& text) {
    if (text.endsWith(u'Z')) {
        const std::optional<WrittenDateTime> date = readDateText(text);
        if (!date || !date->hasTime || date->offsetSeconds != 0) {
            return std::nullopt;
        }
        return date->fields;
    }
    // Twelve digits, a fraction after a dot; the end may be a line break.
    TextScan scan(text);
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!(scan.number(2, year) && scan.number(2, month) && scan.number(2, day) &&
          scan.number(2, hour) && scan.number(2, minute) && scan.number(2, second))) {
        return std::nullopt;
    }
    const qsizetype afterSeconds = scan.position();
    if (!(scan.skip(u".") && scan.digits())) {
        scan.moveTo(afterSeconds);
    }
    if (!scan.atEnd() && !(scan.skip(u"\n") && scan.atEnd())) {
        return std::nullopt;
    }
    return wallClock(QDate(2000 + year, month, day), QTime(hour, minute, second));
}

// A date as a file name writes it.
struct NameDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "YYYYMMDD", `between`, "HHMMSS".
bool readDayAndTime(TextScan& scan, QStringView between, NameDate& date) {
    return scan.number(4, date.year) && scan.number(2, date.month) && scan.number(2, date.day) &&
           scan.skip(between) && scan.number(2, date.hour) && scan.number(2, date.minute) &&
           scan.number(2, date.second);
}

// "PXL_20240501_093000"
bool readPixelName(TextScan& scan, NameDate& date) {
    return scan.skip(u"PXL_") && readDayAndTime(scan, u"_", date);
}

// "VID_20240501_093000", "IMG_…", "MVIMG_…"
bool readPhoneName(TextScan& scan, NameDate& date) {
    return (scan.skip(u"VID_") || scan.skip(u"IMG_") || scan.skip(u"MVIMG_")) &&
           readDayAndTime(scan, u"_", date);
}

// "DJI_20240501093000"
bool readDjiName(TextScan& scan, NameDate& date) {
    return scan.skip(u"DJI_") && readDayAndTime(scan, u"", date);
}

// "Screen Recording 2024-05-01 at 09.30.00"
bool readScreenRecordingName(TextScan& scan, NameDate& date) {
    return scan.skip(u"Screen Recording ") && scan.number(4, date.year) && scan.skip(u"-") &&
           scan.number(2, date.month) && scan.skip(u"-") && scan.number(2, date.day) &&
           scan.skip(u" at ") && scan.number(2, date.hour) && scan.skip(u".") &&
           scan.number(2, date.minute) && scan.skip(u".") && scan.number(2, date.second);
}

// "20240501_093000", not followed by another digit.
bool readSamsungName(TextScan& scan, NameDate& date) {
    return readDayAndTime(scan, u"_", date) && !scan.atDigit();
}

// "VID-20240501-WA0003", "IMG-…": a day only.
bool readWhatsAppName(TextScan& scan, NameDate& date) {
    return (scan.skip(u"VID-") || scan.skip(u"IMG-")) && scan.number(4, date.year) &&
           scan.number(2, date.month) && scan.number(2, date.day) && scan.skip(u"-WA") &&
           scan.digits();
}

// The names cameras and phones give their movies. Pixel names are in UTC; the others in the
// local time of the device; WhatsApp's name a day only.
Reading fileNameReading(const QString& name, const QDateTime& now) {
    struct Form {
        bool (*read)(TextScan&, NameDate&);
        Reading::Kind kind;
        bool utc;
    };
    static constexpr std::array<Form, 6> forms{{
        {readPixelName, Reading::Kind::Instant, true},
        {readPhoneName, Reading::Kind::WallClock, false},
        {readDjiName, Reading::Kind::WallClock, false},
        {readScreenRecordingName, Reading::Kind::WallClock, false},
        {readSamsungName, Reading::Kind::WallClock, false},
        {readWhatsAppName, Reading::Kind::Day, false},
    }};
    for (const Form& form : forms) {
        TextScan scan(name);
        NameDate named;
        if (!form.read(scan, named)) {
            continue;
        }
        const QDate date(named.year, named.month, named.day);
        const QTime time = form.kind == Reading::Kind::Day
                               ? QTime(0, 0)
                               : QTime(named.hour, named.minute, named.second);
        const QDateTime wall = wallClock(date, time);
        Reading reading = shownOnly(QStringLiteral("file name"), name.first(scan.position()));
        if (!wall.isValid()) {
            reading.shown.text = noValidMoment(reading.shown.text);
        }
        if (!isPlausible(wall, now)) {
            return reading;
        }
        reading.kind = form.kind;
        reading.time = wall;
        reading.clock = form.utc;
        if (form.utc) {
            reading.shown.moment = wall;
        }
        return reading;
    }
    return Reading{};
}

// A length in seconds. The reader writes it as digits with a fraction ("12.500"), read here as
// QString::toDouble reads it, through its locale machinery otherwise: a number of at most 15
// digits and a power of ten are both exact as doubles, so their quotient is rounded once, to the
// double nearest the text.
std::optional<double> readSeconds(const QString& text) {
    static constexpr std::array<double, 16> powersOfTen{
        1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qint64 digits = 0;
    qsizetype count = 0;
    qsizetype fraction = 0;
    bool dot = false;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit == u'.' && !dot && count > 0) {
            dot = true;
        } else if (unit >= u'0' && unit <= u'9' && count < qsizetype(powersOfTen.size()) - 1) {
            digits = digits * 10 + (unit - u'0');
            ++count;
            fraction += dot ? 1 : 0;
        } else {
            count = 0;
            break;
        }
    }
    if (count > 0 && !(dot && fraction == 0)) {
        return double(digits) / powersOfTen[std::size_t(fraction)];
    }
    bool number = false;
    const double seconds = text.toDouble(&number);
    return number ? std::optional(seconds) : std::nullopt;
}

// A source of evidence in a user's words.
QString sourceName(EvidenceKind kind) {
    switch (kind) {
    case EvidenceKind::MovieDuration:
        return QStringLiteral("movie duration");
    case EvidenceKind::MovieHeaderModified:
        return QStringLiteral("movie header modified");
    case EvidenceKind::XmpCreateDate:
        return QStringLiteral("XMP CreateDate");
    case EvidenceKind::XmpDateCreated:
        return QStringLiteral("XMP DateCreated");
    case EvidenceKind::XmpDateTimeOriginal:
        return QStringLiteral("XMP DateTimeOriginal");
    case EvidenceKind::XmpPacket:
        return QStringLiteral("XMP packet");
    case EvidenceKind::SonyCreationDate:
        return QStringLiteral("Sony XML creation date");
    case EvidenceKind::GoProTimeZone:
        return QStringLiteral("GoPro time zone");
    case EvidenceKind::SonyTimeZone:
        return QStringLiteral("Sony time zone");
    case EvidenceKind::GpsTime:
        return QStringLiteral("GPS time");
    case EvidenceKind::TakeoutTakenTime:
        break;
    }
    return QStringLiteral("Google Takeout photoTakenTime");
}

// Every clue in the order they are shown.
struct Clues {
    std::vector<Reading> readings;
    std::optional<Reading> header;
    double duration = 0;
    // The header's modification time where it differs from its creation time; invalid otherwise.
    QDateTime headerModified;
};

Clues readClues(const MovieClues& clues, const QDateTime& now) {
    namespace names = protocol::evidence;
    Clues read;
    for (const MetadataEntry& entry : clues.metadata) {
        if (!entry.value) {
            continue;
        }
        if (entry.identifier == protocol::recording::identifier) {
            read.readings.push_back(dateReading(QStringLiteral("QuickTime creation date"),
                                                *entry.value, now, Found::InMetadata));
        } else if (entry.identifier == names::userDataDay || entry.identifier == names::iTunesDay ||
                   entry.identifier == names::isoUserDataDate) {
            read.readings.push_back(dateReading(QStringLiteral("user data date"), *entry.value, now,
                                                Found::InMetadata));
        } else if (entry.identifier == names::samsungUtcOffset) {
            read.readings.push_back(zoneReading(QStringLiteral("Samsung time zone"), *entry.value,
                                                readOffset(*entry.value), Reading::Header::Utc));
        }
    }
    for (const EvidenceEntry& entry : clues.evidence) {
        const QString& text = entry.text;
        const QString source = sourceName(entry.kind);
        if (entry.unread) {
            read.readings.push_back(shownOnly(source, text));
            continue;
        }
        switch (entry.kind) {
        case EvidenceKind::MovieDuration: {
            const std::optional<double> seconds = readSeconds(text);
            read.duration = seconds && *seconds > 0 && *seconds < 1e7 ? *seconds : 0;
            read.readings.push_back(shownOnly(source, text));
            break;
        }
        case EvidenceKind::MovieHeaderModified:
            read.headerModified =
                parseDateTime(text, DateTimeForm::Any).value_or(QDateTime()).toUTC();
            read.readings.push_back(shownOnly(source, text));
            break;
        case EvidenceKind::XmpCreateDate:
        case EvidenceKind::XmpDateCreated:
        case EvidenceKind::XmpDateTimeOriginal:
        case EvidenceKind::SonyCreationDate:
            read.readings.push_back(dateReading(source, text, now));
            break;
        case EvidenceKind::GoProTimeZone: {
            bool number = false;
            const int minutes = text.toInt(&number);
            read.readings.push_back(zoneReading(source, text,
                                                number ? std::optional(minutes * 60) : std::nullopt,
                                                Reading::Header::Local));
            break;
        }
        case EvidenceKind::SonyTimeZone:
            read.readings.push_back(
                zoneReading(source, text, readOffset(text), Reading::Header::Unknown));
            break;
        case EvidenceKind::GpsTime: {
            const std::optional<QDateTime> gps = gpsTime(text);
            read.readings.push_back(instantReading(source, text, gps.value_or(QDateTime()), now,
                                                   true, gps.has_value()));
            break;
        }
        case EvidenceKind::TakeoutTakenTime: {
            bool number = false;
            const qint64 seconds = text.toLongLong(&number);
            read.readings.push_back(instantReading(
                source, text,
                number ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC) : QDateTime(), now,
                false));
            break;
        }
        case EvidenceKind::XmpPacket:
            // A packet is named only where it could not be read.
            break;
        }
    }
    if (Reading name = fileNameReading(clues.fileName, now); !name.shown.source.isEmpty()) {
        read.readings.push_back(std::move(name));
    }
    if (!clues.movieHeaderDate.isEmpty()) {
        Reading header = shownOnly(QStringLiteral("movie header"), clues.movieHeaderDate);
        const QDateTime time =
            parseDateTime(clues.movieHeaderDate, DateTimeForm::Any).value_or(QDateTime());
        if (isPlausible(time, now)) {
            header.kind = Reading::Kind::WallClock;
            header.time = wallClock(time.toUTC().date(), time.toUTC().time());
        }
        read.header = std::move(header);
    }
    return read;
}

// How a header and another source's time line up: the header's offset from UTC, and whether the
// header marks the end of the recording.
struct Fit {
    qint64 offsetSeconds = 0;
    bool atEnd = false;
};

// The header as UTC (a difference under two minutes) or as local time (a whole number of quarter
// hours within 14 hours), against `reference` read the same way; the header may be stamped at
// the end of a recording `duration` long, whichever fits closer.
std::optional<Fit> fitHeader(const QDateTime& header, const QDateTime& reference, double duration) {
    std::optional<Fit> best;
    qint64 bestResidual = agreement;
    for (const bool atEnd : {false, true}) {
        if (atEnd && duration <= 0) {
            break;
        }
        const qint64 difference =
            reference.secsTo(header) - (atEnd ? qint64(std::llround(duration)) : 0);
        const qint64 quarters = std::llround(double(difference) / double(quarterHour));
        const qint64 offset = quarters * quarterHour;
        const qint64 residual = std::abs(difference - offset);
        if (residual < bestResidual && std::abs(offset) <= widestOffset) {
            best = Fit{offset, atEnd};
            bestResidual = residual;
        }
    }
    return best;
}

// The same decision, marked as resting on an assumption.
RecordingDate assumed(RecordingDate decision) {
    decision.assumed = true;
    return decision;
}

RecordingDate decided(const QDateTime& instant, std::optional<int> offsetSeconds,
                      const QString& source) {
    const QDateTime utc = instant.toUTC();
    const bool offset = offsetSeconds && *offsetSeconds != 0;
    const QDateTime shown = offset ? utc.addSecs(*offsetSeconds) : utc;
    return RecordingDate{utc, formatLocalDateTime(shown),
                         offset ? zoneOffsetText(*offsetSeconds) : QStringLiteral("Z"), source};
}

// A clock time read in `zone`, as an instant and the zone's offset then.
std::pair<QDateTime, int> inZone(const QDateTime& wall, const QTimeZone& zone) {
    const QDateTime local(wall.date(), wall.time(), zone);
    return {local.toUTC(), local.offsetFromUtc()};
}

class Resolver {
public:
    Resolver(Clues clues, const QTimeZone& localZone)
        : m_clues(std::move(clues))
        , m_localZone(localZone) {}

    EvidenceDecision decide() {
        EvidenceDecision decision;
        decision.recording = withOwnOffset();
        if (!decision.recording) {
            decision.recording = fromHeader();
        }
        if (!decision.recording && !m_conflict) {
            decision.recording = fromLocalTimeAlone();
        }
        if (decision.recording && !m_conflict) {
            checkAgainstOthers(*decision.recording);
        }
        if (decision.recording && !m_conflict) {
            checkPairs();
        }
        if (m_conflict) {
            decision.recording.reset();
            decision.conflict = *m_conflict;
        }
        decision.evidence.reserve(static_cast<qsizetype>(m_clues.readings.size()) +
                                  (m_clues.header ? 1 : 0));
        for (const Reading& reading : m_clues.readings) {
            decision.evidence << reading.shown;
        }
        if (const Reading* wall = metadataWallClock()) {
            decision.unzonedClock = formatLocalDateTime(wall->time);
        }
        if (m_clues.header) {
            RecordingEvidence header = m_clues.header->shown;
            if (decision.recording && m_headerDecided) {
                header.moment = decision.recording->instant;
            }
            decision.evidence << header;
        }
        return decision;
    }

private:
    const Reading* first(Reading::Kind kind, bool clock = false) const {
        for (const Reading& reading : m_clues.readings) {
            if (reading.kind == kind && reading.clock == clock) {
                return &reading;
            }
        }
        return nullptr;
    }

    // A clock time without a zone that the movie's own metadata holds (not its name).
    const Reading* metadataWallClock() const {
        for (const Reading& reading : m_clues.readings) {
            if (reading.kind == Reading::Kind::WallClock && reading.shown.source != u"file name") {
                return &reading;
            }
        }
        return nullptr;
    }

    std::optional<RecordingDate> withOwnOffset() {
        const Reading* zone = first(Reading::Kind::Zone);
        const Reading* wall = metadataWallClock();
        if (zone != nullptr && wall != nullptr) {
            m_decidedBy = wall;
            m_offset = *zone->offsetSeconds;
            return decided(wall->time.addSecs(-*zone->offsetSeconds), zone->offsetSeconds,
                           wall->shown.source + QStringLiteral(", zone from ") +
                               zone->shown.source);
        }
        for (const Reading& reading : m_clues.readings) {
            if (reading.kind == Reading::Kind::Instant && !reading.clock) {
                m_decidedBy = &reading;
                m_offset = reading.offsetSeconds;
                return decided(reading.time, reading.offsetSeconds,
                               reading.offsetSeconds
                                   ? reading.shown.source + QStringLiteral(", with its offset")
                                   : reading.shown.source + QStringLiteral(", UTC"));
            }
        }
        return std::nullopt;
    }

    std::optional<RecordingDate> fromHeader() {
        if (!m_clues.header || m_clues.header->kind != Reading::Kind::WallClock) {
            return std::nullopt;
        }
        m_headerDecided = true;
        const QDateTime header = m_clues.header->time;
        const Reading* zone = first(Reading::Kind::Zone);
        const std::optional<int> zoneOffset = zone ? zone->offsetSeconds : std::nullopt;
        if (const Reading* clock = first(Reading::Kind::Instant, true)) {
            // Header less clock: zero for UTC, the camera's offset for its local time.
            const std::optional<Fit> fit = fitHeader(header, clock->time, m_clues.duration);
            if (!fit ||
                (zoneOffset && fit->offsetSeconds != 0 && fit->offsetSeconds != *zoneOffset)) {
                conflict(header, *clock);
                return std::nullopt;
            }
            m_decidedBy = clock;
            if (fit->offsetSeconds == 0) {
                return headerAt(0, zoneOffset, fit->atEnd,
                                QStringLiteral("UTC, confirmed by ") + clock->shown.source);
            }
            return headerAt(int(fit->offsetSeconds), int(fit->offsetSeconds), fit->atEnd,
                            QStringLiteral("camera local time, zone from ") + clock->shown.source);
        }
        if (const Reading* wall = first(Reading::Kind::WallClock)) {
            // Header less local time: zero when both are the camera's clock, minus the zone when
            // the header is UTC.
            const std::optional<Fit> fit = fitHeader(header, wall->time, m_clues.duration);
            if (!fit ||
                (zoneOffset && fit->offsetSeconds != 0 && -fit->offsetSeconds != *zoneOffset)) {
                conflict(header, *wall);
                return std::nullopt;
            }
            m_decidedBy = wall;
            if (fit->offsetSeconds != 0) {
                return headerAt(0, int(-fit->offsetSeconds), fit->atEnd,
                                QStringLiteral("UTC, zone from the ") + wall->shown.source);
            }
            if (zoneOffset) {
                return headerAt(*zoneOffset, zoneOffset, fit->atEnd,
                                QStringLiteral("camera local time as in the ") +
                                    wall->shown.source + QStringLiteral(", zone from ") +
                                    zone->shown.source);
            }
            const int offset = inZone(header, m_localZone).second;
            return assumed(headerAt(offset, offset, fit->atEnd,
                                    QStringLiteral("local time as in the ") + wall->shown.source +
                                        QStringLiteral(", assumed this computer's zone")));
        }
        if (zone != nullptr) {
            m_decidedBy = zone;
            switch (zone->header) {
            case Reading::Header::Local:
                if (rewrittenInUtc(*zoneOffset)) {
                    return headerAt(0, zoneOffset, false,
                                    QStringLiteral("UTC, rewritten since the camera wrote it, "
                                                   "zone from ") +
                                        zone->shown.source);
                }
                return headerAt(*zoneOffset, zoneOffset, false,
                                QStringLiteral("camera local time, zone from ") +
                                    zone->shown.source);
            case Reading::Header::Utc:
                return headerAt(0, zoneOffset, false,
                                QStringLiteral("UTC, zone from ") + zone->shown.source);
            case Reading::Header::Unknown:
                break;
            }
            // The zone alone cannot tell UTC from the camera's local time: the header's own
            // convention, UTC, is assumed, and said to be.
            return assumed(headerAt(0, zoneOffset, false,
                                    QStringLiteral("assumed UTC, zone from ") + zone->shown.source +
                                        QStringLiteral(", which cannot tell UTC from local time")));
        }
        // Spelled once: the row's note recognises it.
        return assumed(
            decided(m_clues.header->time, std::nullopt, QString(RecordingDate::assumedUtcSource)));
    }

    // Whether the header's creation time was put in UTC after a camera that keeps its header in
    // local time wrote it: such a camera writes both of the header's times alike, and a creation
    // time rewritten in UTC (as "Also write the date into the movie" does, leaving the
    // modification time) is the zone's offset behind the modification time, or that and the
    // movie's length for a camera that stamps the end of the recording.
    bool rewrittenInUtc(int zoneOffset) const {
        if (!m_clues.headerModified.isValid() || zoneOffset == 0) {
            return false;
        }
        constexpr qint64 toleranceSeconds = 2;
        const QDateTime modified =
            wallClock(m_clues.headerModified.date(), m_clues.headerModified.time());
        const qint64 apart = m_clues.header->time.secsTo(modified) - zoneOffset;
        return apart >= -toleranceSeconds &&
               apart <= std::llround(m_clues.duration) + toleranceSeconds;
    }

    // The header read `headerOffset` ahead of UTC, shown at `shownOffset` (UTC without one), less
    // the length when it marks the end of the recording.
    RecordingDate headerAt(int headerOffset, std::optional<int> shownOffset, bool atEnd,
                           const QString& how) {
        m_offset = shownOffset;
        QDateTime instant = m_clues.header->time.addSecs(-headerOffset);
        QString source = QStringLiteral("movie header, ") + how;
        if (atEnd) {
            instant = instant.addSecs(-std::llround(m_clues.duration));
            source = QStringLiteral("movie header at the end of the recording, ") + how;
        }
        return decided(instant, shownOffset, source);
    }

    std::optional<RecordingDate> fromLocalTimeAlone() {
        if (const Reading* wall = first(Reading::Kind::WallClock)) {
            m_decidedBy = wall;
            const auto [instant, offset] = inZone(wall->time, m_localZone);
            m_offset = offset;
            return assumed(
                decided(instant, offset,
                        wall->shown.source + QStringLiteral(", assumed this computer's zone")));
        }
        if (const Reading* clock = first(Reading::Kind::Instant, true)) {
            m_decidedBy = clock;
            return decided(clock->time, std::nullopt,
                           clock->shown.source + QStringLiteral(", UTC"));
        }
        return std::nullopt;
    }

    // Every other source that names an instant, or a local time once the zone is known, must lie
    // within two minutes of the decision (a local time may mark the other end of the recording).
    void checkAgainstOthers(const RecordingDate& recording) {
        const qint64 length = std::llround(m_clues.duration);
        for (const Reading& reading : m_clues.readings) {
            if (&reading == m_decidedBy) {
                continue;
            }
            QDateTime instant;
            if (reading.kind == Reading::Kind::Instant) {
                instant = reading.time;
            } else if (reading.kind == Reading::Kind::WallClock && m_offset) {
                instant = reading.time.addSecs(-*m_offset);
            } else {
                continue;
            }
            const qint64 apart = std::abs(recording.instant.secsTo(instant));
            const bool agrees = apart < agreement || (reading.kind == Reading::Kind::WallClock &&
                                                      std::abs(apart - length) < agreement);
            if (!agrees) {
                m_conflict = describe(recording.source.section(u',', 0, 0), recording.instant,
                                      reading.shown.source, instant);
                return;
            }
        }
    }

    // Every two sources that name a time, each in every zone it may be in: two instants within two
    // minutes of each other; a clock time without a zone (the header among them, read as UTC or as
    // local time) a whole number of quarter hours from the other, within 14 hours, less the length
    // where the header may mark the end of the recording.
    void checkPairs() {
        std::vector<const Reading*> timed;
        for (const Reading& reading : m_clues.readings) {
            if (reading.kind == Reading::Kind::Instant ||
                reading.kind == Reading::Kind::WallClock) {
                timed.push_back(&reading);
            }
        }
        if (m_clues.header && m_clues.header->kind == Reading::Kind::WallClock) {
            timed.push_back(&*m_clues.header);
        }
        for (auto one = timed.begin(); one != timed.end(); ++one) {
            for (auto other = std::next(one); other != timed.end(); ++other) {
                if (!fit(**one, **other)) {
                    m_conflict = describePair(**one, **other);
                    return;
                }
            }
        }
    }

    bool fit(const Reading& one, const Reading& other) const {
        const Reading* header = m_clues.header ? &*m_clues.header : nullptr;
        const qint64 length =
            header == &one || header == &other ? std::llround(m_clues.duration) : 0;
        for (const qint64 end : {qint64{0}, length, -length}) {
            const qint64 difference = one.time.secsTo(other.time) - end;
            if (one.kind == Reading::Kind::Instant && other.kind == Reading::Kind::Instant) {
                if (std::abs(difference) < agreement) {
                    return true;
                }
                continue;
            }
            const qint64 offset =
                std::llround(double(difference) / double(quarterHour)) * quarterHour;
            if (std::abs(difference - offset) < agreement && std::abs(offset) <= widestOffset) {
                return true;
            }
        }
        return false;
    }

    static QString describePair(const Reading& one, const Reading& other) {
        if (one.kind == Reading::Kind::Instant && other.kind == Reading::Kind::Instant) {
            return describe(one.shown.source, one.time, other.shown.source, other.time);
        }
        const auto text = [](const Reading& reading) {
            return reading.shown.source + u' ' +
                   (reading.kind == Reading::Kind::Instant ? formatInternetDateTime(reading.time)
                                                           : formatLocalDateTime(reading.time));
        };
        return QStringLiteral("%1 and %2 differ by %3 minutes, which no time zone explains")
            .arg(text(one), text(other))
            .arg(std::abs(one.time.secsTo(other.time)) / secondsPerMinute);
    }

    void conflict(const QDateTime& header, const Reading& other) {
        m_conflict =
            QStringLiteral("movie header %1 fits neither UTC nor a time zone against %2 %3")
                .arg(formatLocalDateTime(header), other.shown.source, other.shown.text);
    }

    static QString describe(const QString& one, const QDateTime& first, const QString& other,
                            const QDateTime& second) {
        return QStringLiteral("%1 %2 and %3 %4 differ by %5 minutes")
            .arg(one, formatInternetDateTime(first), other, formatInternetDateTime(second))
            .arg(std::abs(first.secsTo(second)) / secondsPerMinute);
    }

    Clues m_clues;
    QTimeZone m_localZone;
    const Reading* m_decidedBy = nullptr;
    std::optional<int> m_offset;
    bool m_headerDecided = false;
    std::optional<QString> m_conflict;
};

} // namespace

EvidenceDecision decideFromEvidence(const MovieClues& clues, const QDateTime& now,
                                    const QTimeZone& localZone) {
    return Resolver(readClues(clues, now), localZone).decide();
}

} // namespace dalvane::core
