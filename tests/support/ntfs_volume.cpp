/*
 * Makes a small NTFS volume in an image file, mounts it with ntfs-3g and takes it down in the
 * destructor. The constructor checks the prerequisites, formats and then mounts, stopping at the
 * first failure and leaving its cause in m_skipReason. m_driver holds the ntfs-3g process from
 * mount() until unmount(), and remount() goes through both. The getfattr functions read a creation
 * time with a separate tool, as a second opinion on the code under test.
 */
#include "tests/support/ntfs_volume.h"

#include "tests/support/tool_run.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvane::testing {

namespace {

constexpr qint64 imageSize = qint64{32} * 1024 * 1024;
constexpr int toolTimeoutMs = 60'000;
constexpr int mountTimeoutMs = 20'000;
constexpr int pollMs = 20;

// mkntfs lives in sbin, which is not on every user's PATH.
QString findTool(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                   QStringLiteral("/bin")});
    }
    return found;
}

ToolRun runSystemTool(const QString& name, const QStringList& arguments) {
    return runTool(findTool(name), arguments, toolTimeoutMs);
}

// A mounted volume has a different device number from the folder around it, so this tells whether
// the mount is in place. If either path cannot be examined the answer is false.
bool isOtherDevice(const QString& path, const QString& parent) {
    struct stat inner {};
    struct stat outer {};
    return stat(QFile::encodeName(path).constData(), &inner) == 0 &&
           stat(QFile::encodeName(parent).constData(), &outer) == 0 && inner.st_dev != outer.st_dev;
}

} // namespace

NtfsVolume::NtfsVolume(Access access) {
    m_skipReason = prerequisiteProblem();
    if (!m_skipReason.isEmpty()) {
        // m_driver is still null at this point, so the destructor's unmount() has nothing to do.
        return;
    }
    m_image = m_dir.filePath(QStringLiteral("volume.img"));
    m_mountPoint = m_dir.filePath(QStringLiteral("mnt"));
    m_log = m_dir.filePath(QStringLiteral("ntfs-3g.log"));
    if (!QDir().mkpath(m_mountPoint)) {
        m_skipReason = QStringLiteral("cannot make the mount point %1").arg(m_mountPoint);
        return;
    }
    if (format()) {
        mount(access);
    }
}

NtfsVolume::~NtfsVolume() {
    unmount();
}

bool NtfsVolume::remountReadOnly() {
    return remount(Access::ReadOnly);
}

bool NtfsVolume::remount(Access access, const std::function<void()>& whileOut) {
    if (!isMounted()) {
        return false;
    }
    unmount();
    // Runs between the two mounts, after unmount() has waited for ntfs-3g to end, so the callback
    // finds the image without a driver on it.
    if (whileOut) {
        whileOut();
    }
    return mount(access);
}

std::optional<QDateTime> NtfsVolume::creationTimeByGetfattr(const QString& path) {
    if (!getfattrSkipReason().isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    // --only-values prints the raw bytes without a name or quotes, and -- ends the options, so a
    // path that begins with a dash is still taken as a path.
    process.start(findTool(QStringLiteral("getfattr")),
                  {QStringLiteral("--only-values"), QStringLiteral("-n"),
                   QStringLiteral("system.ntfs_crtime_be"), QStringLiteral("--"), path});
    if (!process.waitForFinished(toolTimeoutMs) || process.exitCode() != 0) {
        return std::nullopt;
    }
    const QByteArray value = process.readAllStandardOutput();
    if (value.size() != sizeof(quint64)) {
        return std::nullopt;
    }
    // FILETIME worked out here from first principles, so that a fault in the code under test
    // cannot cancel itself out.
    const auto ticks = qFromBigEndian<quint64>(value.constData());
    const QDateTime fileTimeEpoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    // A tick is 100 ns, so 10,000 of them make a millisecond: 116,444,736,000,000,000 ticks become
    // 11,644,473,600,000 ms, which lands on 1970-01-01. Whatever is below a millisecond is
    // dropped.
    return fileTimeEpoch.addMSecs(static_cast<qint64>(ticks / 10'000));
}

// Returns the eight big-endian bytes undecoded, which keeps the 100 ns digits that
// creationTimeByGetfattr() drops. Any failure gives an empty array.
QByteArray NtfsVolume::creationTimeBytesByGetfattr(const QString& path) {
    if (!getfattrSkipReason().isEmpty()) {
        return {};
    }
    QProcess process;
    process.start(findTool(QStringLiteral("getfattr")),
                  {QStringLiteral("--only-values"), QStringLiteral("-n"),
                   QStringLiteral("system.ntfs_crtime_be"), QStringLiteral("--"), path});
    if (!process.waitForFinished(toolTimeoutMs) || process.exitCode() != 0) {
        return {};
    }
    const QByteArray value = process.readAllStandardOutput();
    return value.size() == sizeof(quint64) ? value : QByteArray();
}

QString NtfsVolume::getfattrSkipReason() {
    if (findTool(QStringLiteral("getfattr")).isEmpty()) {
        return QStringLiteral("getfattr is not installed (Debian package attr)");
    }
    return {};
}

QString NtfsVolume::prerequisiteProblem() const {
    if (geteuid() != 0) {
        return QStringLiteral("mounting an NTFS test volume needs root");
    }
    // Opening the device, rather than looking whether it exists, also catches one that is present
    // but refused, as in some containers.
    const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        return QStringLiteral("/dev/fuse cannot be opened: %1").arg(qt_error_string(errno));
    }
    close(fuse);
    for (const QString& tool :
         {QStringLiteral("mkntfs"), QStringLiteral("ntfs-3g"), QStringLiteral("umount")}) {
        if (findTool(tool).isEmpty()) {
            return QStringLiteral("%1 is not installed (Debian package %2)")
                .arg(tool, tool == QStringLiteral("umount") ? QStringLiteral("mount")
                                                            : QStringLiteral("ntfs-3g"));
        }
    }
    if (!m_dir.isValid()) {
        return QStringLiteral("cannot make a temporary folder: %1").arg(m_dir.errorString());
    }
    return {};
}

bool NtfsVolume::format() {
    QFile image(m_image);
    // resize() on a new file leaves a hole, so the image costs only what mkntfs writes.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(imageSize)) {
        m_skipReason = QStringLiteral("cannot make the volume image: %1").arg(image.errorString());
        return false;
    }
    image.close();
    // -F makes mkntfs accept an ordinary file instead of a block device, and -Q skips zeroing the
    // volume, which also keeps the image sparse.
    const ToolRun run =
        runSystemTool(QStringLiteral("mkntfs"),
                      {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), m_image});
    if (run.status != 0) {
        m_skipReason = QStringLiteral("mkntfs failed: %1").arg(run.output);
    }
    return run.status == 0;
}

bool NtfsVolume::mount(Access access) {
    // no_detach keeps ntfs-3g our child, so that unmount() can wait until it has written
    // everything back to the image and let go of it.
    QString options = QStringLiteral("no_detach");
    if (access == Access::ReadOnly) {
        options += QStringLiteral(",ro");
    }
    if (access == Access::OwnersOnly) {
        options += QStringLiteral(",permissions");
    }
    m_driver = std::make_unique<QProcess>();
    m_driver->setProcessChannelMode(QProcess::MergedChannels);
    // The driver runs as long as the volume is mounted, so its output goes to a file instead of a
    // pipe that nobody reads meanwhile. Appending keeps what earlier mounts wrote.
    m_driver->setStandardOutputFile(m_log, QIODevice::Append);
    m_driver->start(findTool(QStringLiteral("ntfs-3g")),
                    {QStringLiteral("-o"), options, m_image, m_mountPoint});
    // A running driver does not yet mean a finished mount, so the loop polls for the change of
    // device. waitForFinished() doubles as the pause: it returns false after 20 ms while the
    // driver runs, and true if it ended early. 1000 rounds of 20 ms make up the 20 s limit.
    for (int waited = 0; waited < mountTimeoutMs; waited += pollMs) {
        if (isOtherDevice(m_mountPoint, m_dir.path())) {
            m_skipReason.clear();
            return true;
        }
        if (m_driver->state() == QProcess::NotRunning || m_driver->waitForFinished(pollMs)) {
            break;
        }
    }
    QFile log(m_log);
    const QString output =
        log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()).trimmed() : QString();
    // Has to come before unmount(), which destroys m_driver and its error text. That text is used
    // when the log is empty, for instance because the program could not be started.
    m_skipReason = QStringLiteral("ntfs-3g could not mount the test volume: %1")
                       .arg(output.isEmpty() ? m_driver->errorString() : output);
    unmount();
    return false;
}

void NtfsVolume::unmount() {
    // Nothing was started or it has already been taken down, so a repeated call does nothing.
    if (!m_driver) {
        return;
    }
    // Each command runs only if the one before it failed: umount, then fusermount, then the lazy
    // unmount in the body.
    if (isOtherDevice(m_mountPoint, m_dir.path()) &&
        runSystemTool(QStringLiteral("umount"), {m_mountPoint}).status != 0 &&
        runSystemTool(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint}).status !=
            0) {
        // Something still holds a file open. A lazy unmount at least keeps the clean-up of the
        // temporary folder from reaching into the volume.
        runSystemTool(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
    }
    // Once unmounted, ntfs-3g finishes its writes and exits by itself. The wait comes before
    // reset() because destroying a QProcess that still runs kills it; kill() is the last resort
    // after 20 s.
    if (!m_driver->waitForFinished(mountTimeoutMs)) {
        m_driver->kill();
        m_driver->waitForFinished();
    }
    m_driver.reset();
}

} // namespace dalvane::testing
