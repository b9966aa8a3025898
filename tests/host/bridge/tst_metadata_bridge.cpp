// The host's metadata bridge answering through the real channel: what it reads from fixture movies,
// how it refuses bad arguments, and what a creation-date change does on real file systems.
#include "core/protocol.h"
#include "engine/engine.h"
#include "engine/failure.h"
#include "host/bridge/metadata_bridge.h"
#include "platform/files/creation_date.h"
#include "platform/files/dos_attributes.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/fixtures.h"
#include "tests/support/ntfs_volume.h"
#include "tests/support/page_cache.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/xattr.h>

using namespace dalvane;
using dalvane::engine::Value;
using dalvane::engine::ValueList;
using dalvane::engine::ValueMap;
using dalvane::testing::evictFromPageCache;
using dalvane::testing::FileSnapshot;
using dalvane::testing::fixture;
using dalvane::testing::NtfsVolume;
using dalvane::testing::runTask;

// Each test sends a method call through m_channel, and the engine's messenger takes it to a
// handler that passes it to the bridge in m_bridge at that moment. runTask runs the call to its
// end and gives its answer or throws its error. The tests share the engine, the channel and one
// NTFS volume, while useJournalIn swaps the bridge so that a test can have a journal of its own.
// Tests that need the NTFS volume skip where it is not mounted. Dates are checked through the
// bridge's reply and, for most writes, also by reading the file itself.
Q_DECLARE_METATYPE(dalvane::engine::Value)

class TestMetadataBridge : public QObject {
    Q_OBJECT

private slots:
    // Builds the two ends of one channel: a handler on the host side and m_channel on the caller's
    // side, joined by the same name and the same messenger. The order matters, since the bridge
    // must exist before a call can arrive and the engine before either end asks for its messenger.
    void initTestCase() {
        QVERIFY(m_stateHome.isValid());
        // Gives m_bridge its first value. The handler below uses the pointer without a null check,
        // so a bridge has to be in place before the first call.
        freshJournal();
        m_engine = std::make_unique<engine::Engine>();
        // This channel object is a temporary that is gone after the statement, yet the handler
        // stays in force because it is registered with the messenger.
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler(
                [this](const engine::MethodCall& call, const engine::MethodResult& result) {
                    // m_bridge is looked up on each call instead of being captured, so a bridge
                    // put in by useJournalIn answers the next call without registering the handler
                    // again.
                    m_bridge->handleMethodCall(call, result);
                });
        m_channel = std::make_unique<engine::MethodChannel>(core::protocol::channelName,
                                                            m_engine->messenger());
        // Mounting may fail, for instance for lack of rights. That does not fail the suite here:
        // the tests that need the volume ask isMounted() and skip with skipReason().
        m_volume = std::make_unique<NtfsVolume>();
    }

    void readsTheMoviesMetadataAndCreationDate() {
        const Value reply = read(fixture("creationdate_colon.mov"));
        QVERIFY(reply.isStringKeyedMap());
        // The keys every caller relies on, the file's identity, the movie header's time and what
        // the volume can store (the fixtures' disk is whatever the build machine has, so only the
        // shape is checked here).
        QVERIFY(reply.find(u"canStoreCreationDate")->isBool());
        QVERIFY(reply.find(u"fileIdentity")->isString());
        // Five keys are metadata, creationDateFs, fileIdentity, movieHeaderCreationDate and
        // canStoreCreationDate. A volume that cannot store the date adds cannotStoreReason as the
        // sixth. A new key in the reply breaks this count on purpose and has to be added here.
        QCOMPARE(reply.toMap().size(), reply.find(u"canStoreCreationDate")->toBool() ? 5u : 6u);
        // ffmpeg leaves the movie header's time at zero when it is given none.
        QCOMPARE(reply.find(u"movieHeaderCreationDate")->toString(), "1904-01-01T00:00:00Z");
        // A reference is enough here because reply is a named value that outlives it. Where the
        // reply is a temporary, as with listBatches().find(...), the tests copy the list instead.
        const ValueList& entries = reply.find(u"metadata")->toList();
        const Value expected(ValueMap{{"format", "com.apple.quicktime.mdta"},
                                      {"commonKey", "creationDate"},
                                      {"identifier", "com.apple.quicktime.creationdate"},
                                      {"value", "2024-05-01T09:30:00+09:00"}});
        QVERIFY(std::find(entries.begin(), entries.end(), expected) != entries.end());
        for (const Value& entry : entries) {
            // Every part is a string, and absent parts are left out rather than sent empty.
            for (const auto& [key, value] : entry.toMap()) {
                // Looks at keys and values alike, so one empty string or one number among the
                // metadata parts fails the test.
                QVERIFY(key.isString() && value.isString() && !value.toString().isEmpty());
            }
        }
        // The fixtures sit on the build machine's disk; whether it keeps birth times is its own
        // business, but whatever comes back is a whole-second UTC date or nothing.
        const QString created = reply.find(u"creationDateFs")->toString();
        // An empty string passes as "no birth time". Otherwise the pattern is anchored at both
        // ends, so a fraction of a second or an offset such as +09:00 in place of Z is refused.
        QVERIFY2(created.isEmpty() || QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")
                                          .match(created)
                                          .hasMatch(),
                 qPrintable(created));
    }

    // Sent as the file holds it, placeholders included: what counts as a recording date is the
    // record's rule, not the reader's.
    void sendsTheMovieHeaderCreationDate_data() {
        // The rows cover an MP4 and a MOV with a real date and one header holding zero, which
        // counts from 1904-01-01 UTC in this format and so comes out as that date.
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QString>("expected");
        QTest::newRow("MP4") << "header_only.mp4"
                             << "2023-06-10T08:15:30Z";
        QTest::newRow("MOV") << "header_only.mov"
                             << "2021-09-01T12:00:00Z";
        QTest::newRow("zero") << "header_zero.mp4"
                              << "1904-01-01T00:00:00Z";
    }
    void sendsTheMovieHeaderCreationDate() {
        QFETCH(QString, movie);
        QFETCH(QString, expected);
        const Value reply = read(fixture(movie));
        // The pointer is checked before the next line dereferences it, so a reply without the key
        // is a failed check and not a crash.
        QVERIFY(reply.find(u"movieHeaderCreationDate") != nullptr);
        QCOMPARE(reply.find(u"movieHeaderCreationDate")->toString(), expected);
        // These fixtures carry a header date but no metadata items, which shows that the header
        // date is sent under its own key and is not turned into an entry.
        QVERIFY(reply.find(u"metadata")->toList().empty());
    }

    void oneDatumInTwoFormatsGivesTwoEntriesInFormatOrder() {
        const Value reply = read(fixture("two_formats.mov"));
        const ValueList& entries = reply.find(u"metadata")->toList();
        QStringList formatsOfTheDate;
        for (const Value& entry : entries) {
            // Parts that are absent are left out of an entry, so find() may give null. It has to
            // be tested before the value is compared.
            if (entry.find(u"value") &&
                entry.find(u"value")->toString() == u"2018-08-08T08:08:08+08:00") {
                formatsOfTheDate << entry.find(u"format")->toString();
            }
        }
        // Compares a list and not a set: a missing format, a merged or repeated entry and udta
        // placed before mdta each fail.
        QCOMPARE(formatsOfTheDate,
                 (QStringList{"com.apple.quicktime.mdta", "com.apple.quicktime.udta"}));
    }

    // A file that cannot be read is answered like a movie without metadata, and says why.
    void nothingToReadGivesTheEmptyAnswerAndWhy_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file")
            << QStringLiteral("/nonexistent/clip.mov") << "No such file or directory";
        // The key is there and its value is a string, so the argument check lets it through. The
        // refusal comes from opening the path, and reaches the caller as a normal reply with a
        // reason, not as BAD_ARGS.
        QTest::newRow("empty path passes the checks") << QString() << "No such file or directory";
        QTest::newRow("a folder") << QDir::tempPath() << "Not a regular file";
    }
    void nothingToReadGivesTheEmptyAnswerAndWhy() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // read() would throw if the bridge answered with an error, so getting past this line
        // already shows that an unreadable file is a normal answer.
        const Value reply = read(path);
        QCOMPARE(*reply.find(u"metadata"), Value(ValueList{}));
        // No file was read, so there is no identity to hand to a later change. Compare
        // fileWithoutAMovieSaysSo, where the file was read and the identity is sent.
        QVERIFY(reply.find(u"fileIdentity") == nullptr);
        QCOMPARE(reply.find(u"unreadableReason")->toString(), reason);
    }

    // A file that opens and reads but holds no movie is no movie without metadata: it says so, and
    // it is still the file read, with its identity.
    void fileWithoutAMovieSaysSo() {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.mov"));
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        QVERIFY(text.write("Shopping list: milk, eggs, tape for the camera.\n") > 0);
        // Closing writes out QFile's buffer. Without it the bridge could find the file still
        // empty, which would be a different case from a text file.
        text.close();
        const Value reply = read(path);
        QCOMPARE(*reply.find(u"metadata"), Value(ValueList{}));
        QVERIFY(reply.find(u"fileIdentity") != nullptr);
        QCOMPARE(reply.find(u"unreadableReason")->toString(), QStringLiteral("Not a movie"));
        // A movie without a single metadata item is a movie all the same.
        QVERIFY(read(fixture("no_metadata.mov")).find(u"unreadableReason") == nullptr);
    }

    // Movies not in memory are read side by side on reader threads, movies in memory at once; the
    // answers still come in call order, each the one a read in turn would give, and a call of
    // another kind is answered after every read asked before it.
    void readsThatWaitForTheDiskAreAnsweredInCallOrder() {
        const QTemporaryDir dir;
        const QStringList sources{"creationdate_colon.mov", "moov_last.mov", "header_only.mp4",
                                  "two_formats.mov"};
        QStringList paths;
        // The four fixtures are repeated in turn, so copy 5 holds moov_last.mov (5 % 4 = 1).
        // Neighbouring calls therefore expect different answers, and an answer delivered to the
        // wrong call shows up.
        for (int i = 0; i < 16; ++i) {
            paths << dir.filePath(QStringLiteral("%1.mov").arg(i));
            QVERIFY(QFile::copy(fixture(sources[i % sources.size()]), paths.last()));
        }
        // Every other movie waits for the disk.
        for (int i = 0; i < paths.size(); i += 2) {
            // Evicts copies 0, 2, 4 and so on, so that slow and fast reads alternate. A fast read
            // that overtook the slow one before it would then show in the order of arrivals. If
            // the pages cannot be evicted the test would prove nothing, hence the skip.
            if (!evictFromPageCache(paths[i])) {
                QSKIP("the system kept the movies' pages in memory");
            }
        }
        QList<int> arrivals;
        // One slot for each of the 16 movies and a seventeenth, at index 16, for the listBatches
        // call. The list has its full size from the start because the pending coroutines hold a
        // reference to it and write by index.
        QList<Value> answers(paths.size() + 1);
        // Holds the tasks while they are in flight. It is declared after arrivals and answers and
        // so is destroyed before them, which matters because the coroutines refer to both lists.
        std::vector<QCoro::Task<>> calls;
        for (int i = 0; i < paths.size(); ++i) {
            // The call is started and not waited for, unlike read(), which would finish each one
            // before the next is sent and leave nothing to reorder.
            calls.push_back(answerInto(
                m_channel->invokeMethod("getMovAllMetadata", ValueMap{{"filePath", paths[i]}}), i,
                arrivals, answers));
            // Puts the call of another kind after read 8, in the middle of the queue, with reads
            // waiting before it and more sent after it.
            if (i == 8) {
                calls.push_back(answerInto(m_channel->invokeMethod("listBatches", Value()),
                                           int(paths.size()), arrivals, answers));
            }
        }
        // Runs the event loop until 17 answers are in or the time limit passes. The loop has to
        // run for the answers to be delivered at all.
        QTRY_COMPARE(arrivals.size(), paths.size() + 1);

        // The expected order is 0 to 8, then 16 for listBatches, then 9 to 15.
        QList<int> callOrder;
        for (int i = 0; i < paths.size(); ++i) {
            callOrder << i;
            if (i == 8) {
                callOrder << int(paths.size());
            }
        }
        QCOMPARE(arrivals, callOrder);
        for (int i = 0; i < paths.size(); ++i) {
            // Reads the same file again, alone this time, and compares the whole reply, so the
            // side-by-side path must give what a single read gives, identity included.
            QCOMPARE(answers[i], read(paths[i]));
        }
        QVERIFY(answers.last().find(u"batches") != nullptr);
    }

    // Each row spoils one thing and keeps the rest valid, so that a refusal can only come from the
    // part named in the row. The message depends on the method: "Missing filePath" for a read and
    // "Missing arguments" for a change or an undo, whichever argument is at fault.
    void badArguments_data() {
        QTest::addColumn<QString>("method");
        // A column of this type needs the Q_DECLARE_METATYPE above, without which QTest cannot
        // store and fetch the engine's values.
        QTest::addColumn<Value>("arguments");
        QTest::addColumn<QString>("message");
        const QString get = QStringLiteral("getMovAllMetadata");
        const QString change = QStringLiteral("changeFileCreationDate");
        const QString path = fixture("creationdate_colon.mov");
        QTest::newRow("get: no arguments") << get << Value() << "Missing filePath";
        QTest::newRow("get: not a map") << get << Value(ValueList{path}) << "Missing filePath";
        // filePath is good here, but the map also has the number 1 as a key. One key that is not a
        // string is enough to refuse the whole map.
        QTest::newRow("get: a non-string key")
            << get << Value(ValueMap{{"filePath", path}, {1, "x"}}) << "Missing filePath";
        QTest::newRow("get: filePath is a number")
            << get << Value(ValueMap{{"filePath", 5}}) << "Missing filePath";
        QTest::newRow("change: no filePath, valid date")
            << change << Value(ValueMap{{"newDate", "2024-05-01T09:30:00+09:00"}})
            << "Missing arguments";
        QTest::newRow("change: no newDate")
            << change << Value(ValueMap{{"filePath", path}}) << "Missing arguments";
        QTest::newRow("change: date in words")
            << change << Value(ValueMap{{"filePath", path}, {"newDate", "next Tuesday"}})
            << "Missing arguments";
        // The date is a valid one, yet the form allows whole seconds only, so even a fraction of
        // .000 is refused and not rounded away.
        QTest::newRow("change: fraction of a second")
            << change
            << Value(ValueMap{{"filePath", path}, {"newDate", "2024-05-01T09:30:00.000+09:00"}})
            << "Missing arguments";
        QTest::newRow("change: no zone")
            << change << Value(ValueMap{{"filePath", path}, {"newDate", "2024-05-01T09:30:00"}})
            << "Missing arguments";
        QTest::newRow("change: expectedIdentity that is not an identity")
            << change
            << Value(ValueMap{{"filePath", path},
                              {"newDate", "2024-05-01T09:30:00+09:00"},
                              {"expectedIdentity", "a.mov"}})
            << "Missing arguments";
        QTest::newRow("change: expectedIdentity is a number")
            << change
            << Value(ValueMap{{"filePath", path},
                              {"newDate", "2024-05-01T09:30:00+09:00"},
                              {"expectedIdentity", 7}})
            << "Missing arguments";
        QTest::newRow("change: newDate is a number")
            << change << Value(ValueMap{{"filePath", path}, {"newDate", 1714523400}})
            << "Missing arguments";
        QTest::newRow("change: batchId is a number")
            << change
            << Value(ValueMap{
                   {"filePath", path}, {"newDate", "2024-05-01T09:30:00+09:00"}, {"batchId", 7}})
            << "Missing arguments";
        // A batch id with a path separator in it is refused as a bad argument, before the change
        // begins.
        QTest::newRow("change: batchId with a slash")
            << change
            << Value(ValueMap{{"filePath", path},
                              {"newDate", "2024-05-01T09:30:00+09:00"},
                              {"batchId", "../b"}})
            << "Missing arguments";
        // An optional argument of the wrong type is refused too. It is not treated as if it had
        // been left out.
        QTest::newRow("get: modificationTime is text")
            << get << Value(ValueMap{{"filePath", path}, {"modificationTime", "yes"}})
            << "Missing filePath";
        // The creation date is switched off and setModificationTime is not given, so the call
        // would have nothing to do. That counts as a bad call and not as a change that succeeded.
        QTest::newRow("change: no date to set")
            << change
            << Value(ValueMap{{"filePath", path},
                              {"newDate", "2024-05-01T09:30:00+09:00"},
                              {"setCreationDate", false}})
            << "Missing arguments";
        QTest::newRow("change: setModificationTime is text")
            << change
            << Value(ValueMap{{"filePath", path},
                              {"newDate", "2024-05-01T09:30:00+09:00"},
                              {"setModificationTime", "yes"}})
            << "Missing arguments";
        // An empty id is refused, while leaving batchId out is allowed, as
        // undoPutsBackTheExactDates does with an empty map.
        QTest::newRow("undo: batchId is empty")
            << QStringLiteral("undoBatch") << Value(ValueMap{{"batchId", ""}})
            << "Missing arguments";
        QTest::newRow("undo: not a map")
            << QStringLiteral("undoBatch") << Value(ValueList{"b"}) << "Missing arguments";
    }
    void badArguments() {
        QFETCH(QString, method);
        QFETCH(Value, arguments);
        QFETCH(QString, message);
        try {
            runTask(m_channel->invokeMethod(method, arguments));
            // Reached only when the call returned normally. Without this line a bridge that
            // accepted the arguments would pass the test.
            QFAIL("bad arguments must be refused");
        } catch (const engine::ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("BAD_ARGS"));
            QCOMPARE(error.message(), message);
            // Bad arguments come with no details, unlike failed writes, whose code is ERROR and
            // whose details give the reason.
            QVERIFY(error.details().isNull());
        }
    }

    void otherMethodNamesAreNotImplemented_data() {
        QTest::addColumn<QString>("method");
        // Method names are matched exactly, so a change in letter case alone makes the name
        // unknown.
        QTest::newRow("letter case differs") << QStringLiteral("getmovallmetadata");
        QTest::newRow("unknown") << QStringLiteral("deleteMovie");
    }
    void otherMethodNamesAreNotImplemented() {
        QFETCH(QString, method);
        // The argument is a valid one, so the error can only be about the name. The caller gets a
        // separate exception type for this and not a ChannelError with BAD_ARGS.
        QVERIFY_THROWS_EXCEPTION(engine::MissingImplementationError,
                                 runTask(m_channel->invokeMethod(
                                     method, ValueMap{{"filePath", fixture("no_metadata.mov")}})));
    }

    // The reply gives the date in UTC whatever offset was sent: 09:30 at +09:00 becomes 00:30Z on
    // the same day, and 06:15 at -07:00 becomes 13:15Z.
    void changeSetsTheCreationDateAndNothingElse_data() {
        QTest::addColumn<QString>("newDate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("offset with colon") << "2024-05-01T09:30:00+09:00"
                                           << "2024-05-01T00:30:00Z";
        QTest::newRow("offset without colon") << "2023-11-20T18:05:42+0100"
                                              << "2023-11-20T17:05:42Z";
        QTest::newRow("negative offset") << "2022-07-04T06:15:00-07:00"
                                         << "2022-07-04T13:15:00Z";
        QTest::newRow("zone letter Z") << "2023-06-10T08:15:30Z"
                                       << "2023-06-10T08:15:30Z";
    }
    void changeSetsTheCreationDateAndNothingElse() {
        QFETCH(QString, newDate);
        QFETCH(QString, expected);
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString movie = copyToVolume("creationdate_colon.mov");
        // The snapshot has to be equal before and after although the creation date changes in
        // between, so it stands for what the change must leave alone and cannot replace the check
        // of the date itself.
        const FileSnapshot before = FileSnapshot::of(movie);

        const Value reply = change(movie, newDate);

        QCOMPARE(reply.find(u"creationDateFs")->toString(), expected);
        // A change outside a plan is answered with the movie's metadata as well. Inside a plan
        // that list is empty, as plannedBatch shows.
        QVERIFY(!reply.find(u"metadata")->toList().empty());
        // Reads the date by a way other than the bridge's own, so that an error shared by its
        // writing and its reading would not cancel out.
        QCOMPARE(NtfsVolume::creationTimeByGetfattr(movie),
                 std::optional(QDateTime::fromString(expected, Qt::ISODate)));
        QCOMPARE(FileSnapshot::of(movie), before);
    }

    void refusedArgumentsLeaveTheFileUntouched() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString movie = copyToVolume("creationdate_nocolon.mov");
        // The date is read straight from the file and not through the bridge, before and after, so
        // the check does not depend on the reply of a call that is expected to throw.
        const auto createdBefore = files::readCreationDate(movie);
        QVERIFY_THROWS_EXCEPTION(engine::ChannelError,
                                 change(movie, "2024-05-01T09:30:00.000+09:00"));
        QCOMPARE(files::readCreationDate(movie), createdBefore);
    }

    void ntfsVolumeSaysItCanStore() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const Value reply = read(copyToVolume("creationdate_colon.mov"));
        QCOMPARE(*reply.find(u"canStoreCreationDate"), Value(true));
        QVERIFY(reply.find(u"cannotStoreReason") == nullptr);
    }

    // The read says beforehand what the write then runs into.
    void refusedWrites_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("toldBefore");
        QTest::newRow("path that does not exist") << "missing"
                                                  << "No such file or directory"
                                                  << "No such file or directory";
        QTest::newRow("file system without creation dates")
            << "local"
            << "cannot"
            << "file system that holds this file cannot store a creation date";
        QTest::newRow("read-only NTFS volume") << "readonly"
                                               << "Read-only file system"
                                               << "NTFS disk that holds this file is mounted "
                                                  "read-only";
    }
    void refusedWrites() {
        QFETCH(QString, where);
        QFETCH(QString, details);
        QFETCH(QString, toldBefore);
        QString movie;
        // A second volume is used for the read-only case so that m_volume stays writable for the
        // other tests. It is held outside the branch because it must stay mounted until the last
        // check.
        std::unique_ptr<NtfsVolume> readOnly;
        QTemporaryDir local(QDir::currentPath() + "/bridge-XXXXXX");
        if (where == u"missing") {
            movie = QStringLiteral("/nonexistent/clip.mov");
        } else if (where == u"local") {
            movie = local.filePath("clip.mov");
            QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
        } else {
            readOnly = std::make_unique<NtfsVolume>();
            if (!readOnly->isMounted()) {
                QSKIP(qPrintable(readOnly->skipReason()));
            }
            movie = readOnly->mountPoint() + "/clip.mov";
            // The movie is copied while the volume can still be written. After the remount in the
            // next step the copy would fail.
            QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
            QVERIFY2(readOnly->remountReadOnly(), qPrintable(readOnly->skipReason()));
        }
        const Value reply = read(movie);
        // Asked before the write, so the caller learns that the date cannot be stored without
        // having to try. For the missing path this holds as well: the reply says false and gives
        // the reason.
        QCOMPARE(*reply.find(u"canStoreCreationDate"), Value(false));
        const Value* reason = reply.find(u"cannotStoreReason");
        QVERIFY2(reason != nullptr && reason->toString().contains(toldBefore),
                 qPrintable(reason != nullptr ? reason->toText() : QString()));
        // Taken after the read and just before the write, so that the comparison at the end covers
        // the refused write alone.
        const FileSnapshot before = FileSnapshot::of(movie);
        try {
            change(movie, "2024-05-01T09:30:00+09:00");
            QFAIL("the write must be refused");
        } catch (const engine::ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("ERROR"));
            QCOMPARE(error.message(), QStringLiteral("Failed to change creation date"));
            QVERIFY2(error.details().isString() && error.details().toString().contains(details),
                     qPrintable(error.details().toText()));
        }
        QCOMPARE(FileSnapshot::of(movie), before);
    }

    // Refused before the file is opened: nothing is written whatever the file.
    void datesTheFileSystemCannotTakeAreRefused_data() {
        QTest::addColumn<QString>("newDate");
        QTest::addColumn<QString>("details");
        // The future rows are worked out from the current time, since the limit moves with the
        // clock. Two days ahead leaves a whole day of margin, so the time between building the row
        // and running it does not matter.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QTest::newRow("before 1601")
            << "1600-12-31T23:59:59+00:00"
            << "The new creation date is outside the range a file system can store.";
        // The local date looks fine, but 00:30 at +01:00 is 23:30 UTC on 31 December 1600. The
        // limit therefore has to be checked after the offset is applied.
        QTest::newRow("1601 only by its offset")
            << "1601-01-01T00:30:00+01:00"
            << "The new creation date is outside the range a file system can store.";
        QTest::newRow("two days ahead") << now.addDays(2).toString("yyyy-MM-ddTHH:mm:ss+00:00")
                                        << "is more than a day in the future.";
        // With the offset applied this is 11:00 UTC on 1 January of the year 10000, one digit more
        // than the date format has. It must still be refused as a future date and not fail in some
        // other way.
        QTest::newRow("year 9999 and an offset of -12:00") << "9999-12-31T23:00:00-12:00"
                                                           << "is more than a day in the future.";
    }
    void datesTheFileSystemCannotTakeAreRefused() {
        QFETCH(QString, newDate);
        QFETCH(QString, details);
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString movie = copyToVolume("creationdate_colon.mov");
        const auto createdBefore = files::readCreationDate(movie);
        const FileSnapshot before = FileSnapshot::of(movie);
        try {
            change(movie, newDate);
            QFAIL("the date must be refused");
        } catch (const engine::ChannelError& error) {
            // These dates are well formed, so they pass the argument check. The refusal is an
            // ERROR with details, not BAD_ARGS.
            QCOMPARE(error.code(), QStringLiteral("ERROR"));
            QCOMPARE(error.message(), QStringLiteral("Failed to change creation date"));
            // Matches the end of the text because the rows for future dates give only the closing
            // words of the message.
            QVERIFY2(error.details().toString().endsWith(details),
                     qPrintable(error.details().toText()));
        }
        QCOMPARE(files::readCreationDate(movie), createdBefore);
        QCOMPARE(FileSnapshot::of(movie), before);
    }

    void aDateUpToADayAheadIsTaken() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString movie = copyToVolume("creationdate_colon.mov");
        // 23 hours are 82,800 seconds, an hour short of the limit of one day, so a slow run cannot
        // push the date over it. Together with the row two days ahead this brackets the limit.
        const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(qint64{23} * 3600);
        const Value reply = change(movie, soon.toString("yyyy-MM-ddTHH:mm:ss+00:00"));
        QCOMPARE(reply.find(u"creationDateFs")->toString(), soon.toString("yyyy-MM-ddTHH:mm:ssZ"));
    }

    // The identity a read answers with, given back to the change, refuses a file put in the
    // movie's place since; the file now there keeps its creation date.
    void changeWithTheIdentityReadRefusesAnotherFile_data() {
        QTest::addColumn<QString>("swap");
        QTest::addColumn<QString>("details");
        // Empty details mark the row in which the change must succeed. It shows that the refusals
        // in the other rows come from the swap and not from sending an identity at all.
        QTest::newRow("unchanged") << "none" << QString();
        QTest::newRow("link to another movie")
            << "link"
            << "The file changed since it was read: its name now leads to another file.";
        QTest::newRow("another movie")
            << "movie"
            << "The file changed since it was read: its name now leads to another file.";
    }
    void changeWithTheIdentityReadRefusesAnotherFile() {
        QFETCH(QString, swap);
        QFETCH(QString, details);
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString movie = copyToVolume("creationdate_colon.mov");
        const QString other = copyToVolume("creationdate_nocolon.mov");
        // Read before the swap, so the identity belongs to the first movie while the path may lead
        // elsewhere by the time of the change.
        const QString identity = read(movie).find(u"fileIdentity")->toString();
        if (swap == u"link") {
            QVERIFY(QFile::remove(movie) && QFile::link(other, movie));
        } else if (swap == u"movie") {
            QVERIFY(QFile::remove(movie) && QFile::copy(other, movie));
        }
        // Both dates are taken after the swap. In the link row the two paths lead to the same
        // file, and in the movie row to two separate ones, so a write that slips through is seen
        // in either case.
        const auto otherCreated = files::readCreationDate(other);
        const auto nowAtPath = files::readCreationDate(movie);
        // Built by hand because change() has no parameter for the expected identity.
        const ValueMap arguments{{"filePath", movie},
                                 {"newDate", "2024-05-01T09:30:00+09:00"},
                                 {"expectedIdentity", identity}};
        try {
            const Value reply =
                runTask(m_channel->invokeMethod("changeFileCreationDate", Value(arguments)));
            // Reaching this line means the change went through, which is right only for the row
            // without expected details.
            QVERIFY2(details.isEmpty(), "the write must be refused");
            QCOMPARE(reply.find(u"creationDateFs")->toString(), "2024-05-01T00:30:00Z");
            // Setting the creation date does not alter the identity, so a caller may go on using
            // the one it read earlier.
            QCOMPARE(reply.find(u"fileIdentity")->toString(), identity);
        } catch (const engine::ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("ERROR"));
            QCOMPARE(error.details().toString(), details);
            QCOMPARE(files::readCreationDate(other), otherCreated);
            QCOMPARE(files::readCreationDate(movie), nowAtPath);
        }
    }

    // A batch that sends its plan first: every intent is on disk before the first change, a change
    // is answered with the date read back alone, the read after it shows the whole movie with its
    // new date, and the end of the plan journals the outcomes. A movie planned and never sent is no
    // part of the batch.
    void plannedBatch() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        // A new journal starts without records, which the exact counts below rely on.
        const QString journal = freshJournal();
        // The three copies come from one fixture but get different names from copyToVolume, so the
        // plan holds three separate files.
        const QStringList movies{copyToVolume("creationdate_colon.mov"),
                                 copyToVolume("creationdate_colon.mov"),
                                 copyToVolume("creationdate_colon.mov")};
        const QString newDate = QStringLiteral("2024-05-01T09:30:00+09:00");
        ValueList planned;
        for (const QString& movie : movies) {
            planned.emplace_back(
                ValueMap{{"filePath", movie},
                         {"newDate", newDate},
                         {"expectedIdentity", *read(movie).find(u"fileIdentity")}});
        }
        // The third movie is planned but never sent. Its date is kept to show that planning alone
        // writes nothing to the file.
        const auto notSent = files::readCreationTime(movies[2]);
        runTask(m_channel->invokeMethod("planChanges",
                                        ValueMap{{"batchId", "batch-1"}, {"changes", planned}}));
        QCOMPARE(contentsOf(journal).count("\"record\":\"intent\""), 3);
        // A journal that cannot be read also counts as 0 here. It is the count of three intents
        // just before that proves the file is there.
        QCOMPARE(contentsOf(journal).count("\"record\":\"outcome\""), 0);

        for (const QString& movie : movies.first(2)) {
            // Sends only the path, the date and the batch id. The id is what ties the change to
            // the plan sent before.
            const Value reply = change(movie, newDate, "batch-1");
            // The whole reply is compared, so a key too many fails as well: no identity, no header
            // date and nothing about what the volume can store.
            QCOMPARE(reply, Value(ValueMap{{"metadata", ValueList{}},
                                           {"creationDateFs", "2024-05-01T00:30:00Z"}}));
            const Value reread = read(movie);
            QCOMPARE(*reread.find(u"creationDateFs"), Value("2024-05-01T00:30:00Z"));
            QVERIFY(!reread.find(u"metadata")->toList().empty());
            QCOMPARE(*reread.find(u"canStoreCreationDate"), Value(true));
        }
        runTask(m_channel->invokeMethod(
            "finishChanges", ValueMap{{"batchId", "batch-1"}, {"changes", ValueList{}}}));

        // Three outcomes for two changes: the movie that was never sent gets its own closing
        // record, so that it does not look interrupted later. The batch still counts two files.
        QCOMPARE(contentsOf(journal).count("\"record\":\"outcome\""), 3);
        // Copied and not bound to a reference, because the reply is a temporary that is gone at
        // the end of this statement.
        const ValueList batches = listBatches().find(u"batches")->toList();
        QCOMPARE(batches.size(), 1u);
        QCOMPARE(*batches[0].find(u"fileCount"), Value(2));
        QCOMPARE(*batches[0].find(u"changedCount"), Value(2));
        QCOMPARE(*batches[0].find(u"interruptedCount"), Value(0));
        QCOMPARE(files::readCreationTime(movies[2]), notSent);
    }

    // On a disk that cannot store a creation date, a movie whose Samba attribute holds one is sent
    // with that date, said to be the one over the network share, and can store it; the read
    // through the file held open after a planned change says so too. A movie without the
    // attribute is sent as always.
    void shareAttributeDateIsSentAsSuch() {
        const QString movie = m_stateHome.filePath("share.mov");
        const QString plain = m_stateHome.filePath("plain.mov");
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), plain));
        const QByteArray blob =
            QByteArray::fromHex("000005000500000011000000200000001960dba9778edd01");
        // A return value other than 0 means that the attribute was not stored. The file system may
        // not support user attributes, so the test skips instead of failing.
        if (::setxattr(qPrintable(movie), files::dosAttributesName, blob.constData(),
                       static_cast<size_t>(blob.size()), 0) != 0) {
            QSKIP("The temporary folder's file system keeps no user.* attributes.");
        }
        // Gives a null value when the key is absent, so that "not sent" can be told from "sent as
        // false".
        const auto overShare = [](const Value& reply) {
            const Value* flag = reply.find(u"creationDateOverShare");
            return flag != nullptr ? *flag : Value();
        };
        QCOMPARE(overShare(read(plain)), Value());
        const Value before = read(movie);
        QCOMPARE(*before.find(u"creationDateFs"), Value("2026-12-17T22:40:49Z"));
        QCOMPARE(overShare(before), Value(true));
        QCOMPARE(*before.find(u"canStoreCreationDate"), Value(true));

        const QString newDate = QStringLiteral("2024-05-01T09:30:00+09:00");
        runTask(m_channel->invokeMethod(
            "planChanges",
            ValueMap{{"batchId", "share-batch"},
                     {"changes",
                      ValueList{ValueMap{{"filePath", movie},
                                         {"newDate", newDate},
                                         {"expectedIdentity", *before.find(u"fileIdentity")}}}}}));
        // The reply to the change has the date alone and does not say that it is the share's. That
        // is learnt from the read that follows.
        QCOMPARE(
            change(movie, newDate, "share-batch"),
            Value(ValueMap{{"metadata", ValueList{}}, {"creationDateFs", "2024-05-01T00:30:00Z"}}));
        const Value after = read(movie);
        QCOMPARE(*after.find(u"creationDateFs"), Value("2024-05-01T00:30:00Z"));
        QCOMPARE(overShare(after), Value(true));
        runTask(m_channel->invokeMethod(
            "finishChanges", ValueMap{{"batchId", "share-batch"}, {"changes", ValueList{}}}));
    }

    // A batch of several movies, then undo: every movie has again the very creation date it had,
    // to the 100 ns tick, and nothing else of it changed; the batch is listed as undone.
    void undoPutsBackTheExactDates() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        // The exact comparison below needs the raw bytes from getfattr. The bridge's replies give
        // whole seconds and could not show a lost tick.
        if (!NtfsVolume::getfattrSkipReason().isEmpty()) {
            QSKIP(qPrintable(NtfsVolume::getfattrSkipReason()));
        }
        freshJournal();
        const QStringList movies{copyToVolume("creationdate_colon.mov"),
                                 copyToVolume("creationdate_nocolon.mov"),
                                 copyToVolume("phone_layout.mov")};
        QList<QByteArray> createdBefore;
        QList<FileSnapshot> before;
        for (const QString& movie : movies) {
            createdBefore << NtfsVolume::creationTimeBytesByGetfattr(movie);
            before << FileSnapshot::of(movie);
        }
        for (const QString& movie : movies) {
            // One id for three separate calls makes them one batch, although no plan was sent.
            change(movie, "2024-05-01T09:30:00+09:00", "batch-1");
        }

        // No batchId is given, so the bridge chooses the batch. The journal is new and holds only
        // batch-1, which is what the reply must name.
        const Value reply = runTask(m_channel->invokeMethod("undoBatch", ValueMap{}));

        QCOMPARE(reply.find(u"batchId")->toString(), "batch-1");
        const ValueList& files = reply.find(u"files")->toList();
        QCOMPARE(files.size(), movies.size());
        for (const Value& file : files) {
            QCOMPARE(file.find(u"result")->toString(), "restored");
        }
        for (qsizetype i = 0; i < movies.size(); ++i) {
            QCOMPARE(NtfsVolume::creationTimeBytesByGetfattr(movies[i]), createdBefore[i]);
            QCOMPARE(FileSnapshot::of(movies[i]), before[i]);
        }
        const ValueList batches = listBatches().find(u"batches")->toList();
        // The undo is journaled as a batch of its own that points to the first through undoOf. The
        // first batch stays in the list, marked as undone, and is not removed.
        QCOMPARE(batches.size(), 2u);
        QCOMPARE(*batches[0].find(u"batchId"), Value("batch-1"));
        QCOMPARE(*batches[0].find(u"changedCount"), Value(3));
        QCOMPARE(*batches[0].find(u"undone"), Value(true));
        QCOMPARE(*batches[1].find(u"undoOf"), Value("batch-1"));
        QCOMPARE(*batches[1].find(u"undone"), Value(false));
    }

    // Where the journal cannot be written the change stops before the file is touched, and the
    // error says that the journal is the reason and where it is.
    void unwritableJournalStopsTheChange() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        // The journal gets a read-only volume to itself, while the movie goes to the writable
        // m_volume. A refusal can then only be due to the journal.
        NtfsVolume stateVolume(NtfsVolume::Access::ReadOnly);
        if (!stateVolume.isMounted()) {
            QSKIP(qPrintable(stateVolume.skipReason()));
        }
        useJournalIn(stateVolume.mountPoint());
        const QString movie = copyToVolume("creationdate_colon.mov");
        const auto createdBefore = files::readCreationTime(movie);
        const FileSnapshot before = FileSnapshot::of(movie);
        try {
            change(movie, "2024-05-01T09:30:00+09:00");
            QFAIL("the change must be refused");
        } catch (const engine::ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("ERROR"));
            QCOMPARE(error.message(), QStringLiteral("Failed to change creation date"));
            const QString details = error.details().toText();
            // Asks for three things in the text: that the journal is the cause, that the file was
            // left alone and the folder in which the journal should be.
            QVERIFY2(details.contains("journal") && details.contains("nothing was changed") &&
                         details.contains(stateVolume.mountPoint() + "/dalvane"),
                     qPrintable(details));
        }
        // Replaces the bridge before stateVolume goes out of scope. m_bridge outlives this test
        // and would otherwise keep a journal path on a volume that is no longer mounted.
        freshJournal();
        QCOMPARE(files::readCreationTime(movie), createdBefore);
        QCOMPARE(FileSnapshot::of(movie), before);
    }

    // A line cut short by a crash and a line edited by hand are skipped with a warning each, the
    // next record still lands on a line of its own, and a change whose outcome was never written
    // (the program died right after the write) is undone like any other.
    void damagedJournalAndInterruptedChange() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString journal = freshJournal();
        const QString interrupted = copyToVolume("creationdate_colon.mov");
        const auto createdBefore = files::readCreationTime(interrupted);
        change(interrupted, "2024-05-01T09:30:00+09:00", "crashed");
        QFile file(journal);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One change leaves two lines, the intent first and then its outcome. The next checks make
        // sure of that order before the lines are taken apart.
        const QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        QVERIFY(lines[0].contains("\"intent\"") && lines[1].contains("\"outcome\""));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Three pieces are written back: a line whose batch is a number, the good intent, and half
        // of the outcome without a line end. The last stands for a crash in the middle of a write
        // and leaves the intent without an outcome.
        file.write("{\"record\": \"intent\", \"batch\": 12}\n" + lines[0] + "\n" +
                   lines[1].left(lines[1].size() / 2));
        file.close();

        const QString later = copyToVolume("creationdate_nocolon.mov");
        // This change has to begin on a new line. Joined to the cut one, its intent would be
        // unreadable and the batch would be missing from the list below.
        change(later, "2023-11-20T18:05:42+0100", "later");

        const Value listed = listBatches();
        // One warning for the edited line and one for the cut line. The two records of the later
        // change add none.
        QCOMPARE(listed.find(u"warnings")->toList().size(), 2u);
        const ValueList batches = listed.find(u"batches")->toList();
        QCOMPARE(batches.size(), 2u);
        // The intent survived and its outcome did not, so the file counts as interrupted. It still
        // needs an undo, because the date may have been written.
        QCOMPARE(*batches[0].find(u"interruptedCount"), Value(1));
        QCOMPARE(*batches[0].find(u"needsUndo"), Value(true));
        QCOMPARE(*batches[1].find(u"changedCount"), Value(1));

        // Names the batch, since a later one exists and the older one is meant.
        const Value undone =
            runTask(m_channel->invokeMethod("undoBatch", ValueMap{{"batchId", "crashed"}}));
        QCOMPARE(*undone.find(u"files")->toList()[0].find(u"result"), Value("restored"));
        QCOMPARE(files::readCreationTime(interrupted), createdBefore);
        // Put back, the batch needs no undo any more; the one after it still does.
        const ValueList after = listBatches().find(u"batches")->toList();
        QCOMPARE(*after[0].find(u"needsUndo"), Value(false));
        QCOMPARE(*after[1].find(u"needsUndo"), Value(true));
    }

    // The modification time is read only when asked for, and a change of both dates reports each:
    // on tmpfs the creation date fails with its reason while the modification time lands; a change
    // that sets neither fails with the one reason.
    void eachDateOfAChangeIsReportedOnItsOwn() {
        // /dev/shm is normally a tmpfs, which takes a modification time but no creation date. That
        // gives a change in which one half works and the other does not.
        const QTemporaryDir tmpfs(QStringLiteral("/dev/shm/dalvane-XXXXXX"));
        if (!tmpfs.isValid()) {
            QSKIP("/dev/shm is not available");
        }
        const QString movie = tmpfs.filePath("clip.mov");
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
        // A plain read leaves the key out altogether, so callers that do not ask for the
        // modification time see the same reply as before.
        QVERIFY(read(movie).find(u"modificationDateFs") == nullptr);
        const Value withTime = runTask(m_channel->invokeMethod(
            "getMovAllMetadata", ValueMap{{"filePath", movie}, {"modificationTime", true}}));
        QCOMPARE(withTime.find(u"modificationDateFs")->toString(),
                 QFileInfo(movie).lastModified().toUTC().toString(Qt::ISODate));
        QCOMPARE(*withTime.find(u"canSetModificationTime"), Value(true));
        // setCreationDate is left out here, and the creation date is tried all the same: it is on
        // unless it is set to false.
        const ValueMap both{{"filePath", movie},
                            {"newDate", "2024-05-01T09:30:00+09:00"},
                            {"setModificationTime", true}};

        const Value reply = runTask(m_channel->invokeMethod("changeFileCreationDate", both));

        // The call returns normally because one of the two dates was set. The one that failed is
        // named in the reply with its reason.
        QVERIFY2(reply.find(u"creationDateFailure")->toString().contains("tmpfs"),
                 qPrintable(reply.toText()));
        QVERIFY(reply.find(u"modificationTimeFailure") == nullptr);
        // 09:30 at +09:00 is 00:30 UTC. The time is compared to the millisecond, so the new
        // modification time must have no fraction left over from the old one.
        QCOMPARE(QFileInfo(movie).lastModified().toUTC(),
                 QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC));
        ValueMap gone = both;
        // ValueMap keeps its pairs in the order written, and filePath is the first pair in both.
        // Putting another pair in front of it would change the wrong argument here.
        gone.front().second = tmpfs.filePath("gone.mov");
        try {
            runTask(m_channel->invokeMethod("changeFileCreationDate", gone));
            QFAIL("a change that sets nothing fails");
        } catch (const engine::ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("ERROR"));
            // Both dates fail for the same reason, a missing file, and the reason is given once
            // and not once for each date.
            QCOMPARE(error.details().toString(), QStringLiteral("No such file or directory"));
        }
    }

private:
    // A bridge with a journal of its own for the test that calls it; the journal's path.
    QString freshJournal() {
        // The counter goes up first, so the folders are named 1, 2, 3 and so on and no two calls
        // share a journal. Nothing creates the folder here; that is left to the writing of the
        // first record.
        return useJournalIn(m_stateHome.filePath(QString::number(++m_journals)));
    }

    // Answers with a new bridge whose journal is where it would be in the state folder
    // `stateHome`. Called between calls only: no call is in flight.
    QString useJournalIn(const QString& stateHome) {
        const QString path = stateHome + "/dalvane/journal.jsonl";
        // The new bridge is built before the old one is destroyed. The handler in initTestCase
        // looks at m_bridge on each call, so the next call already goes to the new bridge.
        m_bridge = std::make_unique<host::MetadataBridge>(host::journal::JournalFile(path));
        return path;
    }

    // A coroutine that takes the call by value, so that the task lives in its frame until the
    // answer comes. The two lists are held by reference and must outlive it. An error from the
    // call leaves it before an arrival is noted.
    static QCoro::Task<> answerInto(QCoro::Task<Value> call, int index, QList<int>& arrivals,
                                    QList<Value>& answers) {
        answers[index] = co_await call;
        // Noted after the answer is stored, so once the number of arrivals is complete the answers
        // are in place too.
        arrivals << index;
    }

    // Gives an empty array if the file cannot be opened, so a journal that does not exist looks
    // like one without records.
    static QByteArray contentsOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Value listBatches() { return runTask(m_channel->invokeMethod("listBatches", Value())); }

    // Sends filePath alone and waits for the reply. Tests that need another argument, such as
    // modificationTime, invoke the method themselves.
    Value read(const QString& path) {
        return runTask(m_channel->invokeMethod("getMovAllMetadata", ValueMap{{"filePath", path}}));
    }

    Value change(const QString& path, const QString& newDate, const QString& batchId = {}) {
        ValueMap arguments{{"filePath", path}, {"newDate", newDate}};
        // Without an id the key is left out and not sent empty, so the bridge sees a change for
        // which the caller named no batch.
        if (!batchId.isEmpty()) {
            arguments.emplace_back("batchId", batchId);
        }
        return runTask(m_channel->invokeMethod("changeFileCreationDate", arguments));
    }

    // Callers check m_volume->isMounted() first and skip without it.
    QString copyToVolume(const QString& name) {
        // The running number keeps the names apart, as in 1-creationdate_colon.mov and
        // 2-creationdate_colon.mov. QFile::copy does not overwrite, so a name used twice would
        // fail.
        QString target = m_volume->mountPoint() + "/" + QString::number(++m_copies) + "-" + name;
        if (!QFile::copy(fixture(name), target)) {
            // Ends the whole run. QVERIFY cannot be used here, because on failure it returns
            // without a value and this method has to return a string.
            qFatal("cannot copy %s to the test volume", qPrintable(name));
        }
        return target;
    }

    // Gone after the engine whose platform thread calls it.
    std::unique_ptr<host::MetadataBridge> m_bridge;
    std::unique_ptr<engine::Engine> m_engine;
    // Declared after the engine and so destroyed before it, since it was made with the engine's
    // messenger.
    std::unique_ptr<engine::MethodChannel> m_channel;
    std::unique_ptr<NtfsVolume> m_volume;
    QTemporaryDir m_stateHome;
    int m_journals = 0;
    int m_copies = 0;
};

// Runs the tests with an event loop but without a GUI application, so no display is needed. The
// loop is needed for the channel's answers.
QTEST_GUILESS_MAIN(TestMetadataBridge)
#include "tst_metadata_bridge.moc"
