/*
 * Pins down how date and time texts are read and written, by running the functions under test over
 * tables of texts and moments. Whole dates go through parseDateTime in a strict internet form and
 * in a wider one, and through readDateTime, which gives the fields as written with the offset
 * beside them instead of one instant. In the other direction moments become text, and the internet
 * text is read back by the strict parser, so a writer and a reader that drift apart are caught.
 * Recording stamps and bare offsets are held to the same 23:59 limit as whole dates. The slots
 * share no state, so each can run alone or in any order.
 */
#include "core/date_time.h"

#include <QTest>
#include <QTimeZone>

using dalvane::core::DateTimeForm;
using dalvane::core::formatInternetDateTime;
using dalvane::core::formatLocalDateTime;
using dalvane::core::parseDateTime;

namespace {

// A field out of range, such as 30 February, gives an invalid QDateTime, which the tables below
// take to mean a refusal. A mistyped expectation can therefore turn a row into its opposite.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0) {
    return {QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC};
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus _data and runs it once for each row
// made there, so the two must be renamed together. offsetTexts has no table and runs once.
class DateTimeTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void anyForm_data();
    void anyForm();
    void readingAndWritingTakeTheSameOffsets_data();
    void readingAndWritingTakeTheSameOffsets();
    void format_data();
    void format();
    void formatLocal_data();
    void formatLocal();
    void taggedAndTypedForms_data();
    void taggedAndTypedForms();
    void offsetTexts();
};

// The rows come in three groups: texts that are accepted, texts of the wrong form, and texts of
// the right form whose fields name no real moment or offset.
void DateTimeTest::parse_data() {
    // Column names and types must match the QFETCH lines in parse(), and each row streams its
    // values in the order the columns are added.
    QTest::addColumn<QString>("text");
    // An invalid QDateTime stands for "refused".
    QTest::addColumn<QDateTime>("expected");

    const QDateTime refused;
    const QDateTime halfPastMidnight = utc(2024, 5, 1, 0, 30, 0);

    QTest::newRow("Z") << "2024-05-01T00:30:00Z" << halfPastMidnight;
    QTest::newRow("+HH:MM subtracted") << "2024-05-01T09:30:00+09:00" << halfPastMidnight;
    QTest::newRow("+HHMM subtracted") << "2024-05-01T09:30:00+0900" << halfPastMidnight;
    // A western offset is added to reach UTC: 19:00 plus 5:30 is 24:30 on 30 April, which is 00:30
    // on 1 May.
    QTest::newRow("-HH:MM added") << "2024-04-30T19:00:00-05:30" << halfPastMidnight;
    QTest::newRow("-HHMM added") << "2024-04-30T19:00:00-0530" << halfPastMidnight;
    // 01:00 less two hours is 23:00 of the day before, so day, month and year all have to carry.
    QTest::newRow("offset crosses the year")
        << "2024-01-01T01:00:00+02:00" << utc(2023, 12, 31, 23, 0, 0);
    QTest::newRow("leap day") << "2024-02-29T23:59:59Z" << utc(2024, 2, 29, 23, 59, 59);
    QTest::newRow("zero offset") << "2024-05-01T00:30:00+00:00" << halfPastMidnight;

    // Refused for its form, not its value: a fraction of zero would lose nothing if dropped.
    QTest::newRow("fraction of a second") << "2024-05-01T09:30:00.000+09:00" << refused;
    QTest::newRow("fraction, Z") << "2024-05-01T00:30:00.5Z" << refused;
    QTest::newRow("no zone") << "2024-05-01T09:30:00" << refused;
    QTest::newRow("hours-only offset") << "2024-05-01T09:30:00+09" << refused;
    QTest::newRow("offset of one minute digit") << "2024-05-01T09:30:00+09:0" << refused;
    QTest::newRow("no time") << "2024-05-01" << refused;
    QTest::newRow("space for T") << "2024-05-01 00:30:00Z" << refused;
    QTest::newRow("compact date") << "20240501T003000Z" << refused;
    QTest::newRow("trailing space") << "2024-05-01T00:30:00Z " << refused;
    QTest::newRow("leading space") << " 2024-05-01T00:30:00Z" << refused;
    // QChar::isDigit accepts these characters too, so a reader built on it would let them through;
    // only ASCII digits count.
    QTest::newRow("fullwidth digits") << QString::fromUtf8("２０２４-05-01T00:30:00Z") << refused;
    QTest::newRow("words") << "the first of May" << refused;
    QTest::newRow("empty") << "" << refused;

    QTest::newRow("month 13") << "2024-13-01T00:30:00Z" << refused;
    QTest::newRow("31 April") << "2024-04-31T00:30:00Z" << refused;
    QTest::newRow("29 February, common year") << "2023-02-29T00:30:00Z" << refused;
    QTest::newRow("hour 24") << "2024-05-01T24:00:00Z" << refused;
    QTest::newRow("minute 60") << "2024-05-01T23:60:00Z" << refused;
    // QTime holds seconds 0 to 59, so this moment has no value to be given, and it must not slide
    // into the next day instead.
    QTest::newRow("leap second") << "2024-05-01T23:59:60Z" << refused;
    QTest::newRow("offset hour 24") << "2024-05-01T00:30:00+24:00" << refused;
    QTest::newRow("offset minute 60") << "2024-05-01T00:30:00+09:60" << refused;
}

void DateTimeTest::parse() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);

    const auto parsed = parseDateTime(text, DateTimeForm::Internet);
    if (!expected.isValid()) {
        // The message can be built even when the check passes, and parsed is then empty, hence
        // value_or instead of a dereference.
        QVERIFY2(!parsed, qPrintable(text + " was read as " +
                                     parsed.value_or(QDateTime()).toString(Qt::ISODateWithMs)));
        // Ends a refused row here; going on would fail it at the next check, which wants a value.
        return;
    }
    // A failed QVERIFY returns from the slot, so the dereference below is reached only with a
    // value.
    QVERIFY(parsed);
    QCOMPARE(*parsed, expected);
    // QDateTime equality compares instants, so 09:30 at +09:00 would equal 00:30 UTC. The time
    // spec needs its own check.
    QCOMPARE(parsed->timeSpec(), Qt::UTC);
}

// What metadata and the creation-date answer may carry: the whole grammar, which the internet form
// narrows.
void DateTimeTest::anyForm_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    const QDateTime refused;
    // The digits are a decimal fraction: .5 is 500 milliseconds, not 5.
    QTest::newRow("fraction, Z") << "2024-05-01T00:30:00.5Z" << utc(2024, 5, 1, 0, 30, 0, 500);
    QTest::newRow("fraction before an offset")
        << "2024-05-01T09:30:00.123+0900" << utc(2024, 5, 1, 0, 30, 0, 123);
    QTest::newRow("space for T, space before Z")
        << "2024-05-01 00:30:00 Z" << utc(2024, 5, 1, 0, 30, 0);
    QTest::newRow("compact") << "20240501T093000+0900" << utc(2024, 5, 1, 0, 30, 0);
    QTest::newRow("hours-only offset") << "2024-05-01T09:30:00+09" << utc(2024, 5, 1, 0, 30, 0);
    QTest::newRow("lower-case z") << "2024-05-01T00:30:00z" << utc(2024, 5, 1, 0, 30, 0);
    // The expected value is built in local time as well, so the row holds whatever zone the
    // machine is set to.
    QTest::newRow("no zone: local time")
        << "2024-05-01T09:30:00" << QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::LocalTime);
    QTest::newRow("date only: local midnight")
        << "2024-05-01" << QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime);
    // 00:30 plus 45 minutes is 01:15. A reader that took just the hours of the offset would leave
    // it at 00:30.
    QTest::newRow("offset without colon, minutes count")
        << "2024-05-01T00:30:00-0045" << utc(2024, 5, 1, 1, 15, 0);
    QTest::newRow("month 13") << "2024-13-01T00:30:00Z" << refused;
    QTest::newRow("fullwidth digit in the hour")
        << QString::fromUtf8("2024-05-01T０9:30:00Z") << refused;
    // QDate has no year 0; the year before 1 is -1.
    QTest::newRow("year zero") << "0000-01-01T00:00:00Z" << refused;
    QTest::newRow("text before the date") << "on 2024-05-01T00:30:00Z" << refused;
}

void DateTimeTest::anyForm() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);

    const auto parsed = parseDateTime(text, DateTimeForm::Any);
    // Compares both ways at once: a refused text that is read fails here, and so does a good text
    // that is refused.
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed) {
        QCOMPARE(*parsed, expected);
        // On a machine set to UTC, local time and UTC are the same instant, so only the spec shows
        // whether a text without a zone was kept as local time.
        QCOMPARE(parsed->timeSpec(), expected.timeSpec());
    }
}

// A recording date is found, read and written by one grammar: an offset that one of them refuses,
// all of them refuse, so that a date shown as changeable never fails at the write.
void DateTimeTest::readingAndWritingTakeTheSameOffsets_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");

    QTest::newRow("+9900") << "2024-05-01T09:30:00+9900" << false;
    QTest::newRow("+24:00") << "2024-05-01T09:30:00+24:00" << false;
    // Sixty minutes is refused and not carried into an hour, so this is not another way to write
    // -0100.
    QTest::newRow("-0060") << "2024-05-01T09:30:00-0060" << false;
    // The largest offset taken; one minute more is the +24:00 refused above.
    QTest::newRow("+23:59") << "2024-05-01T09:30:00+23:59" << true;
    QTest::newRow("-1200") << "2024-05-01T09:30:00-1200" << true;
}

void DateTimeTest::readingAndWritingTakeTheSameOffsets() {
    QFETCH(QString, text);
    QFETCH(bool, taken);

    // All three readers are held to the one flag, so loosening or tightening the offset rule in
    // one of them alone fails a row.
    QCOMPARE(dalvane::core::findRecordingStamp(text).has_value(), taken);
    QCOMPARE(parseDateTime(text, DateTimeForm::Any).has_value(), taken);
    QCOMPARE(parseDateTime(text, DateTimeForm::Internet).has_value(), taken);
}

void DateTimeTest::format_data() {
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("expected");

    QTest::newRow("UTC") << utc(2024, 5, 1, 0, 30, 0) << "2024-05-01T00:30:00Z";
    QTest::newRow("other zone shown in UTC")
        << QDateTime(QDate(2024, 5, 1), QTime(9, 30), QTimeZone(9 * 3600))
        << "2024-05-01T00:30:00Z";
    // Rounding 59.999 seconds would carry into the minute and give 00:31:00.
    QTest::newRow("fraction dropped, not rounded")
        << utc(2024, 5, 1, 0, 30, 59, 999) << "2024-05-01T00:30:59Z";
    QTest::newRow("year below 1000 padded") << utc(999, 1, 2, 3, 4, 5) << "0999-01-02T03:04:05Z";
    QTest::newRow("earliest file time") << utc(1601, 1, 1, 0, 0, 0) << "1601-01-01T00:00:00Z";
    QTest::newRow("last four-digit second")
        << utc(9999, 12, 31, 23, 59, 59) << "9999-12-31T23:59:59Z";
    // This moment lies 500 ms before the epoch. Integer division of -500 by 1000 gives 0 in C++
    // and would write 1970-01-01T00:00:00Z, so the writer has to round down.
    QTest::newRow("before 1970, fraction dropped toward the past")
        << utc(1969, 12, 31, 23, 59, 59, 500) << "1969-12-31T23:59:59Z";
    QTest::newRow("first day of year 1") << utc(1, 1, 1, 0, 0, 0) << "0001-01-01T00:00:00Z";
    // 1900 divides by 100 but not by 400, so 1 March follows 28 February. A plain
    // every-fourth-year rule would be a day off here.
    QTest::newRow("century without a leap day")
        << utc(1900, 3, 1, 0, 0, 0) << "1900-03-01T00:00:00Z";
    QTest::newRow("leap day of a 400th year")
        << utc(2000, 2, 29, 12, 0, 0) << "2000-02-29T12:00:00Z";
    // An invalid time gives an empty text, not an error; format() skips the reading back for it.
    QTest::newRow("invalid") << QDateTime() << "";
}

void DateTimeTest::format() {
    QFETCH(QDateTime, instant);
    QFETCH(QString, expected);

    const QString text = formatInternetDateTime(instant);
    QCOMPARE(text, expected);
    if (instant.isValid()) {
        // What is written must read back as the same instant, bar the dropped fraction.
        const auto parsed = parseDateTime(text, DateTimeForm::Internet);
        QVERIFY(parsed);
        // msec() counts forward within its second before 1970 too: 23:59:59.500 less 500 ms is
        // 23:59:59, the second that was written.
        QCOMPARE(*parsed, instant.addMSecs(-instant.time().msec()).toUTC());
    }
}

// A time's own fields, whichever way it holds its zone.
void DateTimeTest::formatLocal_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");

    QTest::newRow("UTC, fraction dropped")
        << utc(2024, 5, 1, 0, 30, 0, 999) << "2024-05-01T00:30:00";
    QTest::newRow("fixed offset east")
        << QDateTime(QDate(2024, 5, 1), QTime(9, 30, 5), Qt::OffsetFromUTC, 9 * 3600)
        << "2024-05-01T09:30:05";
    QTest::newRow("fixed offset west, before 1970")
        << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::OffsetFromUTC, -5 * 3600)
        << "1969-12-31T23:59:59";
    // Berlin is at UTC+2 in July, so the instant is 07:30 UTC, yet the text keeps 09:30. The row
    // needs the system's time zone data to know the zone.
    QTest::newRow("a zone with summer time")
        << QDateTime(QDate(2024, 7, 1), QTime(9, 30), QTimeZone("Europe/Berlin"))
        << "2024-07-01T09:30:00";
    QTest::newRow("invalid") << QDateTime() << "";
}

void DateTimeTest::formatLocal() {
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);

    QCOMPARE(formatLocalDateTime(time), expected);
}

// What cameras and editors write into tags, and what a person types: the fields as written, whether
// a time and a zone were, and texts of a date's form whose fields name no moment told apart from
// texts of no date's form at all.
void DateTimeTest::taggedAndTypedForms_data() {
    QTest::addColumn<DateTimeForm>("form");
    QTest::addColumn<QString>("text");
    // True when the text has the form, even if its fields name no moment; in that case fields is
    // invalid. In rows where this is false the remaining columns are fillers that are not
    // compared.
    QTest::addColumn<bool>("read");
    QTest::addColumn<QDateTime>("fields");
    QTest::addColumn<bool>("hasTime");
    // Seconds east of UTC. An empty optional means no zone was written, which differs from 0, a
    // written Z.
    QTest::addColumn<std::optional<int>>("offset");
    const QDateTime noMoment;
    const auto tagged = DateTimeForm::Tagged;
    const auto typed = DateTimeForm::Typed;

    QTest::newRow("tag: colons in the date, blanks around")
        << tagged << " 2024:05:01 09:30:00\n"
        << true << utc(2024, 5, 1, 9, 30, 0) << true << std::optional<int>();
    QTest::newRow("tag: fraction, blank before the offset")
        << tagged << "2024-05-01T09:30:00.25 +02:00" << true << utc(2024, 5, 1, 9, 30, 0, 250)
        << true << std::optional<int>(7200);
    // The offset is reported, not applied: fields stays at 09:30 and -5 hours stands beside it as
    // -18000. The UTC in the expected value is just a holder for the fields.
    QTest::newRow("tag: hours-only offset")
        << tagged << "2024-05-01 09:30-05" << true << utc(2024, 5, 1, 9, 30, 0) << true
        << std::optional<int>(-18000);
    QTest::newRow("tag: a day alone") << tagged << "2024-05-01" << true << utc(2024, 5, 1, 0, 0, 0)
                                      << false << std::optional<int>();
    QTest::newRow("tag: leap second has the form, names no moment")
        << tagged << "2016-12-31T23:59:60Z" << true << noMoment << true << std::optional<int>(0);
    QTest::newRow("tag: year 0 has the form, names no moment")
        << tagged << "0000:01:01 00:00:00" << true << noMoment << true << std::optional<int>();
    QTest::newRow("tag: no minutes")
        << tagged << "2024-05-01 09" << false << noMoment << false << std::optional<int>();
    // The any form takes this z; the tagged form does not.
    QTest::newRow("tag: lower-case z")
        << tagged << "2024-05-01T09:30:00z" << false << noMoment << false << std::optional<int>();
    QTest::newRow("tag: offset beyond 23:59") << tagged << "2024-05-01T09:30:00+24:00" << false
                                              << noMoment << false << std::optional<int>();
    QTest::newRow("typed: no zone") << typed << "2024-05-01T09:30:00" << true
                                    << utc(2024, 5, 1, 9, 30, 0) << true << std::optional<int>();
    QTest::newRow("typed: offset")
        << typed << "2024-05-01T09:30:00-05:30" << true << utc(2024, 5, 1, 9, 30, 0) << true
        << std::optional<int>(-19800);
    // The typed form wants the colon that the tagged and any forms can do without.
    QTest::newRow("typed: offset without colon") << typed << "2024-05-01T09:30:00+0200" << false
                                                 << noMoment << false << std::optional<int>();
    QTest::newRow("typed: fraction")
        << typed << "2024-05-01T09:30:00.5Z" << false << noMoment << false << std::optional<int>();
}

void DateTimeTest::taggedAndTypedForms() {
    QFETCH(DateTimeForm, form);
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(QDateTime, fields);
    QFETCH(bool, hasTime);
    QFETCH(std::optional<int>, offset);

    const auto written = dalvane::core::readDateTime(text, form);
    QCOMPARE(written.has_value(), read);
    if (written) {
        // Rows that name no moment rely on one invalid QDateTime comparing equal to another.
        QCOMPARE(written->fields, fields);
        QCOMPARE(written->hasTime, hasTime);
        QCOMPARE(written->offsetSeconds, offset);
    }
}

// Offsets are read and written by the same rules everywhere: as a stamp writes them and as a user
// reads them.
void DateTimeTest::offsetTexts() {
    using dalvane::core::utcOffsetText;
    using dalvane::core::zoneOffsetSeconds;
    using dalvane::core::zoneOffsetText;
    QCOMPARE(zoneOffsetText(2 * 3600), QStringLiteral("+02:00"));
    // The sign covers hours and minutes together: -19800 seconds is -05:30, not -06:30, which
    // rounding the hours down would give.
    QCOMPARE(zoneOffsetText(-(5 * 3600 + 30 * 60)), QStringLiteral("-05:30"));
    QCOMPARE(zoneOffsetText(0), QStringLiteral("+00:00"));
    // The text for users has the true minus sign, U+2212, where the stamp has an ASCII hyphen, so
    // it is not meant to be read back.
    QCOMPARE(utcOffsetText(-(5 * 3600 + 30 * 60)), QStringLiteral("UTC\u221205:30"));
    QCOMPARE(utcOffsetText(0), QStringLiteral("UTC"));
    // Covers the western limit, an offset of less than an hour, where the hours are 00, and zero,
    // which must come back as a value and not as an empty optional.
    for (const int seconds : {-23 * 3600 - 59 * 60, -3600, 0, 45 * 60, 14 * 3600}) {
        QCOMPARE(zoneOffsetSeconds(zoneOffsetText(seconds)), std::optional<int>(seconds));
    }
    // Z is read as 0 although zoneOffsetText writes 0 as +00:00, so text does not survive the
    // round trip the way seconds do.
    QCOMPARE(zoneOffsetSeconds(u"Z"), std::optional<int>(0));
    QCOMPARE(zoneOffsetSeconds(u"+0930"), std::optional<int>(9 * 3600 + 30 * 60));
    // Stricter than the any and tagged forms, which take an offset of hours alone at the end of a
    // date.
    QVERIFY(!zoneOffsetSeconds(u"+09"));
    QVERIFY(!zoneOffsetSeconds(u"+24:00"));
    QVERIFY(!zoneOffsetSeconds(u"+09:00 "));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DateTimeTest)
#include "tst_date_time.moc"
