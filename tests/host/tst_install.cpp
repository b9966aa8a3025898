#include "tests/host/screen_reading.h"
#include "tests/host/x_session.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// `cmake --install` of this build into a fresh prefix: what a person's package would hold, checked
// with the desktop's own validators, and the installed program started from there.

using dalvane::testing::XSession;

namespace {

constexpr int toolMs = 120'000;
constexpr int startMs = 30'000;
const QString appId = QStringLiteral("io.github.dalvane.Dalvane");

struct ToolRun {
    int status = -1;
    QString output;
};

ToolRun run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(toolMs)) {
        process.kill();
        process.waitForFinished();
    }
    const bool exited = process.exitStatus() == QProcess::NormalExit;
    return {exited ? process.exitCode() : -1, program + u' ' + arguments.join(u' ') + u'\n' +
                                                  QString::fromLocal8Bit(process.readAll())};
}

QString desktopEntry(const QString& file, const QString& key) {
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    const QByteArray prefix = key.toUtf8() + '=';
    while (!entry.atEnd()) {
        const QByteArray line = entry.readLine().trimmed();
        if (line.startsWith(prefix)) {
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

        QVERIFY(QFileInfo(installed(QStringLiteral(DALVANE_INSTALL_BINDIR "/") +
                                    desktopEntry(entry, QStringLiteral("Exec"))))
                    .isExecutable());
        QCOMPARE(desktopEntry(entry, QStringLiteral("Icon")), appId);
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
