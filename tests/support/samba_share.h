#pragma once

#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <sys/types.h>

namespace dalvane::testing {

// A real Samba server for tests of the creation date SMB clients see: smbd on loopback only, on a
// free high port, with a configuration of its own whose every folder (state, locks, private
// passdb, cache, logs) is in a temporary folder, sharing one folder as "movies" with DOS
// attributes stored in user.DOSATTRIB. A test user (the one running the test, whom the system
// knows) gets a random password in the private passdb; smbclient reads it from a file only the
// user can read, never from its command line.
//
// smbd runs in a process group of its own; stop(), or the destructor, ends the group and waits for
// every process of it, within bounds. Starting needs root, smbd, smbpasswd and smbclient; where
// any is missing or smbd does not answer, skipReason() says why and the test calls
// QSKIP(qPrintable(share.skipReason())).
class SambaShare {
public:
    SambaShare();
    ~SambaShare();
    SambaShare(const SambaShare&) = delete;
    SambaShare& operator=(const SambaShare&) = delete;

    bool isRunning() const { return m_skipReason.isEmpty(); }
    // Empty while the server runs; otherwise why it does not.
    QString skipReason() const { return m_skipReason; }
    // The shared folder on this machine, where the server keeps the files.
    QString folder() const { return m_dir.filePath(QStringLiteral("share")); }

    // Copies a local file into the share as `name`, over SMB.
    bool put(const QString& localPath, const QString& name) const;
    // The create_time smbclient's allinfo shows for `name` ("Wed May  1 00:30:00 2024 UTC", in
    // UTC); nothing when it cannot tell.
    std::optional<QString> createTime(const QString& name) const;

    // Ends smbd and every process it started; true when none is left.
    bool stop();

private:
    bool configure();
    bool addUser();
    bool start();
    // smbclient with `commands` against the share, or nothing when it fails.
    std::optional<QString> client(const QString& commands) const;
    QString logTail() const;

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    pid_t m_group = 0;
    QString m_skipReason;
};

} // namespace dalvane::testing
