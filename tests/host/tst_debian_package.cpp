#include "tests/host/screen_reading.h"
#include "tests/host/x_session.h"
#include "tests/support/fixtures.h"
#include "tests/support/tool_run.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <unistd.h>

// The Debian package that `cpack -G DEB` makes of this build: what it holds and declares, and the
// package installed with apt into this machine, its program run from /usr/bin, its desktop files
// validated, and the package purged again so that the machine is left as it was found.

using dalvane::testing::ToolRun;
using dalvane::testing::XSession;

namespace {

constexpr int toolMs = 300'000;
constexpr int startMs = 30'000;
constexpr int screenMs = 30'000;
const QString appId = QStringLiteral("io.github.dalvane.Dalvane");

ToolRun run(const QString& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    return dalvane::testing::runTool(program, arguments, toolMs, environment);
}

// The packages that installing `package` with apt brings, directly or through others, among those
// installed here: dependencies and, as apt installs them by default, recommendations; every
// alternative of a choice that is installed counts, a virtual package stands for the installed
// packages that provide it, and the essential packages every Debian system has are there for all.
QSet<QString> dependencyClosure(const QString& package) {
    const ToolRun installed =
        run(QStringLiteral("dpkg-query"),
            {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Abbrev}|${Essential}|${Package}|"
                                                  "${Provides}|${Pre-Depends}, ${Depends}, "
                                                  "${Recommends}\n")});
    const QRegularExpression separator(QStringLiteral("[,|]"));
    QHash<QString, QStringList> needs;
    QHash<QString, QStringList> providers;
    const auto names = [&separator](const QString& list) {
        QStringList result;
        for (const QString& entry : list.split(separator, Qt::SkipEmptyParts)) {
            const QString name = entry.trimmed().section(u' ', 0, 0).section(u':', 0, 0);
            if (!name.isEmpty()) {
                result.append(name);
            }
        }
        return result;
    };
    QStringList pending{package};
    for (const QString& line : installed.output.split(u'\n').mid(1)) {
        const QStringList fields = line.split(u'|');
        if (fields.size() < 5 || !fields[0].startsWith(QStringLiteral("ii"))) {
            continue;
        }
        const QString& name = fields[2];
        needs.insert(name, names(fields.mid(4).join(u'|')));
        for (const QString& provided : names(fields[3])) {
            providers[provided].append(name);
        }
        if (fields[1] == u"yes") {
            pending.append(name);
        }
    }
    QSet<QString> closure;
    while (!pending.isEmpty()) {
        const QString next = pending.takeLast();
        const QStringList candidates = needs.contains(next) ? QStringList{next} : providers[next];
        for (const QString& candidate : candidates) {
            if (!closure.contains(candidate)) {
                closure.insert(candidate);
                pending.append(needs.value(candidate));
            }
        }
    }
    return closure;
}

// The installed packages that own the files process `pid` has mapped: its libraries, Qt's plugins
// and QML modules. Not fonts: fontconfig takes the best of whatever fonts the machine has, and the
// package declares one it can always take.
QMap<QString, QString> packagesOfMappedFiles(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QSet<QString> files;
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/'))).trimmed();
            if (line.contains('/') && path.startsWith(QStringLiteral("/usr/")) &&
                !path.startsWith(QStringLiteral("/usr/share/fonts/"))) {
                files.insert(path);
            }
        }
    }
    QMap<QString, QString> owners;
    for (const QString& file : std::as_const(files)) {
        // dpkg knows a file by the path its package installed it at, before /usr was merged.
        ToolRun search = run(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), file});
        if (search.status != 0 && file.startsWith(QStringLiteral("/usr/lib/"))) {
            search = run(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), file.mid(4)});
        }
        if (search.status == 0) {
            owners.insert(file, search.output.section(u'\n', 1, 1).section(u':', 0, 0));
        }
    }
    return owners;
}

bool packageInstalled() {
    const ToolRun query =
        run(QStringLiteral("dpkg-query"),
            {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QStringLiteral("dalvane")});
    return query.status == 0 && query.output.contains(QStringLiteral("install ok installed"));
}

} // namespace

class DebianPackageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "apt-get"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (Debian packages dpkg-dev "
                                                "and apt)")
                                     .arg(QString::fromLatin1(tool))));
            }
        }
        QVERIFY(m_output.isValid());
        const ToolRun pack = run(QStringLiteral(DALVANE_CPACK),
                                 {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"),
                                  m_output.path(), QStringLiteral("--config"),
                                  QStringLiteral(DALVANE_BUILD_DIR "/CPackConfig.cmake")});
        QVERIFY2(pack.status == 0, qPrintable(pack.output));
        const QStringList packages =
            QDir(m_output.path()).entryList({QStringLiteral("dalvane_*.deb")}, QDir::Files);
        QVERIFY2(packages.size() == 1, qPrintable(pack.output));
        m_package = QDir(m_output.path()).filePath(packages.first());
    }

    void cleanupTestCase() {
        if (m_installedHere && packageInstalled()) {
            run(QStringLiteral("apt-get"),
                {QStringLiteral("purge"), QStringLiteral("-y"), QStringLiteral("dalvane")});
        }
    }

    void packageHoldsTheInstallation_data() {
        QTest::addColumn<QString>("path");

        QTest::newRow("program") << "./usr/bin/dalvane";
        QTest::newRow("command line") << "./usr/bin/dalvane-cli";
        QTest::newRow("UI library") << "/dalvane/libdalvane-app.so";
        QTest::newRow("engine") << "/dalvane/libdalvane-engine.so";
        QTest::newRow("desktop entry") << "./usr/share/applications/" + appId + ".desktop";
        QTest::newRow("metainfo") << "./usr/share/metainfo/" + appId + ".metainfo.xml";
        QTest::newRow("icon") << "./usr/share/icons/hicolor/scalable/apps/" + appId + ".svg";
        QTest::newRow("licence") << "./usr/share/doc/dalvane/copyright";
        QTest::newRow("Dolphin service menu")
            << "./usr/share/kio/servicemenus/" + appId + ".servicemenu.desktop";
        QTest::newRow("Nemo action") << "./usr/share/nemo/actions/" + appId + ".nemo_action";
        QTest::newRow("Nautilus script")
            << "./usr/share/dalvane/nautilus-scripts/Set creation date from recording date";
    }

    void packageHoldsTheInstallation() {
        QFETCH(QString, path);
        const ToolRun contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package});
        QCOMPARE(contents.status, 0);
        QVERIFY2(contents.output.contains(path), qPrintable(contents.output));
    }

    // Libraries the program links come from dpkg-shlibdeps; what it loads besides them (QML
    // modules, plugins, a font) no library dependency brings.
    void packageDeclaresWhatTheProgramNeedsAtRunTime_data() {
        QTest::addColumn<QString>("package");

        for (const char* package :
             {"libqt6quick6", "qml6-module-qtquick", "qml6-module-qtquick-controls",
              "qml6-module-qtquick-layouts", "qml6-module-qtquick-templates",
              "qml6-module-qtquick-window", "qml6-module-qtquick-dialogs",
              "qml6-module-qt-labs-folderlistmodel", "qml6-module-qtqml",
              "qml6-module-qtqml-workerscript", "qt6-qpa-plugins", "libqt6svg6",
              "fonts-dejavu-core"}) {
            QTest::newRow(package) << QString::fromLatin1(package);
        }
    }

    void packageDeclaresWhatTheProgramNeedsAtRunTime() {
        QFETCH(QString, package);
        const ToolRun depends = run(QStringLiteral("dpkg-deb"),
                                    {QStringLiteral("-f"), m_package, QStringLiteral("Depends")});
        QCOMPARE(depends.status, 0);
        const QStringList declared = depends.output.section(u'\n', 1).split(
            QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts);
        QStringList names;
        for (const QString& entry : declared) {
            names.append(entry.trimmed().section(u' ', 0, 0));
        }
        QVERIFY2(names.contains(package), qPrintable(depends.output));
    }

    // apt installs the package; /usr/bin/dalvane with two movies shows their rows; the desktop
    // files are valid where they were installed; purging leaves none of the package's files.
    void installedPackageRunsAndPurgesCleanly() {
        if (geteuid() != 0) {
            QSKIP("installing a package into this machine needs root");
        }
        if (packageInstalled()) {
            QSKIP("a dalvane package is installed already; this test would not leave it as found");
        }
        const XSession session;
        if (!session.skipReason().isEmpty()) {
            QSKIP(qPrintable(session.skipReason()));
        }
        const ToolRun contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package});
        QStringList files;
        for (const QString& line : contents.output.split(u'\n').mid(1)) {
            const QString path = line.section(QStringLiteral(" ./"), 1);
            if (!path.isEmpty() && !path.endsWith(u'/')) {
                files.append(u'/' + path);
            }
        }
        QVERIFY(files.contains(QStringLiteral("/usr/bin/dalvane")));

        m_installedHere = true;
        const ToolRun install = run(QStringLiteral("apt-get"),
                                    {QStringLiteral("install"), QStringLiteral("-y"), m_package});
        QVERIFY2(install.status == 0 && packageInstalled(), qPrintable(install.output));

        const ToolRun entry =
            run(QStringLiteral("desktop-file-validate"),
                {QStringLiteral("/usr/share/applications/") + appId + QStringLiteral(".desktop")});
        QVERIFY2(entry.status == 0, qPrintable(entry.output));
        const ToolRun metainfo =
            run(QStringLiteral("appstreamcli"),
                {QStringLiteral("validate"), QStringLiteral("--no-net"),
                 QStringLiteral("/usr/share/metainfo/") + appId + QStringLiteral(".metainfo.xml")});
        QVERIFY2(metainfo.status == 0, qPrintable(metainfo.output));

        QTemporaryDir movies;
        QVERIFY(movies.isValid());
        QStringList paths;
        for (const char* name : {"creationdate_colon.mov", "creationdate_negative.mov"}) {
            paths.append(QDir(movies.path()).filePath(QString::fromLatin1(name)));
            QVERIFY(
                QFile::copy(dalvane::testing::fixture(QString::fromLatin1(name)), paths.last()));
        }
        QProcess program;
        program.setProcessEnvironment(session.environment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral("/usr/bin/dalvane"), paths);
        QVERIFY(program.waitForStarted(startMs));
        const auto window = session.waitForWindow(QStringLiteral("Dalvane"), startMs);
        QVERIFY2(window.has_value(), program.readAll().constData());
        const QRect frame = session.geometry(*window);
        const QRect cards = dalvane::testing::cardEdge(frame);
        const auto rows = [&cards](const QImage& shot) {
            return dalvane::testing::bandsOfColour(shot, cards, qRgb(0xFF, 0xFF, 0xFF)) +
                   dalvane::testing::bandsOfColour(shot, cards, qRgb(0xEE, 0xEE, 0xEE));
        };
        const QDeadlineTimer deadline(screenMs);
        QImage shot = session.screenshot();
        while (rows(shot) != 2 && !deadline.hasExpired()) {
            QThread::msleep(200);
            shot = session.screenshot();
        }
        QCOMPARE(rows(shot), 2);
        // Everything the running program loaded comes with the package's dependencies, so that
        // apt brings all of it on a system that has none of it yet.
        const QSet<QString> needed = dependencyClosure(QStringLiteral("dalvane"));
        // Qt's X11 plugin opens libXcursor, and with it what libXcursor needs, for themed cursors
        // where it is installed, and draws its own cursors where it is not.
        const QSet<QString> optional = dependencyClosure(QStringLiteral("libxcursor1"));
        const QMap<QString, QString> owners = packagesOfMappedFiles(program.processId());
        QVERIFY(owners.values().contains(QStringLiteral("libqt6quick6")));
        QStringList missing;
        for (auto owner = owners.cbegin(); owner != owners.cend(); ++owner) {
            if (!needed.contains(owner.value()) && !optional.contains(owner.value())) {
                missing.append(QStringLiteral("%1 of package %2").arg(owner.key(), owner.value()));
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
        QVERIFY(session.closeWindow(*window));
        QVERIFY(program.waitForFinished(startMs));
        QCOMPARE(program.exitCode(), 0);

        const ToolRun purge =
            run(QStringLiteral("apt-get"),
                {QStringLiteral("purge"), QStringLiteral("-y"), QStringLiteral("dalvane")});
        QVERIFY2(purge.status == 0 && !packageInstalled(), qPrintable(purge.output));
        for (const QString& file : std::as_const(files)) {
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        }
    }

private:
    QTemporaryDir m_output;
    QString m_package;
    bool m_installedHere = false;
};

QTEST_GUILESS_MAIN(DebianPackageTest)
#include "tst_debian_package.moc"
