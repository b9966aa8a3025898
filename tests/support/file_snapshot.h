#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTest>
#include <utility>

namespace dalvane::testing {

// Everything about a file that changing its creation date must leave as it was: the content (as
// its SHA-256), size, permissions, inode, modification time and extended attributes (with the NTFS
// attribute flags, which ntfs-3g keeps but does not list).
//
// The access time is not part of it, since taking a snapshot reads the file; nor is the status
// change time, which any change of metadata may move, the creation date's too (see
// statusChangeNs()).
//
//     const FileSnapshot before = FileSnapshot::of(path);
//     ...
//     QCOMPARE(FileSnapshot::of(path), before); // on failure, names what changed
class FileSnapshot {
public:
    static FileSnapshot of(const QString& path);

    bool operator==(const FileSnapshot& other) const;

    // What is different in `later`, one "what: this → later" line each; empty when nothing is.
    QString changesIn(const FileSnapshot& later) const;

    // Nanoseconds since the epoch.
    qint64 statusChangeNs() const { return m_statusChangeNs; }
    QMap<QByteArray, QByteArray> extendedAttributes() const { return m_extendedAttributes; }

private:
    // Each part that equality compares, named, as text.
    QList<std::pair<QString, QString>> parts() const;
    // One line with every part.
    QString description() const;

    // Empty when the file could be read; otherwise why not.
    QString m_failure;
    QByteArray m_sha256;
    qint64 m_size = 0;
    quint32 m_mode = 0;
    quint64 m_inode = 0;
    qint64 m_modifiedNs = 0;
    qint64 m_statusChangeNs = 0;
    QMap<QByteArray, QByteArray> m_extendedAttributes;
};

} // namespace dalvane::testing

namespace QTest {

// QCOMPARE(actual, expected) on snapshots: the failure message lists what changed.
bool qCompare(const dalvane::testing::FileSnapshot& actual,
              const dalvane::testing::FileSnapshot& expected, const char* actualExpression,
              const char* expectedExpression, const char* file, int line);

} // namespace QTest
