// The selection as the file list reads it: each role of a row for every kind of record, in the
// screen's own words, and the model kept consistent through stores and removals.
#include "tests/ui/view/records.h"
#include "ui/selected_files.h"

#include <QAbstractItemModelTester>
#include <QTimeZone>
#include <QtTest>

using dalvane::core::FileRecord;
using dalvane::testing::changeableRecord;
using dalvane::testing::recordOf;
using dalvane::testing::recordWithoutRecordingDate;
using dalvane::ui::FileRecordRoles;
using dalvane::ui::SelectedFiles;
namespace MovieStatus = dalvane::ui::movie_status_qml;

namespace {

// Reads a role by its name, as a QML delegate does, so these tests depend on the published role
// names and not on enum numbers.
QVariant roleOf(const SelectedFiles& files, int row, const char* name) {
    // key() searches the name table in reverse, from name to number. The second argument makes a
    // name that is not there come back as -1 rather than 0.
    const int role = files.roleNames().key(QByteArray(name), -1);
    // A missing role gives a text that names it, so a failed string comparison prints for instance
    // "<no role folder>" instead of an unexplained empty value.
    return role < 0 ? QVariant(QStringLiteral("<no role %1>").arg(QLatin1String(name)))
                    : files.data(files.index(row), role);
}

} // namespace

// Each test fills its own SelectedFiles and reads it back through roleOf. Qt Test calls a slot
// once for every row its _data partner adds. The expected texts depend on the process's time zone:
// recordRoles needs Tokyo, while zoneIsNamedAsOnTheDateShown skips itself outside New York. The
// class is declared in a .cpp file, so its moc output has to be included at the end.
class TestSelectedFiles : public QObject {
    Q_OBJECT

private slots:
    // Paths and the two parts expected from a split at the last slash. The paths need not exist:
    // the test stores them with a record made in memory.
    void pathRoles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");

        QTest::newRow("absolute path") << "/home/me/Movies/clip.mov"
                                       << "clip.mov"
                                       << "/home/me/Movies";
        // Only slashes split a path. Both dots stay in the name, so "clip.final.mov" keeps its
        // full extension.
        QTest::newRow("several dots") << "/m/clip.final.mov"
                                      << "clip.final.mov"
                                      << "/m";
        // The root keeps its slash. Taking just what stands before the last slash, here at index
        // 0, would leave an empty folder.
        QTest::newRow("at the root") << "/clip.mov"
                                     << "clip.mov"
                                     << "/";
        // Without a slash the whole text is the name and the folder is empty, not "." or the
        // working directory.
        QTest::newRow("no slash") << "clip.mov"
                                  << "clip.mov"
                                  << "";
        // The last slash of "/m/dir/" is at index 6, so nothing is left for the name and "/m/dir"
        // is the folder. The path is not tidied before it is split.
        QTest::newRow("trailing slash") << "/m/dir/"
                                        << ""
                                        << "/m/dir";
    }

    void pathRoles() {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, folder);

        SelectedFiles files;
        // The record plays no part in these three roles; any valid one will do. The first store
        // puts it at row 0, which the comparisons read.
        files.store(path, changeableRecord());
        QCOMPARE(roleOf(files, 0, "path").toString(), path);
        QCOMPARE(roleOf(files, 0, "fileName").toString(), fileName);
        QCOMPARE(roleOf(files, 0, "folder").toString(), folder);
    }

    // Times are shown in this computer's zone, which the test run fixes to Tokyo (JST, UTC+9).
    void recordRoles_data() {
        // Every row below must stream its values in this column order and with these types. The
        // status column is an int, which is why the rows cast the enum.
        QTest::addColumn<FileRecord>("record");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("recording");
        QTest::addColumn<bool>("changeable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("statusDetail");
        QTest::addColumn<QString>("modified"); // empty: read without it
        QTest::addColumn<QString>("note");

        // The records start from a shared one and change only what their case is about. Read in
        // Tokyo, the shared one was created 1 Jun 2024, 09:00 and recorded 1 May 2024, 09:30.
        FileRecord unstorable = changeableRecord();
        unstorable.canStoreCreationDate = false;
        unstorable.cannotStoreReason = QStringLiteral("The disk is mounted read-only.");
        // Recorded at 09:00 with offset +09:00, which is 00:00 UTC, the same moment as the
        // creation date the row expects. A changed movie thus shows one date in both columns.
        FileRecord changed =
            recordOf(QStringLiteral("2024-06-01T09:00:00"), QStringLiteral("+09:00"),
                     QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC));
        changed.changeResult = FileRecord::ChangeResult::Changed;
        FileRecord failed = changeableRecord();
        failed.changeResult = FileRecord::ChangeResult::Failed;
        // Written without a full stop, as a system error text is. The expected detail has one, so
        // the role has to finish the sentence; the read-only reason above already ends in one and
        // must not get a second.
        failed.changeFailure = QStringLiteral("No such file or directory");
        FileRecord unreadable;
        // No creation date text at all, and no created moment set here: the created column must
        // come out empty rather than show a made-up date.
        unreadable.createdStr = QString();
        unreadable.unreadableReason = QStringLiteral("Permission denied");
        FileRecord notAMovie;
        notAMovie.createdStr = QStringLiteral("1 Jun 2024, 09:00 JST");
        notAMovie.created = QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
        // The reason and the flag are set together. The status is still Unreadable, and only the
        // status text and detail tell this case from a read error.
        notAMovie.unreadableReason = QString(FileRecord::notAMovieReason);
        notAMovie.notAMovie = true;
        FileRecord fromHeader = changeableRecord();
        // This source is the one that earns a second sentence in the note, because a header's time
        // is UTC by the format but not with every camera.
        fromHeader.recording->source = QString(dalvane::core::RecordingDate::assumedUtcSource);
        FileRecord fromGps = changeableRecord();
        fromGps.recording->source = QStringLiteral("movie header, camera local time, zone from GPS "
                                                   "time");
        FileRecord overShare = changeableRecord();
        // Changes the wording of the created column only. The movie stays changeable, with the
        // same detail as the plain case.
        overShare.createdOverShare = true;
        // Copied from unstorable, so canStoreCreationDate is already false and only the reason
        // differs.
        FileRecord unknownShareAttribute = unstorable;
        unknownShareAttribute.cannotStoreReason =
            QStringLiteral("The share's attribute is not in a form Dalvane knows.");
        FileRecord conflicting = recordWithoutRecordingDate();
        // The record has no recording date either, so this row also shows that Conflict is
        // reported ahead of NoRecordingDate.
        conflicting.conflict = true;
        conflicting.conflictText = QStringLiteral("XMP CreateDate 2024-05-01T07:30:00Z and GPS "
                                                  "time 2024-05-01T09:30:00Z differ by 120 "
                                                  "minutes");

        QTest::newRow("would change")
            << changeableRecord() << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 JST" << true << int(MovieStatus::WouldChange) << "Can Change"
            << "Creation date will become 1 May 2024, 09:30 (your time, JST)."
            << ""
            << "";
        // The reason comes first, then the way out. The hint to turn on the modification time
        // belongs to a record read without one; the row where neither date can change has no such
        // hint.
        QTest::newRow("cannot store")
            << unstorable << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 JST" << false << int(MovieStatus::CannotStore) << "Cannot change"
            << "The disk is mounted read-only. Turn on \u201CAlso set the "
               "modification time\u201D to try setting its modification "
               "time instead."
            << ""
            << "";
        QTest::newRow("as shown over the network share")
            << overShare << "1 Jun 2024, 09:00 JST (as shown over the network share)"
            << "1 May 2024, 09:30 JST" << true << int(MovieStatus::WouldChange) << "Can Change"
            << "Creation date will become 1 May 2024, 09:30 (your time, JST)."
            << ""
            << "";
        QTest::newRow("a share's attribute Dalvane does not know")
            << unknownShareAttribute << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 JST" << false << int(MovieStatus::CannotStore) << "Cannot change"
            << "The share's attribute is not in a form Dalvane knows. Turn on \u201CAlso set the "
               "modification time\u201D to try setting its modification time instead."
            << ""
            << "";
        QTest::newRow("changed") << changed << "1 Jun 2024, 09:00 JST"
                                 << "1 Jun 2024, 09:00 JST" << false << int(MovieStatus::Changed)
                                 << "Changed"
                                 << "Creation date is now 1 Jun 2024, 09:00 (your time, JST)."
                                 << ""
                                 << "";
        // A failure does not by itself make a row unchangeable in the model.
        // MainViewController::storeRead clears the canChange flags before it stores a failed
        // movie, and this test stores without the controller.
        QTest::newRow("failed, still changeable")
            << failed << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 JST" << true << int(MovieStatus::Failed) << "Failed"
            << "No such file or directory."
            << ""
            << "";
        QTest::newRow("no recording date")
            << recordWithoutRecordingDate() << "1 Jun 2024, 09:00 JST"
            << "No metadata" << false << int(MovieStatus::NoRecordingDate) << "No recording date"
            << "The movie's metadata names no recording date."
            << ""
            << "";
        // Two clocks meet here. The unzoned text is shown as 09:30 with no conversion, while the
        // suggested moment, 00:30 UTC, is converted to 09:30 JST. They agree because the
        // suggestion assumed this computer's zone.
        FileRecord unzoned = recordWithoutRecordingDate();
        unzoned.unzonedRecordingStr = QStringLiteral("2024-05-01T09:30:00");
        unzoned.suggestedRecordingDate = QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC);
        unzoned.suggestedRecordingSource =
            QStringLiteral("QuickTime creation date, assumed this computer's zone");
        // Has a suggestion but no unzoned text, so the detail falls back to the sentence for no
        // recording date and adds the suggestion to it. A suggestion alone leaves the row
        // unchangeable.
        FileRecord headerOnly = recordWithoutRecordingDate();
        headerOnly.suggestedRecordingDate = QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC);
        headerOnly.suggestedRecordingSource =
            QString(dalvane::core::RecordingDate::assumedUtcSource);
        QTest::newRow("a date without a zone: shown as written, with what other dates give")
            << unzoned << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 (no zone)" << false << int(MovieStatus::NoRecordingDate)
            << "No recording date"
            << "Its metadata names 1 May 2024, 09:30 without a zone. Using other dates in the file "
               "would give 1 May 2024, 09:30 (your time, JST; QuickTime creation date, assumed "
               "this computer's zone)."
            << ""
            << "";
        QTest::newRow("no recording date, but a movie header")
            << headerOnly << "1 Jun 2024, 09:00 JST"
            << "No metadata" << false << int(MovieStatus::NoRecordingDate) << "No recording date"
            << "The movie's metadata names no recording date. Using other dates in the file would "
               "give 1 May 2024, 09:30 (your time, JST; movie header, assumed UTC)."
            << ""
            << "";
        QTest::newRow("unreadable: says why")
            << unreadable << ""
            << "No metadata" << false << int(MovieStatus::Unreadable) << "Could not read"
            << "Permission denied."
            << ""
            << "";
        // The created column is filled although the status is Unreadable: the file's own date can
        // be known when its content is no movie.
        QTest::newRow("not a movie: said so, not taken for one without metadata")
            << notAMovie << "1 Jun 2024, 09:00 JST"
            << "No metadata" << false << int(MovieStatus::Unreadable) << "Not a movie"
            << "The file holds no QuickTime or MP4 movie."
            << ""
            << "";
        QTest::newRow("from the movie header")
            << fromHeader << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 JST" << true << int(MovieStatus::WouldChange) << "Can Change"
            << "Creation date will become 1 May 2024, 09:30 (your time, JST)."
            << ""
            << "Recording date from the movie header, assumed UTC: UTC by the file format; some "
               "cameras write local time.";

        // With the modification time as a second date: modified 2024-06-02T00:00:00Z, which the
        // record sets when it can.
        const auto withModified = [](FileRecord record, bool canSet) {
            // Midnight UTC on 2 June is 09:00 the same day in Tokyo, the text held in the modified
            // constant below. The record comes in by value, so the caller's copy stays without a
            // modification time.
            record.modified = QDateTime(QDate(2024, 6, 2), QTime(0, 0), Qt::UTC);
            record.modifiedStr = QStringLiteral("2024-06-02T00:00:00Z");
            record.canSetModificationTime = canSet;
            if (!canSet) {
                record.cannotSetModificationTimeReason =
                    QStringLiteral("This file belongs to another user.");
            }
            return record;
        };
        const QString modified = QStringLiteral("2 Jun 2024, 09:00 JST");
        // Used with both values of canSet. With true the movie can still change through its
        // modification time alone; with false nothing is left to set and the row becomes
        // CannotStore.
        FileRecord onExt4 = changeableRecord();
        onExt4.canStoreCreationDate = false;
        onExt4.cannotStoreReason = QStringLiteral("The ext4 file system cannot store it.");
        FileRecord sameCreated = changeableRecord();
        // Equal moments are what make a creation date match: 00:30 UTC on 1 May is both the
        // creation and the recording date, 09:30 JST. Only the modification time then remains to
        // be explained.
        sameCreated.created = sameCreated.recording->instant;
        sameCreated.createdStr = QStringLiteral("2024-05-01T00:30:00Z");
        FileRecord changedOnExt4 = withModified(onExt4, true);
        // Moves the moment but leaves modifiedStr at 2 June. The row expects 1 May in the modified
        // column, so the shown text has to come from the moment and not from the string.
        changedOnExt4.modified = changedOnExt4.recording->instant;
        changedOnExt4.changeResult = FileRecord::ChangeResult::Changed;
        QTest::newRow("mtime: would change both dates")
            << withModified(changeableRecord(), true) << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 JST" << true << int(MovieStatus::WouldChange) << "Can Change"
            << "Creation date and modification time will become 1 May 2024, 09:30 (your time, "
               "JST)."
            << modified << "";
        // A disk that stores no creation date does not block the row as long as the modification
        // time can be set. The detail names the one date that will move and says why the other
        // will not.
        QTest::newRow("mtime: would change it alone where no creation date is stored")
            << withModified(onExt4, true) << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 JST" << true << int(MovieStatus::WouldChange) << "Can Change"
            << "Modification time will become 1 May 2024, 09:30 (your time, JST); this disk "
               "cannot store a creation date."
            << modified << "";
        QTest::newRow("mtime: changed it alone")
            << changedOnExt4 << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 JST" << false << int(MovieStatus::Changed) << "Changed"
            << "Modification time is now 1 May 2024, 09:30 (your time, JST); this disk cannot "
               "store a creation date."
            << "1 May 2024, 09:30 JST"
            << "";
        // The status follows the creation date, which matches, and not the modification time,
        // which differs. The detail must still say why that one stays as it is.
        QTest::newRow("mtime: creation date matches, another user's modification time")
            << withModified(sameCreated, false) << "1 May 2024, 09:30 JST"
            << "1 May 2024, 09:30 JST" << false << int(MovieStatus::AlreadyMatches)
            << "Already matches"
            << "The modification time cannot be changed. This file belongs to another user."
            << modified << "";
        QTest::newRow("mtime: neither date can change")
            << withModified(onExt4, false) << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 JST" << false << int(MovieStatus::CannotStore) << "Cannot change"
            << "The ext4 file system cannot store it. The modification time cannot be changed "
               "either. This file belongs to another user."
            << modified << "";
        // Any other source is quoted in the note as it stands, without the caution added for a
        // header assumed to be UTC.
        QTest::newRow("decided from the evidence: the tier and its sources")
            << fromGps << "1 Jun 2024, 09:00 JST"
            << "1 May 2024, 09:30 JST" << true << int(MovieStatus::WouldChange) << "Can Change"
            << "Creation date will become 1 May 2024, 09:30 (your time, JST)."
            << ""
            << "Recording date from the movie header, camera local time, zone from GPS time.";
        // The detail stays short and the two dates go to the note, which puts conflictText after
        // its own opening words and closes it with a full stop.
        QTest::newRow("conflict: left alone, both dates named")
            << conflicting << "1 Jun 2024, 09:00 JST"
            << "No metadata" << false << int(MovieStatus::Conflict) << "Conflict"
            << "Dates in the file disagree; it is left as it is."
            << ""
            << "The dates in the file disagree: XMP CreateDate 2024-05-01T07:30:00Z and GPS time "
               "2024-05-01T09:30:00Z differ by 120 minutes.";
    }

    void recordRoles() {
        QFETCH(FileRecord, record);
        QFETCH(QString, created);
        QFETCH(QString, recording);
        QFETCH(bool, changeable);
        QFETCH(int, status);
        QFETCH(QString, statusText);
        QFETCH(QString, statusDetail);
        QFETCH(QString, modified);
        QFETCH(QString, note);

        SelectedFiles files;
        // The cases edit their records after the helpers have built them, so the record is judged
        // here, in its final state, before it is stored.
        files.store(QStringLiteral("/m/clip.mov"), dalvane::testing::judged(record));
        QCOMPARE(roleOf(files, 0, "createdText").toString(), created);
        QCOMPARE(roleOf(files, 0, "recordingText").toString(), recording);
        // Compared as a QVariant. toBool() would turn an invalid value into false and so pass
        // every row that expects false.
        QCOMPARE(roleOf(files, 0, "changeable"), QVariant(changeable));
        QCOMPARE(roleOf(files, 0, "status").toInt(), status);
        QCOMPARE(roleOf(files, 0, "statusText").toString(), statusText);
        QCOMPARE(roleOf(files, 0, "statusDetail").toString(), statusDetail);
        QCOMPARE(roleOf(files, 0, "modifiedText").toString(), modified);
        QCOMPARE(roleOf(files, 0, "recordingSourceNote").toString(), note);
    }

    // A date is named in the zone it falls in: summer time in July, winter time in January, each
    // whatever the date today. Only a zone with summer time shows it, so this runs in New York.
    void zoneIsNamedAsOnTheDateShown_data() {
        QTest::addColumn<QDateTime>("recorded");
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<QString>("statusDetail");
        QTest::addColumn<QString>("createdText");
        QTest::addColumn<QString>("recordingText");

        // Both moments are noon in New York: 16:00 UTC in July at UTC-4 and 17:00 UTC in January
        // at UTC-5. An offset taken from the wrong season would show 13:00 or 11:00.
        const QDateTime july(QDate(2024, 7, 4), QTime(16, 0), Qt::UTC);
        const QDateTime january(QDate(2024, 1, 10), QTime(17, 0), Qt::UTC);
        QTest::newRow("July, created in July")
            << july << july.addDays(2)
            << "Creation date will become 4 Jul 2024, 12:00 (your time, EDT)."
            << "6 Jul 2024, 12:00 EDT"
            << "4 Jul 2024, 12:00 EDT";
        // Mixes the seasons in one record, so a single zone name used for the whole row would get
        // one of its two dates wrong.
        QTest::newRow("January, created in July")
            << january << july << "Creation date will become 10 Jan 2024, 12:00 (your time, EST)."
            << "4 Jul 2024, 12:00 EDT"
            << "10 Jan 2024, 12:00 EST";
    }

    void zoneIsNamedAsOnTheDateShown() {
        // The process's zone decides every expected text here, so in another zone the rows are
        // skipped, not failed.
        if (QTimeZone::systemTimeZoneId() != "America/New_York") {
            QSKIP("Runs with TZ=America/New_York, a zone with summer time");
        }
        QFETCH(QDateTime, recorded);
        QFETCH(QDateTime, created);
        QFETCH(QString, statusDetail);
        QFETCH(QString, createdText);
        QFETCH(QString, recordingText);

        // The camera's offset is fixed at -05:00 in both seasons. For July the text reads 11:00
        // with -05:00, still 16:00 UTC, yet the row must show 12:00 EDT: the display follows the
        // moment in the computer's zone and not the recorded offset.
        FileRecord record = recordOf(
            recorded.toOffsetFromUtc(-5 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
            QStringLiteral("-05:00"), recorded);
        // Only the moment is replaced, and createdText must follow it.
        record.created = created;
        SelectedFiles files;
        files.store(QStringLiteral("/m/clip.mov"), dalvane::testing::judged(record));
        QCOMPARE(roleOf(files, 0, "statusDetail").toString(), statusDetail);
        QCOMPARE(roleOf(files, 0, "createdText").toString(), createdText);
        QCOMPARE(roleOf(files, 0, "recordingText").toString(), recordingText);
    }

    // A replaced record is read anew through every role, in its place.
    void storesAndRemovalsKeepTheModelConsistent() {
        SelectedFiles files;
        // Attached while the model is empty, so it checks the signals and row counts of every
        // store and removal below, and reports a breach as a test failure. Declared after files,
        // it is destroyed before the model it watches.
        const QAbstractItemModelTester tester(
            &files, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Counts updates of existing rows. The first store of each path inserts a row and must not
        // add to it.
        QSignalSpy updated(&files, &QAbstractItemModel::dataChanged);

        files.store(QStringLiteral("/m/a.mov"), changeableRecord());
        files.store(QStringLiteral("/m/b.mov"), recordWithoutRecordingDate());
        FileRecord changed = changeableRecord();
        changed.changeResult = FileRecord::ChangeResult::Changed;
        // With the creation date on the recording moment the judged record has nothing left to
        // change, which the changeable check below relies on.
        changed.created = changed.recording->instant;
        // The same key again: the record is replaced where it stands. Row 0 stays a.mov, no third
        // row appears, and one dataChanged goes out.
        files.store(QStringLiteral("/m/a.mov"), dalvane::testing::judged(changed));

        QCOMPARE(files.keys(), (QStringList{"/m/a.mov", "/m/b.mov"}));
        QCOMPARE(updated.count(), 1);
        QCOMPARE(roleOf(files, 0, "statusText").toString(), QStringLiteral("Changed"));
        QCOMPARE(roleOf(files, 0, "changeable"), QVariant(false));
        // The lookup by path must return the same new record that the row shows.
        QCOMPARE(files.value(QStringLiteral("/m/a.mov")).changeResult,
                 FileRecord::ChangeResult::Changed);

        // Removing the first row moves b.mov from row 1 to row 0, so the checks would notice if
        // the wrong row went or the order of the keys and the records came apart.
        files.remove(QStringLiteral("/m/a.mov"));
        QCOMPARE(roleOf(files, 0, "fileName").toString(), QStringLiteral("b.mov"));
        QCOMPARE(files.rowCount(), 1);
    }
};

// Runs on QCoreApplication, without a display: the model gives out texts and values and needs no
// window.
QTEST_GUILESS_MAIN(TestSelectedFiles)
#include "tst_selected_files.moc"
