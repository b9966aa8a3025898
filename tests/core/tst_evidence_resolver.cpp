// How the other dates a movie carries decide its recording date: each tier, the UTC and local
// readings of a movie header, placeholders, and disagreements.
#include "core/evidence_resolver.h"
#include "core/protocol.h"

#include <QtTest>

using dalvane::core::decideFromEvidence;
using dalvane::core::EvidenceEntry;
using dalvane::core::MetadataEntry;
using dalvane::core::MovieClues;
namespace names = dalvane::core::protocol::evidence;
namespace kinds {
// These are plain constants, so the braces of a row can pair one with the text of a clue, as in
// {kinds::gpsTime, "240501073010.000"}. A third member, true, marks a source that could not be
// read.
constexpr auto movieDuration = dalvane::core::EvidenceKind::MovieDuration;
constexpr auto movieHeaderModified = dalvane::core::EvidenceKind::MovieHeaderModified;
constexpr auto xmpCreateDate = dalvane::core::EvidenceKind::XmpCreateDate;
constexpr auto xmpDateCreated = dalvane::core::EvidenceKind::XmpDateCreated;
constexpr auto xmpDateTimeOriginal = dalvane::core::EvidenceKind::XmpDateTimeOriginal;
constexpr auto xmpPacket = dalvane::core::EvidenceKind::XmpPacket;
constexpr auto goProTimeZone = dalvane::core::EvidenceKind::GoProTimeZone;
constexpr auto gpsTime = dalvane::core::EvidenceKind::GpsTime;
constexpr auto sonyCreationDate = dalvane::core::EvidenceKind::SonyCreationDate;
constexpr auto sonyTimeZone = dalvane::core::EvidenceKind::SonyTimeZone;
constexpr auto takeoutTakenTime = dalvane::core::EvidenceKind::TakeoutTakenTime;
} // namespace kinds

namespace {

// After every date in the table, so that none of them is in the future.
const QDateTime now(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
// The computer's zone, for local times that name none.
const QTimeZone tokyo("Asia/Tokyo");

// User data keys and QuickTime keys go in under the same first field, so the identifier alone
// tells the entries of the rows apart.
MetadataEntry item(const QString& identifier, const QString& value) {
    return {QStringLiteral("com.apple.quicktime.mdta"), std::nullopt, identifier, value};
}

// The parameters run from most to least used in the rows, while the returned aggregate is filled
// by position in the order of MovieClues; the two orders must not be mixed up. An empty header
// stands for a movie without a header date, and the default file name carries no date, so it adds
// nothing to a row that leaves it out.
MovieClues clues(const QString& header, const QList<EvidenceEntry>& evidence = {},
                 const QString& fileName = QStringLiteral("clip.mp4"),
                 const QList<MetadataEntry>& metadata = {}) {
    return {metadata, header, evidence, fileName};
}

// The name fits most values given under this key, not the key itself: the leap second row passes a
// text that ends in Z.
const QString zoneless = QStringLiteral("com.apple.quicktime.creationdate");
const QString day = QStringLiteral("udta/%A9day");

} // namespace

// QTest stores column values through Qt's meta-type system, so MovieClues has to be declared here,
// at global scope, before a column of that type is added.
Q_DECLARE_METATYPE(MovieClues)

class TestEvidenceResolver : public QObject {
    Q_OBJECT

private slots:
    // A row holds one movie and the whole decision expected of it. Where date and source are
    // empty, the last column tells why nothing was decided: true for sources that disagree, false
    // for a lack of usable ones.
    void decides_data() {
        QTest::addColumn<MovieClues>("movie");
        QTest::addColumn<QString>("recorded"); // date and zone; empty for none
        QTest::addColumn<QString>("source");   // empty for none
        QTest::addColumn<bool>("conflict");

        // Nothing at all, and placeholders.
        QTest::newRow("nothing") << clues({}) << ""
                                 << "" << false;
        // QuickTime counts seconds from 1904, so a header field left at zero reads as this date.
        // It must count as no date, not as a very old recording.
        QTest::newRow("header of zero: 1904") << clues("1904-01-01T00:00:00Z") << ""
                                              << "" << false;
        // The same placeholder from a writer that counts from the Unix epoch.
        QTest::newRow("header at the 1970 epoch") << clues("1970-01-01T00:00:00Z") << ""
                                                  << "" << false;
        // Two days past `now` is further than a zone offset could explain, so the header is
        // dropped as a date in the future, and that alone makes no conflict.
        QTest::newRow("header two days ahead") << clues("2026-01-03T00:00:00Z") << ""
                                               << "" << false;
        QTest::newRow("a bare year in user data is no moment")
            << clues({}, {}, "clip.mp4", {item(day, "2010")}) << ""
            << "" << false;

        // A date that names its own offset, or a Takeout timestamp.
        QTest::newRow("XMP with its offset")
            << clues("2024-05-01T07:30:00Z", {{kinds::xmpCreateDate, "2024-05-01T09:30:00+02:00"}})
            << "2024-05-01T09:30:00+02:00"
            << "XMP CreateDate, with its offset" << false;
        // The offset is read without its colon, but the decision writes it in one form: +0530
        // becomes +05:30.
        QTest::newRow("user data date with its offset, written without a colon")
            << clues({}, {}, "clip.mov", {item(day, "2024-05-01T09:30:00+0530")})
            << "2024-05-01T09:30:00+05:30"
            << "user data date, with its offset" << false;
        QTest::newRow("Sony XML") << clues({},
                                           {{kinds::sonyCreationDate, "2024-05-01T09:30:00-04:00"}})
                                  << "2024-05-01T09:30:00-04:00"
                                  << "Sony XML creation date, with its offset" << false;
        // 1714548600 seconds after 1970 is 07:30:00 UTC on 1 May 2024. The number fixes the
        // instant but names no zone, so the result stays in UTC.
        QTest::newRow("Takeout timestamp")
            << clues({}, {{kinds::takeoutTakenTime, "1714548600"}}) << "2024-05-01T07:30:00Z"
            << "Google Takeout photoTakenTime, UTC" << false;
        // Neither entry would do alone: one has the clock reading, the other the offset. Together
        // they give 09:30 at +02:00, which is 07:30 UTC and so agrees with the header.
        QTest::newRow("a time without zone and Samsung's offset")
            << clues(
                   "2024-05-01T07:30:00Z", {}, "clip.mp4",
                   {item(zoneless, "2024-05-01T09:30:00"), item(names::samsungUtcOffset, "+0200")})
            << "2024-05-01T09:30:00+02:00"
            << "QuickTime creation date, zone from Samsung time zone" << false;
        // The Takeout time is 07:31:00 UTC and the XMP date 07:30:00 UTC. A minute's difference
        // still counts as agreement, and the date that names its offset is the one reported.
        QTest::newRow("XMP and Takeout agree")
            << clues({}, {{kinds::xmpCreateDate, "2024-05-01T09:30:00+02:00"},
                          {kinds::takeoutTakenTime, "1714548660"}})
            << "2024-05-01T09:30:00+02:00"
            << "XMP CreateDate, with its offset" << false;
        // XMP gives 07:30 UTC and GPS 09:30 UTC. Both are fixed instants, so the two hours cannot
        // be put down to a zone.
        QTest::newRow("XMP and GPS two hours apart: conflict")
            << clues({}, {{kinds::xmpCreateDate, "2024-05-01T09:30:00+02:00"},
                          {kinds::gpsTime, "240501093000.000"}})
            << ""
            << "" << true;

        // The movie header, as UTC or as the camera's local time.
        QTest::newRow("header alone: assumed UTC")
            << clues("2024-05-01T07:30:00Z") << "2024-05-01T07:30:00Z"
            << "movie header, assumed UTC" << false;
        // The tag counts minutes, so 120 is +02:00. The header's Z is not believed here: 09:30 is
        // kept as the camera's clock reading, and the instant becomes 07:30 UTC.
        QTest::newRow("GoPro zone tag: the header is local time")
            << clues("2024-05-01T09:30:00Z", {{kinds::goProTimeZone, "120"}})
            << "2024-05-01T09:30:00+02:00"
            << "movie header, camera local time, zone from GoPro time zone" << false;
        // Its creation time put in UTC since, its modification time left as the camera wrote it;
        // one a zone apart otherwise is no such rewrite.
        QTest::newRow("GoPro header rewritten in UTC")
            << clues("2024-05-01T07:30:00Z", {{kinds::goProTimeZone, "120"},
                                              {kinds::movieHeaderModified, "2024-05-01T09:30:00Z"}})
            << "2024-05-01T09:30:00+02:00"
            << "movie header, UTC, rewritten since the camera wrote it, zone from GoPro time zone"
            << false;
        // The modification time is 60 minutes ahead while the tag says 120. Only a gap equal to
        // the zone, as in the row above, shows a rewrite, so the header is still read as local
        // time.
        QTest::newRow("GoPro header modified an hour later")
            << clues("2024-05-01T09:30:00Z", {{kinds::goProTimeZone, "120"},
                                              {kinds::movieHeaderModified, "2024-05-01T10:30:00Z"}})
            << "2024-05-01T09:30:00+02:00"
            << "movie header, camera local time, zone from GoPro time zone" << false;
        // The opposite of the GoPro reading: with this tag the header is UTC, and 07:30 is moved
        // by two hours to 09:30 local time.
        QTest::newRow("Samsung zone tag: the header is UTC")
            << clues("2024-05-01T07:30:00Z", {}, "clip.mp4",
                     {item(names::samsungUtcOffset, "+02:00")})
            << "2024-05-01T09:30:00+02:00"
            << "movie header, UTC, zone from Samsung time zone" << false;
        // The tag gives an offset but not the clock the header was written on. The source must
        // contain ", assumed ", because decides() checks the decision's mark against those words.
        QTest::newRow("Sony zone tag alone: the header assumed UTC, and said to be")
            << clues("2024-05-01T08:30:00Z", {{kinds::sonyTimeZone, "+01:00"}})
            << "2024-05-01T09:30:00+01:00"
            << "movie header, assumed UTC, zone from Sony time zone, which cannot tell UTC from "
               "local time"
            << false;
        // GPS settles what the tag leaves open. Header minus GPS is 59 minutes 50 seconds, close
        // enough to one hour, so the header is local time at +01:00, in line with the tag.
        QTest::newRow("Sony zone tag with GPS: the header is local time")
            << clues("2024-05-01T09:30:00Z",
                     {{kinds::sonyTimeZone, "+01:00"}, {kinds::gpsTime, "240501083010.000"}})
            << "2024-05-01T09:30:00+01:00"
            << "movie header, camera local time, zone from GPS time" << false;
        // The ten seconds between the two are within tolerance. GPS only confirms the reading; the
        // time reported is still the header's.
        QTest::newRow("GPS agrees: UTC")
            << clues("2024-05-01T07:30:00Z", {{kinds::gpsTime, "240501073010.000"}})
            << "2024-05-01T07:30:00Z"
            << "movie header, UTC, confirmed by GPS time" << false;
        // Local time minus UTC gives the zone: 09:30:00 less 07:30:10 is 1:59:50, which is taken
        // as +02:00.
        QTest::newRow("GPS two hours behind: local time at +02:00")
            << clues("2024-05-01T09:30:00Z", {{kinds::gpsTime, "240501073010.000"}})
            << "2024-05-01T09:30:00+02:00"
            << "movie header, camera local time, zone from GPS time" << false;
        // The GPS text may also come in ISO form. 13:00:00 less 07:30:20 is 5:29:40, taken as
        // +05:30, so zones are not limited to whole hours.
        QTest::newRow("GPS, a half-hour zone: +05:30")
            << clues("2024-05-01T13:00:00Z", {{kinds::gpsTime, "2024-05-01T07:30:20.000Z"}})
            << "2024-05-01T13:00:00+05:30"
            << "movie header, camera local time, zone from GPS time" << false;
        // Here the difference is negative, 00:30 less 07:30, and gives -07:00. The GPS text is
        // also accepted without a fraction of a second.
        QTest::newRow("GPS west of UTC: -07:00")
            << clues("2024-05-01T00:30:00Z", {{kinds::gpsTime, "240501073000"}})
            << "2024-05-01T00:30:00-07:00"
            << "movie header, camera local time, zone from GPS time" << false;
        // The gap is 2:07, seven minutes from 2:00 and eight from 2:15. That is too far from a
        // quarter hour to be a zone, and too far from zero to be agreement.
        QTest::newRow("GPS seven minutes off a quarter hour: conflict")
            << clues("2024-05-01T09:37:00Z", {{kinds::gpsTime, "240501073000.000"}}) << ""
            << "" << true;
        // GPS puts the header at +02:00 and the tag puts it at +01:00. Neither is preferred over
        // the other; the decision is left open.
        QTest::newRow("GPS against a GoPro zone tag that says otherwise: conflict")
            << clues("2024-05-01T09:30:00Z",
                     {{kinds::goProTimeZone, "60"}, {kinds::gpsTime, "240501073000.000"}})
            << ""
            << "" << true;
        // The duration has to be taken off first: 07:35 less 300 seconds is 07:30 UTC. Set against
        // 09:30 in the name, that gives +02:00. Without this step the gap would be 1:55, which is
        // no zone.
        QTest::newRow("Android: header is the end, in UTC; the name is the start, local")
            << clues("2024-05-01T07:35:00Z", {{kinds::movieDuration, "300.000"}},
                     "VID_20240501_093000.mp4")
            << "2024-05-01T09:30:00+02:00"
            << "movie header at the end of the recording, UTC, zone from the file name" << false;
        // No duration is given, so the header is compared as it stands: 09:30 in the name less
        // 07:30 gives +02:00.
        QTest::newRow("Samsung name and a UTC header")
            << clues("2024-05-01T07:30:00Z", {}, "20240501_093000.mp4")
            << "2024-05-01T09:30:00+02:00"
            << "movie header, UTC, zone from the file name" << false;
        // Equal readings say that both come from one clock, but not which zone it was set to. The
        // reading is therefore kept and the zone passed in, +09:00, is assumed.
        QTest::newRow("DJI: header and name on the same clock, zone assumed")
            << clues("2024-05-11T16:44:05Z", {}, "DJI_20240511164405_0001_D.MP4")
            << "2024-05-11T16:44:05+09:00"
            << "movie header, local time as in the file name, assumed this computer's zone"
            << false;
        // Equality means something else here than in the DJI row: this kind of name is in UTC, so
        // a header that matches it is confirmed as UTC and nothing is assumed. The last three
        // digits of the name are milliseconds.
        QTest::newRow("Pixel names are UTC")
            << clues("2024-05-01T07:30:00Z", {}, "PXL_20240501_073000123.mp4")
            << "2024-05-01T07:30:00Z"
            << "movie header, UTC, confirmed by file name" << false;
        // 09:30 less 07:37 is 1:53, seven minutes short of two hours, so the name cannot be the
        // local reading of the header.
        QTest::newRow("header and name 7 minutes past a zone: conflict")
            << clues("2024-05-01T07:37:00Z", {}, "VID_20240501_093000.mp4") << ""
            << "" << true;

        // A local time alone.
        QTest::newRow("file name alone, in this computer's zone")
            << clues({}, {}, "VID_20240501_093000.mp4") << "2024-05-01T09:30:00+09:00"
            << "file name, assumed this computer's zone" << false;
        // The time in this name is written with dots and separated from the date by a word, yet it
        // gives the same reading as the phone name above.
        QTest::newRow("screen recording name alone")
            << clues({}, {}, "Screen Recording 2024-05-01 at 09.30.00.mov")
            << "2024-05-01T09:30:00+09:00"
            << "file name, assumed this computer's zone" << false;
        QTest::newRow("a time without zone alone")
            << clues({}, {}, "clip.mov", {item(zoneless, "2024-05-01T09:30:00")})
            << "2024-05-01T09:30:00+09:00"
            << "QuickTime creation date, assumed this computer's zone" << false;
        // The name holds a day and a counter but no time of day, so it neither decides nor
        // conflicts. listsTheEvidence() shows that it is still listed.
        QTest::newRow("WhatsApp's day never decides")
            << clues({}, {}, "VID-20240501-WA0001.mp4") << ""
            << "" << false;
    }

    void decides() {
        QFETCH(MovieClues, movie);
        QFETCH(QString, recorded);
        QFETCH(QString, source);
        QFETCH(bool, conflict);

        // The current time and the computer's zone are passed in, so the rows come out the same on
        // any day and on any machine.
        const auto decision = decideFromEvidence(movie, now, tokyo);

        // Joining the two fields checks the clock reading and the zone at once. Without a decision
        // the null string compares equal to the empty one in the row.
        QCOMPARE(decision.recording ? decision.recording->localDateTime + decision.recording->zone
                                    : QString(),
                 recorded);
        QCOMPARE(decision.recording ? decision.recording->source : QString(), source);
        // Only the presence of a conflict is compared, so its wording can change without touching
        // the rows.
        QCOMPARE(!decision.conflict.isEmpty(), conflict);
        if (decision.recording) {
            // A decision marked as a guess is exactly one whose source names its assumption.
            QCOMPARE(decision.recording->assumed, source.contains(u", assumed "));
            // The instant and its text say the same.
            QCOMPARE(decision.recording->instant,
                     QDateTime::fromString(recorded, Qt::ISODate).toUTC());
        }
    }

    // Every two sources that name a time are compared, each in the zones it may be in.
    void findsConflictsBetweenAnyTwo_data() {
        QTest::addColumn<MovieClues>("movie");
        QTest::addColumn<bool>("conflict");

        // An XMP date with its own offset decides when the header agrees with it, as in decides().
        // Nine years apart it does not overrule the header: the result is a conflict.
        QTest::newRow("XMP of 2015 against a header of 2024")
            << clues("2024-05-01T07:30:00Z", {{kinds::xmpCreateDate, "2015-05-01T09:30:00+02:00"}})
            << true;
        QTest::newRow("Takeout of 2024 against a header of 2019")
            << clues("2019-05-01T07:30:00Z", {{kinds::takeoutTakenTime, "1714548600"}}) << true;
        QTest::newRow("Takeout of 2024 against a name of 2010")
            << clues({}, {{kinds::takeoutTakenTime, "1714548600"}}, "VID_20100101_093000.mp4")
            << true;
        // The user data date names no offset, so a zone could explain a gap. 09:20 less 07:30 is
        // 1:50, though, five minutes from the nearest quarter hour, and so no zone.
        QTest::newRow("user data date and Takeout 110 minutes apart")
            << clues({}, {{kinds::takeoutTakenTime, "1714548600"}}, "clip.mp4",
                     {item(day, "2024-05-01T09:20:00")})
            << true;
        QTest::newRow("Takeout and a name two hours apart: a zone")
            << clues({}, {{kinds::takeoutTakenTime, "1714548600"}}, "VID_20240501_093000.mp4")
            << false;
        // 10:00 less 07:30 is 2:30, a whole number of quarter hours, so the header can pass as
        // local time.
        QTest::newRow("Takeout and a header two and a half hours apart: a zone")
            << clues("2024-05-01T10:00:00Z", {{kinds::takeoutTakenTime, "1714548600"}}) << false;
        QTest::newRow("Takeout and the header 7 minutes past a quarter hour")
            << clues("2024-05-01T09:37:00Z", {{kinds::takeoutTakenTime, "1714548600"}}) << true;
        // The header less 300 seconds is 09:30, the same as the name, and both are two hours from
        // the Takeout time. Compared without the duration, the header would be 2:05 from Takeout
        // and conflict.
        QTest::newRow("a name at the start and a header at the end, five minutes later")
            << clues("2024-05-01T09:35:00Z",
                     {{kinds::movieDuration, "300.000"}, {kinds::takeoutTakenTime, "1714548600"}},
                     "VID_20240501_093000.mp4")
            << false;
        // Fifteen hours is a whole number of quarter hours but beyond the widest zone in use,
        // +14:00. XMP and GPS agree on 07:30 UTC, so one source out of line is enough for a
        // conflict.
        QTest::newRow("a header 15 hours from the GPS time: no zone is that wide")
            << clues("2024-05-01T22:30:00Z", {{kinds::gpsTime, "240501073000.000"},
                                              {kinds::xmpCreateDate, "2024-05-01T09:30:00+02:00"}})
            << true;
        // The Takeout time is 07:31 UTC, a minute after the name and the header, which is within
        // tolerance.
        QTest::newRow("two names of the same moment agree")
            << clues("2024-05-01T07:30:00Z", {{kinds::takeoutTakenTime, "1714548660"}},
                     "PXL_20240501_073000123.mp4")
            << false;
    }

    void findsConflictsBetweenAnyTwo() {
        QFETCH(MovieClues, movie);
        QFETCH(bool, conflict);
        const auto decision = decideFromEvidence(movie, now, tokyo);
        QCOMPARE(decision.conflict.isEmpty(), !conflict);
        // A conflict is never decided.
        QCOMPARE(decision.recording.has_value(), !conflict);
    }

    // A time whose fields name no moment, and a source that could not be read, are listed with why
    // and decide nothing.
    void saysWhatCountsForNothing_data() {
        QTest::addColumn<MovieClues>("movie");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");

        // The header is the same valid one throughout, so the decision can be checked to rest on
        // it alone.
        const QString header = QStringLiteral("2024-05-01T07:30:00Z");
        QTest::newRow("GPS hour 25")
            << clues(header, {{kinds::gpsTime, "240501256199.000"}}) << "GPS time"
            << "240501256199.000, which is no valid moment";
        QTest::newRow("GPS second 60")
            << clues(header, {{kinds::gpsTime, "240501235960.000"}}) << "GPS time"
            << "240501235960.000, which is no valid moment";
        QTest::newRow("phone name, hour 25")
            << clues(header, {}, "VID_20240501_256199.mp4") << "file name"
            << "VID_20240501_256199, which is no valid moment";
        QTest::newRow("Samsung name, second 60")
            << clues(header, {}, "20240501_235960.mp4") << "file name"
            << "20240501_235960, which is no valid moment";
        QTest::newRow("Pixel name, all nines")
            << clues(header, {}, "PXL_20240501_999999.mp4") << "file name"
            << "PXL_20240501_999999, which is no valid moment";
        // A leap second was inserted at this time, but QTime ends at second 59, so the text names
        // no moment. Metadata entries are listed with "its metadata names" in front, unlike the
        // other sources.
        QTest::newRow("a leap second in the metadata")
            << clues(header, {}, "clip.mov", {item(zoneless, "2016-12-31T23:59:60Z")})
            << "QuickTime creation date"
            << "its metadata names 2016-12-31T23:59:60Z, which is no valid moment";
        // ISO 8601 has used 24:00 for the end of a day, but here it is not turned into 00:00 of
        // the next day.
        QTest::newRow("24:00 in user data")
            << clues(header, {}, "clip.mov", {item(day, "2024-05-01T24:00:00+02:00")})
            << "user data date"
            << "its metadata names 2024-05-01T24:00:00+02:00, which is no valid moment";
        QTest::newRow("year 0 in XMP")
            << clues(header, {{kinds::xmpCreateDate, "0000-01-01T00:00:00Z"}}) << "XMP CreateDate"
            << "0000-01-01T00:00:00Z, which is no valid moment";
        // For an unread source the text is the reason, so it is listed unchanged, without the
        // words about a valid moment.
        QTest::newRow("a telemetry track that could not be read")
            << clues(header, {{kinds::gpsTime, "not read: its boxes are malformed", true}})
            << "GPS time"
            << "not read: its boxes are malformed";
        // The mark outweighs the text: a date that would parse as 07:30 UTC must still give no
        // moment.
        QTest::newRow("an unread source whose text looks like a date")
            << clues(header, {{kinds::xmpPacket, "2024-05-01T09:30:00+02:00", true}})
            << "XMP packet"
            << "2024-05-01T09:30:00+02:00";
    }

    void saysWhatCountsForNothing() {
        QFETCH(MovieClues, movie);
        QFETCH(QString, source);
        QFETCH(QString, text);
        const auto decision = decideFromEvidence(movie, now, tokyo);
        const auto listed = std::find_if(decision.evidence.begin(), decision.evidence.end(),
                                         [&source](const dalvane::core::RecordingEvidence& found) {
                                             return found.source == source;
                                         });
        // QVERIFY returns from the test when it fails, so the iterator is not dereferenced below
        // unless an entry was found.
        QVERIFY(listed != decision.evidence.end());
        QCOMPARE(listed->text, text);
        QVERIFY(!listed->moment.isValid());
        // The header decides alone, as if the source were not there.
        QVERIFY(decision.recording);
        // "assumed UTC" shows that the source had no say at all; one that counted would have
        // confirmed the header, given it a zone or caused a conflict.
        QCOMPARE(decision.recording->source, QStringLiteral("movie header, assumed UTC"));
    }

    // Every clue is listed, as found, with the moment it names where it names one.
    void listsTheEvidence() {
        const auto decision = decideFromEvidence(
            clues("2024-05-01T09:30:00Z",
                  {{kinds::movieDuration, "12.500"}, {kinds::gpsTime, "240501073010.000"}},
                  "VID-20240501-WA0001.mp4", {item(day, "2010")}),
            now, tokyo);
        const QDateTime gps(QDate(2024, 5, 1), QTime(7, 30, 10), Qt::UTC);
        // The moment listed for the header is its instant once the zone is known: 09:30 at +02:00,
        // derived from GPS, is 07:30 UTC. The 12.5 seconds of duration are not taken off.
        const QDateTime start(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC);
        // Lists compare element by element, so the order is checked too, with the header last. The
        // file name appears without its extension, and a clue that names no moment has an invalid
        // one.
        QCOMPARE(decision.evidence, (QList<dalvane::core::RecordingEvidence>{
                                        {"user data date", "2010", {}},
                                        {"movie duration", "12.500", {}},
                                        {"GPS time", "240501073010.000", gps},
                                        {"file name", "VID-20240501-WA0001", {}},
                                        {"movie header", "2024-05-01T09:30:00Z", start}}));
    }
};

// This main function creates a QCoreApplication, so the test needs no display. The moc include
// after it is required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestEvidenceResolver)
#include "tst_evidence_resolver.moc"
