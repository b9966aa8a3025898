/*
 * Tests the backend that shows a real QFileDialog, and the helpers that turn a file type group
 * into the glob patterns and filter strings it uses. The dialog tests share one pattern: call
 * openFiles, find the dialog among the visible top-level widgets, operate it as a user would, and
 * then run the task to its end with outcomeOf. This relies on Qt's own widget dialog, whose child
 * widgets are looked up by object name, so initTestCase turns native dialogs off before any of
 * them opens.
 */
#include "plugins/open_file_dialog/native/name_filter.h"
#include "plugins/open_file_dialog/native/qt_file_dialog_backend.h"
#include "plugins/open_file_dialog/open_file_dialog.h"
#include "tests/plugins/open_file_dialog/task_outcome.h"
#include "tests/support/movie_files_request.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using dalvane::open_file_dialog::caseInsensitivePattern;
using dalvane::open_file_dialog::FileTypeGroup;
using dalvane::open_file_dialog::nameFilter;
using dalvane::open_file_dialog::OpenFileDialog;
using dalvane::open_file_dialog::OpenFilesRequest;
using dalvane::open_file_dialog::QtFileDialogBackend;
using dalvane::testing::movieFilesRequest;
using dalvane::testing::outcomeOf;

// Lets a single group be stored in a test column and fetched again.
Q_DECLARE_METATYPE(dalvane::open_file_dialog::FileTypeGroup)

namespace {

// Callers use this straight after openFiles without running the event loop, so the backend must
// have shown its dialog by the time that call returns. A null result means that none is open.
QFileDialog* visibleDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Returns the names the dialog shows under its current folder, with the filter applied. The names
// are sorted so that the view's order does not matter; the sort is case-sensitive, which puts
// "IMG_0001.MOV" before "clip.mov". If the list view is not found the result is empty.
QStringList listedNames(const QFileDialog& dialog) {
    const auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (view == nullptr) {
        return names;
    }
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        names.append(model->index(row, 0, view->rootIndex()).data().toString());
    }
    names.sort();
    return names;
}

} // namespace

class QtFileDialogBackendTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // QFileDialog remembers its state in the user's settings; keep that out of them.
        QStandardPaths::setTestModeEnabled(true);
        // Qt's own dialog, so the test can look inside it whatever the desktop offers.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    void cleanup() { OpenFileDialog::setBackend(nullptr); }

    void patternIgnoresCase_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("pattern");

        QTest::newRow("lower case") << "mov"
                                    << "*.[mM][oO][vV]";
        QTest::newRow("upper case") << "MOV"
                                    << "*.[mM][oO][vV]";
        // A digit has no case, so it stands without brackets.
        QTest::newRow("digits stay") << "mp4"
                                     << "*.[mM][pP]4";
        // The inner dot stays a plain character between the two bracketed parts.
        QTest::newRow("compound") << "tar.gz"
                                  << "*.[tT][aA][rR].[gG][zZ]";
    }

    void patternIgnoresCase() {
        QFETCH(QString, extension);
        QFETCH(QString, pattern);

        QCOMPARE(caseInsensitivePattern(extension), pattern);
    }

    // Matched the way a case-sensitive desktop dialog (GTK, the portal) matches globs.
    void movPatternMatchesMoviesOnly_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("matches");

        QTest::newRow("lower case") << "clip.mov" << true;
        QTest::newRow("phone name") << "IMG_0001.MOV" << true;
        QTest::newRow("mixed case") << "clip.Mov" << true;
        QTest::newRow("several dots") << "clip.final.mov" << true;
        QTest::newRow("text file") << "notes.txt" << false;
        // The expression covers the whole name, so ".mov" followed by ".txt" does not match.
        QTest::newRow("mov inside the name") << "clip.mov.txt" << false;
        QTest::newRow("other movie type") << "clip.mp4" << false;
        QTest::newRow("no dot") << "mov" << false;
    }

    void movPatternMatchesMoviesOnly() {
        QFETCH(QString, fileName);
        QFETCH(bool, matches);

        // QRegularExpression is case-sensitive by default, so the brackets alone have to accept
        // "clip.Mov": [mM] takes the M, [oO] the o and [vV] the v.
        const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(
            caseInsensitivePattern(QStringLiteral("mov"))));

        QCOMPARE(glob.match(fileName).hasMatch(), matches);
    }

    void nameFilterLabelsTheGroup_data() {
        QTest::addColumn<FileTypeGroup>("group");
        QTest::addColumn<QString>("filter");

        // The string has three parts: the label, a readable list, and the patterns that do the
        // matching. Qt takes the patterns from the last parentheses, so the readable list in the
        // middle is only text for the user.
        QTest::newRow("one extension")
            << FileTypeGroup{"MOV", {"mov"}} << "MOV (*.mov) (*.[mM][oO][vV])";
        QTest::newRow("two extensions") << FileTypeGroup{"Movies", {"mov", "mp4"}}
                                        << "Movies (*.mov *.mp4) (*.[mM][oO][vV] *.[mM][pP]4)";
        // Without a label the extensions stand in for it, in upper case and joined by commas.
        QTest::newRow("no label") << FileTypeGroup{"", {"mov", "mp4"}}
                                  << "MOV, MP4 (*.mov *.mp4) (*.[mM][oO][vV] *.[mM][pP]4)";
    }

    void nameFilterLabelsTheGroup() {
        QFETCH(FileTypeGroup, group);
        QFETCH(QString, filter);

        QCOMPARE(nameFilter(group), filter);
    }

    void dialogListsMoviesAndReturnsAbsolutePaths() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Two names that match in different case and two that must be filtered out, one of them
        // with ".mov" in the middle.
        for (const char* name : {"clip.mov", "IMG_0001.MOV", "notes.txt", "clip.mov.txt"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        QtFileDialogBackend backend;
        const OpenFilesRequest request = movieFilesRequest();

        auto task = backend.openFiles(request);
        QFileDialog* dialog = visibleDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->setDirectory(folder.path());

        // Folders stay visible so that the user can move around.
        QTRY_COMPARE(listedNames(*dialog), (QStringList{"IMG_0001.MOV", "clip.mov", "sub"}));
        const auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types != nullptr);
        // The box shows the label and the readable list but leaves out the bracketed patterns.
        QCOMPARE(types->currentText(), QStringLiteral("MOV (*.mov)"));

        auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(fileName != nullptr);
        // With several files each name is quoted and separated by a space, the form in which
        // QFileDialog itself writes a multiple selection. The paths come back in this order.
        fileName->setText(QStringLiteral("\"IMG_0001.MOV\" \"clip.mov\""));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons != nullptr);
        buttons->button(QDialogButtonBox::Open)->click();

        const auto outcome = outcomeOf(std::move(task));
        QVERIFY2(!outcome.failed, qPrintable(outcome.error));
        QCOMPARE(outcome.paths, (QStringList{folder.filePath(QStringLiteral("IMG_0001.MOV")),
                                             folder.filePath(QStringLiteral("clip.mov"))}));
    }

    // The group chosen for a pick is the one the next dialog opens with, also in the next run;
    // a cancelled pick changes nothing.
    void lastGroupChosenIsRemembered() {
        // Starts with no remembered group, so that the first dialog opens with the first group
        // whatever an earlier run has stored.
        QSettings(QStringLiteral("Dalvane"), QStringLiteral("Dalvane")).clear();
        const OpenFilesRequest request{
            {{QStringLiteral("MOV"), {QStringLiteral("mov")}},
             {QStringLiteral("Movies"), {QStringLiteral("mov"), QStringLiteral("mp4")}}},
            true,
            false};
        QTemporaryDir folder;
        QFile movie(folder.filePath(QStringLiteral("clip.mp4")));
        QVERIFY(movie.open(QIODevice::WriteOnly));
        movie.close();
        const auto typesOf = [](QFileDialog* dialog) {
            return dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
        };
        QtFileDialogBackend backend;

        auto first = backend.openFiles(request);
        QFileDialog* dialog = visibleDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(typesOf(dialog), QStringLiteral("MOV (*.mov)"));
        // Index 1 is "Movies". Only that group covers mp4, so clip.mp4 appearing in the list
        // proves that the filter took effect.
        dialog->selectNameFilter(dialog->nameFilters().at(1));
        dialog->setDirectory(folder.path());
        QTRY_COMPARE(listedNames(*dialog), QStringList{QStringLiteral("clip.mp4")});
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("clip.mp4"));
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Open)
            ->click();
        QVERIFY(!outcomeOf(std::move(first)).failed);

        auto second = backend.openFiles(request);
        dialog = visibleDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(typesOf(dialog), QStringLiteral("Movies (*.mov *.mp4)"));
        // Switches back to "MOV" and then cancels. The third dialog opening with "Movies" shows
        // that only an accepted pick is stored.
        dialog->selectNameFilter(dialog->nameFilters().at(0));
        dialog->reject();
        QVERIFY(!outcomeOf(std::move(second)).failed);

        auto third = backend.openFiles(request);
        dialog = visibleDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(typesOf(dialog), QStringLiteral("Movies (*.mov *.mp4)"));
        dialog->reject();
        QVERIFY(!outcomeOf(std::move(third)).failed);
    }

    void cancellingAnswersNothing() {
        QtFileDialogBackend backend;
        OpenFilesRequest single = movieFilesRequest();
        // A request for one file must give a dialog that accepts only one, hence ExistingFile
        // below instead of ExistingFiles.
        single.allowMultiple = false;

        auto task = backend.openFiles(single);
        QFileDialog* dialog = visibleDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->reject();

        // Rejecting the dialog finishes the task normally with an empty list, so callers tell a
        // cancel from a failure by the absence of an error.
        const auto outcome = outcomeOf(std::move(task));
        QVERIFY2(!outcome.failed, qPrintable(outcome.error));
        QVERIFY(outcome.paths.isEmpty());
    }

    // The focus can be in a window embedded in the main window, where a Qt Quick UI draws; the
    // dialog still belongs to the main window, which it keeps from starting a second pick.
    void dialogBelongsToTheTopLevelWindowOfTheFocus() {
        QWidget mainWindow;
        // The container takes ownership of the window and is itself a child of mainWindow, so
        // neither needs a delete.
        auto* embedded = new QWindow;
        auto* container = QWidget::createWindowContainer(embedded, &mainWindow);
        container->resize(200, 100);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        embedded->requestActivate();
        // Activation goes through the window system and arrives later, so the test waits for it.
        // Opening the dialog earlier could find no focus window, or a different one, and the case
        // would not be tested.
        QTRY_COMPARE(QGuiApplication::focusWindow(), embedded);
        QtFileDialogBackend backend;

        auto task = backend.openFiles(movieFilesRequest());
        QFileDialog* dialog = visibleDialog();
        QVERIFY(dialog != nullptr);
        // The parent must be the outer window, not the embedded one that has the focus. Window
        // modality then blocks that parent and the windows above it, not the whole application.
        QCOMPARE(dialog->windowHandle()->transientParent(), mainWindow.windowHandle());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        dialog->reject();

        const auto outcome = outcomeOf(std::move(task));
        QVERIFY2(!outcome.failed, qPrintable(outcome.error));
    }

    void foldersAreRefusedBeforeAnyDialogOpens() {
        QtFileDialogBackend backend;
        OpenFilesRequest withFolders = movieFilesRequest();
        withFolders.allowFolders = true;

        // The refusal does not throw from this call: it is kept in the task and comes out in
        // outcomeOf. Checking for a dialog in between shows that none was opened first.
        auto task = backend.openFiles(withFolders);
        QCOMPARE(visibleDialog(), nullptr);

        const auto outcome = outcomeOf(std::move(task));
        QVERIFY(outcome.failed);
        QVERIFY2(outcome.error.contains(QStringLiteral("folders")), qPrintable(outcome.error));
    }

    void registerNativeMakesItTheApplicationsDialog() {
        // Having a backend is not enough, because the front end refuses to open anything until it
        // is registered.
        OpenFileDialog::registerPlatformImplementation();
        QtFileDialogBackend::registerNative();

        auto task = OpenFileDialog::openFiles(movieFilesRequest());
        QFileDialog* dialog = visibleDialog();
        QVERIFY(dialog != nullptr);
        // nameFilters returns the full strings, including the bracketed patterns that the type box
        // hides, and so shows that the request went through nameFilter.
        QCOMPARE(dialog->nameFilters(),
                 QStringList{QStringLiteral("MOV (*.mov) (*.[mM][oO][vV])")});
        dialog->reject();

        const auto outcome = outcomeOf(std::move(task));
        QVERIFY2(!outcome.failed, qPrintable(outcome.error));
        QVERIFY(outcome.paths.isEmpty());
    }
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(QtFileDialogBackendTest)
#include "tst_qt_file_dialog_backend.moc"
