// The main screen of the real App in a real window, through the real channel and host bridge: what
// it draws for each kind of movie, how it follows the selection, and how it is worked with the
// mouse and the keyboard. Rows are drawn from records stored straight into the selection; what
// needs a movie's creation date to change (a batch, its undo) runs on a real NTFS volume.
#include "platform/files/creation_date.h"
#include "platform/media/movie_header_dates.h"
#include "state/observable_ordered_map.h"
#include "state/transient_notifications.h"
#include "tests/support/fixtures.h"
#include "tests/support/ntfs_volume.h"
#include "tests/support/scene_items.h"
#include "tests/ui/view/app_harness.h"
#include "tests/ui/view/records.h"
#include "ui/row_texts.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>

using dalvane::core::FileRecord;
using dalvane::state::TransientNotifications;
using dalvane::testing::AppHarness;
using dalvane::testing::changeableRecord;
using dalvane::testing::colourDistance;
using dalvane::testing::fixture;
using dalvane::testing::NtfsVolume;
using dalvane::testing::recordOf;
using dalvane::testing::recordWithoutRecordingDate;

namespace {

const QColor white(0xFF, 0xFF, 0xFF);
// A row that a change leaves alone.
const QColor grey(0xEE, 0xEE, 0xEE);
// The accent: white text on it reads at 5.7:1.
const QColor blue(0x15, 0x65, 0xC0);
const QColor black(0, 0, 0);

QString screenshotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(DALVANE_SCREENSHOT_DIR));
    return QStringLiteral(DALVANE_SCREENSHOT_DIR "/") + name;
}

QString text(QQuickItem* item) {
    return item == nullptr ? QStringLiteral("<missing>") : item->property("text").toString();
}

QString childText(QQuickItem* parent, const char* objectName) {
    return text(AppHarness::child(parent, QString::fromLatin1(objectName)));
}

bool childShown(QQuickItem* parent, const char* objectName) {
    const QQuickItem* child = AppHarness::child(parent, QString::fromLatin1(objectName));
    return child != nullptr && child->isVisible();
}

// Inside the card's top padding, where nothing but the card itself is drawn.
QColor cardColour(const QImage& image, const QQuickItem* row) {
    return AppHarness::pixel(image, row, QPointF(row->width() / 2, 2));
}

// Left of a button's label, on its background.
QColor buttonColour(const QImage& image, QQuickItem* button) {
    const auto* background = button->property("background").value<QQuickItem*>();
    return AppHarness::pixel(image, background, QPointF(6, background->height() / 2));
}

// The fixtures' recording dates, as a movie on a volume that can store a creation date gives them.
FileRecord colonRecord() {
    return changeableRecord();
}
FileRecord nocolonRecord() {
    return recordOf(QStringLiteral("2023-11-20T18:05:42"), QStringLiteral("+0100"),
                    QDateTime(QDate(2023, 11, 20), QTime(17, 5, 42), Qt::UTC));
}
FileRecord negativeRecord() {
    return recordOf(QStringLiteral("2022-07-04T06:15:00"), QStringLiteral("-07:00"),
                    QDateTime(QDate(2022, 7, 4), QTime(13, 15), Qt::UTC));
}

// The contrast ratio of two colours as the web's accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The darkest colour drawn inside `item`: the ink of a text.
QColor darkest(const QImage& image, const QQuickItem* item) {
    const QRect area =
        item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    const qreal scale = image.devicePixelRatio();
    QColor found = Qt::white;
    for (int y = int(area.top() * scale); y < int(area.bottom() * scale); ++y) {
        for (int x = int(area.left() * scale); x < int(area.right() * scale); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.lightnessF() < found.lightnessF()) {
                found = colour;
            }
        }
    }
    return found;
}

QString injectedPath(const QString& name) {
    return QStringLiteral("/movies/") + name;
}

} // namespace

// Rows that show a movie as changeable need it on a volume that can store creation dates.
#define DALVANE_REQUIRE_MOVIES()                                                                   \
    do {                                                                                           \
        if (!m_volume->isMounted()) {                                                              \
            QSKIP(qPrintable(m_volume->skipReason()));                                             \
        }                                                                                          \
    } while (false)

class TestMainView : public QObject {
    Q_OBJECT

private slots:
    // A batch needs its movies on an NTFS volume: only there can a movie's creation date change.
    void initTestCase() {
        QVERIFY(m_stateHome.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_stateHome.path()));
        // The movie header switch is remembered: keep the user's setting out of the tests.
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("Dalvane"), QStringLiteral("Dalvane")).clear();
        // The notifications are the process's: shortened, one test's are gone before the next
        // begins instead of covering the buttons it presses.
        TransientNotifications::instance().setDurations(
            {.enter = std::chrono::milliseconds(100),
             .leaveAfter = std::chrono::milliseconds(400),
             .leave = std::chrono::milliseconds(100)});
        m_volume = std::make_unique<NtfsVolume>();
        if (!m_volume->isMounted()) {
            return;
        }
        QVERIFY(QFile::copy(fixture(QStringLiteral("no_metadata.mov")),
                            moviePath(QStringLiteral("plain.mov"))));
    }

    void init() {
        // A journal of each test's own: a batch an earlier test made is no change to undo here.
        const QString stateHome = m_stateHome.filePath(
            QString::fromLatin1(QTest::currentTestFunction()) + u'-' + QString::number(++m_tests));
        QVERIFY(QDir().mkpath(stateHome));
        qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome));
        // Nor does a switch an earlier test turned on stay on here.
        QSettings(QStringLiteral("Dalvane"), QStringLiteral("Dalvane")).clear();
        m_app = std::make_unique<AppHarness>();
        QVERIFY(m_app->start());
    }

    void cleanup() {
        m_app.reset();
        QTRY_VERIFY_WITH_TIMEOUT(TransientNotifications::instance().phase() ==
                                         TransientNotifications::Phase::Hidden &&
                                     TransientNotifications::instance().pending() == 0,
                                 30000);
    }

    void startScreenShowsOnlyTheSelectButton() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        QQuickItem* select = m_app->item(QStringLiteral("selectButton"));
        QQuickItem* summary = m_app->item(QStringLiteral("selectionSummary"));
        QQuickItem* list = m_app->item(QStringLiteral("fileList"));
        QQuickItem* change = m_app->item(QStringLiteral("changeButton"));
        QVERIFY(select && summary && list && change);

        QVERIFY(select->isVisible());
        QVERIFY(select->isEnabled());
        QCOMPARE(text(select), QStringLiteral("Select Movies"));
        // Material upper-cases button labels unless told not to.
        QCOMPARE(select->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        QCOMPARE(change->property("font").value<QFont>().capitalization(), QFont::MixedCase);

        QVERIFY(!summary->isVisible());
        // Under the button, a hint for newcomers: how movies get in and which disks take a date.
        QQuickItem* hint = m_app->item(QStringLiteral("emptyHint"));
        QVERIFY(hint != nullptr && hint->isVisible());
        QVERIFY2(text(hint).startsWith(u"Pick up to 10 movies with Select Movies") &&
                     text(hint).contains(u"drop movies or folders") &&
                     text(hint).contains(u"NTFS") && text(hint).contains(u"SMB"),
                 qPrintable(text(hint)));
        QQuickItem* header = select->parentItem();
        QCOMPARE(hint->mapToScene(QPointF(0, 0)).y() -
                     select->mapToScene(QPointF(0, select->height())).y(),
                 header->property("rowSpacing").toReal());
        // The hidden summary takes no room: the list follows the hint at the column's spacing.
        QCOMPARE(list->mapToScene(QPointF(0, 0)).y() -
                     hint->mapToScene(QPointF(0, hint->height())).y(),
                 header->parentItem()->property("spacing").toReal());
        QCOMPARE(m_app->rowCount(), 0);

        QVERIFY(change->isVisible());
        QCOMPARE(text(change), QStringLiteral("Change Creation Date"));
        QVERIFY(!change->isEnabled());

        const QImage image = m_app->grab();
        QVERIFY(colourDistance(buttonColour(image, select), blue) <= 6);
        QVERIFY(colourDistance(buttonColour(image, change), blue) > 100);
    }

    void threeChangeableMoviesGiveWhiteRowsAndBothCounts() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        const QStringList names{QStringLiteral("colon.mov"), QStringLiteral("nocolon.mov"),
                                QStringLiteral("negative.mov")};
        m_app->store(injectedPath(names[0]), colonRecord());
        m_app->store(injectedPath(names[1]), nocolonRecord());
        m_app->store(injectedPath(names[2]), negativeRecord());
        QTRY_VERIFY(m_app->showsRows(3));
        QTRY_COMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                     QStringLiteral("Can Change Creation Date: 3"));
        QCOMPARE(text(m_app->item(QStringLiteral("selectedFilesText"))),
                 QStringLiteral("Selected Files: 3"));
        QVERIFY(m_app->item(QStringLiteral("selectionSummary"))->isVisible());
        QVERIFY(!m_app->item(QStringLiteral("emptyHint"))->isVisible());
        QQuickItem* change = m_app->item(QStringLiteral("changeButton"));
        QVERIFY(change->isEnabled());

        const QImage image = m_app->grab();
        QVERIFY(colourDistance(buttonColour(image, change), blue) <= 6);
        QStringList shown;
        QList<qreal> recordingStarts;
        for (int i = 0; i < 3; ++i) {
            QQuickItem* row = m_app->row(i);
            QVERIFY(row != nullptr);
            shown << childText(row, "fileNameText");
            QVERIFY(childShown(row, "canChangeText"));
            QCOMPARE(childText(row, "canChangeText"), QStringLiteral("Can Change"));
            QCOMPARE(cardColour(image, row), white);
            const QQuickItem* created = AppHarness::child(row, QStringLiteral("createdText"));
            const QQuickItem* recording = AppHarness::child(row, QStringLiteral("recordingText"));
            const qreal recordingStart = recording->mapToScene(QPointF(0, 0)).x();
            QCOMPARE(recordingStart - created->mapToScene(QPointF(0, 0)).x(), 300.0);
            recordingStarts << recordingStart;
        }
        // The two counts spread evenly: the same room left of, between and right of them.
        QQuickItem* summary = m_app->item(QStringLiteral("selectionSummary"));
        QQuickItem* selectedGroup =
            AppHarness::child(summary, QStringLiteral("selectedFilesGroup"));
        QQuickItem* changeableGroup =
            AppHarness::child(summary, QStringLiteral("changeableFilesGroup"));
        const qreal left = selectedGroup->x();
        const qreal middle = changeableGroup->x() - (selectedGroup->x() + selectedGroup->width());
        const qreal right = summary->width() - (changeableGroup->x() + changeableGroup->width());
        QVERIFY(left > 0);
        QVERIFY(qAbs(left - middle) <= 1 && qAbs(middle - right) <= 1);

        shown.sort();
        QStringList expected = names;
        expected.sort();
        QCOMPARE(shown, expected);
        QCOMPARE(recordingStarts.count(recordingStarts.first()), 3);
    }

    // Every kind of record a row is drawn from, as the service makes them: the texts it shows, and
    // a changeable movie drawn white and at full strength, any other grey and at half.
    void fileRowShowsItsRecord_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FileRecord>("record");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("recording");
        QTest::addColumn<bool>("changeable");
        QTest::addColumn<QString>("note"); // empty: none shown

        FileRecord noCreated = colonRecord();
        noCreated.createdStr.reset();
        FileRecord noTimezone = colonRecord();
        noTimezone.recording->zone.clear();
        FileRecord fromHeader = colonRecord();
        fromHeader.recording->zone = QStringLiteral("Z");
        fromHeader.recording->source = QString(dalvane::core::RecordingDate::assumedUtcSource);
        fromHeader.recording->assumed = true;
        FileRecord nothingReadable;
        nothingReadable.createdStr = QString();
        FileRecord overShare = colonRecord();
        overShare.createdOverShare = true;

        QTest::newRow("offset with colon, from the metadata: no note")
            << "colon.mov" << colonRecord() << "Created: 1 Jun 2024, 09:00 JST"
            << "Recording: 1 May 2024, 09:30 JST" << true << "";
        QTest::newRow("offset without colon")
            << "nocolon.mov" << nocolonRecord() << "Created: 1 Jun 2024, 09:00 JST"
            << "Recording: 21 Nov 2023, 02:05 JST" << true << "";
        QTest::newRow("several dots in the name")
            << "clip.final.mov" << negativeRecord() << "Created: 1 Jun 2024, 09:00 JST"
            << "Recording: 4 Jul 2022, 22:15 JST" << true << "";
        QTest::newRow("as shown over the network share: said so, in full")
            << "holiday.mov" << overShare
            << "Created: 1 Jun 2024, 09:00 JST (as shown over the network share)"
            << "Recording: 1 May 2024, 09:30 JST" << true << "";
        QTest::newRow("no created date") << "holiday.mov" << noCreated << "Created: N/A"
                                         << "Recording: 1 May 2024, 09:30 JST" << true << "";
        QTest::newRow("no time zone")
            << "holiday.mov" << noTimezone << "Created: 1 Jun 2024, 09:00 JST"
            << "Recording: 1 May 2024, 09:30 JST" << true << "";
        QTest::newRow("from the movie header: said so, with its caveat")
            << "holiday.mov" << fromHeader << "Created: 1 Jun 2024, 09:00 JST"
            << "Recording: 1 May 2024, 09:30 JST" << true
            << "Recording date from the movie header, assumed UTC: UTC by the file format; some "
               "cameras write local time.";
        QTest::newRow("no recording date")
            << "plain.mov" << recordWithoutRecordingDate() << "Created: 1 Jun 2024, 09:00 JST"
            << "Recording: No metadata" << false << "";
        QTest::newRow("nothing readable") << "gone.mov" << nothingReadable << "Created: "
                                          << "Recording: No metadata" << false << "";
    }

    void fileRowShowsItsRecord() {
        QFETCH(QString, name);
        QFETCH(FileRecord, record);
        QFETCH(QString, created);
        QFETCH(QString, recording);
        QFETCH(bool, changeable);
        QFETCH(QString, note);

        m_app->store(injectedPath(name), record);
        QTRY_VERIFY(m_app->showsRows(1));
        QQuickItem* row = m_app->row(0);
        QVERIFY(row != nullptr);
        QCOMPARE(childText(row, "fileNameText"), name);
        QCOMPARE(childText(row, "createdText"), created);
        QVERIFY(
            !AppHarness::child(row, QStringLiteral("createdText"))->property("truncated").toBool());
        QCOMPARE(childText(row, "recordingText"), recording);
        QCOMPARE(childShown(row, "recordingSourceText"), !note.isEmpty());
        if (!note.isEmpty()) {
            QCOMPARE(childText(row, "recordingSourceText"), note);
        }
        QCOMPARE(childShown(row, "canChangeText"), changeable);
        // A guess is marked as one beside its status.
        QCOMPARE(childShown(row, "assumedText"), record.recording && record.recording->assumed);
        QCOMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                 QStringLiteral("Can Change Creation Date: %1").arg(changeable ? 1 : 0));
        QCOMPARE(m_app->item(QStringLiteral("changeButton"))->isEnabled(), changeable);

        DALVANE_REQUIRE_DRAWING(*m_app);
        const QImage image = m_app->grab();
        QCOMPARE(cardColour(image, row), changeable ? white : grey);
        // A grey row is told by its background, never by fainter text: the icon keeps its blue
        // and every text reads at 4.5:1 or better on either card.
        const QQuickItem* icon = AppHarness::child(row, QStringLiteral("movieIcon"));
        QVERIFY(AppHarness::closestDistance(image, icon, blue) <= 12);
        for (const char* name :
             {"fileNameText", "createdText", "recordingText", "modifiedText", "assumedText"}) {
            const QQuickItem* label = AppHarness::child(row, QString::fromLatin1(name));
            if (label != nullptr && label->isVisible()) {
                const double ratio = contrast(darkest(image, label), changeable ? white : grey);
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(name).arg(ratio)));
            }
        }
    }

    // The dates a movie carries are one click away, and only then take room.
    void datesFoundAreShownOnDemand() {
        FileRecord decided = colonRecord();
        decided.recording->source = QStringLiteral("movie header, camera local time, zone from "
                                                   "GPS time");
        decided.evidence = {
            {QStringLiteral("GPS time"), QStringLiteral("240501003010.000"),
             QDateTime(QDate(2024, 5, 1), QTime(0, 30, 10), Qt::UTC)},
            {QStringLiteral("movie header"), QStringLiteral("2024-05-01T09:30:00Z"), {}}};
        m_app->store(injectedPath(QStringLiteral("gopro.mp4")), decided);
        QTRY_VERIFY(m_app->showsRows(1));
        QQuickItem* row = m_app->row(0);
        QCOMPARE(childText(row, "recordingSourceText"),
                 QStringLiteral("Recording date from the movie header, camera local time, zone "
                                "from GPS time."));
        QVERIFY(childShown(row, "evidenceButton"));
        QVERIFY(!childShown(row, "evidenceText"));

        m_app->click(AppHarness::child(row, QStringLiteral("evidenceButton")));

        QTRY_VERIFY(childShown(row, "evidenceText"));
        // In words and this computer's time, with UTC beside; a value that names no moment by
        // itself as found.
        QCOMPARE(childText(row, "evidenceText"),
                 QStringLiteral("GPS time: 1 May 2024, 09:30 (your time, JST); UTC 2024-05-01 "
                                "00:30:10\nmovie header: 2024-05-01T09:30:00Z"));
    }

    void movieWhoseDatesAgreeIsGreyAndNotCounted() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        // Created at the very second it was recorded.
        m_app->store(injectedPath(QStringLiteral("agreeing.mov")),
                     recordOf(QStringLiteral("2024-06-01T09:00:00"), QStringLiteral("+09:00"),
                              QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC)));
        m_app->store(injectedPath(QStringLiteral("colon.mov")), colonRecord());
        QTRY_VERIFY(m_app->showsRows(2));
        QTRY_COMPARE(text(m_app->item(QStringLiteral("selectedFilesText"))),
                     QStringLiteral("Selected Files: 2"));
        QCOMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                 QStringLiteral("Can Change Creation Date: 1"));

        const QImage image = m_app->grab();
        for (int i = 0; i < 2; ++i) {
            QQuickItem* row = m_app->row(i);
            const bool isAgreeing = childText(row, "fileNameText") == u"agreeing.mov";
            QCOMPARE(childShown(row, "canChangeText"), !isAgreeing);
            QCOMPARE(cardColour(image, row), isAgreeing ? grey : white);
            if (isAgreeing) {
                QCOMPARE(childText(row, "statusText"), QStringLiteral("Already matches"));
            }
        }
    }

    // A file that could not be read says why instead of passing for a movie without a recording
    // date: one that is gone, and a text file named like a movie.
    void unreadableRowsSayWhy() {
        const QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/unreadable-XXXXXX"));
        const QString text = dir.filePath(QStringLiteral("notes.mov"));
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        QVERIFY(notes.write("Shopping list: milk, eggs, tape for the camera.\n") > 0);
        notes.close();
        const QString missing = dir.filePath(QStringLiteral("gone.mov"));
        m_app->pick({text, missing});
        QTRY_VERIFY(m_app->showsRows(2));
        for (int i = 0; i < 2; ++i) {
            QQuickItem* row = m_app->row(i);
            const bool isText = row->property("path").toString() == text;
            QCOMPARE(childText(row, "statusText"),
                     isText ? QStringLiteral("Not a movie") : QStringLiteral("Could not read"));
            QCOMPARE(childText(row, "statusDetailText"),
                     isText ? QStringLiteral("The file holds no QuickTime or MP4 movie.")
                            : QStringLiteral("No such file or directory."));
            QVERIFY(childShown(row, "statusText"));
            QCOMPARE(childShown(row, "canChangeText"), false);
        }
        DALVANE_REQUIRE_DRAWING(*m_app);
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("unreadable_rows.png"))));
    }

    // A row that cannot change is drawn grey, and the line that says what became of it reads at
    // 4.5:1 or better on the grey.
    void resultLineReadsAtFullStrengthOnGreyRows_data() {
        QTest::addColumn<FileRecord>("record");
        FileRecord changed =
            recordOf(QStringLiteral("2024-06-01T09:00:00"), QStringLiteral("+09:00"),
                     QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC));
        changed.changeResult = FileRecord::ChangeResult::Changed;
        FileRecord unstorable = changeableRecord();
        unstorable.canStoreCreationDate = false;
        unstorable.cannotStoreReason = QStringLiteral("The disk is mounted read-only.");
        FileRecord unreadable;
        unreadable.createdStr = QString();
        unreadable.unreadableReason = QStringLiteral("Permission denied");
        QTest::newRow("changed") << changed;
        QTest::newRow("cannot change") << unstorable;
        QTest::newRow("could not read") << unreadable;
    }

    void resultLineReadsAtFullStrengthOnGreyRows() {
        QFETCH(FileRecord, record);
        DALVANE_REQUIRE_DRAWING(*m_app);
        m_app->store(injectedPath(QStringLiteral("clip.mov")), record);
        QTRY_VERIFY(m_app->showsRows(1));
        QQuickItem* row = m_app->row(0);
        const QImage image = m_app->grab();
        QCOMPARE(cardColour(image, row), grey);
        for (const char* name : {"statusText", "statusDetailText"}) {
            const QQuickItem* label = AppHarness::child(row, QString::fromLatin1(name));
            QVERIFY(label != nullptr && label->isVisible());
            const double ratio = contrast(darkest(image, label), grey);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(name).arg(ratio)));
        }
        if (QTest::currentDataTag() == QByteArray("changed")) {
            QVERIFY(image.save(screenshotPath(QStringLiteral("changed_row.png"))));
        }
    }

    void batchTurnsRowsGreyAsTheirRecordsArrive() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        const NtfsVolume volume;
        if (!volume.isMounted()) {
            QSKIP(qPrintable(volume.skipReason()));
        }
        QStringList paths;
        for (const QString& name :
             {QStringLiteral("creationdate_colon.mov"), QStringLiteral("creationdate_nocolon.mov"),
              QStringLiteral("creationdate_negative.mov")}) {
            paths << volume.mountPoint() + u'/' + name;
            QVERIFY(QFile::copy(fixture(name), paths.last()));
        }
        m_app->pick(paths);
        QTRY_VERIFY(m_app->showsRows(3));
        QTRY_COMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                     QStringLiteral("Can Change Creation Date: 3"));
        // Each fixture's recording date as its metadata writes it, in Tokyo, and the copy's
        // creation date, once each in local time.
        const QHash<QString, QString> recordings{
            {QStringLiteral("creationdate_colon.mov"), QStringLiteral("1 May 2024, 09:30 JST")},
            {QStringLiteral("creationdate_nocolon.mov"), QStringLiteral("21 Nov 2023, 02:05 JST")},
            {QStringLiteral("creationdate_negative.mov"), QStringLiteral("4 Jul 2022, 22:15 JST")}};
        for (int i = 0; i < 3; ++i) {
            QQuickItem* row = m_app->row(i);
            QVERIFY(childShown(row, "canChangeText"));
            QCOMPARE(childText(row, "recordingText"),
                     QStringLiteral("Recording: ") +
                         recordings.value(childText(row, "fileNameText")));
            const QString createdText = childText(row, "createdText");
            QVERIFY2(QRegularExpression(QStringLiteral("^Created: \\d+ \\w{3} 20\\d\\d, "
                                                       "\\d\\d:\\d\\d JST$"))
                         .match(createdText)
                         .hasMatch(),
                     qPrintable(createdText));
        }

        // What the window shows each time a new record is stored, row by row.
        QList<QList<QColor>> drawn;
        QObject context;
        connect(m_app->controller()->files(), &dalvane::state::ObservableOrderedMap::changed,
                &context, [this, &drawn] {
                    const QImage image = m_app->grab();
                    QList<QColor> cards;
                    for (int i = 0; i < 3; ++i) {
                        cards << cardColour(image, m_app->row(i));
                    }
                    drawn << cards;
                });
        QQuickItem* change = m_app->item(QStringLiteral("changeButton"));
        m_app->click(change);
        QTRY_COMPARE_WITH_TIMEOUT(drawn.size(), 3, 30000);

        const QList<QList<QColor>> expected{
            {grey, white, white}, {grey, grey, white}, {grey, grey, grey}};
        QCOMPARE(drawn, expected);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(childText(m_app->row(i), "statusText"), QStringLiteral("Changed"));
        }
        QCOMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                 QStringLiteral("Can Change Creation Date: 0"));
        QCOMPARE(text(m_app->item(QStringLiteral("selectedFilesText"))),
                 QStringLiteral("Selected Files: 3"));
        QVERIFY(!change->isEnabled());
        QVERIFY(colourDistance(buttonColour(m_app->grab(), change), blue) > 100);
    }

    // A selection as people have it: a movie on NTFS, one on the local disk, one on an NTFS disk
    // mounted read-only, one without metadata and one that is gone by the time it is changed.
    // Before the press each row says what can be done and why not; the press changes only what
    // can change; afterwards each row says, in full words, what happened.
    void rowsSayTheTruthBeforeAndAfterABatch() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        DALVANE_REQUIRE_MOVIES();
        NtfsVolume readOnly;
        if (!readOnly.isMounted()) {
            QSKIP(qPrintable(readOnly.skipReason()));
        }
        const QString onReadOnly = readOnly.mountPoint() + QStringLiteral("/windows-disk.mov");
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_nocolon.mov")), onReadOnly));
        QVERIFY2(readOnly.remountReadOnly(), qPrintable(readOnly.skipReason()));
        const QTemporaryDir local(QDir::currentPath() + QStringLiteral("/screen-XXXXXX"));
        const QString onLocal = local.filePath(QStringLiteral("home-folder.mov"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_negative.mov")), onLocal));
        const QString changing = moviePath(QStringLiteral("truth-changing.mov"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), changing));
        const QString vanishing = moviePath(QStringLiteral("truth-vanishing.mov"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_nocolon.mov")), vanishing));
        const QString plain = moviePath(QStringLiteral("plain.mov"));

        // The whole selection built and in view: the offscreen screen is 800 by 600.
        m_app->view().resize(800, 600);
        m_app->item(QStringLiteral("fileList"))->setProperty("cacheBuffer", 4000);
        m_app->pick({changing, onLocal, onReadOnly, plain, vanishing});
        QTRY_VERIFY(m_app->showsRows(5));
        QTRY_COMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                     QStringLiteral("Can Change Creation Date: 2"));
        const auto rowOf = [this](const QString& path) -> QQuickItem* {
            for (int i = 0; i < m_app->rowCount(); ++i) {
                if (m_app->row(i)->property("path").toString() == path) {
                    return m_app->row(i);
                }
            }
            return nullptr;
        };
        QVERIFY(childShown(rowOf(changing), "canChangeText"));
        QCOMPARE(childText(rowOf(changing), "statusDetailText"),
                 QStringLiteral("Creation date will become 1 May 2024, 09:30 (your time, JST)."));
        QCOMPARE(childText(rowOf(onLocal), "statusText"), QStringLiteral("Cannot change"));
        QVERIFY(childText(rowOf(onLocal), "statusDetailText")
                    .contains(QStringLiteral("cannot store a creation date")));
        QCOMPARE(childText(rowOf(onReadOnly), "statusText"), QStringLiteral("Cannot change"));
        QVERIFY(childText(rowOf(onReadOnly), "statusDetailText")
                    .contains(QStringLiteral("mounted read-only")));
        QCOMPARE(childText(rowOf(plain), "statusText"), QStringLiteral("No recording date"));
        QCOMPARE(childText(rowOf(plain), "recordingText"),
                 QStringLiteral("Recording: No metadata"));
        const std::optional<QDateTime> localBefore = dalvane::files::readCreationDate(onLocal);

        QVERIFY(QFile::remove(vanishing));
        QQuickItem* change = m_app->item(QStringLiteral("changeButton"));
        m_app->click(change);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->controller()->busy(), 30000);

        QCOMPARE(childText(rowOf(changing), "statusText"), QStringLiteral("Changed"));
        QCOMPARE(childText(rowOf(changing), "statusDetailText"),
                 QStringLiteral("Creation date is now 1 May 2024, 09:30 (your time, JST)."));
        QCOMPARE(dalvane::files::readCreationDate(changing),
                 std::optional(QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC)));
        QCOMPARE(childText(rowOf(vanishing), "statusText"), QStringLiteral("Failed"));
        QCOMPARE(childText(rowOf(vanishing), "statusDetailText"),
                 QStringLiteral("No such file or directory."));
        // A failed row says so once: not also that it can change.
        QVERIFY(!childShown(rowOf(vanishing), "canChangeText"));
        QCOMPARE(childText(rowOf(onLocal), "statusText"), QStringLiteral("Cannot change"));
        QCOMPARE(dalvane::files::readCreationDate(onLocal), localBefore);
        QCOMPARE(childText(rowOf(onReadOnly), "statusText"), QStringLiteral("Cannot change"));
        // Every word of every status is drawn: wrapped, never cut.
        for (int i = 0; i < 5; ++i) {
            const QQuickItem* detail =
                AppHarness::child(m_app->row(i), QStringLiteral("statusDetailText"));
            QVERIFY(!detail->property("truncated").toBool());
        }
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("mixed_selection_after.png"))));
    }

    // On a disk that cannot store a creation date (the build folder's, ext4 as a rule) a movie
    // cannot change until the switch makes its modification time a date to set: the row then says
    // what will happen, and after the press what did, and the file has the recording moment as its
    // modification time.
    void modificationTimeSwitchOnALinuxDisk() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        const QTemporaryDir local(QDir::currentPath() + QStringLiteral("/screen-XXXXXX"));
        const QString movie = local.filePath(QStringLiteral("home-folder.mov"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), movie));
        m_app->view().resize(800, 600);
        m_app->pick({movie});
        QTRY_VERIFY(m_app->showsRows(1));
        QTRY_COMPARE(childText(m_app->row(0), "statusText"), QStringLiteral("Cannot change"));
        QQuickItem* toggle = m_app->item(QStringLiteral("modificationTimeSwitch"));
        QVERIFY(toggle != nullptr && toggle->isVisible());
        QCOMPARE(text(toggle), QStringLiteral("Also set the modification time"));
        QVERIFY(!toggle->property("checked").toBool());

        m_app->click(toggle);
        QTRY_VERIFY(childShown(m_app->row(0), "canChangeText"));
        QVERIFY(toggle->property("checked").toBool());
        QCOMPARE(childText(m_app->row(0), "statusDetailText"),
                 QStringLiteral("Modification time will become 1 May 2024, 09:30 (your time, "
                                "JST); this disk cannot store a creation date."));
        // The counter and the button name the one date that changes here.
        QCOMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                 QStringLiteral("Can Change Modification Time: 1"));
        QCOMPARE(text(m_app->item(QStringLiteral("changeButton"))),
                 QStringLiteral("Change Modification Time"));
        QVERIFY(m_app->item(QStringLiteral("changeButton"))->isEnabled());
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("modification_time_before.png"))));

        m_app->click(m_app->item(QStringLiteral("changeButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->controller()->busy(), 30000);

        QTRY_COMPARE(childText(m_app->row(0), "statusText"), QStringLiteral("Changed"));
        QCOMPARE(childText(m_app->row(0), "statusDetailText"),
                 QStringLiteral("Modification time is now 1 May 2024, 09:30 (your time, JST); "
                                "this disk cannot store a creation date."));
        // Each date once, in local time: the modification time as read again.
        QCOMPARE(childText(m_app->row(0), "modifiedText"),
                 QStringLiteral("Modified: 1 May 2024, 09:30 JST"));
        QCOMPARE(QFileInfo(movie).lastModified().toUTC(),
                 QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC));
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("modification_time_after.png"))));
        // Remembered: the next window starts with it on unless it is turned off again.
        m_app->click(toggle);
        QTRY_VERIFY(!m_app->controller()->modificationTime());
    }

    // On a Linux disk the date goes into the movie once the switch asks for it: the row says what
    // the header will hold, "Dates found" lists the header's times, and after the press the
    // movie's headers hold the recording moment in UTC while its size stays.
    void inMovieSwitchOnALinuxDisk() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        const QTemporaryDir local(QDir::currentPath() + QStringLiteral("/screen-XXXXXX"));
        const QString movie = local.filePath(QStringLiteral("into-the-movie.mov"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), movie));
        QFile::setPermissions(movie, QFile::ReadOwner | QFile::WriteOwner);
        const qint64 size = QFileInfo(movie).size();
        m_app->view().resize(800, 600);
        m_app->pick({movie});
        QTRY_VERIFY(m_app->showsRows(1));
        QTRY_COMPARE(childText(m_app->row(0), "statusText"), QStringLiteral("Cannot change"));
        QQuickItem* toggle = m_app->item(QStringLiteral("inMovieSwitch"));
        QVERIFY(toggle != nullptr && toggle->isVisible());
        QCOMPARE(text(toggle), QStringLiteral("Also write the date into the movie"));
        QVERIFY(!toggle->property("checked").toBool());

        m_app->click(toggle);
        QTRY_VERIFY(childShown(m_app->row(0), "canChangeText"));
        QCOMPARE(childText(m_app->row(0), "statusDetailText"),
                 QStringLiteral("The movie's header will hold 1 May 2024, 09:30 (your time, JST). "
                                "This disk cannot store a creation date."));
        QQuickItem* datesFound = AppHarness::child(m_app->row(0), QStringLiteral("evidenceButton"));
        QVERIFY(datesFound != nullptr && datesFound->isVisible());
        m_app->click(datesFound);
        QTRY_VERIFY(childText(m_app->row(0), "evidenceText")
                        .startsWith(QStringLiteral("movie's header (mvhd): 1 Jan 1904")));
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("in_movie_before.png"))));

        m_app->click(m_app->item(QStringLiteral("changeButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->controller()->busy(), 30000);

        QTRY_COMPARE(childText(m_app->row(0), "statusText"), QStringLiteral("Changed"));
        QCOMPARE(childText(m_app->row(0), "statusDetailText"),
                 QStringLiteral("The movie's header now holds 1 May 2024, 09:30 (your time, "
                                "JST)."));
        QCOMPARE(QFileInfo(movie).size(), size);
        QFile read(movie);
        QVERIFY(read.open(QIODevice::ReadOnly));
        const dalvane::media::HeaderDates header =
            dalvane::media::findHeaderDates(read.handle(), size);
        QCOMPARE(header.fields.size(), std::size_t(3));
        for (const dalvane::media::HeaderTimeField& field : header.fields) {
            QCOMPARE(field.instant(), QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC));
        }
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("in_movie_after.png"))));
        m_app->click(toggle);
        QTRY_VERIFY(!m_app->controller()->inMovie());
    }

    // A re-encode takes its original's moment once the window is pointed at the originals' folder:
    // its row and its dates found name the original; a movie without one says why.
    void datesFromOriginalsNameTheOriginal() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        const QTemporaryDir local(QDir::currentPath() + QStringLiteral("/screen-XXXXXX"));
        const QString card = local.filePath(QStringLiteral("card"));
        QVERIFY(QDir().mkpath(card));
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")),
                            card + QStringLiteral("/IMG_0001.MOV")));
        // As long as the original, and without any date of its own.
        const QString reencode = local.filePath(QStringLiteral("IMG_0001-converted.mov"));
        const QString other = local.filePath(QStringLiteral("OTHER.mov"));
        for (const QString& movie : {reencode, other}) {
            QVERIFY(QFile::copy(fixture(QStringLiteral("no_metadata.mov")), movie));
        }
        m_app->pick({reencode, other});
        QTRY_VERIFY(m_app->showsRows(2));
        QTRY_VERIFY(!childShown(m_app->row(0), "recordingSourceText"));

        QQuickItem* button = m_app->item(QStringLiteral("datesFromOriginalsButton"));
        QVERIFY(button != nullptr && button->isVisible());
        QCOMPARE(text(button), QStringLiteral("Take dates from originals…"));
        m_app->click(button);
        QObject* dialog = m_app->view().rootObject()->findChild<QObject*>(
            QStringLiteral("datesFromOriginalsDialog"));
        QVERIFY(dialog != nullptr);
        QTRY_VERIFY(dialog->property("visible").toBool());
        // What the dialog's answer does.
        QMetaObject::invokeMethod(dialog, "close");
        m_app->controller()->takeDatesFrom(QUrl::fromLocalFile(card));

        QQuickItem* taking = m_app->row(0);
        QTRY_COMPARE(childText(taking, "recordingSourceText"),
                     QStringLiteral("Recording date from the original movie IMG_0001.MOV (its "
                                    "metadata)."));
        QCOMPARE(
            childText(m_app->row(1), "recordingSourceText"),
            QStringLiteral("No date from an original: no original named like it in %1.").arg(card));
        m_app->click(AppHarness::child(taking, QStringLiteral("evidenceButton")));
        QTRY_VERIFY(childShown(taking, "evidenceText"));
        QCOMPARE(childText(taking, "evidenceText"),
                 QStringLiteral("original movie IMG_0001.MOV: 1 May 2024, 09:30 (your time, "
                                "JST); UTC 2024-05-01 00:30:00"));
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("dates_from_originals.png"))));
        // Kept for the session: the dialog opens on it again.
        m_app->click(button);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("selectedFolder").toUrl(), QUrl::fromLocalFile(card));
        QMetaObject::invokeMethod(dialog, "close");
    }

    // With other dates off, the row's "would give" is exactly what turning them on gives: a
    // camera-local header placed by its GPS time, and a Takeout sidecar beside the movie.
    void theHintIsWhatOtherDatesGive_data() {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QString>("sidecar");
        QTest::newRow("GoPro-style header and GPS")
            << QStringLiteral("evidence_gps_local.mp4") << QString();
        QTest::newRow("Takeout sidecar")
            << QStringLiteral("evidence_takeout.mp4")
            << QStringLiteral("evidence_takeout.mp4.supplemental-metadata.json");
    }

    void theHintIsWhatOtherDatesGive() {
        QFETCH(QString, movie);
        QFETCH(QString, sidecar);
        const QTemporaryDir local(QDir::currentPath() + QStringLiteral("/screen-XXXXXX"));
        for (const QString& name : {movie, sidecar}) {
            QVERIFY(name.isEmpty() || QFile::copy(fixture(name), local.filePath(name)));
        }
        const QString path = local.filePath(movie);
        m_app->controller()->setOtherDates(false);
        m_app->pick({path});
        QTRY_VERIFY(m_app->showsRows(1));
        QTRY_VERIFY(m_app->controller()->files()->value(path).suggestedRecordingDate.isValid());
        const dalvane::core::FileRecord hinted = m_app->controller()->files()->value(path);
        QVERIFY(!hinted.recording);
        QVERIFY2(childText(m_app->row(0), "statusDetailText")
                     .contains(QStringLiteral("would give %1 (")
                                   .arg(dalvane::ui::row_texts::localTime(
                                       hinted.suggestedRecordingDate))),
                 qPrintable(childText(m_app->row(0), "statusDetailText")));

        m_app->controller()->setOtherDates(true);
        QTRY_VERIFY(m_app->controller()->files()->value(path).recording);
        const dalvane::core::FileRecord decided = m_app->controller()->files()->value(path);
        QCOMPARE(decided.recording->instant, hinted.suggestedRecordingDate);
        QCOMPARE(decided.recording->source, hinted.suggestedRecordingSource);
        m_app->controller()->setOtherDates(false);
    }

    // Closing while a batch runs asks first; stopping finishes the movie being changed, says what
    // was changed and then lets the window go. Without a batch the window just closes.
    void closingDuringABatchAsksAndSaysWhatWasChanged() {
        DALVANE_REQUIRE_MOVIES();
        QQuickItem* root = m_app->view().rootObject();
        const auto mayClose = [root] {
            QVariant answer;
            QMetaObject::invokeMethod(root, "closeRequested", Q_RETURN_ARG(QVariant, answer));
            return answer.toBool();
        };
        QVERIFY(mayClose());
        QStringList paths;
        for (int i = 0; i < 10; ++i) {
            paths << moviePath(QStringLiteral("closing-%1.mov").arg(i));
            QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), paths.last()));
        }
        m_app->pick(paths);
        QTRY_COMPARE(m_app->controller()->files()->count(), 10);
        QTRY_COMPARE(m_app->controller()->changeableCount(), 10);
        QSignalSpy quit(m_app->view().engine(), &QQmlEngine::quit);

        // Asked while the first movie is being changed.
        m_app->controller()->launchChangeDates();
        QVERIFY(m_app->controller()->busy());
        QVERIFY(!mayClose());
        // Dialogs are no items of the scene, but objects of its root.
        QObject* question = root->findChild<QObject*>(QStringLiteral("stopDialog"));
        QVERIFY(question != nullptr);
        QCOMPARE(question->property("title").toString(), QStringLiteral("Stop after this movie?"));
        QMetaObject::invokeMethod(question, "accept");

        QTRY_VERIFY_WITH_TIMEOUT(!m_app->controller()->busy(), 30000);
        int changed = 0;
        for (const QString& path : std::as_const(paths)) {
            changed += m_app->controller()->files()->value(path).changeResult ==
                               FileRecord::ChangeResult::Changed
                           ? 1
                           : 0;
        }
        // The stop may come before the first movie is sent: then nothing was changed.
        QVERIFY2(changed < 10, qPrintable(QString::number(changed)));
        QObject* finalWord = root->findChild<QObject*>(QStringLiteral("finalWordDialog"));
        QVERIFY(finalWord != nullptr);
        QTRY_VERIFY(finalWord->property("opened").toBool());
        QCOMPARE(
            childText(finalWord->property("contentItem").value<QQuickItem*>(), "finalWordText"),
            (changed > 0
                 ? QStringLiteral("Changed %1 of 10 creation dates; Undo Last Change (Ctrl+Z) "
                                  "puts them back the next time Dalvane opens.")
                 : QStringLiteral("Changed %1 of 10 creation dates."))
                .arg(changed));
        QCOMPARE(quit.count(), 0);
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("close_during_batch.png"))));
        QMetaObject::invokeMethod(finalWord, "close");
        QTRY_COMPARE(quit.count(), 1);
        QVERIFY(mayClose());
    }

    // At the smallest size the window allows, a long name is cut in its middle and nothing runs
    // under the delete button: the mark, the dates and the status stay in view.
    void layoutHoldsAtTheSmallestSizeWithALongName() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        const QString longName =
            QStringLiteral("holiday-at-the-seaside-with-the-whole-family-and-the-dog-") +
            QStringLiteral("recorded-on-the-old-phone-before-it-broke.final.mov");
        m_app->view().resize(480, 400);
        m_app->store(injectedPath(longName), colonRecord());
        m_app->store(injectedPath(QStringLiteral("plain.mov")), recordWithoutRecordingDate());
        QTRY_VERIFY(m_app->showsRows(2));
        QTRY_COMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                     QStringLiteral("Can Change Creation Date: 1"));
        const auto sceneRect = [](const QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        for (int i = 0; i < 2; ++i) {
            QQuickItem* row = m_app->row(i);
            const QRectF button = sceneRect(AppHarness::child(row, QStringLiteral("deleteButton")));
            const QRectF card = sceneRect(row);
            for (const char* name : {"fileNameText", "canChangeText", "folderText", "createdText",
                                     "recordingText", "modifiedText", "statusDetailText"}) {
                const QQuickItem* item = AppHarness::child(row, QString::fromLatin1(name));
                if (item == nullptr || !item->isVisible()) {
                    continue;
                }
                const QRectF drawn = sceneRect(item);
                QVERIFY2(!drawn.intersects(button), name);
                QVERIFY2(card.contains(drawn), name);
            }
        }
        QQuickItem* named = m_app->row(0)->property("path").toString().endsWith(longName)
                                ? m_app->row(0)
                                : m_app->row(1);
        QVERIFY(AppHarness::child(named, QStringLiteral("fileNameText"))
                    ->property("truncated")
                    .toBool());
        QVERIFY(childShown(named, "canChangeText"));
        QCOMPARE(childText(named, "folderText"), QStringLiteral("/movies"));

        // Everything around the list is whole and inside the window: both counts, the switch
        // with its text, the buttons, and each row's delete button.
        const QRectF window(0, 0, 480, 400);
        QList<QQuickItem*> whole{m_app->item(QStringLiteral("selectedFilesText")),
                                 m_app->item(QStringLiteral("changeableFilesText")),
                                 m_app->item(QStringLiteral("switchText")),
                                 m_app->item(QStringLiteral("selectButton")),
                                 m_app->item(QStringLiteral("changeButton")),
                                 m_app->item(QStringLiteral("datesFromOriginalsButton"))};
        for (int i = 0; i < 2; ++i) {
            whole << AppHarness::child(m_app->row(i), QStringLiteral("deleteButton"));
        }
        for (QQuickItem* item : std::as_const(whole)) {
            QVERIFY(item != nullptr);
            const QRectF drawn = sceneRect(item);
            QVERIFY2(window.contains(drawn), qPrintable(item->objectName()));
            QVERIFY2(!item->property("truncated").toBool(), qPrintable(item->objectName()));
            QVERIFY2(item->width() >= item->implicitWidth() - 1 ||
                         item->property("wrapMode").toInt() != 0,
                     qPrintable(item->objectName()));
        }
        // The counts do not overlap each other, on one line or two.
        QVERIFY(!sceneRect(m_app->item(QStringLiteral("selectedFilesGroup")))
                     .intersects(sceneRect(m_app->item(QStringLiteral("changeableFilesGroup")))));
        // What a drag shows is drawn over the rows, not mixed with their text.
        QQuickItem* dropState = m_app->item(QStringLiteral("dropState"));
        QVERIFY(dropState->property("color").value<QColor>().alphaF() >= 0.9);
        dropState->setVisible(true);
        const QImage image = m_app->grab();
        QVERIFY(image.save(screenshotPath(QStringLiteral("smallest_size_drop.png"))));
        dropState->setVisible(false);
        QVERIFY(m_app->grab().save(screenshotPath(
            QStringLiteral("smallest_size_scale%1.png").arg(m_app->view().devicePixelRatio()))));
    }

    // At twice the scale a 1280x900 screen leaves the window 638x437 beside its title bar: two
    // rows of the commonest kinds are still wholly in view, with everything around the list.
    void twoRowsShowOnASmallScreen() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        m_app->view().resize(638, 437);
        FileRecord suggested = recordWithoutRecordingDate();
        suggested.suggestedRecordingDate = QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC);
        suggested.suggestedRecordingSource =
            QString(dalvane::core::RecordingDate::assumedUtcSource);
        m_app->store(injectedPath(QStringLiteral("beach.mov")), negativeRecord());
        m_app->store(injectedPath(QStringLiteral("conflict.mp4")), suggested);
        QTRY_VERIFY(m_app->showsRows(2));
        QQuickItem* list = m_app->item(QStringLiteral("fileList"));
        const QRectF listArea = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        for (int i = 0; i < 2; ++i) {
            QQuickItem* row = m_app->row(i);
            QTRY_VERIFY2(
                listArea.contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height()))),
                qPrintable(childText(row, "fileNameText")));
        }
        // The select button stands beside the counts, not above them.
        const auto sceneRect = [](const QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        const QRectF select = sceneRect(m_app->item(QStringLiteral("selectButton")));
        const QRectF summary = sceneRect(m_app->item(QStringLiteral("selectionSummary")));
        QVERIFY(select.right() < summary.left());
        QVERIFY(select.top() < summary.bottom() && summary.top() < select.bottom());
        // A narrow row keeps both dates on one line.
        QQuickItem* changeable = m_app->row(0);
        QCOMPARE(AppHarness::child(changeable, QStringLiteral("recordingText"))->y(),
                 AppHarness::child(changeable, QStringLiteral("createdText"))->y());
    }

    void deleteButtonsRemoveRowsAndTheLastHidesTheSummary() {
        storeChangeableAndPlain();
        QTRY_VERIFY(m_app->showsRows(2));
        QTRY_COMPARE(text(m_app->item(QStringLiteral("selectedFilesText"))),
                     QStringLiteral("Selected Files: 2"));

        // The grey row's button works like any other.
        const int greyRow = childShown(m_app->row(0), "canChangeText") ? 1 : 0;
        m_app->click(AppHarness::child(m_app->row(greyRow), QStringLiteral("deleteButton")));
        QTRY_VERIFY(m_app->showsRows(1));
        QCOMPARE(childText(m_app->row(0), "fileNameText"), QStringLiteral("colon.mov"));
        QCOMPARE(text(m_app->item(QStringLiteral("selectedFilesText"))),
                 QStringLiteral("Selected Files: 1"));
        QVERIFY(m_app->item(QStringLiteral("changeButton"))->isEnabled());

        // Clicking the row itself, away from its button, does nothing.
        QQuickItem* row = m_app->row(0);
        const QPointF onRow = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        QTest::mouseClick(&m_app->view(), Qt::LeftButton, {}, onRow.toPoint());
        QTest::qWait(100);
        QCOMPARE(m_app->rowCount(), 1);

        m_app->click(AppHarness::child(m_app->row(0), QStringLiteral("deleteButton")));
        QTRY_VERIFY(m_app->showsRows(0));
        QVERIFY(!m_app->item(QStringLiteral("selectionSummary"))->isVisible());
        QVERIFY(!m_app->item(QStringLiteral("changeButton"))->isEnabled());
        QCOMPARE(m_app->controller()->files()->count(), 0);
    }

    void rowsAreBuiltAsTheyScrollIntoView() {
        m_app->view().resize(900, 380);
        QStringList missing;
        for (int i = 0; i < 10; ++i) {
            missing << QStringLiteral("/nonexistent/missing%1.mov").arg(i);
        }
        m_app->controller()->addFiles(missing);
        QTRY_COMPARE(m_app->rowCount(), 10);
        QQuickItem* list = m_app->item(QStringLiteral("fileList"));
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
        QVERIFY(m_app->row(0) != nullptr);
        QCOMPARE(m_app->row(9), nullptr);

        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(m_app->row(9) != nullptr);
        QCOMPARE(childText(m_app->row(9), "fileNameText"), QStringLiteral("missing9.mov"));
        // Nothing could be read of a missing movie.
        QCOMPARE(childText(m_app->row(9), "createdText"), QStringLiteral("Created: "));
        QCOMPARE(childText(m_app->row(9), "recordingText"),
                 QStringLiteral("Recording: No metadata"));
        // The rows built last take their heights once their texts are laid out; at the end of the
        // list then, the last row is wholly in view.
        const auto lastRowShown = [this, list] {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            const QQuickItem* last = m_app->row(9);
            return last != nullptr && shown.contains(last->mapRectToScene(
                                          QRectF(0, 0, last->width(), last->height())));
        };
        QTRY_VERIFY(lastRowShown());
    }

    // "Undo Last Change" is there only after a batch changed movies; pressing it puts their dates
    // back, their rows read again as changeable, and the button goes.
    void undoButtonTakesTheBatchBack() {
        const NtfsVolume volume;
        if (!volume.isMounted()) {
            QSKIP(qPrintable(volume.skipReason()));
        }
        QStringList paths;
        for (const QString& name : {QStringLiteral("creationdate_colon.mov"),
                                    QStringLiteral("creationdate_nocolon.mov")}) {
            paths << volume.mountPoint() + u'/' + name;
            QVERIFY(QFile::copy(fixture(name), paths.last()));
        }
        QList<std::optional<QDateTime>> createdBefore;
        for (const QString& path : std::as_const(paths)) {
            createdBefore << dalvane::files::readCreationDate(path);
        }
        m_app->pick(paths);
        QTRY_VERIFY(m_app->showsRows(2));
        QQuickItem* undo = m_app->item(QStringLiteral("undoButton"));
        QVERIFY(undo != nullptr);
        QVERIFY(!undo->isVisible());

        m_app->click(m_app->item(QStringLiteral("changeButton")));
        QTRY_VERIFY_WITH_TIMEOUT(undo->isVisible(), 30000);
        QCOMPARE(text(undo), QStringLiteral("Undo Last Change"));
        QCOMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                 QStringLiteral("Can Change Creation Date: 0"));

        // From the keyboard: the button shows its focus and Return presses it.
        m_app->view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->view()));
        undo->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* ring = nullptr;
        for (QQuickItem* child : undo->childItems()) {
            ring = child->property("shown").toBool() ? child : ring;
        }
        QVERIFY(ring != nullptr && ring->isVisible());
        QTest::keyClick(&m_app->view(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(text(m_app->item(QStringLiteral("changeableFilesText"))),
                                  QStringLiteral("Can Change Creation Date: 2"), 30000);
        QVERIFY(!undo->isVisible());
        // The button is gone with its batch; the keyboard goes on to the change button, or the
        // select button while the batch is still ending, and shows where it is.
        QQuickItem* focusedAfter = m_app->view().activeFocusItem();
        QVERIFY(focusedAfter == m_app->item(QStringLiteral("changeButton")) ||
                focusedAfter == m_app->item(QStringLiteral("selectButton")));
        QVERIFY(focusedAfter->property("visualFocus").toBool());
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(childText(m_app->row(i), "statusText"), QStringLiteral("Put back"));
        }

        // Ctrl+Z takes the next batch back too.
        m_app->click(m_app->item(QStringLiteral("changeButton")));
        QTRY_VERIFY_WITH_TIMEOUT(undo->isVisible(), 30000);
        QTest::keyClick(&m_app->view(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(text(m_app->item(QStringLiteral("changeableFilesText"))),
                                  QStringLiteral("Can Change Creation Date: 2"), 30000);
        for (qsizetype i = 0; i < paths.size(); ++i) {
            QCOMPARE(dalvane::files::readCreationDate(paths[i]), createdBefore[i]);
        }
    }

    // In a row, Tab goes on to its dates found; the arrows go from row to row and never out of the
    // list; after a change made from the keyboard, the keyboard is on Undo, beside the button.
    void keyboardReachesDatesFoundAndStaysAfterAChange() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        // Turned on first: the switch reads every row again.
        m_app->controller()->setModificationTime(true);
        FileRecord decided = colonRecord();
        decided.recording->source = QStringLiteral("movie header, UTC, confirmed by GPS time");
        decided.evidence = {{QStringLiteral("GPS time"), QStringLiteral("240501003010.000"),
                             QDateTime(QDate(2024, 5, 1), QTime(0, 30, 10), Qt::UTC)}};
        decided.created = decided.recording->instant;
        m_app->store(injectedPath(QStringLiteral("gopro.mp4")), decided);
        const QTemporaryDir local(QDir::currentPath() + QStringLiteral("/screen-XXXXXX"));
        const QString movie = local.filePath(QStringLiteral("keyboard.mov"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), movie));
        m_app->pick({movie});
        QTRY_VERIFY(m_app->showsRows(2));
        QTRY_VERIFY(m_app->item(QStringLiteral("changeButton"))->isEnabled());
        m_app->view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->view()));
        m_app->item(QStringLiteral("selectButton"))->forceActiveFocus(Qt::TabFocusReason);
        const auto focusedName = [this] {
            const QQuickItem* focused = m_app->view().activeFocusItem();
            return focused == nullptr ? QString() : focused->objectName();
        };

        QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("deleteButton"));
        QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("evidenceButton"));
        QTest::keyClick(&m_app->view(), Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("deleteButton"));
        QTest::keyClick(&m_app->view(), Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("deleteButton"));
        QCOMPARE(m_app->row(1)->property("buttonHasFocus").toBool(), true);
        while (focusedName() != u"changeButton") {
            QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        }
        QTest::keyClick(&m_app->view(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->controller()->busy(), 30000);

        QTRY_COMPARE(focusedName(), QStringLiteral("undoButton"));
        m_app->controller()->setModificationTime(false);
    }

    // A row whose dates disagree is walked in the order it reads: its remove button, its dates
    // found, its date chooser. The chooser's list opens with Space and closes with Escape or a
    // choice, and the keyboard stays on the chooser, so the next Space opens it again rather than
    // acting elsewhere.
    void dateChooserKeepsTheKeyboard() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        FileRecord conflicting = recordWithoutRecordingDate();
        conflicting.conflict = true;
        conflicting.conflictText = QStringLiteral("they differ by 120 minutes");
        conflicting.evidence = {{QStringLiteral("XMP CreateDate"),
                                 QStringLiteral("2024-05-01T16:30:00+09:00"),
                                 QDateTime(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC)},
                                {QStringLiteral("GPS time"), QStringLiteral("2024-05-01T09:30:00Z"),
                                 QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC)}};
        m_app->store(injectedPath(QStringLiteral("conflict.mov")), conflicting);
        m_app->store(injectedPath(QStringLiteral("plain.mov")), recordWithoutRecordingDate());
        QTRY_VERIFY(m_app->showsRows(2));
        m_app->view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->view()));
        m_app->item(QStringLiteral("selectButton"))->forceActiveFocus(Qt::TabFocusReason);
        const auto focusedName = [this] {
            const QQuickItem* focused = m_app->view().activeFocusItem();
            return focused == nullptr ? QString() : focused->objectName();
        };
        QStringList walked;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&m_app->view(), Qt::Key_Tab);
            walked << focusedName();
        }
        QCOMPARE(walked, (QStringList{"deleteButton", "evidenceButton", "chooseDateButton",
                                      "deleteButton"}));
        // Back into the row at its remove button, and back from the chooser to the dates found.
        QTest::keyClick(&m_app->view(), Qt::Key_Backtab);
        QCOMPARE(m_app->row(0)->property("buttonHasFocus").toBool(), true);
        QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        QTest::keyClick(&m_app->view(), Qt::Key_Backtab);
        QCOMPARE(focusedName(), QStringLiteral("evidenceButton"));
        QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("chooseDateButton"));

        QQuickItem* chooser = AppHarness::child(m_app->row(0), QStringLiteral("chooseDateButton"));
        QObject* menu = chooser->findChild<QObject*>(QStringLiteral("candidateMenu"));
        QTest::keyClick(&m_app->view(), Qt::Key_Space);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::keyClick(&m_app->view(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTRY_COMPARE(focusedName(), QStringLiteral("chooseDateButton"));
        QVERIFY(chooser->property("visualFocus").toBool());

        QTest::keyClick(&m_app->view(), Qt::Key_Space);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::keyClick(&m_app->view(), Qt::Key_Down);
        QTest::keyClick(&m_app->view(), Qt::Key_Return);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTRY_VERIFY(childShown(m_app->row(0), "canChangeText"));
        QTRY_COMPARE(focusedName(), QStringLiteral("chooseDateButton"));
        QCOMPARE(m_app->controller()->files()->count(), 2);
    }

    // At the smallest size the dialog stays inside the window and scrolls, with a scroll bar; the
    // zone pickers list places and start on this computer's zone, and the dialog says what Apply
    // would do before it is pressed.
    void adjustTimesFitsTheSmallestWindow() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        m_app->view().resize(480, 400);
        storeChangeableAndPlain();
        QTRY_VERIFY(m_app->showsRows(2));
        QQuickItem* adjust = m_app->item(QStringLiteral("adjustTimesButton"));
        QTRY_VERIFY(adjust->mapToScene(QPointF(0, adjust->height())).y() <= 400);
        QObject* dialog =
            m_app->view().rootObject()->findChild<QObject*>(QStringLiteral("adjustTimesDialog"));
        QVERIFY(dialog != nullptr);
        m_app->click(m_app->item(QStringLiteral("adjustTimesButton")));
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        auto* footer = dialog->property("footer").value<QQuickItem*>();
        const auto inDialog = [content, footer](const char* name) {
            QQuickItem* found = AppHarness::child(content, QString::fromLatin1(name));
            return found != nullptr ? found : AppHarness::child(footer, QString::fromLatin1(name));
        };
        auto* popupItem = content->parentItem();
        const QRectF shown =
            popupItem->mapRectToScene(QRectF(0, 0, popupItem->width(), popupItem->height()));
        QVERIFY2(QRectF(0, 0, 480, 400).contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                        .arg(shown.x())
                                                                        .arg(shown.y())
                                                                        .arg(shown.width())
                                                                        .arg(shown.height())));
        QTRY_VERIFY(inDialog("adjustScrollBar")->isVisible());
        QCOMPARE(text(inDialog("shiftPreviewText")),
                 QStringLiteral("Shift: none; the recording dates stay as they are."));
        QQuickItem* cameraZone = inDialog("cameraZoneBox");
        QCOMPARE(cameraZone->property("currentText").toString(),
                 QStringLiteral("Asia/Tokyo (UTC+09:00)"));

        inDialog("zoneChoice")->setProperty("checked", true);
        cameraZone->setProperty("editText", QStringLiteral("berlin"));
        QMetaObject::invokeMethod(cameraZone, "accepted");

        QTRY_COMPARE(cameraZone->property("currentText").toString(),
                     QStringLiteral("Europe/Berlin (UTC+02:00)"));
        QCOMPARE(text(inDialog("shiftPreviewText")),
                 QStringLiteral("Shift: +07:00:00 (7 h later)."));
    }

    // Opened from the keyboard and closed with Escape, the dialog gives the keyboard back to its
    // button, which shows that it has it.
    void adjustTimesGivesTheKeyboardBack() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        storeChangeableAndPlain();
        QTRY_VERIFY(m_app->showsRows(2));
        m_app->view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->view()));
        QQuickItem* adjust = m_app->item(QStringLiteral("adjustTimesButton"));
        adjust->forceActiveFocus(Qt::TabFocusReason);
        QObject* dialog =
            m_app->view().rootObject()->findChild<QObject*>(QStringLiteral("adjustTimesDialog"));
        QTest::keyClick(&m_app->view(), Qt::Key_Space);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::keyClick(&m_app->view(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(m_app->view().activeFocusItem(), adjust);
        QVERIFY(adjust->property("visualFocus").toBool());
    }

    void everyButtonIsReachableWithTabAndNamed() {
        // A pick the user cancelled leaves the focus where a pick does.
        m_app->pick({});
        storeChangeableAndPlain();
        QTRY_VERIFY(m_app->showsRows(2));
        QTRY_VERIFY(m_app->item(QStringLiteral("changeButton"))->isEnabled());
        const QStringList names{childText(m_app->row(0), "fileNameText"),
                                childText(m_app->row(1), "fileNameText")};

        m_app->view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->view()));
        // The mouse click that opened the dialog left the focus on the select button.
        QCOMPARE(m_app->view().activeFocusItem(), m_app->item(QStringLiteral("selectButton")));
        QStringList reached;
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(&m_app->view(), Qt::Key_Tab);
            QQuickItem* focused = m_app->view().activeFocusItem();
            QAccessibleInterface* accessible =
                focused == nullptr ? nullptr : QAccessible::queryAccessibleInterface(focused);
            QVERIFY(accessible != nullptr);
            QCOMPARE(accessible->role(), focused->objectName().endsWith(u"Switch")
                                             ? QAccessible::CheckBox
                                             : QAccessible::Button);
            reached << focused->objectName() + u'|' + accessible->text(QAccessible::Name);
        }
        const QStringList expected{
            QStringLiteral("deleteButton|Remove ") + names[0],
            QStringLiteral("deleteButton|Remove ") + names[1],
            QStringLiteral("movieHeaderSwitch|Use other dates in the file when the metadata "
                           "names none"),
            QStringLiteral("modificationTimeSwitch|Also set the modification time"),
            QStringLiteral("inMovieSwitch|Also write the date into the movie"),
            QStringLiteral("adjustTimesButton|Adjust times…"),
            QStringLiteral("changeButton|Change Creation Date"),
            QStringLiteral("datesFromOriginalsButton|Take dates from originals…"),
            QStringLiteral("selectButton|Select Movies"),
        };
        QCOMPARE(reached, expected);
        QAccessibleInterface* select =
            QAccessible::queryAccessibleInterface(m_app->item(QStringLiteral("selectButton")));
        QCOMPARE(select->text(QAccessible::Name), QStringLiteral("Select Movies"));

        // Space presses the focused button: the first row's goes; then Enter presses the next,
        // with a ring around it that can be seen.
        QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        QTest::keyClick(&m_app->view(), Qt::Key_Space);
        QTRY_VERIFY(m_app->showsRows(1));
        QCOMPARE(childText(m_app->row(0), "fileNameText"), names[1]);
        // The removed button took the focus with it; Tab finds the remaining row's button.
        int tabs = 0;
        do {
            QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        } while (m_app->view().activeFocusItem()->objectName() != u"deleteButton" && ++tabs < 7);
        QQuickItem* focused = m_app->view().activeFocusItem();
        QCOMPARE(focused->objectName(), QStringLiteral("deleteButton"));
        QQuickItem* ring = nullptr;
        for (QQuickItem* child : focused->childItems()) {
            ring = child->property("shown").toBool() ? child : ring;
        }
        QVERIFY(ring != nullptr && ring->isVisible());
        QTest::keyClick(&m_app->view(), Qt::Key_Return);
        QTRY_VERIFY(m_app->showsRows(0));
    }

    // The last row has the keyboard when it is read again and grows (other dates turned on give
    // it its dates found): it is still shown whole, down to its last line.
    void aGrowingRowWithTheKeyboardStaysWholeInView() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        m_app->view().resize(900, 420);
        for (int i = 0; i < 6; ++i) {
            m_app->store(injectedPath(QStringLiteral("clip%1.mov").arg(i)), colonRecord());
        }
        const QString last = injectedPath(QStringLiteral("clip5.mov"));
        QTRY_COMPARE(m_app->rowCount(), 6);
        m_app->view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->view()));
        m_app->item(QStringLiteral("movieHeaderSwitch"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&m_app->view(), Qt::Key_Backtab);
        QQuickItem* row = m_app->row(5);
        QTRY_VERIFY(row != nullptr && row->property("buttonHasFocus").toBool());

        FileRecord grown = colonRecord();
        grown.canStoreCreationDate = false;
        grown.cannotStoreReason = QStringLiteral(
            "The ext4 file system that holds this file cannot store a creation date that differs "
            "from when the file was made, and no other disk here can either.");
        grown.evidence = {{QStringLiteral("GPS time"), QStringLiteral("240501003000.000"),
                           QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC)}};
        const qreal before = row->height();
        m_app->store(last, grown);
        QTRY_VERIFY(row->height() > before);
        QQuickItem* list = m_app->item(QStringLiteral("fileList"));
        const auto rowInView = [list, row] {
            return list->mapRectToScene(QRectF(0, 0, list->width(), list->height()))
                .contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())));
        };
        QTRY_VERIFY(rowInView());
        QTest::qWait(200);
        QVERIFY(rowInView());
    }

    // Nine rows in a window that shows only a few: Tab walks their buttons in the rows' order,
    // each scrolled into view and marked, then leaves the list for the switch; two movies of one
    // name are told apart by their folders.
    void tabWalksTheRowsInOrderAndScrollsEachIntoView() {
        m_app->view().resize(900, 420);
        QStringList paths;
        for (int i = 0; i < 7; ++i) {
            paths << injectedPath(QStringLiteral("clip%1.mov").arg(i));
        }
        paths << QStringLiteral("/movies/summer/clip.mov")
              << QStringLiteral("/movies/winter/clip.mov");
        // Stored in another order than shown, as reads complete in any order.
        for (const int i : {4, 0, 8, 2, 6, 1, 3, 7, 5}) {
            m_app->store(paths[i], colonRecord());
        }
        QTRY_COMPARE(m_app->rowCount(), 9);
        QStringList order;
        for (int i = 0; i < 9; ++i) {
            order << m_app->controller()->files()->keyAt(i);
        }
        m_app->view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->view()));
        m_app->item(QStringLiteral("selectButton"))->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* list = m_app->item(QStringLiteral("fileList"));
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(&m_app->view(), Qt::Key_Tab);
            QQuickItem* focused = m_app->view().activeFocusItem();
            QVERIFY(focused != nullptr);
            QVERIFY2(
                focused->objectName() == u"deleteButton",
                qPrintable(QStringLiteral("Tab %1 reached %2").arg(i).arg(focused->objectName())));
            QQuickItem* row = m_app->row(i);
            QVERIFY(row != nullptr);
            QCOMPARE(row->property("path").toString(), order[i]);
            QVERIFY(row->isAncestorOf(focused));
            const auto rowInView = [list, row] {
                return list->mapRectToScene(QRectF(0, 0, list->width(), list->height()))
                    .contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())));
            };
            QTRY_VERIFY2(rowInView(),
                         qPrintable(QStringLiteral("row %1 at %2, list at %3, content at %4")
                                        .arg(i)
                                        .arg(row->mapToScene(QPointF(0, 0)).y())
                                        .arg(list->mapToScene(QPointF(0, 0)).y())
                                        .arg(list->property("contentY").toReal())));
            QVERIFY(childShown(row, "rowFocusFrame"));
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(focused);
            const QString path = order[i];
            const QString name = path.mid(path.lastIndexOf(u'/') + 1);
            const QString expected = name == u"clip.mov" ? QStringLiteral("Remove clip.mov in ") +
                                                               path.left(path.lastIndexOf(u'/'))
                                                         : QStringLiteral("Remove ") + name;
            QCOMPARE(button->text(QAccessible::Name), expected);
            QAccessibleInterface* rowAccessible = QAccessible::queryAccessibleInterface(row);
            QCOMPARE(rowAccessible->text(QAccessible::Name), expected.mid(7));
            QVERIFY2(rowAccessible->text(QAccessible::Description).startsWith(u"Can Change: "),
                     qPrintable(rowAccessible->text(QAccessible::Description)));
            if (i == 8) {
                QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("keyboard_focus.png"))));
            }
        }
        QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        QCOMPARE(m_app->view().activeFocusItem()->objectName(),
                 QStringLiteral("movieHeaderSwitch"));
        QVERIFY(childShown(m_app->view().activeFocusItem(), "switchFocusFrame"));
        // Back into the list from below, and up through it with the arrow.
        QTest::keyClick(&m_app->view(), Qt::Key_Backtab);
        QCOMPARE(m_app->view().activeFocusItem()->objectName(), QStringLiteral("deleteButton"));
        QTest::keyClick(&m_app->view(), Qt::Key_Up);
        QVERIFY(m_app->row(7)->isAncestorOf(m_app->view().activeFocusItem()));
    }

    // Delete takes out the focused row and hands the keyboard to the one that takes its place;
    // Ctrl+O opens the dialog, and Ctrl+Q asks the window to close.
    void shortcutsWorkFromTheKeyboard() {
        storeChangeableAndPlain();
        QTRY_VERIFY(m_app->showsRows(2));
        m_app->view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->view()));
        const QString second = m_app->controller()->files()->keyAt(1);
        m_app->item(QStringLiteral("selectButton"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        QTest::keyClick(&m_app->view(), Qt::Key_Delete);
        QTRY_VERIFY(m_app->showsRows(1));
        QCOMPARE(m_app->controller()->files()->keys(), QStringList{second});
        QTRY_VERIFY(m_app->row(0) != nullptr &&
                    m_app->row(0)->isAncestorOf(m_app->view().activeFocusItem()));

        const qsizetype asked = m_app->dialog().requests().size();
        m_app->dialog().answerWith({});
        QTest::keyClick(&m_app->view(), Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(m_app->dialog().requests().size(), asked + 1);

        QSignalSpy quit(m_app->view().engine(), &QQmlEngine::quit);
        QTest::keyClick(&m_app->view(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(quit.count(), 1);
    }

    void selectionSurvivesARebuildOfTheScreen() {
        m_app->store(injectedPath(QStringLiteral("colon.mov")), colonRecord());
        QTRY_VERIFY(m_app->showsRows(1));
        const QPointer<dalvane::ui::MainViewController> first = m_app->controller();

        const QUrl root = m_app->view().source();
        m_app->view().setSource(QUrl());
        m_app->view().setSource(root);
        QVERIFY(m_app->item(QStringLiteral("mainView")) != nullptr);
        QCOMPARE(m_app->controller(), first.data());
        QTRY_VERIFY(m_app->showsRows(1));
        QCOMPARE(childText(m_app->row(0), "fileNameText"), QStringLiteral("colon.mov"));
        QCOMPARE(text(m_app->item(QStringLiteral("selectedFilesText"))),
                 QStringLiteral("Selected Files: 1"));
    }

    // A camera an hour and a quarter behind, corrected in the dialog: the row says what its movie
    // will get and from which recording; removing the shift shows the movie's own dates again; an
    // anchor on one movie's true time gives the same shift, for the movies of its camera only;
    // after the change the row says what the movie got, and the file has exactly that moment.
    void shiftedTimesArePreviewedAndWritten() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        DALVANE_REQUIRE_MOVIES();
        const QString movie = moviePath(QStringLiteral("shifted.mov"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), movie));
        const QString phone = moviePath(QStringLiteral("shifted-phone.mov"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("phone_layout.mov")), phone));
        m_app->view().resize(800, 600);
        m_app->controller()->addFiles({movie, phone});
        QTRY_VERIFY(m_app->showsRows(2));
        const auto rowOf = [this](const QString& path) -> QQuickItem* {
            for (int i = 0; i < m_app->rowCount(); ++i) {
                if (m_app->row(i)->property("path").toString() == path) {
                    return m_app->row(i);
                }
            }
            return nullptr;
        };
        const QString own =
            QStringLiteral("Creation date will become 1 May 2024, 09:30 (your time, JST).");
        QCOMPARE(childText(rowOf(movie), "statusDetailText"), own);

        QObject* dialog =
            m_app->view().rootObject()->findChild<QObject*>(QStringLiteral("adjustTimesDialog"));
        QVERIFY(dialog != nullptr);
        const auto inDialog = [dialog](const char* name) {
            QQuickItem* found = AppHarness::child(
                dialog->property("contentItem").value<QQuickItem*>(), QString::fromLatin1(name));
            return found != nullptr
                       ? found
                       : AppHarness::child(dialog->property("footer").value<QQuickItem*>(),
                                           QString::fromLatin1(name));
        };
        const auto openDialog = [this, dialog] {
            m_app->click(m_app->item(QStringLiteral("adjustTimesButton")));
            QTRY_VERIFY(dialog->property("opened").toBool());
        };
        openDialog();
        inDialog("hoursBox")->setProperty("value", 1);
        inDialog("minutesBox")->setProperty("value", 15);
        m_app->click(inDialog("applyShiftButton"));
        QTRY_VERIFY(!dialog->property("visible").toBool());

        const QString shifted = QStringLiteral("Creation date will become 1 May 2024, 10:45 "
                                               "(recorded 1 May 2024, 09:30 + 1 h 15 min; your "
                                               "time, JST).");
        QTRY_COMPARE(childText(rowOf(movie), "statusDetailText"), shifted);
        QCOMPARE(childText(rowOf(movie), "recordingText"),
                 QStringLiteral("Recording: 1 May 2024, 09:30 JST"));
        QCOMPARE(text(m_app->item(QStringLiteral("shiftSummary"))),
                 QStringLiteral("Times shifted by +01:15:00. Moves every selected movie."));
        QVERIFY(childText(rowOf(phone), "statusDetailText").contains(u"+ 1 h 15 min"));
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("shifted_preview.png"))));

        openDialog();
        m_app->click(inDialog("removeShiftButton"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(childText(rowOf(movie), "statusDetailText"), own);
        QVERIFY(!m_app->item(QStringLiteral("shiftSummary"))->isVisible());

        // The anchor: the dialog says which movies it moves before it is applied, and a time that
        // names no moment is said to be one and changes nothing.
        openDialog();
        m_app->click(inDialog("anchorChoice"));
        QQuickItem* movieBox = inDialog("movieBox");
        movieBox->setProperty("currentIndex", 1);
        QTRY_COMPARE(text(inDialog("anchorScopeText")),
                     QStringLiteral("The shift moves this movie only: no other selected movie "
                                    "is from Apple iPhone 12."));
        movieBox->setProperty("currentIndex", 0);
        QTRY_COMPARE(text(inDialog("anchorScopeText")),
                     QStringLiteral("This movie names no camera: the shift moves every selected "
                                    "movie."));
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("adjust_times_dialog.png"))));
        // From the keyboard, Tab reaches the time and scrolls it into the dialog's view.
        QQuickItem* timeField = inDialog("anchorTimeField");
        for (int tabs = 0; tabs < 12 && !timeField->hasActiveFocus(); ++tabs) {
            QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        }
        QVERIFY(timeField->hasActiveFocus());
        QQuickItem* footer = dialog->property("footer").value<QQuickItem*>();
        QTRY_VERIFY(timeField->mapToScene(QPointF(0, timeField->height())).y() <=
                    footer->mapToScene(QPointF(0, 0)).y());
        timeField->setProperty("text", QStringLiteral("10:45"));
        m_app->click(inDialog("applyShiftButton"));
        QTRY_VERIFY(inDialog("adjustProblemText")->isVisible());
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(m_app->controller()->shiftText(), QString());
        inDialog("anchorTimeField")->setProperty("text", QStringLiteral("2024-05-01T10:45:00"));
        m_app->click(inDialog("applyShiftButton"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(childText(rowOf(movie), "statusDetailText"), shifted);

        // Anchored on the phone, only the phone's movie moves.
        QCOMPARE(m_app->controller()->anchorOn(phone, QStringLiteral("2021-03-14T15:10:26")),
                 QString());
        QCOMPARE(m_app->controller()->shiftText(), QStringLiteral("+00:01:00"));
        QTRY_COMPARE(childText(rowOf(movie), "statusDetailText"), own);
        QVERIFY(childText(rowOf(phone), "statusDetailText").contains(u"+ 1 min"));
        QCOMPARE(m_app->controller()->anchorOn(movie, QStringLiteral("2024-05-01T10:45:00")),
                 QString());

        m_app->click(m_app->item(QStringLiteral("changeButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->controller()->busy(), 30000);
        QCOMPARE(childText(rowOf(movie), "statusText"), QStringLiteral("Changed"));
        QCOMPARE(childText(rowOf(movie), "statusDetailText"),
                 QStringLiteral("Creation date is now 1 May 2024, 10:45 (recorded 1 May 2024, "
                                "09:30 + 1 h 15 min; your time, JST)."));
        QCOMPARE(dalvane::files::readCreationDate(movie),
                 std::optional(QDateTime(QDate(2024, 5, 1), QTime(1, 45), Qt::UTC)));
        QCOMPARE(childText(rowOf(phone), "statusText"), QStringLiteral("Changed"));
        QVERIFY(m_app->grab().save(screenshotPath(QStringLiteral("shifted_result.png"))));
    }

    // A movie whose dates disagree offers them: the one the user takes is its recording date, said
    // to be chosen, and the movie can change; the choice holds until the selection changes.
    void aDateChosenAmongTheEvidenceHoldsUntilTheSelectionChanges() {
        FileRecord conflicting = recordWithoutRecordingDate();
        conflicting.conflict = true;
        conflicting.conflictText = QStringLiteral("they differ by 120 minutes");
        conflicting.evidence = {{QStringLiteral("XMP CreateDate"),
                                 QStringLiteral("2024-05-01T16:30:00+09:00"),
                                 QDateTime(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC)},
                                {QStringLiteral("GPS time"), QStringLiteral("2024-05-01T09:30:00Z"),
                                 QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC)}};
        const QString conflictPath = injectedPath(QStringLiteral("conflict.mov"));
        m_app->store(conflictPath, conflicting);
        storeChangeableAndPlain();
        QTRY_VERIFY(m_app->showsRows(3));
        QQuickItem* row = m_app->row(0);
        QCOMPARE(childText(row, "statusText"), QStringLiteral("Conflict"));
        QVERIFY(childShown(row, "chooseDateButton"));
        QVERIFY(!childShown(m_app->row(1), "chooseDateButton"));

        QQuickItem* chooser = AppHarness::child(row, QStringLiteral("chooseDateButton"));
        m_app->click(chooser);
        QObject* menu = chooser->findChild<QObject*>(QStringLiteral("candidateMenu"));
        QVERIFY(menu != nullptr);
        QTRY_VERIFY(menu->property("opened").toBool());
        QQuickItem* gps = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, gps), Q_ARG(int, 1));
        QVERIFY(gps != nullptr);
        // The whole date and its source, in this computer's time and as found, never cut.
        QCOMPARE(text(gps),
                 QStringLiteral("GPS time:\n1 May 2024, 18:30 (your time, JST)\nas found "
                                "2024-05-01T09:30:00Z"));
        QVERIFY2(gps->implicitWidth() <= gps->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(gps->implicitWidth()).arg(gps->width())));
        m_app->click(gps);

        QTRY_VERIFY(childShown(m_app->row(0), "canChangeText"));
        row = m_app->row(0);
        QCOMPARE(childText(row, "recordingSourceText"),
                 QStringLiteral("Recording date from the GPS time, chosen by you."));
        QCOMPARE(childText(row, "recordingText"),
                 QStringLiteral("Recording: 1 May 2024, 18:30 JST"));
        QCOMPARE(childText(row, "statusDetailText"),
                 QStringLiteral("Creation date will become 1 May 2024, 18:30 (your time, JST)."));
        QCOMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                 QStringLiteral("Can Change Creation Date: 2"));

        m_app->controller()->removeFile(injectedPath(QStringLiteral("plain.mov")));
        QTRY_VERIFY(m_app->showsRows(2));
        QTRY_COMPARE(childText(m_app->row(0), "statusText"), QStringLiteral("Conflict"));
    }

private:
    QString moviePath(const QString& name) const { return m_volume->mountPoint() + u'/' + name; }

    void storeChangeableAndPlain() {
        m_app->store(injectedPath(QStringLiteral("colon.mov")), colonRecord());
        m_app->store(injectedPath(QStringLiteral("plain.mov")), recordWithoutRecordingDate());
    }

    QTemporaryDir m_stateHome;
    std::unique_ptr<NtfsVolume> m_volume;
    std::unique_ptr<AppHarness> m_app;
    int m_tests = 0;
};

QTEST_MAIN(TestMainView)
#include "tst_main_view.moc"
