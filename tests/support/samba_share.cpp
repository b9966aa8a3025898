/*
 * Runs a private smbd for one object's lifetime and talks to it through smbclient. The constructor
 * checks the prerequisites, writes the configuration, adds the user and starts the server, in that
 * order, since each step reads what the one before left in the temporary folder. The first step to
 * fail stores its reason in m_skipReason, which is also what isRunning() looks at. put() and
 * createTime() each go through client(), which starts a new smbclient per call. stop() works on
 * the process group that start() stored in m_group.
 */
#include "tests/support/samba_share.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dalvane::testing {

namespace {

constexpr int startTimeoutMs = 15'000;
constexpr int stopTimeoutMs = 10'000;
constexpr int clientTimeoutMs = 30'000;
constexpr int pollMs = 50;

// configure() makes these under the temporary folder. "log" has to be there before start(), whose
// O_CREAT makes smbd.out but not the folder around it. "share" is the one clients see, as
// folder().
const QStringList folders{"private", "lock",    "state", "cache", "pid",
                          "ncalrpc", "binddns", "log",   "share"};

// A port no one listens on now, above the well-known ones: the system's pick for a socket bound to
// port 0 on loopback.
quint16 freePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Stays 0 when either call fails, which configure() treats as having no port.
    quint16 port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(probe);
    return port;
}

// Whether a plain TCP connection to the port on loopback succeeds. No SMB is spoken, so this shows
// that smbd is listening, not that a login works.
bool answers(quint16 port) {
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(connection);
    return connected;
}

// The account of the effective user, empty when the system has no entry for it; addUser() turns
// that into a skip reason.
QString userName() {
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? QString::fromLocal8Bit(user->pw_name) : QString();
}

// UTC and the C locale fix the zone and the language of the dates smbclient prints, so
// createTime() returns the same text on every machine.
QProcessEnvironment clientEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

} // namespace

SambaShare::SambaShare() {
    if (::geteuid() != 0) {
        m_skipReason = QStringLiteral("smbd needs root to serve a share");
        return;
    }
    for (const char* tool : {"smbd", "smbpasswd", "smbclient"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            m_skipReason = QStringLiteral("%1 is not installed (scripts/install-deps brings "
                                          "samba and smbclient)")
                               .arg(QLatin1String(tool));
            return;
        }
    }
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder for smbd: %1").arg(m_dir.errorString());
        return;
    }
    // smbpasswd needs the smb.conf that configure() writes, to find the private passdb; a failure
    // in either step leaves smbd unstarted.
    if (configure() && addUser()) {
        start();
    }
}

// This body runs before the members are destroyed, so the server is told to end before m_dir
// removes the folders it works in.
SambaShare::~SambaShare() {
    stop();
}

bool SambaShare::configure() {
    for (const QString& folder : folders) {
        if (!QDir().mkpath(m_dir.filePath(folder))) {
            m_skipReason = QStringLiteral("cannot make %1 for smbd").arg(m_dir.filePath(folder));
            return false;
        }
    }
    m_port = freePort();
    const auto in = [this](const char* folder) { return m_dir.filePath(QLatin1String(folder)); };
    // The first arg() fills %1 with the port, the second puts the private folder in both places
    // marked %2.
    QString config = QStringLiteral("[global]\n"
                                    "  interfaces = lo\n"
                                    "  bind interfaces only = yes\n"
                                    "  smb ports = %1\n"
                                    "  disable netbios = yes\n"
                                    "  server role = standalone server\n"
                                    "  passdb backend = tdbsam:%2/passdb.tdb\n"
                                    "  private dir = %2\n")
                         .arg(m_port)
                         .arg(in("private"));
    // "%m" is not a numbered place, so arg() leaves it for smbd, which puts the client's machine
    // name there.
    config += QStringLiteral("  lock directory = %1\n"
                             "  state directory = %2\n"
                             "  cache directory = %3\n"
                             "  pid directory = %4\n"
                             "  ncalrpc dir = %5\n"
                             "  binddns dir = %6\n"
                             "  log file = %7/log.%m\n")
                  .arg(in("lock"), in("state"), in("cache"), in("pid"), in("ncalrpc"),
                       in("binddns"), in("log"));
    config += QStringLiteral("  load printers = no\n"
                             "  printcap name = /dev/null\n"
                             "  disable spoolss = yes\n"
                             "  usershare path =\n"
                             "  store dos attributes = yes\n"
                             "[movies]\n"
                             "  path = %1\n"
                             "  read only = no\n")
                  .arg(folder());
    QFile file(m_dir.filePath(QStringLiteral("smb.conf")));
    // A port of 0 from freePort() ends here too. The text is buffered, and reaches the disk when
    // `file` closes on return, before addUser() has smbpasswd read it.
    if (m_port == 0 || !file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        m_skipReason = QStringLiteral("cannot write smbd's configuration");
        return false;
    }
    return true;
}

bool SambaShare::addUser() {
    const QString user = userName();
    // 64 random bits as at most 16 hex digits, so the password has no spaces or signs that the
    // credentials file or smbpasswd's input could misread.
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 16);
    QFile credentials(m_dir.filePath(QStringLiteral("credentials")));
    // The permissions are given to open() itself, so the file is private from its creation and not
    // only after a later change.
    if (user.isEmpty() ||
        !credentials.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        credentials.write(
            QStringLiteral("username = %1\npassword = %2\n").arg(user, password).toUtf8()) < 0) {
        m_skipReason = QStringLiteral("cannot write the test user's credentials");
        return false;
    }
    credentials.close();
    QProcess smbpasswd;
    // -c points at this server's own configuration, and so at its private passdb rather than the
    // system's. -a adds the user, and -s takes the password from standard input instead of a
    // terminal.
    smbpasswd.start(QStringLiteral("smbpasswd"),
                    {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("smb.conf")),
                     QStringLiteral("-a"), QStringLiteral("-s"), user});
    // smbpasswd wants the new password and its repetition, hence the same value on two lines.
    smbpasswd.write(QStringLiteral("%1\n%1\n").arg(password).toUtf8());
    smbpasswd.closeWriteChannel();
    if (!smbpasswd.waitForFinished(clientTimeoutMs) || smbpasswd.exitCode() != 0) {
        // Needed after a timeout; when smbpasswd has already exited, both calls do nothing.
        smbpasswd.kill();
        smbpasswd.waitForFinished();
        m_skipReason = QStringLiteral("smbpasswd could not add the test user: %1")
                           .arg(QString::fromLocal8Bit(smbpasswd.readAllStandardError()));
        return false;
    }
    return true;
}

bool SambaShare::start() {
    // A named variable, because `arguments` keeps a bare pointer into its bytes until
    // posix_spawnp() has run.
    const QByteArray config = QFile::encodeName(m_dir.filePath(QStringLiteral("smb.conf")));
    const QByteArray log = QFile::encodeName(m_dir.filePath(QStringLiteral("log/smbd.out")));
    // --foreground keeps smbd from detaching, so the pid returned by the spawn stays the server's.
    // --no-process-group keeps it in the group made for it below, which stop() signals.
    std::vector<char*> arguments{const_cast<char*>("smbd"),
                                 const_cast<char*>("--foreground"),
                                 const_cast<char*>("--no-process-group"),
                                 const_cast<char*>("--debug-stdout"),
                                 const_cast<char*>("--configfile"),
                                 const_cast<char*>(config.constData()),
                                 nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added: standard output is already the log here, so errors land
    // in the same file for logTail().
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_init(&attributes);
    // A group of its own, so that stop() reaches smbd's helpers and the processes of each
    // connection too.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 asks for a new group whose id is the child's own pid, which is why m_group can be
    // set from `smbd`.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t smbd = 0;
    const int spawned =
        ::posix_spawnp(&smbd, "smbd", &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp() returns the error number itself, so that value is turned into text and not
    // errno.
    if (spawned != 0) {
        m_skipReason =
            QStringLiteral("smbd could not be started: %1").arg(qt_error_string(spawned));
        return false;
    }
    // Set before the wait below, so that a start that fails halfway can still be cleaned up with
    // stop().
    m_group = smbd;
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!answers(m_port)) {
        int status = 0;
        // An smbd that exits early, say over a bad configuration, is noticed at the next poll
        // instead of after the full 15 seconds.
        if (::waitpid(smbd, &status, WNOHANG) == smbd || deadline.hasExpired()) {
            m_skipReason =
                QStringLiteral("smbd did not start on port %1: %2").arg(m_port).arg(logTail());
            stop();
            return false;
        }
        QThread::msleep(pollMs);
    }
    return true;
}

bool SambaShare::stop() {
    // Nothing was started, or it has already been stopped. The check also matters for kill(): a
    // group of 0 would mean the test's own process group.
    if (m_group == 0) {
        return true;
    }
    ::kill(-m_group, SIGTERM);
    // In the loop below only ESRCH means the group is empty; another error, such as EPERM, means
    // processes are still there.
    const QDeadlineTimer deadline(stopTimeoutMs);
    bool killed = false;
    // A process that has ended still counts until it is waited for: the group's processes are
    // this one's children (smbd) or, once smbd is gone, another's.
    while (::kill(-m_group, 0) == 0 || errno != ESRCH) {
        // Collects each child that has ended; an uncollected smbd would keep its group in
        // existence and the loop waiting.
        while (::waitpid(-m_group, nullptr, WNOHANG) > 0) {
        }
        if (deadline.hasExpired()) {
            if (killed) {
                qWarning("smbd's processes (group %d) did not end", int(m_group));
                return false;
            }
            ::kill(-m_group, SIGKILL);
            killed = true;
        }
        QThread::msleep(pollMs);
    }
    // Forgotten once empty, so a second stop() or the destructor cannot signal an unrelated group
    // that later gets the same id.
    m_group = 0;
    return true;
}

// The quotes keep a path with spaces together as one argument of smbclient's command.
bool SambaShare::put(const QString& localPath, const QString& name) const {
    return client(QStringLiteral("put \"%1\" \"%2\"").arg(localPath, name)).has_value();
}

std::optional<QString> SambaShare::createTime(const QString& name) const {
    const std::optional<QString> info = client(QStringLiteral("allinfo \"%1\"").arg(name));
    if (!info) {
        return std::nullopt;
    }
    // MultilineOption lets ^ and $ match at each line of the output. From "create_time:    Wed May
    // 1 00:30:00 2024 UTC" the capture is the date alone, without the padding.
    static const QRegularExpression createTimeLine(QStringLiteral("^create_time:\\s+(.+)$"),
                                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = createTimeLine.match(*info);
    return match.hasMatch() ? std::optional(match.captured(1).trimmed()) : std::nullopt;
}

std::optional<QString> SambaShare::client(const QString& commands) const {
    if (!isRunning()) {
        return std::nullopt;
    }
    QProcess smbclient;
    smbclient.setProcessEnvironment(clientEnvironment());
    smbclient.start(
        QStringLiteral("smbclient"),
        {QStringLiteral("//127.0.0.1/movies"), QStringLiteral("--port"), QString::number(m_port),
         QStringLiteral("--configfile"), m_dir.filePath(QStringLiteral("smb.conf")),
         QStringLiteral("--authentication-file"), m_dir.filePath(QStringLiteral("credentials")),
         QStringLiteral("--max-protocol"), QStringLiteral("SMB3"), QStringLiteral("--command"),
         commands});
    // With its input closed, smbclient cannot sit waiting for something to be typed.
    smbclient.closeWriteChannel();
    if (!smbclient.waitForFinished(clientTimeoutMs)) {
        smbclient.kill();
        smbclient.waitForFinished();
        qWarning("smbclient did not finish: %s", qPrintable(commands));
        return std::nullopt;
    }
    const QString output = QString::fromLocal8Bit(smbclient.readAllStandardOutput());
    if (smbclient.exitStatus() != QProcess::NormalExit || smbclient.exitCode() != 0) {
        qWarning("smbclient %s failed: %s %s", qPrintable(commands), qPrintable(output),
                 qPrintable(QString::fromLocal8Bit(smbclient.readAllStandardError())));
        return std::nullopt;
    }
    return output;
}

// The last 600 bytes of what smbd printed, or all of it when shorter, to keep the skip reason
// readable.
QString SambaShare::logTail() const {
    QFile log(m_dir.filePath(QStringLiteral("log/smbd.out")));
    if (!log.open(QIODevice::ReadOnly)) {
        return QStringLiteral("no log");
    }
    const QByteArray text = log.readAll();
    return QString::fromLocal8Bit(text.right(600)).trimmed();
}

} // namespace dalvane::testing
