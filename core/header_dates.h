#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace dalvane::core {

// The dates in a movie's own header that a change can write a moment into, as the host read them:
// for the user who turns on "Also write the date into the movie".
struct HeaderDates {
    // A creation time of one header box: "mvhd" (the movie's), "tkhd" (a track's) or "mdhd" (a
    // track's media), and the time it holds in UTC.
    struct Time {
        QString box;
        QDateTime time;

        friend bool operator==(const Time&, const Time&) = default;
    };
    // A date text the movie carries beside its header: the item's identifier
    // ("com.apple.quicktime.creationdate", "udta/%A9day"), the text as written, the moment it names
    // (invalid when its form names none), and why no moment can be written in its form (empty when
    // one can).
    struct Text {
        QString identifier;
        QString text;
        QDateTime moment;
        QString leftReason;

        friend bool operator==(const Text&, const Text&) = default;
    };

    // In file order, the movie header first.
    QList<Time> times;
    QList<Text> texts;
    // Why nothing can be written into the movie ("Its movie header is compressed, ..."); empty
    // when it can.
    QString cannotWriteReason;

    // Whether every time, and every text a moment can be written into, already names `moment`, to
    // the second. A header with no time at all holds none.
    bool holds(const QDateTime& moment) const;
    // The movie header's time: what a user is shown of the header; invalid without one.
    QDateTime movieTime() const;
    // One sentence for each text left as it is.
    QStringList textsLeft() const;
    // "mvhd 2024-05-01T09:30:00Z, tkhd …": every time, and each text with its identifier.
    QString summary() const;

    friend bool operator==(const HeaderDates&, const HeaderDates&) = default;
};

} // namespace dalvane::core
