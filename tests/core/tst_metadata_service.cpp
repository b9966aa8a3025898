// The metadata service against a scripted host: what it makes of each answer, what it logs, and
// how it reports a refused change.
#include "core/date_time.h"
#include "core/metadata_service.h"
#include "core/original_movies.h"
#include "core/protocol.h"
#include "core/service_errors.h"
#include "engine/engine.h"
#include "engine/failure.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

using namespace dalvane;
using dalvane::engine::Value;
using dalvane::engine::ValueList;
using dalvane::engine::ValueMap;
using dalvane::testing::LogCapture;
using dalvane::testing::runTask;

// Drives a real MetadataService through an engine whose channel handler plays the host, so each
// test covers the path from method call to parsed record. A test scripts one reply with setAnswer
// or an error code, runs a service task to its end, then compares the record, the captured log
// lines or the calls the handler noted. The handler and the tests share m_answer, m_errorCode and
// m_calls under m_mutex, and init resets them before each test or data row. The mutex must be free
// while a task runs, because the handler takes it to reply. The macro makes Value usable as a
// column type in the data tables.
Q_DECLARE_METATYPE(dalvane::engine::Value)

namespace {

// The metadata format and identifier that recording() uses for its entries.
const QString mdta = QStringLiteral("com.apple.quicktime.mdta");
const QString creationIdentifier = QStringLiteral("com.apple.quicktime.creationdate");

// Builds one metadata entry as the host would send it. A null argument leaves its key out
// altogether, so {} stands for a missing key, not for a key that holds null.
Value entry(const QString& format, const Value& commonKey, const Value& identifier,
            const Value& value) {
    ValueMap map{{"format", format}};
    if (!commonKey.isNull()) {
        map.emplace_back("commonKey", commonKey);
    }
    if (!identifier.isNull()) {
        map.emplace_back("identifier", identifier);
    }
    if (!value.isNull()) {
        map.emplace_back("value", value);
    }
    return map;
}

// An entry that qualifies as a recording date by its identifier alone, since it has no common key.
Value recording(const QString& value) {
    return entry(mdta, {}, creationIdentifier, value);
}

// A reply with the two basic keys. An empty `created` still sends creationDateFs as an empty text,
// which the service takes as no creation date, not as an unreadable one.
Value answer(ValueList metadata, const QString& created) {
    return ValueMap{{"metadata", std::move(metadata)}, {"creationDateFs", created}};
}

// An answer that carries the movie header's creation date too.
Value answer(ValueList metadata, const QString& created, const Value& movieHeader) {
    // The header is a Value and not a text so that a row can also send one of the wrong type, such
    // as 7.
    return ValueMap{{"metadata", std::move(metadata)},
                    {"creationDateFs", created},
                    {"movieHeaderCreationDate", movieHeader}};
}

// `hours` from now, in the form the host sends.
QString hoursFromNow(int hours) {
    // The time is taken when the data table is built, a little before the row runs. Rows therefore
    // keep an hour away from the one-day limit (23 and 25 hours), which the delay cannot bridge.
    // In UTC, Qt::ISODate ends the text with Z and leaves out milliseconds.
    return QDateTime::currentDateTimeUtc().addSecs(qint64(hours) * 3600).toString(Qt::ISODate);
}

} // namespace

// Qt Test runs the private slots as tests, apart from initTestCase, which runs once at the start,
// init, which runs before each test or row, and the _data slots, which fill the table for the test
// they are named after.
class TestMetadataService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Debug output of the category has to be on, or lines logged at that level would not reach
        // the capture and the log tests would see too few.
        QLoggingCategory::setFilterRules(QStringLiteral("dalvane.metadata.debug=true"));
        m_log = std::make_unique<LogCapture>("dalvane.metadata");
        m_engine = std::make_unique<engine::Engine>();
        // The channel is a local object, but the handler set through it has to go on answering for
        // every later test.
        const engine::MethodChannel channel(core::protocol::channelName, m_engine->messenger());
        // Captures `this`, so the test object has to outlive any call that can still arrive.
        channel.setMethodCallHandler(
            [this](const engine::MethodCall& call, const engine::MethodResult& result) {
                // QMutex is not recursive and the test body locks it too. A test that held it
                // across runTask would keep this handler waiting, and the task would not finish.
                const QMutexLocker lock(&m_mutex);
                m_calls << call;
                // An error code wins over an answer, and having neither means the method is not
                // implemented. That is why a row whose reply is a null Value() tests a host
                // without the method.
                if (m_answer.isNull() && m_errorCode.isEmpty()) {
                    result.notImplemented();
                } else if (!m_errorCode.isEmpty()) {
                    // Message and details are the same for every method, undo included, so the
                    // tests can tell which part of a failure text comes from the host.
                    result.error(m_errorCode, QStringLiteral("Failed to change creation date"),
                                 QStringLiteral("No such file or directory"));
                } else {
                    result.success(m_answer);
                }
            });
        // The service is given no engine, so it is created only once the engine and its handler
        // are in place.
        m_service = std::make_unique<core::MetadataService>();
    }

    // Runs before every data row as well, so call counts and log lines start from zero for each
    // and can be compared exactly.
    void init() {
        const QMutexLocker lock(&m_mutex);
        m_answer = {};
        m_errorCode.clear();
        m_calls.clear();
        m_log->clear();
    }

    void extractMetadata_data() {
        QTest::addColumn<Value>("reply");
        QTest::addColumn<QVariantMap>("expected"); // keys that must be present, with their values
        // Keys that must be missing from the record. An empty value under such a key would fail
        // the row.
        QTest::addColumn<QStringList>("absent");

        // Without a recording date both keys are left out, whereas createdStr stays present as an
        // empty text.
        const QStringList noRecording{"recordingDateStr", "timezone"};
        // 09:30 at +09:00 is 00:30 in UTC, the creation date given, so there is nothing to change.
        // The clock time and the offset are still reported as written, not converted.
        QTest::newRow("offset with colon kept as written, same instant as Z")
            << answer({recording("2024-05-01T09:30:00+09:00")}, "2024-05-01T00:30:00Z")
            << QVariantMap{{"recordingDateStr", "2024-05-01T09:30:00"},
                           {"timezone", "+09:00"},
                           {"isCreatedSame", true},
                           {"canChangeCreationDate", false},
                           {"createdStr", "2024-05-01T00:30:00Z"}}
            << QStringList();
        // 12:00 at +0200 is 10:00Z. The offset without a colon is understood and handed on without
        // one being added.
        QTest::newRow("+0200 against the same instant in Z")
            << answer({recording("2024-05-01T12:00:00+0200")}, "2024-05-01T10:00:00Z")
            << QVariantMap{{"timezone", "+0200"},
                           {"isCreatedSame", true},
                           {"canChangeCreationDate", false}}
            << QStringList();
        // Both texts show 06:15, but at -07:00 the recording is 13:15Z, seven hours later.
        // Comparing clock times instead of instants would wrongly report them as the same.
        QTest::newRow("negative offset, different instant")
            << answer({recording("2022-07-04T06:15:00-07:00")}, "2022-07-04T06:15:00Z")
            << QVariantMap{{"recordingDateStr", "2022-07-04T06:15:00"},
                           {"timezone", "-07:00"},
                           {"isCreatedSame", false},
                           {"canChangeCreationDate", true}}
            << QStringList();
        // The .999 is cut off, not rounded. Rounding would give 00:30:01 and make the dates
        // differ.
        QTest::newRow("fractions of a second are not compared")
            << answer({recording("2024-05-01T09:30:00+09:00")}, "2024-05-01T00:30:00.999Z")
            << QVariantMap{{"isCreatedSame", true}, {"canChangeCreationDate", false}}
            << QStringList();
        QTest::newRow("fraction before the offset: dropped from the date text")
            << answer({recording("2024-05-01T09:30:00.123+0900")}, "2020-01-01T00:00:00Z")
            << QVariantMap{{"recordingDateStr", "2024-05-01T09:30:00"},
                           {"timezone", "+0900"},
                           {"isCreatedSame", false},
                           {"canChangeCreationDate", true}}
            << QStringList();
        // An empty creation date equals no recording date, so the file counts as different and can
        // be changed.
        QTest::newRow("unreadable creation date: changeable")
            << answer({recording("2024-05-01T09:30:00+09:00")}, "")
            << QVariantMap{{"createdStr", ""},
                           {"isCreatedSame", false},
                           {"canChangeCreationDate", true}}
            << QStringList();
        // The first entry qualifies by its common key and ends the search even though it has no
        // value. The readable date behind it is not used, so the record has no recording date.
        QTest::newRow("first qualifying entry without value wins over a later date")
            << answer({entry(mdta, "creationDate", {}, {}), recording("2024-05-01T09:30:00+09:00")},
                      "2020-01-01T00:00:00Z")
            << QVariantMap{{"canChangeCreationDate", false}} << noRecording;
        // The first entry has a different format and identifier and qualifies by common key only.
        // Position decides between the two, not the kind of match.
        QTest::newRow("common key and identifier qualify alike, the first wins")
            << answer({entry("com.apple.quicktime.udta", "creationDate", "udta/%A9day",
                             "2021-03-14T15:09:26+01:00"),
                       recording("2024-05-01T09:30:00+09:00")},
                      "")
            << QVariantMap{{"recordingDateStr", "2021-03-14T15:09:26"}, {"timezone", "+01:00"}}
            << QStringList();
        // The identifier differs from the expected one only in the capitals of CreationDate, and
        // with no common key nothing else can make the entry qualify.
        QTest::newRow("identifier comparison is case-sensitive")
            << answer({entry(mdta, {}, "com.apple.quicktime.CreationDate",
                             "2024-05-01T09:30:00+09:00")},
                      "")
            << QVariantMap{{"canChangeCreationDate", false}} << noRecording;
        QTest::newRow("entries that are not maps are skipped")
            << answer({"junk", 42, recording("2024-05-01T09:30:00+09:00")}, "")
            << QVariantMap{{"canChangeCreationDate", true}} << QStringList();
        // The creation date is still reported. With no recording date there is nothing to change
        // it to, so the flag is false.
        QTest::newRow("no metadata at all")
            << answer({}, "2024-05-01T00:30:00Z")
            << QVariantMap{{"createdStr", "2024-05-01T00:30:00Z"}, {"canChangeCreationDate", false}}
            << noRecording;
        QTest::newRow("reply that is not a map: empty record")
            << Value("surprise")
            << QVariantMap{{"createdStr", ""}, {"canChangeCreationDate", false}} << noRecording;
        // The creation date in this reply is readable, yet createdStr comes out empty: one part of
        // the wrong type discards the whole reply, not just that part.
        QTest::newRow("metadata that is not a list: empty record")
            << Value(ValueMap{{"metadata", "nope"}, {"creationDateFs", "2024-05-01T00:30:00Z"}})
            << QVariantMap{{"createdStr", ""}} << noRecording;
        // The number 4 in the limits is dropped and the text beside it kept, so a bad item does
        // not cost the list.
        QTest::newRow("identity and limits passed on")
            << Value(ValueMap{{"metadata", ValueList{recording("2024-05-01T09:30:00+09:00")}},
                              {"creationDateFs", ""},
                              {"fileIdentity", "2049:12:345:6789"},
                              {"limits", ValueList{"Too many items.", 4}}})
            << QVariantMap{{"fileIdentity", "2049:12:345:6789"},
                           {"limits", QStringList{"Too many items."}},
                           {"recordingDateStr", "2024-05-01T09:30:00"}}
            << QStringList{};
        // Unlike a bad metadata list, these two do not empty the record. The number is not turned
        // into text and the single text is not wrapped in a list; both keys are simply missing.
        QTest::newRow("identity and limits of the wrong shape left out")
            << Value(ValueMap{{"metadata", ValueList{}},
                              {"creationDateFs", ""},
                              {"fileIdentity", 5},
                              {"limits", "Too many items."}})
            << QVariantMap{{"createdStr", ""}} << QStringList{"fileIdentity", "limits"};
        QTest::newRow("not implemented: empty record")
            << Value() << QVariantMap{{"createdStr", ""}, {"isCreatedSame", false}} << noRecording;

        // What the host says of the file's volume.
        const auto onVolume = [](const Value& reply, const Value& canStore, const Value& reason) {
            ValueMap map = reply.toMap();
            map.emplace_back("canStoreCreationDate", canStore);
            if (!reason.isNull()) {
                map.emplace_back("cannotStoreReason", reason);
            }
            return Value(std::move(map));
        };
        // The dates are four years apart, so in the rows built on this reply only the volume's
        // answer decides whether the file can be changed.
        const Value differing =
            answer({recording("2024-05-01T09:30:00+09:00")}, "2020-01-01T00:00:00Z");
        QTest::newRow("volume that can store: changeable")
            << onVolume(differing, true, {})
            << QVariantMap{{"canStoreCreationDate", true}, {"canChangeCreationDate", true}}
            << QStringList{"cannotStoreReason"};
        // The recording date stays in the record although it cannot be applied, so it can still be
        // shown beside the reason.
        QTest::newRow("volume that cannot store: not changeable, with the reason")
            << onVolume(differing, false, "The ext4 file system cannot.")
            << QVariantMap{{"canStoreCreationDate", false},
                           {"cannotStoreReason", "The ext4 file system cannot."},
                           {"recordingDateStr", "2024-05-01T09:30:00"},
                           {"canChangeCreationDate", false}}
            << QStringList();
        // The volume says it can store dates, but the service overrules it because of the date
        // itself and gives its own reason.
        QTest::newRow("before 1601: no file system can store it")
            << onVolume(answer({recording("1600-12-31T23:59:59Z")}, "2020-01-01T00:00:00Z"), true,
                        {})
            << QVariantMap{{"canStoreCreationDate", false},
                           {"cannotStoreReason",
                            "No file system can store a creation date before 1601."},
                           {"canChangeCreationDate", false}}
            << QStringList();
        // 09:00 at +09:00 is exactly 1601-01-01T00:00:00Z, where Windows file times start and the
        // stored value is zero. The reply says nothing of the volume, so the false comes from the
        // date alone.
        QTest::newRow("1601's first instant is no date on NTFS: not changeable either")
            << answer({recording("1601-01-01T09:00:00+09:00")}, "2020-01-01T00:00:00Z")
            << QVariantMap{{"canStoreCreationDate", false}, {"canChangeCreationDate", false}}
            << QStringList();
        QTest::newRow("more than a day ahead: not changeable, with the reason")
            << answer({recording("2999-05-01T09:30:00+09:00")}, "2020-01-01T00:00:00Z")
            << QVariantMap{{"canStoreCreationDate", false},
                           {"cannotStoreReason",
                            "The recording date is more than a day in the future."},
                           {"canChangeCreationDate", false}}
            << QStringList();
        // Together with the row for 1601's first instant this fixes the limit to the second:
        // 00:00:00Z is refused, 00:00:01Z is taken.
        QTest::newRow("one second into 1601: changeable")
            << answer({recording("1601-01-01T00:00:01Z")}, "2020-01-01T00:00:00Z")
            << QVariantMap{{"canChangeCreationDate", true}} << QStringList{"cannotStoreReason"};
        // Neither the text nor the number is converted. The volume then counts as not described,
        // and that does not stand in the way of a change.
        QTest::newRow("volume answer of the wrong type is ignored")
            << onVolume(differing, "no", 7) << QVariantMap{{"canChangeCreationDate", true}}
            << QStringList{"canStoreCreationDate", "cannotStoreReason"};
        // The recording date in this reply is good, but a header of the wrong type discards the
        // reply as a whole.
        QTest::newRow("movie header date that is not a text: empty record")
            << answer({recording("2024-05-01T09:30:00+09:00")}, "", Value(7))
            << QVariantMap{{"createdStr", ""}} << noRecording;
    }
    void extractMetadata() {
        QFETCH(Value, reply);
        QFETCH(QVariantMap, expected);
        QFETCH(QStringList, absent);
        checkRecord(reply, {}, expected, absent);
    }

    // With the modification time as a target: the read asks for it, and the record says whether a
    // batch sets it (it differs to the second and can be set), or why it cannot be set.
    void modificationTime_data() {
        QTest::addColumn<Value>("reply");
        QTest::addColumn<QVariantMap>("expected");
        // Every reply has a volume that cannot store creation dates, so the creation date is out
        // of play and only the modification time decides the outcome.
        const auto withModified = [](const QString& recorded, const QString& modified,
                                     const Value& canSet, const Value& reason) {
            ValueMap map{{"metadata", ValueList{recording(recorded)}},
                         {"creationDateFs", "2020-01-01T00:00:00Z"},
                         {"canStoreCreationDate", false},
                         {"cannotStoreReason", "The ext4 file system cannot."},
                         {"modificationDateFs", modified},
                         {"canSetModificationTime", canSet}};
            if (!reason.isNull()) {
                map.emplace_back("cannotSetModificationTimeReason", reason);
            }
            return Value(std::move(map));
        };
        QTest::newRow("differs and can be set: changeable by it alone")
            << withModified("2024-05-01T09:30:00+09:00", "2026-01-01T00:00:00Z", true, {})
            << QVariantMap{{"canChangeCreationDate", false},
                           {"isModifiedSame", false},
                           {"canChangeModificationTime", true}};
        // 09:30 at +09:00 is 00:30Z, the modification time given. The file could be set, but the
        // flag stays false because there is nothing to do.
        QTest::newRow("the same to the second, in another zone: left alone")
            << withModified("2024-05-01T09:30:00+09:00", "2024-05-01T00:30:00Z", true, {})
            << QVariantMap{{"isModifiedSame", true}, {"canChangeModificationTime", false}};
        QTest::newRow("another user's file: not changeable, with the reason")
            << withModified("2024-05-01T09:30:00+09:00", "2026-01-01T00:00:00Z", false,
                            "This file belongs to another user.")
            << QVariantMap{
                   {"canChangeModificationTime", false},
                   {"canSetModificationTime", false},
                   {"cannotSetModificationTimeReason", "This file belongs to another user."}};
        // The host allows setting the time, yet the service turns canSetModificationTime to false
        // and gives the same reason as for a creation date too far ahead.
        QTest::newRow("more than a day ahead: never set")
            << withModified("2999-05-01T09:30:00+09:00", "2026-01-01T00:00:00Z", true, {})
            << QVariantMap{{"canChangeModificationTime", false},
                           {"canSetModificationTime", false},
                           {"cannotSetModificationTimeReason",
                            "The recording date is more than a day in the future."}};
    }
    void modificationTime() {
        QFETCH(Value, reply);
        QFETCH(QVariantMap, expected);
        setAnswer(reply);

        // The empty braces leave the recording options at their defaults, so only the date targets
        // differ from a plain read.
        const QVariantMap record =
            runTask(m_service->extractMetadata(QStringLiteral("/m.mov"), {},
                                               core::DateTargets{true, true}))
                .toVariantMap();

        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(record.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(record.value(it.key()), it.value());
        }
        // Locked only after the task is done, because the handler needs the mutex to answer it.
        const QMutexLocker lock(&m_mutex);
        QCOMPARE(m_calls.constLast().arguments,
                 Value(ValueMap{
                     {"filePath", "/m.mov"}, {"modificationTime", true}, {"withEvidence", true}}));
    }

    // Every form of the recording value, and the movie header when the user allows it.
    void recordingDate_data() {
        QTest::addColumn<Value>("reply");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QVariantMap>("expected"); // keys that must be present, with their values
        QTest::addColumn<QStringList>("absent");

        // recordingSource belongs to this list because a source is reported exactly when there is
        // a recording date.
        const QStringList noRecording{"recordingDateStr", "timezone", "recordingSource"};
        const QString june = QStringLiteral("2023-06-10T08:15:30Z");
        // What a record holds when the June header supplies the date. The rows using it send an
        // empty creation date, so the file is changeable.
        const QVariantMap fromHeader{{"recordingDateStr", "2023-06-10T08:15:30"},
                                     {"timezone", "Z"},
                                     {"recordingSource", "movie header, assumed UTC"},
                                     {"canChangeCreationDate", true}};
        QTest::newRow("Z stays Z, same instant")
            << answer({recording("2024-05-01T00:30:00Z")}, "2024-05-01T00:30:00Z") << false
            << QVariantMap{{"recordingDateStr", "2024-05-01T00:30:00"},
                           {"timezone", "Z"},
                           {"recordingSource", "metadata"},
                           {"isCreatedSame", true}}
            << QStringList();
        // The .250 is dropped from the text and from the comparison, so the instants count as the
        // same.
        QTest::newRow("fraction and Z")
            << answer({recording("2024-05-01T00:30:00.250Z")}, "2024-05-01T00:30:00Z") << false
            << QVariantMap{{"recordingDateStr", "2024-05-01T00:30:00"},
                           {"timezone", "Z"},
                           {"isCreatedSame", true}}
            << QStringList();
        // ISO 8601 allows a comma as decimal sign as well as a point, and the offset after it
        // still has to be found.
        QTest::newRow("fraction with a comma and a colon offset")
            << answer({recording("2024-05-01T09:30:00,5+09:00")}, "") << false
            << QVariantMap{{"recordingDateStr", "2024-05-01T09:30:00"}, {"timezone", "+09:00"}}
            << QStringList();
        // A clock time without a zone is no instant, so it cannot serve as the recording date. It
        // is kept under a key of its own, with a suggestion that takes effect only if someone
        // accepts it.
        QTest::newRow("no zone: no instant, no date; the clock time and a suggestion kept")
            << answer({recording("2024-05-01T09:30:00")}, "") << false
            << QVariantMap{{"canChangeCreationDate", false},
                           {"unzonedRecordingStr", "2024-05-01T09:30:00"},
                           {"suggestedRecordingSource",
                            "QuickTime creation date, assumed this computer's zone"}}
            << noRecording;
        QTest::newRow("zone of hours alone: not a zone a change can send")
            << answer({recording("2024-05-01T09:30:00+09")}, "") << false
            << QVariantMap{{"canChangeCreationDate", false}} << noRecording;
        // The header is read even when it may not be used, and comes out under the suggested keys.
        // The suggested date is a QDateTime in UTC, not a text.
        QTest::newRow("header only suggested while the fallback is off")
            << answer({}, "", june) << false
            << QVariantMap{{"canChangeCreationDate", false},
                           {"suggestedRecordingDate",
                            QDateTime(QDate(2023, 6, 10), QTime(8, 15, 30), Qt::UTC)},
                           {"suggestedRecordingSource", "movie header, assumed UTC"}}
            << (noRecording + QStringList{"unzonedRecordingStr"});
        QTest::newRow("a date with its zone suggests nothing")
            << answer({recording("2024-05-01T09:30:00+09:00")}, "", june) << false
            << QVariantMap{{"recordingSource", "metadata"}}
            << QStringList{"unzonedRecordingStr", "suggestedRecordingDate"};
        QTest::newRow("header taken when on")
            << answer({}, "", june) << true << fromHeader << QStringList();
        // A date taken from the header is compared like any other: it equals the creation date, so
        // nothing needs changing.
        QTest::newRow("header agreeing with the creation date")
            << answer({}, june, june) << true
            << QVariantMap{{"recordingSource", "movie header, assumed UTC"},
                           {"isCreatedSame", true},
                           {"canChangeCreationDate", false}}
            << QStringList();
        QTest::newRow("a recording value wins over the header")
            << answer({recording("2024-05-01T09:30:00+09:00")}, "", june) << true
            << QVariantMap{{"recordingDateStr", "2024-05-01T09:30:00"},
                           {"timezone", "+09:00"},
                           {"recordingSource", "metadata"}}
            << QStringList();
        // The two times are almost eleven months apart, far more than a zone offset can explain.
        // Neither is then chosen, so there is no date even though the fallback is on.
        QTest::newRow("a value without zone a year from the header: a conflict")
            << answer({recording("2024-05-01T09:30:00")}, "", june) << true
            << QVariantMap{{"canChangeCreationDate", false},
                           {"conflict", "movie header 2023-06-10T08:15:30 fits neither UTC nor a "
                                        "time zone against QuickTime creation date "
                                        "2024-05-01T09:30:00"}}
            << noRecording;
        // Second 60 cannot be read as a time. With the fallback on the value gives way to the
        // header, while the same text with the fallback off makes the read fail, as
        // unreadableDatesFail shows.
        QTest::newRow("a leap second in the metadata: the header decides, the row kept")
            << answer({recording("2016-12-31T23:59:60Z")}, "", june) << true << fromHeader
            << QStringList();
        // With the fallback on, an unreadable recording value leaves the record without a date
        // instead of failing, even when there is no header to replace it.
        QTest::newRow("24:00 in the metadata and nothing else: no date, no failure")
            << answer({recording("2024-05-01T24:00:00+02:00")}, "") << true
            << QVariantMap{{"canChangeCreationDate", false}} << noRecording;
        // The entry still ends the search within the metadata, but having no value it does not
        // block the header.
        QTest::newRow("a qualifying entry without value gives way to the header")
            << answer({entry(mdta, "creationDate", {}, {})}, "", june) << true << fromHeader
            << QStringList();
        // The lower limit is inclusive: this instant is taken, and 1989-12-31T23:59:59Z, one
        // second earlier, is refused as a placeholder.
        QTest::newRow("1990-01-01 is the earliest header time taken")
            << answer({}, "", "1990-01-01T00:00:00Z") << true
            << QVariantMap{{"recordingDateStr", "1990-01-01T00:00:00"}} << QStringList();
        // Header times that devices write when their clock is not set, or that lie too far ahead.
        // They are ignored without an error, and as the replies hold no other date the records
        // stay without one.
        for (const auto& [name, placeholder] :
             {std::pair{"zero, the 1904 epoch", QStringLiteral("1904-01-01T00:00:00Z")},
              std::pair{"the 1970 epoch", QStringLiteral("1970-01-01T00:00:00Z")},
              std::pair{"before 1990", QStringLiteral("1989-12-31T23:59:59Z")},
              std::pair{"25 hours ahead", hoursFromNow(25)}}) {
            QTest::addRow("placeholder header: %s", name)
                << answer({}, "", placeholder) << true
                << QVariantMap{{"canChangeCreationDate", false}} << noRecording;
        }
        // Only the source is checked, because the date itself depends on when the test runs.
        QTest::newRow("23 hours ahead is taken: camera clocks drift and zones differ")
            << answer({}, "", hoursFromNow(23)) << true
            << QVariantMap{{"recordingSource", "movie header, assumed UTC"}} << QStringList();
    }
    void recordingDate() {
        QFETCH(Value, reply);
        QFETCH(bool, fallback);
        QFETCH(QVariantMap, expected);
        QFETCH(QStringList, absent);
        // `fallback` decides whether the movie header may supply the date.
        checkRecord(reply, core::RecordingDateOptions{fallback}, expected, absent);
    }

    // Checks the parsed dates, where the other tables mostly check texts. 09:30 at +09:00 has to
    // come out as 00:30 UTC, equal to the creation date.
    void datesAreInstantsInUtc() {
        setAnswer(answer({recording("2024-05-01T09:30:00+09:00")}, "2024-05-01T00:30:00Z"));
        const QVariantMap record =
            runTask(m_service->extractMetadata(QStringLiteral("/m.mov"))).toVariantMap();
        const QDateTime expected(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC);
        QCOMPARE(record.value("recordingDate").toDateTime(), expected);
        QCOMPARE(record.value("created").toDateTime(), expected);
    }

    // Texts that are present but cannot be read as dates. They fail the read, whereas an empty
    // creation date or a reply of the wrong type yields a record.
    void unreadableDatesFail_data() {
        QTest::addColumn<Value>("reply");
        QTest::addColumn<bool>("fallback");
        // The whole value has to be a date. One that merely contains a date, with text before or
        // after it, is refused rather than searched.
        QTest::newRow("text before the recording date")
            << answer({recording("Recorded 2024-05-01T09:30:00+09:00")}, "") << false;
        QTest::newRow("text after the recording date")
            << answer({recording("2024-05-01T00:30:00Z (camera)")}, "") << false;
        QTest::newRow("month 13 in the recording date")
            << answer({recording("2024-13-01T09:30:00+09:00")}, "") << false;
        QTest::newRow("a leap second in the recording date, other dates off")
            << answer({recording("2016-12-31T23:59:60Z")}, "") << false;
        QTest::newRow("creation date that is no date") << answer({}, "yesterday") << false;
        QTest::newRow("hour 25 in the creation date")
            << answer({}, "2024-05-01T25:00:00Z") << false;
        // With the fallback on, a malformed header is an error, while a readable but implausible
        // one, such as the 1904 epoch, is quietly ignored.
        QTest::newRow("movie header date that is no date, fallback on")
            << answer({}, "", "1 June") << true;
    }
    void unreadableDatesFail() {
        QFETCH(Value, reply);
        QFETCH(bool, fallback);
        setAnswer(reply);
        // The exception has to pass from the task through runTask with its type intact, or the
        // macro would not recognise it.
        QVERIFY_THROWS_EXCEPTION(core::DateFormatError, runTask(m_service->extractMetadata(
                                                            QStringLiteral("/m.mov"),
                                                            core::RecordingDateOptions{fallback})));
    }

    // Shows how a line is put together. The common key is preferred as the name (title, not
    // udta/%A9nam), then the identifier, then the word null. A missing value also prints as null,
    // and the entry that is no map gets no line.
    void logsOneLinePerKeptEntry() {
        setAnswer(answer({recording("2024-05-01T09:30:00+09:00"), "not a map",
                          entry("com.apple.quicktime.udta", "title", "udta/%A9nam", {}),
                          entry("org.mp4ra", {}, {}, "x")},
                         ""));
        runTask(m_service->extractMetadata(QStringLiteral("/m.mov")));
        // The extra parentheses around the list keep the macro from taking the commas inside the
        // braces as separators of its own arguments.
        QCOMPARE(
            m_log->lines(),
            (QStringList{"[MOV META] com.apple.quicktime.mdta | com.apple.quicktime.creationdate: "
                         "2024-05-01T09:30:00+09:00",
                         "[MOV META] com.apple.quicktime.udta | title: null",
                         "[MOV META] org.mp4ra | null: x"}));
    }

    // The limit lines follow the entry lines, one for each text, in the order the host sent them.
    void logsEveryLimitReached() {
        setAnswer(ValueMap{{"metadata", ValueList{entry("org.mp4ra", {}, {}, "x")}},
                           {"creationDateFs", ""},
                           {"limits", ValueList{"First limit.", "Second limit."}}});
        runTask(m_service->extractMetadata(QStringLiteral("/m.mov")));
        QCOMPARE(m_log->lines(),
                 (QStringList{"[MOV META] org.mp4ra | null: x", "[MOV META LIMIT] First limit.",
                              "[MOV META LIMIT] Second limit."}));
    }

    // A bad reply does not throw: the caller gets an empty record, and the log line is the only
    // trace of the failure.
    void failedReadLogsOneErrorLine() {
        setAnswer(Value(7));
        // As a movie without metadata, on a file system that gave no creation date.
        const core::FileRecord record =
            runTask(m_service->extractMetadata(QStringLiteral("/m.mov")));
        QVERIFY(!record.recording);
        // The text must be present and empty. A missing optional would fail here, although both
        // look like no creation date.
        QCOMPARE(record.createdStr, std::optional(QString()));
        // Exactly one line, so the failure is not logged a second time on its way up. Only the
        // prefix is checked, which leaves the wording after it free.
        QCOMPARE(m_log->lines().size(), 1);
        QVERIFY(m_log->lines().first().startsWith("[MOV META ERROR] "));
    }

    // The space in the path and the offset without a colon must reach the host as given, neither
    // escaped nor reformatted.
    void changeSendsTheDateUnchanged() {
        setAnswer(answer({}, "2024-05-01T00:30:00Z"));
        runTask(m_service->changeDates("/a b.mov", "2024-05-01T09:30:00+0900"));
        const QMutexLocker lock(&m_mutex);
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.first().method, QStringLiteral("changeFileCreationDate"));
        // The exact comparison also shows that an identity or batch that was not given is left out
        // of the arguments, not sent as null or empty.
        QCOMPARE(
            m_calls.first().arguments,
            Value(ValueMap{{"filePath", "/a b.mov"}, {"newDate", "2024-05-01T09:30:00+0900"}}));
    }

    // The identity from an earlier read goes back to the host as expectedIdentity, so the host can
    // tell whether it still has the same file.
    void changeGivesBackTheIdentityRead() {
        setAnswer(answer({}, "2024-05-01T00:30:00Z"));
        runTask(m_service->changeDates("/a.mov", "2024-05-01T09:30:00+0900", "2049:12:345:6789"));
        const QMutexLocker lock(&m_mutex);
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.first().arguments,
                 Value(ValueMap{{"filePath", "/a.mov"},
                                {"newDate", "2024-05-01T09:30:00+0900"},
                                {"expectedIdentity", "2049:12:345:6789"}}));
    }

    // The inner block frees the mutex before the task runs. Without it the handler would wait for
    // the lock and the task would not end.
    void refusedChangeFailsWithTheChannelFailureText() {
        {
            const QMutexLocker lock(&m_mutex);
            m_errorCode = QStringLiteral("ERROR");
        }
        try {
            runTask(m_service->changeDates("/missing.mov", "2024-05-01T09:30:00+09:00"));
            // Reached only if nothing was thrown. Without this line a change that wrongly
            // succeeded would pass the test unnoticed.
            QFAIL("a refused change must fail");
        } catch (const core::ServiceError& error) {
            // The host's message and details are joined with a colon. text() is the same message
            // with "Exception: " in front.
            QCOMPARE(error.message(),
                     QStringLiteral("Failed to change creation date: No such file or directory"));
            QCOMPARE(error.text(), QStringLiteral("Exception: ") + error.message());
        }
        // A refused change is reported through the exception alone and leaves no line in this log
        // category.
        QVERIFY(m_log->lines().isEmpty());
    }

    void changeAndUndoSendTheirBatch() {
        setAnswer(answer({}, "2024-05-01T00:30:00Z"));
        // The empty braces skip the identity so that a batch can be given, and the arguments
        // checked below hold no expectedIdentity.
        runTask(m_service->changeDates("/a.mov", "2024-05-01T09:30:00+09:00", {}, "b1"));
        // Replaces the reply only after the change has finished, since both calls are answered
        // from the same m_answer.
        setAnswer(Value(ValueMap{
            {"batchId", "b1"},
            {"undoBatchId", "u1"},
            {"files",
             ValueList{ValueMap{{"filePath", "/a.mov"}, {"result", "refused"}, {"reason", "r"}}}},
            {"warnings", ValueList{"w"}}}));
        const core::UndoReport report = runTask(m_service->undoBatch("b1"));
        {
            const QMutexLocker lock(&m_mutex);
            // Both calls are counted because nothing clears m_calls between the two tasks of one
            // test.
            QCOMPARE(m_calls.size(), 2);
            QCOMPARE(m_calls[0].arguments, Value(ValueMap{{"filePath", "/a.mov"},
                                                          {"newDate", "2024-05-01T09:30:00+09:00"},
                                                          {"batchId", "b1"}}));
            QCOMPARE(m_calls[1].method, QStringLiteral("undoBatch"));
            QCOMPARE(m_calls[1].arguments, Value(ValueMap{{"batchId", "b1"}}));
        }
        QCOMPARE(report.batchId, "b1");
        QCOMPARE(report.undoBatchId, "u1");
        QCOMPARE(report.files.size(), 1);
        QCOMPARE(report.files[0].path, "/a.mov");
        // The text "refused" from the host becomes an enum value, while the reason is passed on as
        // written.
        QCOMPARE(report.files[0].result, core::UndoneFile::Result::Refused);
        QCOMPARE(report.files[0].reason, "r");
        QCOMPARE(report.warnings, QStringList{"w"});
    }

    // The host's reason is written for the user and is the whole message.
    void refusedUndoFailsWithTheHostsReason() {
        {
            const QMutexLocker lock(&m_mutex);
            m_errorCode = QStringLiteral("ERROR");
        }
        try {
            runTask(m_service->undoBatch(QString()));
            QFAIL("a refused undo must fail");
        } catch (const core::ServiceError& error) {
            // The handler sends its text about changing the creation date here as well, so "Failed
            // to undo" comes from the service and only the details come from the host.
            QCOMPARE(error.message(), QStringLiteral("Failed to undo: No such file or directory"));
        }
    }

    // Re-encodes read side by side that came from one original: the original is read once, and
    // its moment is theirs, ahead of a conflicting header of their own.
    void originalsAreReadOncePerRun() {
        // A real directory, because the originals are looked for on disk. It is removed with
        // everything in it when the test ends.
        QTemporaryDir card;
        QVERIFY(card.isValid());
        const QString original = card.filePath(QStringLiteral("IMG_0001.MOV"));
        QFile file(original);
        // The file is left empty: only its name and place matter, since what it contains is
        // answered by the scripted host.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Every file answers alike: the original's metadata date and a header an hour apart.
        setAnswer(ValueMap{
            {"metadata", ValueList{recording("2024-05-01T09:30:00+09:00")}},
            {"creationDateFs", "2025-01-01T00:00:00Z"},
            {"movieHeaderCreationDate", "2024-05-01T01:30:00Z"},
            {"evidence", ValueList{ValueMap{{"source", "movieDuration"}, {"text", "10.000"}}}}});
        // Both reads get the same OriginalMovies through the shared pointer in the options. With
        // one object each they could not share what was read, and the original would be read
        // twice. The extension is given as mov and still finds IMG_0001.MOV.
        core::RecordingDateOptions options{
            true, std::make_shared<core::OriginalMovies>(QStringList{card.path()},
                                                         QStringList{QStringLiteral("mov")})};
        // Both reads are created before either result is waited for. Running one to its end first
        // would test a repeated read, not two side by side.
        auto first = m_service->extractMetadata(QStringLiteral("/small/IMG_0001-1.mp4"), options);
        auto second =
            m_service->extractMetadata(QStringLiteral("/small/IMG_0001_edit.mp4"), options);
        const core::FileRecord one = runTask(std::move(first));
        const core::FileRecord other = runTask(std::move(second));

        for (const core::FileRecord& record : {one, other}) {
            QCOMPARE(record.recording->source,
                     QStringLiteral("original movie IMG_0001.MOV (its metadata)"));
            // 09:30 at +09:00 is 00:30Z, while the header says 01:30Z. The original's metadata
            // date is taken, and the hour between them is not reported as a conflict.
            QCOMPARE(record.readRecordingText(), QStringLiteral("2024-05-01T09:30:00+09:00"));
            QVERIFY(!record.conflict);
            // value(0) gives a default item for an empty list, so missing evidence fails the
            // comparison instead of reading out of range.
            QCOMPARE(record.evidence.value(0).source,
                     QStringLiteral("original movie IMG_0001.MOV"));
        }
        const QMutexLocker lock(&m_mutex);
        qsizetype originalReads = 0;
        // std::as_const keeps the range loop from detaching the shared list, which would copy it.
        for (const engine::MethodCall& call : std::as_const(m_calls)) {
            // find gives a null pointer when a call has no filePath, so it is checked before use.
            const Value* path = call.arguments.find("filePath");
            originalReads += path != nullptr && path->toString() == original ? 1 : 0;
        }
        // Three calls are one for each of the two re-encodes and one for the original. The second
        // count makes sure the third call is not a repeated read of a re-encode.
        QCOMPARE(m_calls.size(), 3);
        QCOMPARE(originalReads, 1);
    }

private:
    // Runs one row of a table and then checks rules that hold for every record, whatever the row
    // expects. A failing check returns from this function only, so callers have to make it their
    // last step.
    void checkRecord(const Value& reply, core::RecordingDateOptions options,
                     const QVariantMap& expected, const QStringList& absent) {
        setAnswer(reply);

        const core::FileRecord fileRecord =
            runTask(m_service->extractMetadata(QStringLiteral("/m.mov"), options));
        const QVariantMap record = fileRecord.toVariantMap();

        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // Checked before the value, because a missing key would read as an invalid QVariant
            // and the failure would not say which key is missing.
            QVERIFY2(record.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(record.value(it.key()), it.value());
        }
        for (const QString& key : absent) {
            QVERIFY2(!record.contains(key), qPrintable(key));
        }
        // The two flags always agree with the recording text and the volume.
        QCOMPARE(record.value("canChangeCreationDate").toBool(),
                 record.contains("recordingDateStr") && !record.value("isCreatedSame").toBool() &&
                     record.value("canStoreCreationDate", true).toBool());
        // The parsed creation date is null exactly when its text is empty.
        QCOMPARE(record.value("created").isNull(), record.value("createdStr").toString().isEmpty());
        // A source exactly with a date, and the date a change would send is one the host takes.
        QCOMPARE(record.contains("recordingSource"), record.contains("recordingDateStr"));
        // The text has no fraction but the instant may have one, so the milliseconds are taken off
        // first. For 09:30:00.123+0900 the instant 00:30:00.123Z becomes 00:30:00Z, which is what
        // the text reads back as.
        if (const std::optional<core::RecordingDate>& recording = fileRecord.recording) {
            QCOMPARE(
                core::parseDateTime(fileRecord.readRecordingText(), core::DateTimeForm::Internet),
                std::optional(recording->instant.addMSecs(-recording->instant.time().msec())));
        }
    }

    // Takes the lock itself, so it must not be called with m_mutex held. It leaves m_errorCode
    // alone, and an error code set earlier would still win over the new answer.
    void setAnswer(const Value& value) {
        const QMutexLocker lock(&m_mutex);
        m_answer = value;
    }

    // Declared before the service, so it is destroyed after it.
    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<core::MetadataService> m_service;
    std::unique_ptr<LogCapture> m_log;
    // Guards the three members below, which the handler uses as well as the tests.
    QMutex m_mutex;
    // Stays in force for every call until it is replaced. A null value makes the handler answer
    // that the method is not implemented, unless an error code is set.
    Value m_answer;
    QString m_errorCode;
    // The calls in the order they arrived, since the last init.
    QList<engine::MethodCall> m_calls;
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMetadataService)
#include "tst_metadata_service.moc"
