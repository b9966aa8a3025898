#pragma once

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace dalvane::testing {

// A real NTFS volume for tests that write creation dates: a sparse image file formatted with
// mkntfs and mounted with ntfs-3g in a temporary folder, unmounted again when the object goes.
// Mounting needs root, /dev/fuse and the ntfs-3g tools; where any is missing skipReason() says
// which, and the test calls QSKIP(qPrintable(volume.skipReason())).
class NtfsVolume {
public:
    // OwnersOnly is read-write with ntfs-3g's permissions option: a file's mode and owner count,
    // and only its owner (or root) may set its times.
    enum class Access { ReadWrite, ReadOnly, OwnersOnly };

    explicit NtfsVolume(Access access = Access::ReadWrite);
    ~NtfsVolume();
    NtfsVolume(const NtfsVolume&) = delete;
    NtfsVolume& operator=(const NtfsVolume&) = delete;

    bool isMounted() const { return m_skipReason.isEmpty(); }
    // Empty while the volume is mounted; otherwise why it is not.
    QString skipReason() const { return m_skipReason; }
    // The folder the volume is mounted on.
    QString mountPoint() const { return m_mountPoint; }

    // Unmounts and mounts the same image again, read-only. False, with skipReason() set, when the
    // second mount fails.
    bool remountReadOnly();
    // The same with the access asked for: a volume plugged out and in again. `whileOut` runs while
    // the volume is unmounted (another volume mounted then takes the device number this one had).
    bool remount(Access access, const std::function<void()>& whileOut = {});

    // The NTFS creation time of a file on a mounted volume as the attr package's getfattr reports
    // it, for checking this project's own reading and writing against a tool that is not ours.
    static std::optional<QDateTime> creationTimeByGetfattr(const QString& path);
    // The attribute's eight bytes exactly as getfattr reads them (empty when it cannot), for
    // checking that a date put back is the very one the file had, to the 100 ns tick.
    static QByteArray creationTimeBytesByGetfattr(const QString& path);
    // Empty when getfattr can be run; otherwise why it cannot.
    static QString getfattrSkipReason();

private:
    QString prerequisiteProblem() const;
    bool format();
    bool mount(Access access);
    void unmount();

    QTemporaryDir m_dir;
    QString m_image;
    QString m_mountPoint;
    QString m_log;
    std::unique_ptr<QProcess> m_driver;
    QString m_skipReason;
};

} // namespace dalvane::testing
