// The selection controller driven through the real service, channel and host bridge, with a
// scripted file dialog: picks and the limit, removals, and batches on a real NTFS volume.
#include "core/metadata_service.h"
#include "core/movie_status.h"
#include "core/protocol.h"
#include "engine/engine.h"
#include "host/bridge/metadata_bridge.h"
#include "platform/files/creation_date.h"
#include "state/service_container.h"
#include "state/transient_notifications.h"
#include "tests/support/fixtures.h"
#include "tests/support/ntfs_volume.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_file_dialog.h"
#include "ui/controller/main_view_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace dalvane;
using dalvane::testing::fixture;
using dalvane::testing::NtfsVolume;
using dalvane::testing::runTask;
using dalvane::testing::ScriptedFileDialog;

namespace {

using Notice = std::pair<QString, QString>;

// A record the service never makes, stored straight into the selection.
core::FileRecord record(bool changeable, std::optional<QString> recordingDateStr = {},
                        std::optional<QString> timezone = {}) {
    core::FileRecord made;
    made.verdict.creationDate.canChange = changeable;
    if (recordingDateStr || timezone) {
        made.verdict.recording = core::RecordingDate{
            {}, recordingDateStr.value_or(QString()), timezone.value_or(QString()), {}};
    }
    return made;
}

} // namespace

class TestMainViewController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The switch's setting goes to a test location, never to the user's.
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("Dalvane"), QStringLiteral("Dalvane")).clear();
        QVERIFY(m_stateHome.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_stateHome.path()));
        m_volume = std::make_unique<NtfsVolume>();
        QVERIFY(m_movies.isValid());
        // Twelve distinct movies on the local disk for picking.
        for (int i = 0; i < 12; ++i) {
            const QString path =
                m_movies.filePath(QStringLiteral("clip%1.mov").arg(i, 2, 10, QChar('0')));
            QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), path));
            m_local << path;
        }
    }

    void init() {
        // A journal of each test's own: what an earlier test changed is no batch left to undo here.
        const QString stateHome = m_stateHome.filePath(
            QString::fromLatin1(QTest::currentTestFunction()) + u'-' + QString::number(++m_tests));
        QVERIFY(QDir().mkpath(stateHome));
        qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome));
        m_bridge =
            std::make_unique<host::MetadataBridge>(host::journal::JournalFile::atDefaultLocation());
        m_engine = std::make_unique<engine::Engine>();
        installBridge();
        state::ServiceContainer::instance().clear();
        state::ServiceContainer::instance().put(std::make_unique<core::MetadataService>());
        m_dialog = ScriptedFileDialog::install();
        m_controller = std::make_unique<ui::MainViewController>(nullptr);
        // The controller's first question, for a batch of an earlier run, is answered before a
        // test puts a host of its own in the bridge's place.
        settle();
        m_notices.clear();
        m_noticeConnection = connect(&state::TransientNotifications::instance(),
                                     &state::TransientNotifications::requested, this,
                                     [this](const QString& title, const QString& message) {
                                         m_notices.append({title, message});
                                     });
    }

    void cleanup() {
        disconnect(m_noticeConnection);
        m_controller.reset();
        state::ServiceContainer::instance().clear();
        m_engine.reset();
        m_bridge.reset();
    }

    void constructionNeedsTheMetadataService() {
        state::ServiceContainer::instance().clear();
        QVERIFY_THROWS_EXCEPTION(state::ServiceNotFound, ui::MainViewController(nullptr));
    }

    void dialogAsksForMoviesAndCancelChangesNothing() {
        QSignalSpy changes(m_controller->files(), &state::ObservableOrderedMap::changed);
        m_dialog->cancelNext();
        runTask(m_controller->selectFiles());
        settle();
        QCOMPARE(m_controller->files()->count(), 0);
        QCOMPARE(changes.count(), 0);
        QVERIFY(m_notices.isEmpty());
        QCOMPARE(m_dialog->requests().size(), 1);
        const open_file_dialog::OpenFilesRequest request = m_dialog->requests().first();
        QCOMPARE(request.groups.size(), 2);
        // It starts on every movie type Dalvane reads.
        QCOMPARE(request.groups.first().label, QStringLiteral("Movies"));
        QCOMPARE(request.groups.first().extensions, (QStringList{"mov", "mp4", "m4v", "3gp"}));
        QCOMPARE(request.groups.last().extensions, QStringList{"mov"});
        QVERIFY(request.allowMultiple);
        QVERIFY(!request.allowFolders);
    }

    void failingDialogFailsTheSelection() {
        m_dialog->failNext("no display");
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(m_controller->selectFiles()));
        QCOMPARE(m_controller->files()->count(), 0);
    }

    void limit_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QString>("limit"); // empty: none shown
        QTest::addColumn<QStringList>("expected");
        const QStringList local = m_local;
        QTest::newRow("3 new files after 0, in read order")
            << 0 << local.mid(0, 3) << "" << local.mid(0, 3);
        QTest::newRow("7 selected and 5 picked: the first 3 are added, the others named")
            << 7 << local.mid(7, 5)
            << "You can select up to 10 files only. Not added: clip10.mov, clip11.mov."
            << local.mid(0, 10);
        QTest::newRow("10 selected and 1 picked: nothing is added")
            << 10 << local.mid(10, 1)
            << "You can select up to 10 files only. Not added: clip10.mov." << local.mid(0, 10);
        QTest::newRow("6 selected and the same 6 again: replaced in place, none missing")
            << 6 << local.mid(0, 6) << "You can select up to 10 files only." << local.mid(0, 6);
        QTest::newRow("many left out: the first three and how many more")
            << 5 << local
            << "You can select up to 10 files only. Not added: clip05.mov, "
               "clip06.mov, clip07.mov and 4 more."
            << local.mid(0, 5);
        QTest::newRow("exactly 10 is no limit") << 4 << local.mid(4, 6) << "" << local.mid(0, 10);
    }
    void limit() {
        QFETCH(int, selected);
        QFETCH(QStringList, picked);
        QFETCH(QString, limit);
        QFETCH(QStringList, expected);
        select(m_local.mid(0, selected));
        QCOMPARE(m_controller->files()->count(), selected);
        m_notices.clear();
        QSignalSpy changes(m_controller->files(), &state::ObservableOrderedMap::changed);

        select(picked);

        QCOMPARE(m_controller->files()->keys(), expected);
        const QList<Notice> shown{{QStringLiteral("Limit"), limit}};
        QCOMPARE(m_notices, limit.isEmpty() ? QList<Notice>() : shown);
        const int kept = std::min<int>(static_cast<int>(picked.size()), std::max(0, 10 - selected));
        QCOMPARE(changes.count(), kept); // every kept path was read again and stored
    }

    // Files the application is asked to open together (the command line) are one batch: a folder
    // gives its movies, a movie met twice counts once, and the limit counts the whole batch.
    void openRequestsAddTheirMoviesAsOneBatch() {
        QCoreApplication::postEvent(QCoreApplication::instance(),
                                    new QFileOpenEvent(m_movies.path()));
        QCoreApplication::postEvent(QCoreApplication::instance(), new QFileOpenEvent(m_local[0]));
        QTRY_COMPARE(m_notices.size(), 1);
        settle();

        QCOMPARE(m_controller->files()->keys(), m_local.mid(0, 10));
        QCOMPARE(m_notices, QList<Notice>({{"Limit", "You can select up to 10 files only. Not "
                                                     "added: clip10.mov, clip11.mov."}}));
    }

    void newPathsTakeTheirPlacesAsTheirReadsComplete() {
        // A host that answers the reads in reverse order of the calls.
        std::vector<std::pair<engine::MethodCall, engine::MethodResult>> held;
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler(
                [this, &held](const engine::MethodCall& call, const engine::MethodResult& result) {
                    held.emplace_back(call, result);
                    if (held.size() == 3) {
                        for (auto it = held.rbegin(); it != held.rend(); ++it) {
                            m_bridge->handleMethodCall(it->first, it->second);
                        }
                        held.clear();
                    }
                });
        m_controller->addFiles(m_local.mid(0, 3));
        QTRY_COMPARE(m_controller->files()->count(), 3);
        QCOMPARE(m_controller->files()->keys(), (QStringList{m_local[2], m_local[1], m_local[0]}));
    }

    void removeFileNotifiesEvenWhenAbsent() {
        select(m_local.mid(0, 2));
        QSignalSpy changes(m_controller->files(), &state::ObservableOrderedMap::changed);
        m_controller->removeFile(m_local[0]);
        m_controller->removeFile(QStringLiteral("/not/selected.mov"));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(m_controller->files()->keys(), QStringList{m_local[1]});
    }

    void countsOnlyChangeableRecords() {
        auto* files = m_controller->files();
        files->store("/a.mov", record(true));
        files->store("/b.mov", record(false, "2024-05-01T09:30:00", "+09:00"));
        files->store("/d.mov", {});
        QCOMPARE(m_controller->changeableCount(), 1);
        QVERIFY(m_controller->canChangeCreationDate());
        files->remove("/a.mov");
        QCOMPARE(m_controller->changeableCount(), 0);
        QVERIFY(!m_controller->canChangeCreationDate());
    }

    // A dropped folder gives the movies directly inside it as the command line's search finds
    // them: not those of its subfolders, not a link to a movie elsewhere, not a file of another
    // type; a file with a movie's name that cannot be read has its row and says why, as it does
    // when named directly.
    void aDroppedFolderGivesItsOwnMoviesOnly() {
        const QTemporaryDir dir;
        const QString folder = dir.filePath("card");
        QVERIFY(QDir().mkpath(folder + "/sub"));
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), folder + "/clip.mov"));
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), folder + "/sub/deep.mov"));
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), folder + "/notes.txt"));
        QVERIFY(QFile::link(m_local[0], folder + "/link.mov"));
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "/pipe.mov").constData(), 0600), 0);

        m_controller->addDropped({QUrl::fromLocalFile(folder)});
        QTRY_COMPARE(m_controller->files()->count(), 2);
        settle();

        QStringList added = m_controller->files()->keys();
        added.sort();
        QCOMPARE(added, (QStringList{folder + "/clip.mov", folder + "/pipe.mov"}));
        const core::FileRecord pipe = m_controller->files()->value(folder + "/pipe.mov");
        QCOMPARE(core::movieStatus(pipe), core::MovieStatus::Unreadable);
        QVERIFY(pipe.unreadableReason.has_value() && !pipe.unreadableReason->isEmpty());
        QVERIFY(!pipe.verdict.canChange());
        QVERIFY(m_notices.isEmpty());
    }

    // A folder swapped for a link to another between the search and the reads: the movie there
    // is not the one found and is not added; a movie named directly still is.
    void aFolderSwappedForALinkAfterTheSearchIsNotAdded() {
        const QTemporaryDir dir;
        const QString folder = dir.filePath("card");
        const QString outside = dir.filePath("outside");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(outside));
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), folder + "/clip.mov"));
        QVERIFY(QFile::copy(fixture("creationdate_nocolon.mov"), outside + "/clip.mov"));
        // The reads are held until both are asked for, and the folder is swapped then.
        std::vector<std::pair<engine::MethodCall, engine::MethodResult>> held;
        bool swapped = false;
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler(
                [&, this](const engine::MethodCall& call, const engine::MethodResult& result) {
                    if (swapped) {
                        m_bridge->handleMethodCall(call, result);
                        return;
                    }
                    held.emplace_back(call, result);
                    if (held.size() < 2) {
                        return;
                    }
                    QVERIFY(QDir().rename(folder, dir.filePath("moved")));
                    QVERIFY(QFile::link(outside, folder));
                    swapped = true;
                    for (const auto& [heldCall, heldResult] : held) {
                        m_bridge->handleMethodCall(heldCall, heldResult);
                    }
                });

        m_controller->addOpened({folder, m_local[0]});
        QTRY_VERIFY(swapped);
        settle();

        QCOMPARE(m_controller->files()->keys(), QStringList{m_local[0]});
    }

    void batchWithNothingToChangeSendsNothing_data() {
        QTest::addColumn<core::FileRecord>("record");
        QTest::newRow("nothing changeable") << record(false);
        QTest::newRow("changeable but no recording text")
            << record(true, std::nullopt, QStringLiteral("+09:00"));
        QTest::newRow("changeable but empty recording text") << record(true, QString());
    }
    void batchWithNothingToChangeSendsNothing() {
        QFETCH(core::FileRecord, record);
        int calls = 0;
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler(
                [&calls](const engine::MethodCall& call, const engine::MethodResult& result) {
                    calls += call.method == u"changeFileCreationDate" ? 1 : 0;
                    result.notImplemented();
                });
        m_controller->files()->store("/x.mov", record);
        runTask(m_controller->changeDates());
        settle();
        QCOMPARE(m_notices, (QList<Notice>{{"Change Creation Date", "No files to change."}}));
        QCOMPARE(calls, 0);
    }

    // Only what can change is sent; each movie then shows what happened to it. The ext4 movie is
    // never sent, and a movie that vanished after it was read is refused with the reason in
    // plain words.
    void batchChangesWhatCanChangeAndKeepsEachResult() {
        requireVolume();
        const QString first = copyToVolume("creationdate_colon.mov", "first.mov");
        const QString unstorable = m_local[11]; // on a disk that cannot store creation dates
        const QString vanishing = copyToVolume("creationdate_nocolon.mov", "vanishing.mov");
        const QString third = copyToVolume("creationdate_negative.mov", "third.mov");
        select({first, unstorable, vanishing, third});
        QCOMPARE(m_controller->changeableCount(), 3);
        const QVariantMap unstorableBefore =
            m_controller->files()->value(unstorable).toVariantMap();
        QCOMPARE(unstorableBefore.value("canStoreCreationDate"), QVariant(false));
        QVERIFY(unstorableBefore.value("cannotStoreReason").toString().contains("cannot store"));
        QVERIFY(QFile::remove(vanishing));
        m_notices.clear();

        runTask(m_controller->changeDates());

        QCOMPARE(m_controller->files()->keys(), (QStringList{first, unstorable, vanishing, third}));
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.first().first, QStringLiteral("Error"));
        QCOMPARE(m_notices.first().second, QFileInfo(vanishing).fileName() +
                                               " could not be changed: No such file or directory.");
        QCOMPARE(m_controller->files()->value(unstorable).toVariantMap(), unstorableBefore);
        const QVariantMap failed = m_controller->files()->value(vanishing).toVariantMap();
        QCOMPARE(failed.value("changeResult"), QVariant("failed"));
        QCOMPARE(failed.value("changeFailure"), QVariant("No such file or directory"));
        // Not sent again, nor counted, until it is read again.
        QCOMPARE(failed.value("canChangeCreationDate"), QVariant(false));
        for (const QString& path : {first, third}) {
            const QVariantMap record = m_controller->files()->value(path).toVariantMap();
            QCOMPARE(record.value("isCreatedSame"), QVariant(true));
            QCOMPARE(record.value("canChangeCreationDate"), QVariant(false));
            QCOMPARE(record.value("changeResult"), QVariant("changed"));
        }
        QCOMPARE(m_controller->files()->value(first).createdStr,
                 std::optional(QStringLiteral("2024-05-01T00:30:00Z")));
        QCOMPARE(m_controller->files()->value(third).createdStr,
                 std::optional(QStringLiteral("2022-07-04T13:15:00Z")));
        QCOMPARE(m_controller->changeableCount(), 0);
    }

    // The failures of one batch are told in one notification, with their reason when they share
    // it; the failed rows are neither counted nor sent again until they are read again.
    void failuresOfABatchAreSummedUpAndNotSentAgain() {
        requireVolume();
        const QString kept = copyToVolume("creationdate_colon.mov", "sum-kept.mov");
        const QString first = copyToVolume("creationdate_nocolon.mov", "sum-first.mov");
        const QString second = copyToVolume("creationdate_negative.mov", "sum-second.mov");
        select({kept, first, second});
        QVERIFY(QFile::remove(first));
        QVERIFY(QFile::remove(second));
        m_notices.clear();

        runTask(m_controller->changeDates());

        QCOMPARE(m_notices, (QList<Notice>{{"Error", "2 of 3 movies could not be changed: No such "
                                                     "file or directory."}}));
        QCOMPARE(m_controller->changeableCount(), 0);
        for (const QString& path : {first, second}) {
            QCOMPARE(m_controller->files()->value(path).changeFailure,
                     QStringLiteral("No such file or directory"));
        }
        int changes = 0;
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler([this, &changes](const engine::MethodCall& call,
                                                   const engine::MethodResult& result) {
                changes += call.method == u"changeFileCreationDate" ? 1 : 0;
                m_bridge->handleMethodCall(call, result);
            });
        runTask(m_controller->changeDates());
        QCOMPARE(changes, 0);
        QCOMPARE(m_notices.last(), (Notice{"Change Creation Date", "No files to change."}));
    }

    // The counter and the button name the dates a change sets, and undo the dates it put back: the
    // modification time alone for a movie on a disk that cannot store a creation date.
    void labelsSayWhichDatesChange() {
        QCOMPARE(m_controller->datesTitle(), QStringLiteral("Creation Date"));
        const QSignalSpy datesChanged(m_controller.get(), &ui::MainViewController::datesChanged);
        m_controller->setModificationTime(true);
        QVERIFY(datesChanged.count() > 0);
        // Nothing selected yet: what the switch asks for.
        QCOMPARE(m_controller->datesTitle(), QStringLiteral("Creation Date and Modification Time"));
        const QString movie = m_movies.filePath("mtime-only.mov");
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
        select({movie});
        QCOMPARE(m_controller->files()->value(movie).canStoreCreationDate, std::optional(false));
        QCOMPARE(m_controller->datesTitle(), QStringLiteral("Modification Time"));
        QCOMPARE(m_controller->datesText(), QStringLiteral("modification times"));

        runTask(m_controller->changeDates());
        m_notices.clear();
        runTask(m_controller->undoLastBatch());
        m_controller->setModificationTime(false);
        settle();

        QCOMPARE(m_notices, (QList<Notice>{{"Undo", "Put back 1 modification time."}}));
        QCOMPARE(m_controller->datesTitle(), QStringLiteral("Creation Date"));
    }

    // One batch at a time: the button's second press while a batch runs sends nothing more.
    void batchIsBusyUntilItEndsAndRefusesASecondOne() {
        requireVolume();
        const QString movie = copyToVolume("creationdate_colon.mov", "busy.mov");
        select({movie});
        int changes = 0;
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler([this, &changes](const engine::MethodCall& call,
                                                   const engine::MethodResult& result) {
                changes += call.method == u"changeFileCreationDate" ? 1 : 0;
                m_bridge->handleMethodCall(call, result);
            });
        QList<std::pair<int, int>> progress;
        const QMetaObject::Connection watch =
            connect(m_controller.get(), &ui::MainViewController::batchChanged, this, [&] {
                progress.append({m_controller->batchDone(), m_controller->batchTotal()});
            });

        auto batch = m_controller->changeDates();
        QVERIFY(m_controller->busy());
        runTask(m_controller->changeDates());
        runTask(std::move(batch));
        disconnect(watch);

        QCOMPARE(changes, 1);
        QVERIFY(!m_controller->busy());
        QCOMPARE(progress, (QList<std::pair<int, int>>{{0, 1}, {1, 1}, {0, 0}}));
        QVERIFY(m_notices.isEmpty());
    }

    void recordWithoutTimezoneSendsTheBareDate() {
        std::optional<engine::Value> sentDate;
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler([this, &sentDate](const engine::MethodCall& call,
                                                    const engine::MethodResult& result) {
                if (call.method == u"changeFileCreationDate") {
                    sentDate = *call.arguments.find(u"newDate");
                }
                m_bridge->handleMethodCall(call, result);
            });
        m_controller->files()->store("/nowhere/x.mov", record(true, "2024-05-01T09:30:00"));
        runTask(m_controller->changeDates());
        QCOMPARE(sentDate, std::optional(engine::Value("2024-05-01T09:30:00")));
        // The bridge refuses a date without zone: the path stays as it was and the user is told.
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.first().second,
                 QStringLiteral("x.mov could not be changed: Missing arguments."));
        QCOMPARE(m_controller->lastBatchId(), QString());
    }

    // After a batch that changed movies, undo puts their creation dates back, re-reads their rows
    // (changeable again) and says so; the movie on a disk that cannot store a creation date, which
    // the batch never sent, is left as it is; and there is then nothing left to undo.
    void undoLastBatchPutsBackTheDatesAndReadsTheRowsAgain() {
        requireVolume();
        const QString first = copyToVolume("creationdate_colon.mov", "undo-first.mov");
        const QString refused = m_local[10]; // on a disk that cannot store creation dates
        const QString third = copyToVolume("creationdate_negative.mov", "undo-third.mov");
        select({first, refused, third});
        const QVariantMap firstBefore = m_controller->files()->value(first).toVariantMap();
        const QVariantMap thirdBefore = m_controller->files()->value(third).toVariantMap();
        QCOMPARE(m_controller->lastBatchId(), QString());
        const QSignalSpy lastBatchChanged(m_controller.get(),
                                          &ui::MainViewController::lastBatchIdChanged);
        runTask(m_controller->changeDates());
        QVERIFY(!m_controller->lastBatchId().isEmpty());
        QCOMPARE(m_controller->changeableCount(), 0);
        m_notices.clear();

        runTask(m_controller->undoLastBatch());

        QCOMPARE(m_controller->lastBatchId(), QString());
        QCOMPARE(lastBatchChanged.count(), 2);
        QCOMPARE(m_controller->files()->keys(), (QStringList{first, refused, third}));
        QVariantMap firstBack = m_controller->files()->value(first).toVariantMap();
        QVariantMap thirdBack = m_controller->files()->value(third).toVariantMap();
        QCOMPARE(firstBack.take("changeResult"), QVariant("restored"));
        QCOMPARE(thirdBack.take("changeResult"), QVariant("restored"));
        QCOMPARE(firstBack, firstBefore);
        QCOMPARE(thirdBack, thirdBefore);
        QCOMPARE(m_controller->changeableCount(), 2);
        QCOMPARE(m_notices, (QList<Notice>{{"Undo", "Put back 2 creation dates."}}));
        // Each row says its date is back.
        for (const QString& path : {first, third}) {
            QCOMPARE(m_controller->files()->value(path).changeResult,
                     core::FileRecord::ChangeResult::Restored);
        }

        runTask(m_controller->undoLastBatch());
        QCOMPARE(m_notices.size(), 1);
    }

    // A movie renamed since the batch keeps its date, and its row says why in plain words; the
    // user hears of the whole undo once.
    void undoOfARenamedMovieSaysSoOnItsRow() {
        requireVolume();
        const QString kept = copyToVolume("creationdate_colon.mov", "kept.mov");
        const QString renamed = copyToVolume("creationdate_nocolon.mov", "renamed.mov");
        select({kept, renamed});
        runTask(m_controller->changeDates());
        QVERIFY(!m_controller->lastBatchId().isEmpty());
        const QString newName = m_volume->mountPoint() + "/holiday.mov";
        QVERIFY(QFile::rename(renamed, newName));
        m_notices.clear();

        runTask(m_controller->undoLastBatch());

        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.first().first, QStringLiteral("Undo"));
        QVERIFY2(
            m_notices.first().second.startsWith(
                "Put back 1 of 2 creation dates. Not put back: " + QFileInfo(renamed).fileName() +
                " (The file has been renamed or moved: it is "
                "now \"holiday.mov\"."),
            qPrintable(m_notices.first().second));
        QCOMPARE(m_controller->files()->value(kept).changeResult,
                 core::FileRecord::ChangeResult::Restored);
        const core::FileRecord gone = m_controller->files()->value(renamed);
        QCOMPARE(gone.changeResult, core::FileRecord::ChangeResult::NotRestored);
        QVERIFY2(gone.changeFailure.contains("renamed or moved"), qPrintable(gone.changeFailure));
    }

    // The next run offers the undo of the journal's last batch as long as it has something left
    // to undo, and no longer once it is undone.
    void lastBatchOfAnEarlierRunCanBeUndone() {
        requireVolume();
        const QString movie = copyToVolume("creationdate_colon.mov", "earlier-run.mov");
        select({movie});
        runTask(m_controller->changeDates());
        const QString batchId = m_controller->lastBatchId();
        QVERIFY(!batchId.isEmpty());

        m_controller = std::make_unique<ui::MainViewController>(nullptr);
        QCOMPARE(m_controller->lastBatchId(), QString());
        QTRY_COMPARE(m_controller->lastBatchId(), batchId);
        const std::optional<QDateTime> changed = dalvane::files::readCreationDate(movie);

        runTask(m_controller->undoLastBatch());
        QVERIFY(dalvane::files::readCreationDate(movie) != changed);
        QCOMPARE(m_notices.last(), (Notice{"Undo", "Put back 1 creation date."}));

        m_controller = std::make_unique<ui::MainViewController>(nullptr);
        settle();
        QTest::qWait(50);
        QCOMPARE(m_controller->lastBatchId(), QString());
    }

    // The window's screen is made before the host installs its handler: the journal is asked again
    // until the host answers, and the last batch of the earlier run is then offered.
    void undoOfAnEarlierRunWaitsForTheHost() {
        m_controller->setModificationTime(true);
        const QString movie = m_movies.filePath("earlier-run-mtime.mov");
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
        select({movie});
        runTask(m_controller->changeDates());
        const QString batchId = m_controller->lastBatchId();
        QVERIFY(!batchId.isEmpty());
        m_controller->setModificationTime(false);
        int unanswered = 0;
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler([this, &unanswered](const engine::MethodCall& call,
                                                      const engine::MethodResult& result) {
                if (call.method == u"listBatches" && unanswered < 3) {
                    ++unanswered;
                    result.notImplemented();
                    return;
                }
                m_bridge->handleMethodCall(call, result);
            });

        m_controller = std::make_unique<ui::MainViewController>(nullptr);

        QTRY_COMPARE_WITH_TIMEOUT(m_controller->lastBatchId(), batchId, 5000);
        QCOMPARE(unanswered, 3);
    }

    // The switch reads the listed movies again at once, a movie removed meanwhile stays removed,
    // and the next controller (the next run) starts with the switch as it was left.
    void movieHeaderSwitchRereadsTheRowsAndIsRemembered() {
        QVERIFY(!m_controller->otherDates());
        const QString android = m_movies.filePath("android.mp4");
        const QString removed = m_movies.filePath("removed.mp4");
        QVERIFY(QFile::copy(fixture("header_only.mp4"), android));
        QVERIFY(QFile::copy(fixture("header_only.mp4"), removed));
        select({android, removed});
        QVERIFY(!m_controller->files()->value(android).recording);
        QSignalSpy switched(m_controller.get(), &ui::MainViewController::otherDatesChanged);

        m_controller->setOtherDates(true);
        m_controller->removeFile(removed);
        settle();

        QCOMPARE(switched.count(), 1);
        QCOMPARE(m_controller->files()->keys(), QStringList{android});
        const core::FileRecord record = m_controller->files()->value(android);
        QCOMPARE(record.readRecordingText(), QStringLiteral("2023-06-10T08:15:30Z"));
        QCOMPARE(record.recording->source, QStringLiteral("movie header, assumed UTC"));
        QVERIFY(ui::MainViewController(nullptr).otherDates());

        m_controller->setOtherDates(false);
        settle();
        QVERIFY(!m_controller->files()->value(android).recording);
        QVERIFY(!ui::MainViewController(nullptr).otherDates());
    }

    // A movie taken out while the batch runs stays out: one whose turn has not come is not
    // changed, and the one being changed is not put back.
    void pathRemovedDuringABatchIsLeftOut() {
        requireVolume();
        const QString inFlight = copyToVolume("creationdate_colon.mov", "in-flight.mov");
        const QString kept = copyToVolume("creationdate_nocolon.mov", "kept.mov");
        const QString notYet = copyToVolume("creationdate_negative.mov", "not-yet.mov");
        select({inFlight, kept, notYet});
        const std::optional<QDateTime> notYetBefore = dalvane::files::readCreationDate(notYet);

        auto batch = m_controller->changeDates();
        m_controller->removeFile(inFlight);
        m_controller->removeFile(notYet);
        runTask(std::move(batch));

        QCOMPARE(m_controller->files()->keys(), QStringList{kept});
        QCOMPARE(m_controller->files()->value(kept).changeResult,
                 core::FileRecord::ChangeResult::Changed);
        QCOMPARE(dalvane::files::readCreationDate(notYet), notYetBefore);
        QVERIFY(m_notices.isEmpty());
    }

    // A shift holds while the rows are read again, goes with the batch into the journal, and taken
    // off shows each movie as read again after the change, not as it was before it.
    void shiftHoldsThroughReadsAndBatchesAndComesOff() {
        requireVolume();
        const QString movie = copyToVolume("creationdate_colon.mov", "shifted.mov");
        select({movie});
        m_controller->setShift(true, 1, 0, 5);
        QCOMPARE(m_controller->shiftText(), QStringLiteral("+01:00:05"));
        QCOMPARE(m_controller->files()->value(movie).verdict.recordingText(),
                 QStringLiteral("2024-05-01T10:30:05+09:00"));

        m_controller->setOtherDates(true);
        settle();
        QCOMPARE(m_controller->files()->value(movie).verdict.recordingText(),
                 QStringLiteral("2024-05-01T10:30:05+09:00"));
        m_controller->setOtherDates(false);
        settle();

        runTask(m_controller->changeDates());
        QCOMPARE(dalvane::files::readCreationDate(movie),
                 std::optional(QDateTime(QDate(2024, 5, 1), QTime(1, 30, 5), Qt::UTC)));
        QCOMPARE(m_controller->files()->value(movie).changeResult,
                 core::FileRecord::ChangeResult::Changed);
        const core::BatchList batches = runTask(
            state::ServiceContainer::instance().find<core::MetadataService>().listBatches());
        QCOMPARE(batches.batches.size(), 1);
        QCOMPARE(batches.batches.first().shift, std::optional(core::ClockShift{3605}));

        m_controller->clearShift();
        QCOMPARE(m_controller->shiftText(), QString());
        const core::FileRecord after = m_controller->files()->value(movie);
        QCOMPARE(after.verdict.recordingText(), QStringLiteral("2024-05-01T09:30:00+09:00"));
        QCOMPARE(after.createdStr, std::optional(QStringLiteral("2024-05-01T01:30:05Z")));
        QCOMPARE(after.changeResult, core::FileRecord::ChangeResult::Changed);
        QVERIFY(after.verdict.creationDate.canChange);
    }

private:
    void installBridge() {
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler(
                [this](const engine::MethodCall& call, const engine::MethodResult& result) {
                    m_bridge->handleMethodCall(call, result);
                });
    }

    // Every read started so far has been answered and stored: answers come back in call order,
    // so once a later call has its answer, every earlier continuation has run.
    void settle() {
        try {
            runTask(engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
                        .invokeMethod(core::protocol::method::getMovAllMetadata,
                                      engine::ValueMap{{"filePath", QString()}}));
        } catch (const std::exception&) {
            // Answered, whatever the answer: the answer is all this waits for.
        }
    }

    void select(const QStringList& paths) {
        if (paths.isEmpty()) {
            return;
        }
        m_dialog->answerWith(paths);
        runTask(m_controller->selectFiles());
        settle();
    }

    void requireVolume() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
    }

    QString copyToVolume(const QString& fixtureName, const QString& name) {
        QString target = m_volume->mountPoint() + "/" + QString::number(++m_copies) + "-" + name;
        if (!QFile::copy(fixture(fixtureName), target)) {
            qFatal("cannot copy %s to the test volume", qPrintable(fixtureName));
        }
        return target;
    }

    std::unique_ptr<NtfsVolume> m_volume;
    QTemporaryDir m_stateHome;
    QTemporaryDir m_movies{QDir::currentPath() + "/controller-XXXXXX"};
    QStringList m_local;
    // Made before the engine whose platform thread calls it, and gone after it.
    std::unique_ptr<host::MetadataBridge> m_bridge;
    std::unique_ptr<engine::Engine> m_engine;
    std::shared_ptr<ScriptedFileDialog> m_dialog;
    std::unique_ptr<ui::MainViewController> m_controller;
    QList<Notice> m_notices;
    QMetaObject::Connection m_noticeConnection;
    int m_copies = 0;
    int m_tests = 0;
};

QTEST_GUILESS_MAIN(TestMainViewController)
#include "tst_main_view_controller.moc"
