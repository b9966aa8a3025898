#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace dalvane::media {

// One creation time in a movie's headers: seconds since 1904-01-01 UTC, 32 bits wide in a
// version 0 box, 64 in a version 1 box. Only the creation time: the modification time beside it
// is never touched.
struct HeaderTimeField {
    enum class Box { Movie, Track, Media };
    Box box = Box::Movie;
    // Where the field's bytes begin in the file.
    qint64 offset = 0;
    // 4 or 8 bytes.
    int width = 4;
    quint64 seconds = 0;

    // The field as an instant in UTC; nothing past the year 9999.
    std::optional<QDateTime> instant() const;

    friend bool operator==(const HeaderTimeField&, const HeaderTimeField&) = default;
};

// A date text that the movie carries beside its headers: the QuickTime creation-date key's value
// or the user data's ©day. A new moment goes into it only in its own form: the same length, zone
// and separators.
struct HeaderDateText {
    enum class Kind { CreationDateKey, UserDataDay };
    Kind kind = Kind::CreationDateKey;
    qint64 offset = 0;
    QByteArray text;
    // Why a new moment cannot be written in this text's form; empty when it can.
    QString leftReason;

    friend bool operator==(const HeaderDateText&, const HeaderDateText&) = default;
};

// Why nothing can be written into a movie's header.
enum class HeaderRefusal {
    None,
    // No `moov` box, or no movie header (`mvhd`) in it.
    NoHeader,
    // The header is compressed (`cmov`): its fields are not where they can be written in place.
    Compressed,
    // A box around the header is malformed, the file ended early or a read failed.
    Unreadable,
    // A header of a version this program does not know.
    UnknownVersion,
};

struct HeaderDates {
    HeaderRefusal refusal = HeaderRefusal::None;
    // Movie header first, then each track's header and media header in file order.
    std::vector<HeaderTimeField> fields;
    std::vector<HeaderDateText> texts;

    // The refusal in a user's words; empty for none.
    QString refusalReason() const;
};

// Finds every creation time field and date text of the movie open on `descriptor` (whose size is
// `size`) with pread, reading box headers and the few bytes of each header box: the media data is
// never read. The descriptor's offset is left alone.
HeaderDates findHeaderDates(int descriptor, qint64 size) noexcept;

// Bytes to be replaced in place: what the file holds at `offset` and what goes there.
struct BytePatch {
    qint64 offset = 0;
    QByteArray before;
    QByteArray after;

    friend bool operator==(const BytePatch&, const BytePatch&) = default;
};

struct HeaderPlan {
    // Only the fields and texts that do not already hold the moment, in file order.
    std::vector<BytePatch> patches;
    // Why the moment cannot be written at all (a 32-bit field cannot hold it); empty when it can.
    QString refusal;
    // One sentence for each date text left as it is.
    std::vector<QString> textsLeft;
};

// What writing `moment` into the headers changes: every time field gets it in whole seconds, every
// date text with a zone gets it in that zone and its own form. A text already naming the moment
// and a field already holding it are left out.
HeaderPlan planHeaderDates(const HeaderDates& found, const QDateTime& moment);

// The text of `text`'s form holding `moment`; nothing when the form is not one this program writes
// (no zone, or not a date and time).
std::optional<QByteArray> rewrittenDateText(const QByteArray& text, const QDateTime& moment);
// The moment, to the second, that a text of such a form names; nothing for any other text.
std::optional<QDateTime> dateTextMoment(const QByteArray& text);

} // namespace dalvane::media
