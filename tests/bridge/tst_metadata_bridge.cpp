// The host's metadata bridge answering through the real channel: what it reads from fixture movies,
// how it refuses bad arguments, and what a creation-date change does on real file systems.
#include "core/protocol.h"
#include "engine/engine.h"
#include "engine/failure.h"
#include "host/bridge/metadata_bridge.h"
#include "platform/files/creation_date.h"
#include "tests/support/ntfs_volume.h"
#include "tests/support/run_task.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace dalvane;
using dalvane::engine::Value;
using dalvane::engine::ValueList;
using dalvane::engine::ValueMap;
using dalvane::testing::NtfsVolume;
using dalvane::testing::runTask;

// Lets a Value be a column of a test data table, as badArguments_data() needs; Qt requires the
// macro outside any namespace.
Q_DECLARE_METATYPE(dalvane::engine::Value)

namespace {

// The directory macro is joined to "/" by the preprocessor's literal concatenation, so the build
// has to define it as a quoted string.
QString fixture(const QString& name) {
    return QStringLiteral(DALVANE_FIXTURES_DIR "/") + name;
}

// What must not change when only the creation date is written.
struct Untouched {
    QByteArray hash;
    struct timespec modified {};
    qint64 size = 0;

    // A file that cannot be opened or examined leaves the defaults in place: no hash, zero time,
    // zero size. Two snapshots of a missing file are therefore equal, which the missing-path row
    // of refusedWrites() relies on.
    static Untouched of(const QString& path) {
        Untouched state;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            state.hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            state.modified = info.st_mtim;
            state.size = info.st_size;
        }
        return state;
    }
    // timespec has no equality operator of its own, so seconds and nanoseconds are compared one by
    // one. Access time is left out, since reading the file for the hash may itself move it.
    bool operator==(const Untouched& other) const {
        return hash == other.hash && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

} // namespace

// One engine, one channel and one NTFS volume serve the whole run. Tests that write to the shared
// volume work on a fresh copy of a fixture, so they do not depend on each other's order. A
// function ending in _data fills the table whose rows Qt Test feeds, one at a time, to the
// function of the same name without the suffix.
class TestMetadataBridge : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test. The handler is set through a channel object
    // that is gone at the end of the statement, so the registration has to outlive that object.
    // m_channel has the same name and messenger and is the calling side. The volume may fail to
    // mount without failing the run: the tests that need it ask isMounted() themselves.
    void initTestCase() {
        m_engine = std::make_unique<engine::Engine>();
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler(&host::MetadataBridge::handleMethodCall);
        m_channel = std::make_unique<engine::MethodChannel>(core::protocol::channelName,
                                                            m_engine->messenger());
        m_volume = std::make_unique<NtfsVolume>();
    }

    void readsTheMoviesMetadataAndCreationDate() {
        const Value reply = read(fixture("creationdate_colon.mov"));
        QVERIFY(reply.isStringKeyedMap());
        // Pins the reply to three keys, the ones looked up below; a key added to the reply has to
        // be added here too.
        QCOMPARE(reply.toMap().size(), 3u);
        // ffmpeg leaves the movie header's time at zero when it is given none.
        QCOMPARE(reply.find(u"movieHeaderCreationDate")->toString(), "1904-01-01T00:00:00Z");
        const ValueList& entries = reply.find(u"metadata")->toList();
        // Compared as a whole map, so a missing or additional part fails as well, while the
        // position in the list is left open. The value keeps the +09:00 offset stored in the movie
        // instead of being turned into UTC.
        const Value expected(ValueMap{{"format", "com.apple.quicktime.mdta"},
                                      {"commonKey", "creationDate"},
                                      {"identifier", "com.apple.quicktime.creationdate"},
                                      {"value", "2024-05-01T09:30:00+09:00"}});
        QVERIFY(std::find(entries.begin(), entries.end(), expected) != entries.end());
        for (const Value& entry : entries) {
            // Every part is a string, and absent parts are left out rather than sent empty.
            for (const auto& [key, value] : entry.toMap()) {
                QVERIFY(key.isString() && value.isString() && !value.toString().isEmpty());
            }
        }
        // The fixtures sit on the build machine's disk; whether it keeps birth times is its own
        // business, but whatever comes back is a whole-second UTC date or nothing.
        const QString created = reply.find(u"creationDateFs")->toString();
        // The anchors refuse anything beyond whole seconds and Z: 2024-05-01T00:30:00Z passes,
        // 2024-05-01T00:30:00.000Z and 2024-05-01T09:30:00+09:00 do not.
        QVERIFY2(created.isEmpty() || QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")
                                          .match(created)
                                          .hasMatch(),
                 qPrintable(created));
    }

    // Sent as the file holds it, placeholders included: what counts as a recording date is the
    // record's rule, not the reader's.
    void sendsTheMovieHeaderCreationDate_data() {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QString>("expected");
        QTest::newRow("MP4") << "header_only.mp4"
                             << "2023-06-10T08:15:30Z";
        QTest::newRow("MOV") << "header_only.mov"
                             << "2021-09-01T12:00:00Z";
        // Movie header times count seconds from the start of 1904 in UTC, so a zero field comes
        // out as that date rather than as an absent key.
        QTest::newRow("zero") << "header_zero.mp4"
                              << "1904-01-01T00:00:00Z";
    }
    void sendsTheMovieHeaderCreationDate() {
        QFETCH(QString, movie);
        QFETCH(QString, expected);
        const Value reply = read(fixture(movie));
        // Checked before the next line dereferences it, so an absent key fails this row instead of
        // crashing the run.
        QVERIFY(reply.find(u"movieHeaderCreationDate") != nullptr);
        QCOMPARE(reply.find(u"movieHeaderCreationDate")->toString(), expected);
        // The list is there but empty, which shows that the header date travels apart from the
        // metadata entries.
        QVERIFY(reply.find(u"metadata")->toList().empty());
    }

    // The same date stored under two formats must not be merged into one entry. The entries are
    // filtered by value and their formats collected in the order sent, so a merged pair, a swapped
    // pair and a third copy would each fail the comparison.
    void oneDatumInTwoFormatsGivesTwoEntriesInFormatOrder() {
        const Value reply = read(fixture("two_formats.mov"));
        const ValueList& entries = reply.find(u"metadata")->toList();
        QStringList formatsOfTheDate;
        for (const Value& entry : entries) {
            // Entries may lack a value, since absent parts are left out, so the pointer is tested
            // before use.
            if (entry.find(u"value") &&
                entry.find(u"value")->toString() == u"2018-08-08T08:08:08+08:00") {
                formatsOfTheDate << entry.find(u"format")->toString();
            }
        }
        QCOMPARE(formatsOfTheDate,
                 (QStringList{"com.apple.quicktime.mdta", "com.apple.quicktime.udta"}));
    }

    void nothingToReadGivesTheEmptyAnswer_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/clip.mov");
        // An empty string is still a string, so it gets past the argument check that turns away a
        // number, and then finds no file.
        QTest::newRow("empty path passes the checks") << QString();
    }
    void nothingToReadGivesTheEmptyAnswer() {
        QFETCH(QString, path);
        // Nothing readable is an ordinary reply, not an error. The comparison covers the whole
        // map: creationDateFs is present as an empty string, while movieHeaderCreationDate is
        // missing altogether.
        QCOMPARE(read(path), Value(ValueMap{{"metadata", ValueList{}}, {"creationDateFs", ""}}));
    }

    // The expected message depends on the method alone: every refused get says "Missing filePath",
    // and every refused change says "Missing arguments", even when the argument is present but
    // malformed. The paths in the table point at a real fixture, so a refusal cannot be blamed on
    // a missing file.
    void badArguments_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Value>("arguments");
        QTest::addColumn<QString>("message");
        const QString get = QStringLiteral("getMovAllMetadata");
        const QString change = QStringLiteral("changeFileCreationDate");
        const QString path = fixture("creationdate_colon.mov");
        QTest::newRow("get: no arguments") << get << Value() << "Missing filePath";
        QTest::newRow("get: not a map") << get << Value(ValueList{path}) << "Missing filePath";
        // filePath is valid here; the integer key beside it is enough to have the whole map
        // refused.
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
        // Differs from a date that changeSetsTheCreationDateAndNothingElse() accepts only by its
        // ".000", so even a zero fraction is refused.
        QTest::newRow("change: fraction of a second")
            << change
            << Value(ValueMap{{"filePath", path}, {"newDate", "2024-05-01T09:30:00.000+09:00"}})
            << "Missing arguments";
        QTest::newRow("change: no zone")
            << change << Value(ValueMap{{"filePath", path}, {"newDate", "2024-05-01T09:30:00"}})
            << "Missing arguments";
        QTest::newRow("change: newDate is a number")
            << change << Value(ValueMap{{"filePath", path}, {"newDate", 1714523400}})
            << "Missing arguments";
    }
    void badArguments() {
        QFETCH(QString, method);
        QFETCH(Value, arguments);
        QFETCH(QString, message);
        try {
            runTask(m_channel->invokeMethod(method, arguments));
            // Reached only when the call returns normally. An exception of another type is not
            // caught here, so it fails the test too.
            QFAIL("bad arguments must be refused");
        } catch (const engine::ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("BAD_ARGS"));
            QCOMPARE(error.message(), message);
            // Null details set a refused argument apart from a failed write, which carries a text
            // there.
            QVERIFY(error.details().isNull());
        }
    }

    void otherMethodNamesAreNotImplemented_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("letter case differs") << QStringLiteral("getmovallmetadata");
        QTest::newRow("unknown") << QStringLiteral("deleteMovie");
    }
    // The arguments would suit getMovAllMetadata, so only the name can cause the error. Names
    // match by exact case, and an unknown one gives an exception of its own rather than a
    // ChannelError with a code.
    void otherMethodNamesAreNotImplemented() {
        QFETCH(QString, method);
        QVERIFY_THROWS_EXCEPTION(engine::MissingImplementationError,
                                 runTask(m_channel->invokeMethod(
                                     method, ValueMap{{"filePath", fixture("no_metadata.mov")}})));
    }

    // The expected column is the same instant in UTC: 09:30 at +09:00 is 00:30, 18:05:42 at +0100
    // is 17:05:42, and 06:15 at -07:00 is 13:15. Offsets are accepted with or without the colon.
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
        // Taken after the copy, which sets a modification time of its own, and before the change.
        const Untouched before = Untouched::of(movie);

        const Value reply = change(movie, newDate);

        // The reply to a change has the shape of a read: the new date together with the movie's
        // metadata.
        QCOMPARE(reply.find(u"creationDateFs")->toString(), expected);
        QVERIFY(!reply.find(u"metadata")->toList().empty());
        // Reads the date a second time through the volume helper instead of the bridge, so a
        // bridge that merely echoed the requested date would fail here.
        QCOMPARE(NtfsVolume::creationTimeByGetfattr(movie),
                 std::optional(QDateTime::fromString(expected, Qt::ISODate)));
        QVERIFY(Untouched::of(movie) == before);
    }

    void refusedArgumentsLeaveTheFileUntouched() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString movie = copyToVolume("creationdate_nocolon.mov");
        // Read directly through the platform function, before and after, so the comparison does
        // not depend on the channel that is refusing the call.
        const auto createdBefore = files::readCreationDate(movie);
        QVERIFY_THROWS_EXCEPTION(engine::ChannelError,
                                 change(movie, "2024-05-01T09:30:00.000+09:00"));
        QCOMPARE(files::readCreationDate(movie), createdBefore);
    }

    // The details column is a fragment that the error's details must contain, not the full text.
    // Two rows use the C library's English messages for ENOENT and EROFS, so a translated message
    // would not match.
    void refusedWrites_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("details");
        QTest::newRow("path that does not exist") << "missing"
                                                  << "No such file or directory";
        QTest::newRow("file system without creation dates") << "local"
                                                            << "cannot";
        QTest::newRow("read-only NTFS volume") << "readonly"
                                               << "Read-only file system";
    }
    void refusedWrites() {
        QFETCH(QString, where);
        QFETCH(QString, details);
        QString movie;
        std::unique_ptr<NtfsVolume> readOnly;
        // Created under the working directory, so the "local" row runs on whatever file system
        // that is and expects it to refuse creation dates. The directory is removed when the row
        // ends.
        QTemporaryDir local(QDir::currentPath() + "/bridge-XXXXXX");
        if (where == u"missing") {
            movie = QStringLiteral("/nonexistent/clip.mov");
        } else if (where == u"local") {
            movie = local.filePath("clip.mov");
            QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
        } else {
            // A volume of its own, because remounting the shared one read-only would break later
            // copies to it. The pointer is declared outside this branch so that the volume stays
            // mounted until the last comparison.
            readOnly = std::make_unique<NtfsVolume>();
            if (!readOnly->isMounted()) {
                QSKIP(qPrintable(readOnly->skipReason()));
            }
            movie = readOnly->mountPoint() + "/clip.mov";
            QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
            // Has to follow the copy, which a read-only volume would refuse.
            QVERIFY2(readOnly->remountReadOnly(), qPrintable(readOnly->skipReason()));
        }
        const Untouched before = Untouched::of(movie);
        try {
            // The date is well formed, so the refusal comes from the write and not from the
            // argument check; the code is ERROR here, not BAD_ARGS.
            change(movie, "2024-05-01T09:30:00+09:00");
            QFAIL("the write must be refused");
        } catch (const engine::ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("ERROR"));
            QCOMPARE(error.message(), QStringLiteral("Failed to change creation date"));
            QVERIFY2(error.details().isString() && error.details().toString().contains(details),
                     qPrintable(error.details().toText()));
        }
        QVERIFY(Untouched::of(movie) == before);
    }

private:
    Value read(const QString& path) {
        return runTask(m_channel->invokeMethod("getMovAllMetadata", ValueMap{{"filePath", path}}));
    }

    Value change(const QString& path, const QString& newDate) {
        return runTask(m_channel->invokeMethod("changeFileCreationDate",
                                               ValueMap{{"filePath", path}, {"newDate", newDate}}));
    }

    // Callers check m_volume->isMounted() first and skip without it.
    QString copyToVolume(const QString& name) {
        // QFile::copy does not overwrite, so the counter gives each copy its own name: the four
        // rows that copy creationdate_colon.mov get prefixes 1- to 4- in a full run.
        const QString target =
            m_volume->mountPoint() + "/" + QString::number(++m_copies) + "-" + name;
        if (!QFile::copy(fixture(name), target)) {
            // Qt Test's checking macros leave with a bare return, which a function returning a
            // QString cannot use, so a failed copy ends the whole run.
            qFatal("cannot copy %s to the test volume", qPrintable(name));
        }
        return target;
    }

    // Members are destroyed in reverse order, so the channel goes before the engine whose
    // messenger it was built on.
    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<engine::MethodChannel> m_channel;
    std::unique_ptr<NtfsVolume> m_volume;
    int m_copies = 0;
};

// Provides a main() with a QCoreApplication and no GUI, so no display is needed. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMetadataBridge)
#include "tst_metadata_bridge.moc"
