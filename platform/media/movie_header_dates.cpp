/*
 * Finds the creation times and date texts inside a movie's `moov` box, and works out which bytes
 * must change for them to name another moment. findHeaderDates walks the boxes and records each
 * place with its file offset and present value, or a single refusal. planHeaderDates takes that
 * record and a moment and returns byte patches; it reads no file and writes none. The regular
 * expression in formOf decides for both steps which date texts can be rewritten, so finding and
 * planning agree on it.
 */
#include "platform/media/movie_header_dates.h"

#include "platform/media/box_source.h"
#include "platform/media/byte_cursor.h"
#include "platform/media/meta_box_parser.h"

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace dalvane::media {

namespace {

constexpr qint64 versionAndFlagsSize = 4;
// The type indicator and the locale in front of a `data` atom's value.
constexpr qint64 dataHeaderSize = 8;
constexpr quint32 utf8DataType = 1;
// A date text is a few dozen bytes; a longer value is no date this program rewrites.
constexpr qint64 longestDateText = 64;
constexpr char creationDateKey[] = "com.apple.quicktime.creationdate";

// Times in these headers count seconds from the start of 1904 in UTC. The walk also uses this
// moment as a sample for testing date texts.
const QDateTime& headerEpoch() {
    static const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch;
}

// The width must be 4 or 8, as any other would not match the bytes written. Width 4 keeps just the
// low 32 bits, so the caller checks the range first.
QByteArray bigEndian(quint64 value, int width) {
    QByteArray bytes(width, '\0');
    if (width == 4) {
        qToBigEndian(quint32(value), bytes.data());
    } else {
        qToBigEndian(value, bytes.data());
    }
    return bytes;
}

// The header boxes and date texts of `moov`, walked as the metadata reader walks it: only moov,
// trak, mdia, udta, meta, ilst and the item's data are entered; sample tables and media data are
// stepped over by their sizes.
class HeaderWalk {
public:
    HeaderWalk(BoxSource& source, HeaderDates& found)
        : m_source(source)
        , m_found(found) {}

    void movie(const Box& moov) {
        BoxChildren children(m_source, moov);
        bool headerSeen = false;
        while (const auto child = children.next()) {
            // Set directly and not through refuse, so compression replaces a refusal noted
            // earlier. Fields already gathered from tracks are cleared by findHeaderDates.
            if (child->type == fourCc("cmov")) {
                m_found.refusal = HeaderRefusal::Compressed;
                return;
            }
            // Later `mvhd` boxes are ignored.
            if (child->type == fourCc("mvhd") && !headerSeen) {
                headerSeen = true;
                // The movie header goes first, wherever it lies among the tracks.
                const std::size_t tracksSoFar = m_found.fields.size();
                field(*child, HeaderTimeField::Box::Movie);
                // field adds nothing when it refuses, and rotating then would bring a track's
                // field to the front. With an entry added, the order track, media, movie becomes
                // movie, track, media.
                if (m_found.fields.size() > tracksSoFar) {
                    std::rotate(m_found.fields.begin(), m_found.fields.end() - 1,
                                m_found.fields.end());
                }
            } else if (child->type == fourCc("trak")) {
                track(*child);
            } else if (child->type == fourCc("meta")) {
                meta(*child);
            } else if (child->type == fourCc("udta")) {
                userData(*child);
            }
        }
        // An earlier refusal says more than a missing header, so it stays.
        if (m_found.refusal == HeaderRefusal::None && !headerSeen) {
            m_found.refusal = HeaderRefusal::NoHeader;
        }
    }

private:
    // Records the creation time of one header box. It serves `mvhd`, `tkhd` and `mdhd` alike,
    // because all three begin with version and flags followed by that time, 4 bytes wide in
    // version 0 and 8 in version 1.
    void field(const Box& box, HeaderTimeField::Box kind) {
        const auto head = m_source.bytes(
            box.payloadBegin, std::min<qint64>(box.payloadSize(), versionAndFlagsSize + 8));
        if (!head || head->size() < versionAndFlagsSize) {
            refuse(HeaderRefusal::Unreadable);
            return;
        }
        ByteCursor cursor(*head);
        // The size check above guarantees these 4 bytes, so the result can be dereferenced at
        // once.
        const quint32 version = *cursor.number<quint32>() >> 24;
        if (version > 1) {
            refuse(HeaderRefusal::UnknownVersion);
            return;
        }
        const int width = version == 0 ? 4 : 8;
        std::optional<quint64> seconds;
        if (width == 4) {
            if (const auto narrow = cursor.number<quint32>()) {
                seconds = *narrow;
            }
        } else {
            seconds = cursor.number<quint64>();
        }
        if (!seconds) {
            refuse(HeaderRefusal::Unreadable);
            return;
        }
        // The offset is the time's place in the file, not in the box: a payload that begins at
        // 1000 gives 1004. The raw seconds are kept so that a plan can state the old bytes
        // exactly.
        m_found.fields.push_back({kind, box.payloadBegin + versionAndFlagsSize, width, *seconds});
    }

    // Tracks without one of these headers are accepted, and repeated headers are all recorded, so
    // that none keeps the old time.
    void track(const Box& trak) {
        BoxChildren children(m_source, trak);
        while (const auto child = children.next()) {
            if (child->type == fourCc("tkhd")) {
                field(*child, HeaderTimeField::Box::Track);
            } else if (child->type == fourCc("mdia")) {
                BoxChildren media(m_source, *child);
                while (const auto inner = media.next()) {
                    if (inner->type == fourCc("mdhd")) {
                        field(*inner, HeaderTimeField::Box::Media);
                    }
                }
            }
        }
    }

    // Keyed QuickTime metadata: the value of the creation-date key, when it is UTF-8 text.
    void meta(const Box& box) {
        const auto begin = metaChildrenBegin(m_source, box);
        if (!begin) {
            return;
        }
        // Both boxes are located first, since the item list makes sense only with the index from
        // `keys`, whichever comes first.
        std::optional<Box> keys;
        std::optional<Box> ilst;
        BoxChildren children(m_source, *begin, box.end);
        while (const auto child = children.next()) {
            if (child->type == fourCc("keys") && !keys) {
                keys = child;
            } else if (child->type == fourCc("ilst") && !ilst) {
                ilst = child;
            }
        }
        const std::optional<quint32> index = keys ? creationDateIndex(*keys) : std::nullopt;
        if (!index || !ilst) {
            return;
        }
        BoxChildren items(m_source, *ilst);
        while (const auto item = items.next()) {
            // In keyed metadata an item's type is the 1-based position of its key. If the creation
            // date is the third key, its item has type 3.
            if (item->type != *index) {
                continue;
            }
            BoxChildren values(m_source, *item);
            while (const auto data = values.next()) {
                if (data->type == fourCc("data")) {
                    dataText(*data);
                }
            }
        }
    }

    std::optional<quint32> creationDateIndex(const Box& keys) {
        const auto payload = m_source.bytes(keys.payloadBegin, keys.payloadSize());
        if (!payload) {
            return std::nullopt;
        }
        ByteCursor cursor(*payload);
        const auto count =
            cursor.skip(versionAndFlagsSize) ? cursor.number<quint32>() : std::nullopt;
        for (quint32 index = 1; count && index <= *count; ++index) {
            const auto size = cursor.number<quint32>();
            // The size includes its own 8 bytes. Past a malformed key the position of the next one
            // is unknown, so the search ends.
            if (!size || *size < 8 || !cursor.skip(4)) {
                return std::nullopt;
            }
            const auto key = cursor.take(*size - 8);
            if (!key) {
                return std::nullopt;
            }
            if (*key == QByteArrayView(creationDateKey)) {
                return index;
            }
        }
        return std::nullopt;
    }

    void dataText(const Box& data) {
        // The first test must come first, as it keeps the subtraction from going negative.
        // Together they limit the read to 72 bytes.
        if (data.payloadSize() < dataHeaderSize ||
            data.payloadSize() - dataHeaderSize > longestDateText) {
            return;
        }
        const auto payload = m_source.bytes(data.payloadBegin, data.payloadSize());
        // The locale, the second word of the header, is not looked at.
        if (!payload || qFromBigEndian<quint32>(payload->constData()) != utf8DataType) {
            return;
        }
        text(HeaderDateText::Kind::CreationDateKey, data.payloadBegin + dataHeaderSize,
             payload->sliced(dataHeaderSize));
    }

    // QuickTime user data: the first string of ©day, and the keyed metadata it may hold.
    void userData(const Box& udta) {
        BoxChildren children(m_source, udta);
        while (const auto child = children.next()) {
            if (child->type == fourCc("meta")) {
                meta(*child);
            } else if (child->type == fourCc("\xA9"
                                             "day") &&
                       child->payloadSize() <= longestDateText + 4) {
                // The payload is a 2-byte text length, a 2-byte language code and the text, which
                // explains the 4 added to the limit above. For "2024-05-01T10:20:30+0200" the
                // length says 24 and the payload takes 28 bytes or more.
                const auto payload = m_source.bytes(child->payloadBegin, child->payloadSize());
                if (!payload) {
                    return;
                }
                ByteCursor cursor(*payload);
                const auto size = cursor.number<quint16>();
                const auto bytes = size && cursor.skip(2) ? cursor.take(*size) : std::nullopt;
                if (bytes) {
                    text(HeaderDateText::Kind::UserDataDay, child->payloadBegin + 4,
                         bytes->toByteArray());
                }
            }
        }
    }

    void text(HeaderDateText::Kind kind, qint64 offset, const QByteArray& bytes) {
        // Any moment shows whether the form can hold one.
        const bool writable = rewrittenDateText(bytes, headerEpoch()).has_value();
        // A text that cannot be rewritten is recorded too, with the reason, so that the plan can
        // tell which date stays as it is.
        m_found.texts.push_back(
            {kind, offset, bytes,
             writable ? QString()
                      : QStringLiteral("its date \"%1\" names no zone, so no moment can be written "
                                       "in its form")
                            .arg(QString::fromLatin1(bytes))});
    }

    // The first reason wins. The walk goes on after it, but findHeaderDates drops what it gathers.
    void refuse(HeaderRefusal why) {
        if (m_found.refusal == HeaderRefusal::None) {
            m_found.refusal = why;
        }
    }

    BoxSource& m_source;
    HeaderDates& m_found;
};

} // namespace

std::optional<QDateTime> HeaderTimeField::instant() const {
    static const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    // The raw value may be any 64-bit number. The unsigned comparison comes before the cast, so
    // what is cast fits and stays within the year 9999.
    if (seconds > quint64(headerEpoch().secsTo(latest))) {
        return std::nullopt;
    }
    return headerEpoch().addSecs(qint64(seconds));
}

QString HeaderDates::refusalReason() const {
    switch (refusal) {
    case HeaderRefusal::None:
        return {};
    case HeaderRefusal::NoHeader:
        return QStringLiteral("It has no movie header.");
    case HeaderRefusal::Compressed:
        return QStringLiteral("Its movie header is compressed, so its dates cannot be changed in "
                              "place.");
    case HeaderRefusal::Unreadable:
        return QStringLiteral("Its movie header could not be read whole.");
    case HeaderRefusal::UnknownVersion:
        return QStringLiteral("Its movie header is of a version this program does not know.");
    }
    return {};
}

// Exceptions end here as Unreadable, which is how the function can be noexcept.
HeaderDates findHeaderDates(int descriptor, qint64 size) noexcept {
    HeaderDates found;
    try {
        BoxSource source(descriptor, size);
        BoxChildren topLevel(source, 0, source.size(), Overrun::CutAtParentEnd);
        bool movieSeen = false;
        while (const auto box = topLevel.next()) {
            if (box->type == fourCc("moov")) {
                movieSeen = true;
                HeaderWalk(source, found).movie(*box);
                // The first `moov` is the movie; top-level boxes after it are not visited.
                break;
            }
        }
        // A fault is tested before absence, because a walk that broke off before `moov` has not
        // shown that there is none. A more exact refusal from the walk is left alone.
        if (found.refusal == HeaderRefusal::None && (source.faulted() || source.truncated())) {
            found.refusal = HeaderRefusal::Unreadable;
        } else if (!movieSeen) {
            found.refusal = HeaderRefusal::NoHeader;
        }
    } catch (...) {
        found.refusal = HeaderRefusal::Unreadable;
    }
    // All or nothing: with a refusal no partial set remains from which a plan could change some
    // headers and leave others.
    if (found.refusal != HeaderRefusal::None) {
        found.fields.clear();
        found.texts.clear();
    }
    return found;
}

// Compares each recorded place with the moment and makes a patch only where the bytes differ, so
// one that already names it adds nothing. A patch carries the old bytes beside the new. A header
// field that cannot hold the moment refuses the whole plan, while a date text without a usable
// form is only listed as left.
HeaderPlan planHeaderDates(const HeaderDates& found, const QDateTime& moment) {
    HeaderPlan plan;
    const qint64 seconds = headerEpoch().secsTo(moment.toUTC());
    // Must come before the casts to unsigned below, where a negative count would become a huge
    // one.
    if (seconds < 0) {
        plan.refusal = QStringLiteral("A movie header cannot hold a time before 1904.");
        return plan;
    }
    for (const HeaderTimeField& field : found.fields) {
        // The last second a 32-bit field holds is 4294967295, early on 6 February 2040. Patches
        // already made for 64-bit fields are cleared, so a refused plan holds none.
        if (field.width == 4 && quint64(seconds) > std::numeric_limits<quint32>::max()) {
            plan.refusal = QStringLiteral("Its movie header holds 32-bit times, which end in "
                                          "February 2040.");
            plan.patches.clear();
            return plan;
        }
        if (field.seconds != quint64(seconds)) {
            plan.patches.push_back({field.offset, bigEndian(field.seconds, field.width),
                                    bigEndian(quint64(seconds), field.width)});
        }
    }
    for (const HeaderDateText& text : found.texts) {
        const std::optional<QByteArray> rewritten = rewrittenDateText(text.text, moment);
        if (!rewritten) {
            plan.textsLeft.push_back(text.leftReason);
        } else if (*rewritten != text.text) {
            plan.patches.push_back({text.offset, text.text, *rewritten});
        }
    }
    // Fields and texts come from separate lists, and the movie header stands first wherever it
    // lies, so file order has to be restored here.
    std::sort(plan.patches.begin(), plan.patches.end(),
              [](const BytePatch& a, const BytePatch& b) { return a.offset < b.offset; });
    return plan;
}

namespace {

// A date text in a form this program writes: date, separator, time, an optional fraction and a
// zone (Z, ±hhmm or ±hh:mm), with the zone's offset in seconds.
struct DateTextForm {
    // Groups 1 to 3 are the date, 4 the separator, 5 to 7 the time, 8 the fraction with its point,
    // 9 the whole zone, 10 its sign, 11 its hours, 12 the colon if there is one and 13 its
    // minutes. Changing the pattern means renumbering the captures in the three functions below.
    QRegularExpressionMatch match;
    int offsetSeconds = 0;
};

std::optional<DateTextForm> formOf(const QByteArray& text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d)([T ])(\d\d):(\d\d):(\d\d)(\.\d+)?)"
                       R"((Z|([+-])(\d\d)(:?)(\d\d))$)"));
    DateTextForm found{form.match(QString::fromLatin1(text))};
    if (!found.match.hasMatch()) {
        return std::nullopt;
    }
    // For "-03:30" this is (3 * 60 + 30) * 60 = 12600, then negated. For Z the offset stays 0, as
    // groups 10 to 13 are empty.
    if (found.match.captured(9) != QStringLiteral("Z")) {
        found.offsetSeconds =
            (found.match.captured(11).toInt() * 60 + found.match.captured(13).toInt()) * 60;
        if (found.match.captured(10) == QStringLiteral("-")) {
            found.offsetSeconds = -found.offsetSeconds;
        }
    }
    return found;
}

} // namespace

// Writes the moment in the style of the given text, whose own date and time do not matter. With
// the text "2024-05-01T10:20:30.5+0200", the moment 2024-06-02 08:00:00.250 UTC gives
// "2024-06-02T10:00:00.2+0200". Nothing is returned for a text in another form.
std::optional<QByteArray> rewrittenDateText(const QByteArray& text, const QDateTime& moment) {
    const std::optional<DateTextForm> form = formOf(text);
    if (!form) {
        return std::nullopt;
    }
    const QRegularExpressionMatch& match = form->match;
    // The value stays marked as UTC and its clock is moved by the offset, so its digits are the
    // local time of the text's zone and the computer's own zone plays no part.
    const QDateTime local = moment.toUTC().addSecs(form->offsetSeconds);
    const QDate date = local.date();
    // Checked after the shift, which can leave the four-digit years: 9999-12-31 23:30 UTC is
    // already the year 10000 at +01:00.
    if (date.year() < 0 || date.year() > 9999) {
        return std::nullopt;
    }
    QString fraction;
    // The number of digits is kept, so the fraction keeps its width. With 7 milliseconds, one
    // digit gives ".0", three give ".007" and six give ".007000"; digits are cut, not rounded.
    if (!match.captured(8).isEmpty()) {
        const qsizetype digits = match.captured(8).size() - 1;
        fraction = QStringLiteral("%1").arg(local.time().msec(), 3, 10, QLatin1Char('0'));
        fraction = u'.' + (digits <= 3 ? fraction.left(digits)
                                       : fraction + QString(digits - 3, QLatin1Char('0')));
    }
    // Separator and zone are copied as found, so a zone without a colon stays without one.
    const QString result = local.toString(QStringLiteral("yyyy-MM-dd")) + match.captured(4) +
                           local.toString(QStringLiteral("HH:mm:ss")) + fraction +
                           match.captured(9);
    return result.toLatin1();
}

// The reverse direction: the instant in UTC that a text names, to the whole second, as the
// fraction is not used.
std::optional<QDateTime> dateTextMoment(const QByteArray& text) {
    const std::optional<DateTextForm> form = formOf(text);
    if (!form) {
        return std::nullopt;
    }
    const QRegularExpressionMatch& match = form->match;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QTime time(match.captured(5).toInt(), match.captured(6).toInt(),
                     match.captured(7).toInt());
    // The pattern checks digits, not ranges. A month 13, an hour 24 or a second 60 gets this far
    // and is rejected here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    // Local time minus the offset is UTC: "2024-05-01T01:00:00+02:00" is 23:00 on 30 April.
    return QDateTime(date, time, Qt::UTC).addSecs(-form->offsetSeconds);
}

} // namespace dalvane::media
