#include "plugins/open_file_dialog/dialog_error.h"
#include "plugins/open_file_dialog/open_file_dialog.h"
#include "tests/plugins/open_file_dialog/task_outcome.h"
#include "tests/support/movie_files_request.h"
#include "tests/support/scripted_file_dialog.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <stdexcept>

using dalvane::open_file_dialog::DialogError;
using dalvane::open_file_dialog::FileDialogBackend;
using dalvane::open_file_dialog::FileTypeGroup;
using dalvane::open_file_dialog::OpenFileDialog;
using dalvane::open_file_dialog::OpenFilesRequest;
using dalvane::testing::movieFilesRequest;
using dalvane::testing::outcomeOf;
using dalvane::testing::ScriptedFileDialog;

// Needed for the QList<FileTypeGroup> test column: Qt makes a QList a metatype by itself once its
// element type is declared.
Q_DECLARE_METATYPE(dalvane::open_file_dialog::FileTypeGroup)

namespace {

// Backends that break the contract in ways the scripted dialog cannot.
class ThrowingBackend : public FileDialogBackend {
public:
    // The co_return is never reached, but it makes this function a coroutine, so the exception is
    // kept in the task and appears when the task is awaited. Without it the call itself would
    // throw.
    QCoro::Task<QStringList> openFiles(const OpenFilesRequest& /*request*/) override {
        throw std::runtime_error("portal crashed");
        co_return QStringList{};
    }
};

// The first path is absolute and only the second is relative, so a check that looked at the first
// answer alone would let this through.
class RelativePathBackend : public FileDialogBackend {
public:
    QCoro::Task<QStringList> openFiles(const OpenFilesRequest& /*request*/) override {
        co_return QStringList{QStringLiteral("/m/a.mov"), QStringLiteral("clip.mov")};
    }
};

} // namespace

// Runs first, in a process where nothing has registered the dialog yet.
class BeforeRegistrationTest : public QObject {
    Q_OBJECT

private slots:
    void openingFailsUntilStartUpRegistersTheDialog() {
        // The backend is set and has an answer ready, which leaves the missing registration as the
        // only reason to fail. The empty request list then shows that the refusal came before the
        // backend was asked.
        auto scripted = std::make_shared<ScriptedFileDialog>();
        scripted->answerWith({QStringLiteral("/m/a.mov")});
        OpenFileDialog::setBackend(scripted);

        const auto outcome = outcomeOf(OpenFileDialog::openFiles(movieFilesRequest()));

        QVERIFY(outcome.failed);
        QVERIFY2(outcome.error.contains(QStringLiteral("not registered")),
                 qPrintable(outcome.error));
        QVERIFY(scripted->requests().isEmpty());
        OpenFileDialog::setBackend(nullptr);
    }

    void registeringOffTheMainThreadFails() {
        QString failure;
        // The error is caught inside the thread because an exception must not leave a thread's
        // function. The main thread reads the text only after wait() has returned, so the two
        // never touch it at the same time.
        std::unique_ptr<QThread> thread(QThread::create([&failure] {
            try {
                OpenFileDialog::registerPlatformImplementation();
            } catch (const DialogError& error) {
                failure = error.message();
            }
        }));
        thread->start();
        QVERIFY(thread->wait(10000));

        QVERIFY2(failure.contains(QStringLiteral("main thread")), qPrintable(failure));
        QVERIFY(!OpenFileDialog::isPlatformImplementationRegistered());
    }
};

class OpenFileDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so registering again in the same process
    // has to be harmless.
    void init() { OpenFileDialog::registerPlatformImplementation(); }
    void cleanup() { OpenFileDialog::setBackend(nullptr); }

    void withoutABackendOpeningFails() {
        const auto outcome = outcomeOf(OpenFileDialog::openFiles(movieFilesRequest()));

        QVERIFY(outcome.failed);
        QVERIFY2(outcome.error.contains(QStringLiteral("No open-file dialog")),
                 qPrintable(outcome.error));
    }

    void passesRequestAndAnswerThrough_data() {
        QTest::addColumn<bool>("allowMultiple");
        QTest::addColumn<QStringList>("answer");

        // The names are deliberately unsorted: sorting them on the way through would fail the
        // comparison.
        QTest::newRow("several files, dialog order kept")
            << true << QStringList{"/m/b.mov", "/m/IMG_0001.MOV", "/m/a.mov"};
        QTest::newRow("one file") << false << QStringList{"/m/clip.final.mov"};
        // Cancelling is a success with no paths, not an error.
        QTest::newRow("cancelled") << true << QStringList{};
    }

    void passesRequestAndAnswerThrough() {
        QFETCH(bool, allowMultiple);
        QFETCH(QStringList, answer);
        const auto scripted = ScriptedFileDialog::install();
        scripted->answerWith(answer);
        OpenFilesRequest request = movieFilesRequest();
        request.allowMultiple = allowMultiple;

        const auto outcome = outcomeOf(OpenFileDialog::openFiles(request));

        QVERIFY2(!outcome.failed, qPrintable(outcome.error));
        QCOMPARE(outcome.paths, answer);
        QCOMPARE(scripted->requests().size(), 1);
        QVERIFY(scripted->requests().constFirst() == request);
    }

    void failuresReachTheCallerAsDialogError_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("expected");

        QTest::newRow("dialog reports a failure") << "scripted"
                                                  << "portal went away";
        // An exception of another type is wrapped: its own text follows a fixed prefix, and the
        // caller still sees a DialogError.
        QTest::newRow("dialog throws something else")
            << "throwing"
            << "The open-file dialog failed: portal crashed";
        QTest::newRow("dialog answers a relative path") << "relative"
                                                        << "not absolute";
    }

    void failuresReachTheCallerAsDialogError() {
        QFETCH(QString, backend);
        QFETCH(QString, expected);
        if (backend == QLatin1String("scripted")) {
            ScriptedFileDialog::install()->failNext(QStringLiteral("portal went away"));
        } else if (backend == QLatin1String("throwing")) {
            OpenFileDialog::setBackend(std::make_shared<ThrowingBackend>());
        } else {
            OpenFileDialog::setBackend(std::make_shared<RelativePathBackend>());
        }

        const auto outcome = outcomeOf(OpenFileDialog::openFiles(movieFilesRequest()));

        QVERIFY(outcome.failed);
        QVERIFY2(outcome.error.contains(expected), qPrintable(outcome.error));
    }

    void malformedRequestsAreRefused_data() {
        QTest::addColumn<QList<FileTypeGroup>>("groups");
        QTest::addColumn<QString>("expected"); // empty: accepted

        QTest::newRow("one movie group") << QList<FileTypeGroup>{{"MOV", {"mov"}}} << "";
        QTest::newRow("compound extension") << QList<FileTypeGroup>{{"Archives", {"tar.gz"}}} << "";
        QTest::newRow("no groups at all") << QList<FileTypeGroup>{} << "";
        QTest::newRow("leading dot") << QList<FileTypeGroup>{{"MOV", {".mov"}}} << "\".mov\"";
        QTest::newRow("wildcard") << QList<FileTypeGroup>{{"All", {"*"}}} << "\"*\"";
        QTest::newRow("bracket") << QList<FileTypeGroup>{{"MOV", {"m[o]v"}}} << "\"m[o]v\"";
        QTest::newRow("space") << QList<FileTypeGroup>{{"MOV", {"mo v"}}} << "\"mo v\"";
        // The valid "mov" comes first, so each extension in a group has to be checked. The
        // expected text is two quote characters, the empty extension as the message quotes it.
        QTest::newRow("empty extension") << QList<FileTypeGroup>{{"MOV", {"mov", ""}}} << "\"\"";
        QTest::newRow("group without extensions")
            << QList<FileTypeGroup>{{"MOV", {}}} << "\"MOV\" has no extensions";
    }

    void malformedRequestsAreRefused() {
        QFETCH(QList<FileTypeGroup>, groups);
        QFETCH(QString, expected);
        const auto scripted = ScriptedFileDialog::install();
        // An answer is queued even for the rows that must fail, so their failure cannot come from
        // an empty script.
        scripted->answerWith({QStringLiteral("/m/a.mov")});

        const auto outcome = outcomeOf(OpenFileDialog::openFiles({groups, true, false}));

        if (expected.isEmpty()) {
            QVERIFY2(!outcome.failed, qPrintable(outcome.error));
            QCOMPARE(scripted->requests().size(), 1);
        } else {
            QVERIFY(outcome.failed);
            QVERIFY2(outcome.error.contains(expected), qPrintable(outcome.error));
            // A refused request must never reach the backend.
            QVERIFY(scripted->requests().isEmpty());
        }
    }

    // The user may still be looking at the dialog when the implementation is swapped out.
    void anOpenDialogKeepsItsBackend() {
        auto scripted = ScriptedFileDialog::install();
        scripted->answerWith({QStringLiteral("/m/a.mov")});
        const std::weak_ptr<ScriptedFileDialog> watch = scripted;

        // From here the task is the only thing that can keep the backend alive: the front end lets
        // go of it in the next line, and the test's own pointer is reset after that. The weak
        // pointer shows whether the task really holds a share.
        auto task = OpenFileDialog::openFiles(movieFilesRequest());
        OpenFileDialog::setBackend(nullptr);
        scripted.reset();
        QVERIFY(!watch.expired());

        const auto outcome = outcomeOf(std::move(task));
        QCOMPARE(outcome.paths, QStringList{QStringLiteral("/m/a.mov")});
    }

    void aScriptWithoutAnswersFailsLoudly() {
        // No answer is queued, so a test that forgets to script one gets an error instead of an
        // empty list, which would look like a cancelled dialog.
        ScriptedFileDialog::install();

        const auto outcome = outcomeOf(OpenFileDialog::openFiles(movieFilesRequest()));

        QVERIFY(outcome.failed);
        QVERIFY2(outcome.error.contains(QStringLiteral("no answer queued")),
                 qPrintable(outcome.error));
    }
};

// Both classes share one process, and their order matters: init() of the second registers the
// dialog, after which the first could no longer see the unregistered state. qExec returns the
// number of failed tests, so the sum is zero only when both classes pass.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    BeforeRegistrationTest before;
    OpenFileDialogTest after;
    int failures = QTest::qExec(&before, argc, argv);
    failures += QTest::qExec(&after, argc, argv);
    return failures;
}

#include "tst_open_file_dialog.moc"
