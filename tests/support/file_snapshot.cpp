/*
 * Captures the state of a file as one value and explains how two such values differ.
 * FileSnapshot::of() combines the stat fields, the extended attributes and a hash of the content,
 * and keeps a failure as text instead of throwing. Equality compares the raw fields, while parts()
 * turns the same fields into named text, from which changesIn() and description() build their
 * reports. The qCompare overload brings both into QCOMPARE and asks for the report only on a
 * mismatch.
 */
#include "tests/support/file_snapshot.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>

namespace dalvane::testing {

namespace {

// ntfs-3g lists no extended attributes of a file, yet shows its NTFS attribute flags (read-only,
// hidden, archive, …) under this name.
constexpr char ntfsAttributeFlags[] = "system.ntfs_attrib";

// The seconds are 64 bits wide before the multiplication, so a narrower time_t cannot overflow it.
// For example, 2 s and 5 ns give 2,000,000,005.
qint64 nanoseconds(const timespec& time) {
    return qint64{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

// Asks for the size first and then reads into a buffer of that size. nullopt means the attribute
// is absent or unreadable; an attribute with an empty value still gives an empty array.
std::optional<QByteArray> attributeValue(const QByteArray& path, const char* name) {
    const ssize_t size = ::getxattr(path.constData(), name, nullptr, 0);
    if (size < 0) {
        return std::nullopt;
    }
    QByteArray value(size, Qt::Uninitialized);
    const ssize_t read = ::getxattr(path.constData(), name, value.data(), value.size());
    if (read < 0) {
        return std::nullopt;
    }
    // The value may have shrunk between the two calls; this drops the bytes that were not filled
    // in.
    value.truncate(read);
    return value;
}

QMap<QByteArray, QByteArray> extendedAttributesOf(const QByteArray& path) {
    QMap<QByteArray, QByteArray> attributes;
    const ssize_t size = ::listxattr(path.constData(), nullptr, 0);
    if (size > 0) {
        QByteArray names(size, Qt::Uninitialized);
        const ssize_t listed = ::listxattr(path.constData(), names.data(), names.size());
        names.truncate(listed > 0 ? listed : 0);
        // Each name ends in a zero byte, so "a\0b\0" splits into "a", "b" and an empty last piece,
        // which is skipped.
        for (const QByteArray& name : names.split('\0')) {
            if (const auto value =
                    name.isEmpty() ? std::nullopt : attributeValue(path, name.constData())) {
                attributes.insert(name, *value);
            }
        }
    }
    // Inserting replaces an entry with the same key, so a driver that does list the name causes no
    // duplicate.
    if (const auto flags = attributeValue(path, ntfsAttributeFlags)) {
        attributes.insert(ntfsAttributeFlags, *flags);
    }
    return attributes;
}

// The date stops at milliseconds, so the full count follows it; otherwise two times 300 ns apart
// could print alike.
QString timeText(qint64 ns) {
    return QDateTime::fromMSecsSinceEpoch(ns / 1'000'000, Qt::UTC).toString(Qt::ISODateWithMs) +
           QStringLiteral(" (%1 ns)").arg(ns);
}

// The map is walked in key order, so equal maps give equal text. Values may be binary and are
// shown in hex: the bytes 01 00 print as 0x0100.
QString attributesText(const QMap<QByteArray, QByteArray>& attributes) {
    QStringList entries;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        entries << QString::fromLatin1(it.key() + "=0x" + it.value().toHex());
    }
    return u'{' + entries.join(QStringLiteral(", ")) + u'}';
}

} // namespace

FileSnapshot FileSnapshot::of(const QString& path) {
    FileSnapshot snapshot;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // stat follows symbolic links, so a link is described by its target, whose content is also
    // what gets hashed.
    if (::stat(native.constData(), &info) != 0) {
        snapshot.m_failure =
            QStringLiteral("stat: ") + QString::fromLocal8Bit(std::strerror(errno));
        return snapshot;
    }
    snapshot.m_size = info.st_size;
    snapshot.m_mode = info.st_mode;
    snapshot.m_inode = info.st_ino;
    snapshot.m_modifiedNs = nanoseconds(info.st_mtim);
    snapshot.m_statusChangeNs = nanoseconds(info.st_ctim);
    snapshot.m_extendedAttributes = extendedAttributesOf(native);

    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        snapshot.m_failure = QStringLiteral("read: ") + file.errorString();
        return snapshot;
    }
    snapshot.m_sha256 = hash.result();
    return snapshot;
}

bool FileSnapshot::operator==(const FileSnapshot& other) const {
    const auto compared = [](const FileSnapshot& snapshot) {
        // A field added here needs an entry in parts() as well, or a mismatch in it would be
        // reported with nothing named. Since m_failure takes part, a readable file never equals an
        // unreadable one.
        return std::tie(snapshot.m_failure, snapshot.m_sha256, snapshot.m_size, snapshot.m_mode,
                        snapshot.m_inode, snapshot.m_modifiedNs, snapshot.m_extendedAttributes);
    };
    return compared(*this) == compared(other);
}

QList<std::pair<QString, QString>> FileSnapshot::parts() const {
    if (!m_failure.isEmpty()) {
        return {{QStringLiteral("unreadable"), m_failure}};
    }
    // The mode is in octal and includes the file type bits, so a regular file with permissions 644
    // shows as 100644.
    return {{QStringLiteral("content SHA-256"), QString::fromLatin1(m_sha256.toHex())},
            {QStringLiteral("size"), QString::number(m_size)},
            {QStringLiteral("mode"), QString::number(m_mode, 8)},
            {QStringLiteral("inode"), QString::number(m_inode)},
            {QStringLiteral("modified"), timeText(m_modifiedNs)},
            {QStringLiteral("extended attributes"), attributesText(m_extendedAttributes)}};
}

QString FileSnapshot::changesIn(const FileSnapshot& later) const {
    // With only one side readable, the two lists of parts cannot be paired by index, so both are
    // printed whole.
    if (m_failure.isEmpty() != later.m_failure.isEmpty()) {
        return QStringLiteral("%1 → %2").arg(description(), later.description());
    }
    const auto before = parts();
    const auto after = later.parts();
    QStringList changes;
    // Both lists now have the same names in the same order: one entry if both files were
    // unreadable, otherwise six.
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i].second != after[i].second) {
            changes << QStringLiteral("%1: %2 → %3")
                           .arg(before[i].first, before[i].second, after[i].second);
        }
    }
    return changes.join(u'\n');
}

QString FileSnapshot::description() const {
    QStringList described;
    for (const auto& [name, value] : parts()) {
        described << name + QStringLiteral(" ") + value;
    }
    return described.join(QStringLiteral(", "));
}

} // namespace dalvane::testing

namespace QTest {

bool qCompare(const dalvane::testing::FileSnapshot& actual,
              const dalvane::testing::FileSnapshot& expected, const char* actualExpression,
              const char* expectedExpression, const char* file, int line) {
    if (actual == expected) {
        return qVerify(true, actualExpression, "", file, line);
    }
    const QByteArray statement = QByteArray(actualExpression) + " == " + expectedExpression;
    // The expected snapshot is taken as the earlier one, so the arrows read from expected to
    // actual.
    const QString changes = QStringLiteral("what changed:\n") + expected.changesIn(actual);
    return qVerify(false, statement.constData(), qPrintable(changes), file, line);
}

} // namespace QTest
