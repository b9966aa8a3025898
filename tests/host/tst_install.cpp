#include "tests/host/screen_reading.h"
#include "tests/host/x_session.h"
#include "tests/support/tool_run.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>

// `cmake --install` of this build into a fresh prefix: what a person's package would hold, checked
// with the desktop's own validators, and the installed program started from there.

using dalvane::testing::ToolRun;
using dalvane::testing::XSession;

namespace {

constexpr int toolMs = 120'000;
constexpr int startMs = 30'000;
const QString appId = QStringLiteral("io.github.dalvane.Dalvane");

ToolRun run(const QString& program, const QStringList& arguments) {
    return dalvane::testing::runTool(program, arguments, toolMs);
}

// The value of `key` in the first group of the key file that has it, or only in `group`.
QString desktopEntry(const QString& file, const QString& key, const QString& group = {}) {
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    const QByteArray prefix = key.toUtf8() + '=';
    QString current;
    while (!entry.atEnd()) {
        const QByteArray line = entry.readLine().trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            current = QString::fromUtf8(line.mid(1, line.size() - 2));
        } else if (line.startsWith(prefix) && (group.isEmpty() || group == current)) {
            return QString::fromUtf8(line.mid(prefix.size()));
        }
    }
    return {};
}

} // namespace

class InstallTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_prefix.isValid());
        const ToolRun install = run(QStringLiteral(DALVANE_CMAKE),
                                    {QStringLiteral("--install"), QStringLiteral(DALVANE_BUILD_DIR),
                                     QStringLiteral("--prefix"), m_prefix.path()});
        QVERIFY2(install.status == 0, qPrintable(install.output));
    }

    void installsThePackagesFiles_data() {
        QTest::addColumn<QString>("path");

        const QString bin = QStringLiteral(DALVANE_INSTALL_BINDIR "/");
        const QString lib = QStringLiteral(DALVANE_INSTALL_LIBDIR "/dalvane/");
        const QString data = QStringLiteral(DALVANE_INSTALL_DATADIR "/");
        QTest::newRow("program") << bin + QStringLiteral("dalvane");
        QTest::newRow("UI library") << lib + QStringLiteral("libdalvane-app.so");
        QTest::newRow("engine") << lib + QStringLiteral("libdalvane-engine.so");
        QTest::newRow("dialog plugin") << lib + QStringLiteral("libdalvane-open-file-dialog.so");
        QTest::newRow("desktop entry")
            << data + QStringLiteral("applications/") + appId + QStringLiteral(".desktop");
        QTest::newRow("icon") << data + QStringLiteral("icons/hicolor/scalable/apps/") + appId +
                                     QStringLiteral(".svg");
        QTest::newRow("metainfo") << data + QStringLiteral("metainfo/") + appId +
                                         QStringLiteral(".metainfo.xml");
        QTest::newRow("licence") << data + QStringLiteral("doc/dalvane/copyright");
        QTest::newRow("Dolphin service menu") << data + QStringLiteral("kio/servicemenus/") +
                                                     appId + QStringLiteral(".servicemenu.desktop");
        QTest::newRow("Nemo action")
            << data + QStringLiteral("nemo/actions/") + appId + QStringLiteral(".nemo_action");
        QTest::newRow("Nautilus script")
            << data +
                   QStringLiteral("dalvane/nautilus-scripts/Set creation date from recording date");
    }

    void installsThePackagesFiles() {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(installed(path)).isFile(), qPrintable(installed(path)));
    }

    void desktopEntryIsValidAndNamesWhatIsInstalled() {
        const QString entry = installed(QStringLiteral(DALVANE_INSTALL_DATADIR "/applications/") +
                                        appId + QStringLiteral(".desktop"));
        if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
        }
        const ToolRun validation = run(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validation.status == 0, qPrintable(validation.output));

        // The program, handed the files a file manager opens with it.
        const QStringList exec = desktopEntry(entry, QStringLiteral("Exec")).split(u' ');
        QCOMPARE(exec.mid(1), QStringList{QStringLiteral("%F")});
        QVERIFY(QFileInfo(installed(QStringLiteral(DALVANE_INSTALL_BINDIR "/") + exec.first()))
                    .isExecutable());
        QCOMPARE(desktopEntry(entry, QStringLiteral("MimeType")),
                 QStringLiteral("video/quicktime;video/mp4;video/x-m4v;video/3gpp;"));
        QCOMPARE(desktopEntry(entry, QStringLiteral("Icon")), appId);
    }

    // The context menu entries of Dolphin and Nemo open the chosen movies in the installed program,
    // for the same types as the desktop entry.
    void fileManagerActionsOpenMoviesInDalvane_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("typesKey");
        QTest::addColumn<QString>("typesGroup");

        const QString data = QStringLiteral(DALVANE_INSTALL_DATADIR "/");
        QTest::newRow("Dolphin") << data + QStringLiteral("kio/servicemenus/") + appId +
                                        QStringLiteral(".servicemenu.desktop")
                                 << "Desktop Action setCreationDate"
                                 << "MimeType"
                                 << "Desktop Entry";
        QTest::newRow("Nemo") << data + QStringLiteral("nemo/actions/") + appId +
                                     QStringLiteral(".nemo_action")
                              << "Nemo Action"
                              << "Mimetypes"
                              << "Nemo Action";
    }

    void fileManagerActionsOpenMoviesInDalvane() {
        QFETCH(QString, file);
        QFETCH(QString, group);
        QFETCH(QString, typesKey);
        QFETCH(QString, typesGroup);
        const QString action = installed(file);
        const QString entry = installed(QStringLiteral(DALVANE_INSTALL_DATADIR "/applications/") +
                                        appId + QStringLiteral(".desktop"));

        QCOMPARE(desktopEntry(action, QStringLiteral("Name"), group),
                 QStringLiteral("Set creation date from recording date"));
        QCOMPARE(desktopEntry(action, QStringLiteral("Exec"), group),
                 desktopEntry(entry, QStringLiteral("Exec")));
        QCOMPARE(desktopEntry(action, typesKey, typesGroup),
                 desktopEntry(entry, QStringLiteral("MimeType")));
    }

    // Nautilus runs a script in the shown folder with the chosen files as arguments; the script
    // hands them on to the program, even those whose names look like options.
    void nautilusScriptHandsTheFilesToDalvane() {
        const QTemporaryDir tools;
        QVERIFY(tools.isValid());
        QFile recorder(tools.filePath(QStringLiteral("dalvane")));
        QVERIFY(recorder.open(QIODevice::WriteOnly));
        recorder.write("#!/bin/sh\nprintf '%s\\n' \"$@\"\n");
        recorder.close();
        QVERIFY(recorder.setPermissions(recorder.permissions() | QFileDevice::ExeOwner));

        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"),
                           tools.path() + u':' + environment.value(QStringLiteral("PATH")));
        script.setProcessEnvironment(environment);
        script.start(installed(QStringLiteral(DALVANE_INSTALL_DATADIR
                                              "/dalvane/nautilus-scripts/"
                                              "Set creation date from recording date")),
                     {QStringLiteral("a clip.mov"), QStringLiteral("--help")});
        QVERIFY(script.waitForFinished(toolMs));
        QCOMPARE(script.exitCode(), 0);
        QCOMPARE(script.readAllStandardOutput(), QByteArray("--\na clip.mov\n--help\n"));
    }

    void metainfoIsValidAndLaunchesTheDesktopEntry() {
        const QString metainfo = installed(QStringLiteral(DALVANE_INSTALL_DATADIR "/metainfo/") +
                                           appId + QStringLiteral(".metainfo.xml"));
        if (QStandardPaths::findExecutable(QStringLiteral("appstreamcli")).isEmpty()) {
            QSKIP("appstreamcli is not installed (Debian package appstream)");
        }
        const ToolRun validation =
            run(QStringLiteral("appstreamcli"),
                {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        QVERIFY2(validation.status == 0, qPrintable(validation.output));

        QFile file(metainfo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString launchable;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"launchable") {
                launchable = xml.readElementText();
            }
        }
        QCOMPARE(launchable, appId + QStringLiteral(".desktop"));
    }

    void iconIsAnSvgDocument() {
        QFile icon(
            installed(QStringLiteral(DALVANE_INSTALL_DATADIR "/icons/hicolor/scalable/apps/") +
                      appId + QStringLiteral(".svg")));
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&icon);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name(), QStringLiteral("svg"));
        while (!xml.atEnd()) {
            xml.readNext();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }

    // The macOS bundle's code signature carries the sandbox and exactly these three file accesses.
    void sandboxEntitlementsAreTheFourGranted() {
        QFile plist(QStringLiteral(DALVANE_SOURCE_DIR "/packaging/dalvane.entitlements"));
        QVERIFY(plist.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&plist);
        QMap<QString, QString> entitlements;
        QString key;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            if (xml.name() == u"key") {
                key = xml.readElementText();
            } else if (xml.name() != u"plist" && xml.name() != u"dict") {
                entitlements.insert(key, xml.name().toString());
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

        const QMap<QString, QString> expected{
            {QStringLiteral("com.apple.security.app-sandbox"), QStringLiteral("true")},
            {QStringLiteral("com.apple.security.files.user-selected.read-write"),
             QStringLiteral("true")},
            {QStringLiteral("com.apple.security.files.documents.read-write"),
             QStringLiteral("true")},
            {QStringLiteral("com.apple.security.files.downloads.read-write"),
             QStringLiteral("true")},
        };
        QCOMPARE(entitlements, expected);
    }

    // The installed program finds its UI library and the engine's libraries in the prefix, not in
    // the build tree, shows the UI, and ends when its window is closed.
    void installedProgramRunsFromThePrefix() {
        const XSession session;
        if (!session.skipReason().isEmpty()) {
            QSKIP(qPrintable(session.skipReason()));
        }
        QProcess program;
        program.setProcessEnvironment(session.environment());
        program.setWorkingDirectory(QDir::tempPath());
        program.start(installed(QStringLiteral(DALVANE_INSTALL_BINDIR "/dalvane")), {});
        QVERIFY(program.waitForStarted(startMs));

        const auto window = session.waitForWindow(QStringLiteral("Dalvane"), startMs);
        QVERIFY(window.has_value());
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QString mapped = QString::fromLocal8Bit(maps.readAll());
        for (const QString& library :
             {QStringLiteral("libdalvane-app.so"), QStringLiteral("libdalvane-engine.so"),
              QStringLiteral("libdalvane-open-file-dialog.so")}) {
            QVERIFY2(mapped.contains(
                         installed(QStringLiteral(DALVANE_INSTALL_LIBDIR "/dalvane/") + library)),
                     qPrintable(library));
        }
        QVERIFY(!mapped.contains(QStringLiteral(DALVANE_BUILD_DIR)));
        // The first frame may take a moment on a busy machine.
        const QDeadlineTimer drawn(startMs);
        while (dalvane::testing::raisedButtons(session.screenshot(), session.geometry(*window))
                   .isEmpty() &&
               !drawn.hasExpired()) {
            QThread::msleep(200);
        }
        QVERIFY(!dalvane::testing::raisedButtons(session.screenshot(), session.geometry(*window))
                     .isEmpty());

        QVERIFY(session.closeWindow(*window));
        QVERIFY(program.waitForFinished(startMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

private:
    QString installed(const QString& path) const { return QDir(m_prefix.path()).filePath(path); }

    QTemporaryDir m_prefix;
};

QTEST_GUILESS_MAIN(InstallTest)
#include "tst_install.moc"
