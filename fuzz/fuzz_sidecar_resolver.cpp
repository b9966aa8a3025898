// Feeds arbitrary sidecars and names to the sidecar reader, and what it finds to the resolver that
// decides a recording date from the other dates, as a read with the switch on does. The input is
// up to four parts separated by NUL bytes:
//   1. the movie's file name (its Takeout sidecar is named after it, and the resolver reads it);
//   2. the content of that Takeout sidecar (JSON);
//   3. the content of the Sony clip C0001.MP4's XML sidecar, C0001M01.XML;
//   4. the movie header's creation time: its first four bytes as seconds since 1904 in UTC.
// The sidecars are real files in a folder of the run's own, read through the program's path.
#include "core/date_time.h"
#include "core/evidence_resolver.h"
#include "host/bridge/evidence_entries.h"
#include "platform/media/sidecar_dates.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// One folder for the whole run, emptied after every input.
const QTemporaryDir& folder() {
    static const QTemporaryDir dir;
    if (!dir.isValid()) {
        std::abort();
    }
    return dir;
}

// Whether `name` can be one file's name in the folder.
bool isFileName(const QString& name) {
    const QByteArray bytes = QFile::encodeName(name);
    return !bytes.isEmpty() && bytes.size() <= 255 && !bytes.contains('/') && bytes != "." &&
           bytes != "..";
}

// Joined by hand: QDir takes a name that begins with ':' for a resource's path.
QString pathOf(const QString& name) {
    return folder().path() + u'/' + name;
}

void write(const QString& name, const QByteArray& content) {
    QFile file(pathOf(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        std::abort();
    }
}

void emptyFolder() {
    const QDir dir(folder().path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(pathOf(name))) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayList parts =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString fileName = QString::fromUtf8(parts.value(0));
    const QByteArray header = parts.value(3);

    QList<dalvane::core::EvidenceEntry> evidence;
    const auto readSidecars = [&evidence](const QString& movie) {
        for (const auto& found : dalvane::media::readSidecarDates(pathOf(movie))) {
            evidence << dalvane::host::evidenceEntry(found);
        }
    };
    const QString takeout = dalvane::media::takeoutSidecarNames(fileName).value(0);
    if (isFileName(fileName) && isFileName(takeout)) {
        write(takeout, parts.value(1));
        readSidecars(fileName);
    }
    write(QStringLiteral("C0001M01.XML"), parts.value(2));
    readSidecars(QStringLiteral("C0001.MP4"));
    emptyFolder();

    QString headerDate;
    if (header.size() >= 4) {
        const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
        headerDate = dalvane::core::formatInternetDateTime(
            epoch.addSecs(qFromBigEndian<quint32>(header.constData())));
    }
    static const QDateTime now(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    static const QTimeZone zone("Europe/Berlin");
    const dalvane::core::EvidenceDecision decision =
        dalvane::core::decideFromEvidence({{}, headerDate, evidence, fileName}, now, zone);

    // What the row relies on: a conflict decides nothing; a decided date is a valid instant no
    // later than a day from now, with the source it was decided by; every clue is listed.
    if (decision.recording) {
        const dalvane::core::RecordingDate& recording = *decision.recording;
        if (!decision.conflict.isEmpty() || !recording.instant.isValid() ||
            recording.instant > now.addDays(1) || recording.source.isEmpty() ||
            recording.zone.isEmpty()) {
            std::abort();
        }
    }
    if (decision.evidence.size() < evidence.size()) {
        std::abort();
    }
    return 0;
}
