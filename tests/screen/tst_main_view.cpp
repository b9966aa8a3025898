// The main screen of the real App in a real window, through the real channel and host bridge: what
// it draws for each kind of movie, how it follows the selection, and how it is worked with the
// mouse and the keyboard.
#include "platform/files/creation_date.h"
#include "state/observable_ordered_map.h"
#include "tests/screen/app_harness.h"
#include "tests/support/ntfs_volume.h"

#include <QAccessible>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using dalvane::testing::AppHarness;
using dalvane::testing::NtfsVolume;

namespace {

// The two card colours are compared for exact equality, while blue and black are only reference
// points for a distance, since icons and letters have softened edges.
const QColor white(0xFF, 0xFF, 0xFF);
const QColor grey(0xE0, 0xE0, 0xE0);
const QColor blue(0x21, 0x96, 0xF3);
const QColor black(0, 0, 0);
// The blue movie icon drawn at half opacity on a grey card.
const QColor blueOnGreyAtHalf((0x21 + 0xE0) / 2, (0x96 + 0xE0) / 2, (0xF3 + 0xE0) / 2);

// The directory is a macro joined to "/" when the code is compiled, so it has to expand to a
// string literal.
QString fixture(const QString& name) {
    return QStringLiteral(DALVANE_FIXTURES_DIR "/") + name;
}

// A null item gives "<missing>" instead of a crash, so a failed comparison prints what was wrong.
// The property is read by name, which lets one helper serve labels and buttons alike.
QString text(QQuickItem* item) {
    return item == nullptr ? QStringLiteral("<missing>") : item->property("text").toString();
}

QString childText(QQuickItem* parent, const char* objectName) {
    return text(AppHarness::child(parent, QString::fromLatin1(objectName)));
}

// isVisible() is the effective visibility: a child inside a hidden parent counts as hidden too. A
// child that can't be found also gives false.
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
    // The background is an item of its own inside the control, so the sampled point is given in
    // its coordinates: 6 pixels from its left edge, halfway down.
    const auto* background = button->property("background").value<QQuickItem*>();
    return AppHarness::pixel(image, background, QPointF(6, background->height() / 2));
}

// Sum of the differences of the three channels, with alpha left out. Between blue (33, 150, 243)
// and grey (224, 224, 224) it is 191 + 74 + 19 = 284, so a limit of 6 allows rounding only and a
// limit of 100 means a plainly different colour.
int colourDistance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test function and around each
// row of its data. The movies in m_local and the state directory are therefore shared by the whole
// run, while the application is new every time. Tests that change creation dates work on copies on
// a separate volume, so the shared movies keep theirs.
class TestMainView : public QObject {
    Q_OBJECT

private slots:
    // If a check fails here, Qt Test runs none of the test functions. The state directory is put
    // into the environment before init builds the first application, so that anything which looks
    // it up there finds the temporary one and not the user's own.
    void initTestCase() {
        QVERIFY(m_local.isValid());
        QVERIFY(m_stateHome.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_stateHome.path()));
        // Each pair is a fixture and the name its copy gets. One fixture is copied twice, so that
        // a name with several dots has a known recording date. No "gone.mov" is made: a data row
        // further down relies on that file being absent.
        for (const auto& [source, name] : std::initializer_list<std::pair<QString, QString>>{
                 {QStringLiteral("creationdate_colon.mov"), QStringLiteral("colon.mov")},
                 {QStringLiteral("creationdate_nocolon.mov"), QStringLiteral("nocolon.mov")},
                 {QStringLiteral("creationdate_negative.mov"), QStringLiteral("negative.mov")},
                 {QStringLiteral("creationdate_negative.mov"), QStringLiteral("clip.final.mov")},
                 {QStringLiteral("no_metadata.mov"), QStringLiteral("plain.mov")}}) {
            QVERIFY(QFile::copy(fixture(source), m_local.filePath(name)));
        }
    }

    // A failure here makes Qt Test pass over the test function, so the tests can use m_app without
    // checking it.
    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY(m_app->start());
    }

    // Runs after failed and skipped tests as well. Without the reset, the assignment in init would
    // build the next application while the previous one was still alive, because the new object is
    // made before the old one is released.
    void cleanup() { m_app.reset(); }

    void startScreenShowsOnlyTheSelectButton() {
        // Stands first in each test that reads pixels from a grabbed image. Tests that read only
        // item properties do without it.
        DALVANE_REQUIRE_DRAWING(*m_app);
        QQuickItem* select = m_app->item(QStringLiteral("selectButton"));
        QQuickItem* summary = m_app->item(QStringLiteral("selectionSummary"));
        QQuickItem* list = m_app->item(QStringLiteral("fileList"));
        QQuickItem* change = m_app->item(QStringLiteral("changeButton"));
        QVERIFY(select && summary && list && change);

        QVERIFY(select->isVisible());
        QVERIFY(select->isEnabled());
        QCOMPARE(text(select), QStringLiteral("Select MOV Files"));
        // Material upper-cases button labels unless told not to.
        QCOMPARE(select->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        QCOMPARE(change->property("font").value<QFont>().capitalization(), QFont::MixedCase);

        // Being hidden is not enough by itself, so the distance from the button to the list is
        // measured as well. Both edges are taken in scene coordinates, whatever the items' parents
        // are.
        QVERIFY(!summary->isVisible());
        // The hidden summary takes no room: the list follows the button at the column's spacing.
        const qreal gap = list->mapToScene(QPointF(0, 0)).y() -
                          select->mapToScene(QPointF(0, select->height())).y();
        // If the hidden summary were still laid out, the gap would be its height plus two spacings
        // instead of one.
        QCOMPARE(gap, select->parentItem()->property("spacing").toReal());
        QCOMPARE(m_app->rowCount(), 0);

        QVERIFY(change->isVisible());
        QCOMPARE(text(change), QStringLiteral("Change Creation Date"));
        QVERIFY(!change->isEnabled());

        const QImage image = m_app->grab();
        // The enabled button must match the blue almost exactly, and the disabled one must be
        // clearly off it. The second check sets no particular disabled colour.
        QVERIFY(colourDistance(buttonColour(image, select), blue) <= 6);
        QVERIFY(colourDistance(buttonColour(image, change), blue) > 100);
    }

    void threeChangeableMoviesGiveWhiteRowsAndBothCounts() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        const QStringList names{QStringLiteral("colon.mov"), QStringLiteral("nocolon.mov"),
                                QStringLiteral("negative.mov")};
        m_app->pick(localPaths(names));
        // The records arrive through the event loop after the pick, so both the rows and the count
        // are polled. Once the count has reached 3, the checks that follow can read the screen
        // directly.
        QTRY_VERIFY(m_app->showsRows(3));
        QTRY_COMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                     QStringLiteral("Can Change Creation Date: 3"));
        QCOMPARE(text(m_app->item(QStringLiteral("selectedFilesText"))),
                 QStringLiteral("Selected Files: 3"));
        QVERIFY(m_app->item(QStringLiteral("selectionSummary"))->isVisible());
        QQuickItem* change = m_app->item(QStringLiteral("changeButton"));
        QVERIFY(change->isEnabled());

        const QImage image = m_app->grab();
        QVERIFY(colourDistance(buttonColour(image, change), blue) <= 6);
        QStringList shown;
        QList<qreal> recordingStarts;
        // Names and column positions are gathered here and judged after the loop, because the
        // order of the rows is not part of this test.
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
            // The recording column starts 300 units right of the created column however long the
            // date is.
            QCOMPARE(recordingStart - created->mapToScene(QPointF(0, 0)).x(), 300.0);
            recordingStarts << recordingStart;
        }
        // The two counts spread evenly: the same room left of, between and right of them.
        QQuickItem* summary = m_app->item(QStringLiteral("selectionSummary"));
        QQuickItem* selectedGroup =
            AppHarness::child(summary, QStringLiteral("selectedFilesGroup"));
        QQuickItem* changeableGroup =
            AppHarness::child(summary, QStringLiteral("changeableFilesGroup"));
        // x() is relative to the parent, so these sums hold when both groups sit directly in the
        // summary. With a summary 800 wide and groups of 200 and 240 wide, 360 are left over: the
        // groups start at 120 and 440, and all three gaps are 120. One pixel of difference is
        // allowed for rounding.
        const qreal left = selectedGroup->x();
        const qreal middle = changeableGroup->x() - (selectedGroup->x() + selectedGroup->width());
        const qreal right = summary->width() - (changeableGroup->x() + changeableGroup->width());
        QVERIFY(left > 0);
        QVERIFY(qAbs(left - middle) <= 1 && qAbs(middle - right) <= 1);

        shown.sort();
        QStringList expected = names;
        expected.sort();
        QCOMPARE(shown, expected);
        // All three rows have the same start, so the dates line up as a column down the list.
        QCOMPARE(recordingStarts.count(recordingStarts.first()), 3);
    }

    // Each row below is a separate run with its own application and one picked movie. The expected
    // recording text keeps the zone as the movie has it, with or without the colon.
    void fileRowShowsItsRecord_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("recording");
        QTest::addColumn<bool>("changeable");

        // An empty "created" stands for the file system's date of the copy, whatever it is.
        QTest::newRow("offset with colon") << "colon.mov"
                                           << ""
                                           << "2024-05-01T09:30:00+09:00" << true;
        QTest::newRow("offset without colon") << "nocolon.mov"
                                              << ""
                                              << "2023-11-20T18:05:42+0100" << true;
        QTest::newRow("several dots in the name") << "clip.final.mov"
                                                  << ""
                                                  << "2022-07-04T06:15:00-07:00" << true;
        QTest::newRow("no recording date") << "plain.mov"
                                           << ""
                                           << "No metadata" << false;
        // The file doesn't exist, yet picking it still gives a row. Its created text ends after
        // the label, unlike the "N/A" that rowReadsTheRecordAsItIs expects when the key is absent.
        // The column is not empty, so the text is compared in full.
        QTest::newRow("nothing readable") << "gone.mov"
                                          << "Created: "
                                          << "No metadata" << false;
    }

    void fileRowShowsItsRecord() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        QFETCH(QString, name);
        QFETCH(QString, created);
        QFETCH(QString, recording);
        QFETCH(bool, changeable);

        m_app->pick({m_local.filePath(name)});
        QTRY_VERIFY(m_app->showsRows(1));
        QQuickItem* row = m_app->row(0);
        QVERIFY(row != nullptr);

        QCOMPARE(childText(row, "fileNameText"), name);
        QCOMPARE(childShown(row, "canChangeText"), changeable);
        const QString createdText = childText(row, "createdText");
        // The copy was made during this run, so its date can't be written down beforehand. Only
        // the label and the first two digits of the year are checked, and the message prints the
        // whole text on failure.
        if (created.isEmpty()) {
            QVERIFY2(createdText.startsWith(QStringLiteral("Created: 20")),
                     qPrintable(createdText));
        } else {
            QCOMPARE(createdText, created);
        }
        QCOMPARE(childText(row, "recordingText"), QStringLiteral("Recording: ") + recording);
        // The opacity belongs to the content inside the row and not to the row, which is why the
        // card behind it can still be compared with an exact colour.
        QCOMPARE(AppHarness::child(row, QStringLiteral("rowContent"))->opacity(),
                 changeable ? 1.0 : 0.5);

        const QImage image = m_app->grab();
        QCOMPARE(cardColour(image, row), changeable ? white : grey);
        // The icon keeps its blue; on a grey row it is drawn at half opacity, and the name in
        // the toolkit's disabled text colour, far lighter than the normal near-black.
        const QQuickItem* icon = AppHarness::child(row, QStringLiteral("movieIcon"));
        const QQuickItem* title = AppHarness::child(row, QStringLiteral("fileNameText"));
        // Blue at half opacity over the grey card is about (128, 187, 233), which is 95 + 37 + 10
        // = 142 away from full blue. The limits of 12 and 60 therefore tell the two icons apart.
        // The title limits are written as an amount per channel times three: at most 144 from
        // black for a normal name, at least 384 for a disabled one.
        if (changeable) {
            QVERIFY(AppHarness::closestDistance(image, icon, blue) <= 12);
            QVERIFY(AppHarness::closestDistance(image, title, black) <= 3 * 0x30);
        } else {
            QVERIFY(AppHarness::closestDistance(image, icon, blueOnGreyAtHalf) <= 12);
            QVERIFY(AppHarness::closestDistance(image, icon, blue) > 60);
            QVERIFY(AppHarness::closestDistance(image, title, black) >= 3 * 0x80);
        }
        QCOMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                 QStringLiteral("Can Change Creation Date: %1").arg(changeable ? 1 : 0));
        // With a single movie selected, the button is enabled exactly when that movie is
        // changeable.
        QCOMPARE(m_app->item(QStringLiteral("changeButton"))->isEnabled(), changeable);
    }

    // Records the service never makes, stored straight into the selection: the row reads each key
    // as it is, and only the boolean true makes a row changeable.
    void rowReadsTheRecordAsItIs_data() {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("recording");
        QTest::addColumn<bool>("changeable");

        // Each variant starts from this complete record and differs in one key, so a failing row
        // points straight at the key that was misread.
        const QVariantMap full{{"createdStr", "2024-06-01T00:00:00Z"},
                               {"recordingDateStr", "2024-05-01T09:30:00"},
                               {"timezone", "+09:00"},
                               {"canChangeCreationDate", true}};
        QVariantMap noCreated = full;
        noCreated.remove("createdStr");
        QVariantMap noTimezone = full;
        noTimezone.remove("timezone");
        QVariantMap flagAsText = full;
        // The text "true" and the number 1 both count as true in JavaScript and in QVariant's own
        // conversion. These rows fail if the flag is merely converted to a boolean instead of
        // being compared with true.
        flagAsText["canChangeCreationDate"] = "true";
        QVariantMap flagAsNumber = full;
        flagAsNumber["canChangeCreationDate"] = 1;

        QTest::newRow("complete") << full << "Created: 2024-06-01T00:00:00Z"
                                  << "Recording: 2024-05-01T09:30:00+09:00" << true;
        QTest::newRow("no created date") << noCreated << "Created: N/A"
                                         << "Recording: 2024-05-01T09:30:00+09:00" << true;
        // The zone is appended to the date as text, so a missing one must add nothing, not even a
        // space or the word "undefined".
        QTest::newRow("no time zone") << noTimezone << "Created: 2024-06-01T00:00:00Z"
                                      << "Recording: 2024-05-01T09:30:00" << true;
        QTest::newRow("flag as text") << flagAsText << "Created: 2024-06-01T00:00:00Z"
                                      << "Recording: 2024-05-01T09:30:00+09:00" << false;
        QTest::newRow("flag as number") << flagAsNumber << "Created: 2024-06-01T00:00:00Z"
                                        << "Recording: 2024-05-01T09:30:00+09:00" << false;
    }

    void rowReadsTheRecordAsItIs() {
        QFETCH(QVariantMap, record);
        QFETCH(QString, created);
        QFETCH(QString, recording);
        QFETCH(bool, changeable);

        // The path needs no file behind it: the record goes into the map directly, and the row
        // takes its title from the last part of the key. The map's own signals are what bring the
        // row to the screen.
        m_app->controller()->files()->store(QStringLiteral("/movies/holiday.mov"), record);
        QTRY_VERIFY(m_app->showsRows(1));
        QQuickItem* row = m_app->row(0);
        QCOMPARE(childText(row, "fileNameText"), QStringLiteral("holiday.mov"));
        QCOMPARE(childText(row, "createdText"), created);
        QCOMPARE(childText(row, "recordingText"), recording);
        QCOMPARE(childShown(row, "canChangeText"), changeable);
        QCOMPARE(AppHarness::child(row, QStringLiteral("rowContent"))->opacity(),
                 changeable ? 1.0 : 0.5);
        QCOMPARE(m_app->item(QStringLiteral("changeButton"))->isEnabled(), changeable);
    }

    void movieWhoseDatesAgreeIsGreyAndNotCounted() {
        DALVANE_REQUIRE_DRAWING(*m_app);
        const NtfsVolume volume;
        // The test needs a volume on which a creation date can be set, so it is skipped with the
        // reason when that volume isn't mounted.
        if (!volume.isMounted()) {
            QSKIP(qPrintable(volume.skipReason()));
        }
        const QString agreeing = volume.mountPoint() + QStringLiteral("/agreeing.mov");
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), agreeing));
        // This is the same moment as the fixture's recording date, so the file has nothing left to
        // change. It must be written before the pick, since the record is made from the dates
        // found then.
        const auto error = dalvane::files::writeCreationDate(
            agreeing,
            QDateTime::fromString(QStringLiteral("2024-05-01T09:30:00+09:00"), Qt::ISODate));
        QVERIFY2(!error, error ? qPrintable(error->description) : "");

        // The second movie holds the same recording date, but its creation date is that of its
        // copying. The pair thus gives two selected and one changeable.
        m_app->pick({agreeing, m_local.filePath(QStringLiteral("colon.mov"))});
        QTRY_VERIFY(m_app->showsRows(2));
        QTRY_COMPARE(text(m_app->item(QStringLiteral("selectedFilesText"))),
                     QStringLiteral("Selected Files: 2"));
        QCOMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                 QStringLiteral("Can Change Creation Date: 1"));

        const QImage image = m_app->grab();
        for (int i = 0; i < 2; ++i) {
            QQuickItem* row = m_app->row(i);
            // Rows are told apart by name, so the check holds in whichever order they appear.
            const bool isAgreeing = childText(row, "fileNameText") == u"agreeing.mov";
            QCOMPARE(childShown(row, "canChangeText"), !isAgreeing);
            QCOMPARE(cardColour(image, row), isAgreeing ? grey : white);
            QCOMPARE(AppHarness::child(row, QStringLiteral("rowContent"))->opacity(),
                     isAgreeing ? 0.5 : 1.0);
        }
    }

    // Checks that a batch stores its records one at a time and that the window follows each of
    // them, by taking a picture at every change of the map.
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

        // What the window shows each time a new record is stored, row by row.
        QList<QList<QColor>> drawn;
        // The connection ends with this object. It is declared after the list that the lambda
        // fills, so it is destroyed first and no late signal can write to a list that is gone.
        QObject context;
        // Connected only after the picked rows have settled, so the signals of the selection
        // itself are not recorded. The window is grabbed inside the slot, because by the time the
        // test's own wait returned, later records could have changed the picture.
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
        // One change per movie is expected, with up to 30 seconds for the three writes.
        QTRY_COMPARE_WITH_TIMEOUT(drawn.size(), 3, 30000);

        // Read line by line, this is the window after the first, second and third record. Records
        // arriving out of row order, or all rows turning grey at once, would give a different
        // list.
        const QList<QList<QColor>> expected{
            {grey, white, white}, {grey, grey, white}, {grey, grey, grey}};
        QCOMPARE(drawn, expected);
        QCOMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                 QStringLiteral("Can Change Creation Date: 0"));
        QCOMPARE(text(m_app->item(QStringLiteral("selectedFilesText"))),
                 QStringLiteral("Selected Files: 3"));
        QVERIFY(!change->isEnabled());
        QVERIFY(colourDistance(buttonColour(m_app->grab(), change), blue) > 100);
    }

    // Works from two movies down to none, checking after each step that the rows, the counts and
    // the button agree.
    void deleteButtonsRemoveRowsAndTheLastHidesTheSummary() {
        m_app->pick(localPaths({QStringLiteral("colon.mov"), QStringLiteral("plain.mov")}));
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
        // The click is sent to the window, so the centre of the row is converted to scene
        // coordinates first.
        const QPointF onRow = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        QTest::mouseClick(&m_app->view(), Qt::LeftButton, {}, onRow.toPoint());
        // Nothing is expected to happen, so there is no condition to wait for. The pause runs the
        // event loop long enough for a wrong removal to show.
        QTest::qWait(100);
        QCOMPARE(m_app->rowCount(), 1);

        m_app->click(AppHarness::child(m_app->row(0), QStringLiteral("deleteButton")));
        QTRY_VERIFY(m_app->showsRows(0));
        QVERIFY(!m_app->item(QStringLiteral("selectionSummary"))->isVisible());
        QVERIFY(!m_app->item(QStringLiteral("changeButton"))->isEnabled());
        // The map behind the list has to be empty too, not just the view.
        QCOMPARE(m_app->controller()->files()->count(), 0);
    }

    void rowsAreBuiltAsTheyScrollIntoView() {
        // The window is made low before the pick, so that ten rows can't fit and the list has
        // something to leave unbuilt. Missing files will do, because each picked path gets a row.
        m_app->view().resize(900, 320);
        QStringList missing;
        for (int i = 0; i < 10; ++i) {
            missing << m_local.filePath(QStringLiteral("missing%1.mov").arg(i));
        }
        m_app->pick(missing);
        QTRY_COMPARE(m_app->rowCount(), 10);
        QQuickItem* list = m_app->item(QStringLiteral("fileList"));
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
        QVERIFY(m_app->row(0) != nullptr);
        // The count is already 10, but the list makes items only for rows in or near its visible
        // part, so the last one has no item yet.
        QCOMPARE(m_app->row(9), nullptr);

        // The list is known here only as a QQuickItem, so its method is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(m_app->row(9) != nullptr);
        QCOMPARE(childText(m_app->row(9), "fileNameText"), QStringLiteral("missing9.mov"));
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QQuickItem* last = m_app->row(9);
        // Both rectangles are in scene coordinates. The whole last row must lie inside the list,
        // so being merely built or partly scrolled in is not enough.
        QVERIFY(shown.contains(last->mapRectToScene(QRectF(0, 0, last->width(), last->height()))));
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
        // The dates are read after the copying and before the batch, as optionals, so "no date"
        // would be compared as well.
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
        // The wait is for the button itself. When it appears, the count must already be 0, which
        // ties it to a batch that has changed both movies.
        QTRY_VERIFY_WITH_TIMEOUT(undo->isVisible(), 30000);
        QCOMPARE(text(undo), QStringLiteral("Undo Last Change"));
        QCOMPARE(text(m_app->item(QStringLiteral("changeableFilesText"))),
                 QStringLiteral("Can Change Creation Date: 0"));

        m_app->click(undo);
        QTRY_COMPARE_WITH_TIMEOUT(text(m_app->item(QStringLiteral("changeableFilesText"))),
                                  QStringLiteral("Can Change Creation Date: 2"), 30000);
        QVERIFY(!undo->isVisible());
        // The rows could read as changeable while the files held some third date, so the dates on
        // disk are compared with those saved at the start.
        for (qsizetype i = 0; i < paths.size(); ++i) {
            QCOMPARE(dalvane::files::readCreationDate(paths[i]), createdBefore[i]);
        }
    }

    void everyButtonIsReachableWithTabAndNamed() {
        m_app->pick(localPaths({QStringLiteral("colon.mov"), QStringLiteral("plain.mov")}));
        QTRY_VERIFY(m_app->showsRows(2));
        // A disabled button is left out of the Tab order, so the walk must not begin before the
        // selection has enabled it.
        QTRY_VERIFY(m_app->item(QStringLiteral("changeButton"))->isEnabled());
        const QStringList names{childText(m_app->row(0), "fileNameText"),
                                childText(m_app->row(1), "fileNameText")};

        // The focus is inspected only once the window is active, since key presses are meant for
        // the window that has the keyboard.
        m_app->view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->view()));
        // The mouse click that picked the movies left the focus on the select button.
        QCOMPARE(m_app->view().activeFocusItem(), m_app->item(QStringLiteral("selectButton")));
        QStringList reached;
        // Four presses lead from the select button through both rows and the change button and
        // back to where they began, which shows that the order is a closed ring.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&m_app->view(), Qt::Key_Tab);
            QQuickItem* focused = m_app->view().activeFocusItem();
            QAccessibleInterface* accessible =
                focused == nullptr ? nullptr : QAccessible::queryAccessibleInterface(focused);
            QVERIFY(accessible != nullptr);
            QCOMPARE(accessible->role(), QAccessible::Button);
            // Both delete buttons share an object name. Adding the accessible name, which contains
            // the movie's own name, shows which row was reached.
            reached << focused->objectName() + u'|' + accessible->text(QAccessible::Name);
        }
        const QStringList expected{
            QStringLiteral("deleteButton|Remove ") + names[0],
            QStringLiteral("deleteButton|Remove ") + names[1],
            QStringLiteral("changeButton|Change Creation Date"),
            QStringLiteral("selectButton|Select MOV Files"),
        };
        QCOMPARE(reached, expected);
        QAccessibleInterface* select =
            QAccessible::queryAccessibleInterface(m_app->item(QStringLiteral("selectButton")));
        QCOMPARE(select->text(QAccessible::Name), QStringLiteral("Select MOV Files"));

        // Space presses the focused button: the first row's goes.
        QTest::keyClick(&m_app->view(), Qt::Key_Tab);
        QTest::keyClick(&m_app->view(), Qt::Key_Space);
        QTRY_VERIFY(m_app->showsRows(1));
        QCOMPARE(childText(m_app->row(0), "fileNameText"), names[1]);
    }

    void selectionSurvivesARebuildOfTheScreen() {
        m_app->pick(localPaths({QStringLiteral("colon.mov")}));
        QTRY_VERIFY(m_app->showsRows(1));
        // A QPointer turns null when its object is destroyed. A new controller that happened to
        // get the same address could therefore not pass for the old one.
        const QPointer<dalvane::ui::MainViewController> first = m_app->controller();

        const QUrl root = m_app->view().source();
        // The empty source destroys the screen's items. The address is saved beforehand because
        // the view then no longer holds it.
        m_app->view().setSource(QUrl());
        m_app->view().setSource(root);
        QVERIFY(m_app->item(QStringLiteral("mainView")) != nullptr);
        QCOMPARE(m_app->controller(), first.data());
        QTRY_VERIFY(m_app->showsRows(1));
        QCOMPARE(childText(m_app->row(0), "fileNameText"), QStringLiteral("colon.mov"));
        QCOMPARE(text(m_app->item(QStringLiteral("selectedFilesText"))),
                 QStringLiteral("Selected Files: 1"));
    }

private:
    // Keeps the order of the names and doesn't check that the files exist.
    QStringList localPaths(const QStringList& names) const {
        QStringList paths;
        for (const QString& name : names) {
            paths << m_local.filePath(name);
        }
        return paths;
    }

    // Members are destroyed in reverse order, so the application always goes before the two
    // directories it may be using.
    QTemporaryDir m_stateHome;
    QTemporaryDir m_local;
    std::unique_ptr<AppHarness> m_app;
};

QTEST_MAIN(TestMainView)
#include "tst_main_view.moc"
