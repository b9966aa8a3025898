/*
 * Builds the record of a planned change from a file the caller already holds open, taking its
 * identity, volume name and share attribute from that one handle. It appends nothing, so the
 * caller journals the intent before writing.
 */
#include "host/journal/new_intent.h"

#include "platform/files/share_creation_date.h"
#include "platform/files/volume_name.h"

#include <QRandomGenerator>

namespace dalvane::host::journal {

namespace {

QString newRecordId() {
    // Hexadecimal without padding: 255 gives "ff", so ids vary in length up to 16 digits.
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace

Intent newIntent(const files::RegularFile& file, const QString& path,
                 const std::optional<time::CreationTime>& before, const time::CreationTime& after,
                 const ChangeOf& of) {
    Intent intent{newRecordId(),
                  of.batchId,
                  of.undoOf,
                  of.undoes,
                  QDateTime::currentDateTimeUtc(),
                  path,
                  file.identity(),
                  files::volumeName(file),
                  before,
                  after};
    intent.shareAttribute = journaledShareAttribute(file);
    return intent;
}

std::optional<QByteArray> journaledShareAttribute(const files::RegularFile& file) {
    std::optional<files::ShareAttribute> attribute = files::readShareAttribute(file);
    // Bytes that do not decode count as none, which later sends the undo down the plain date path.
    if (!attribute || !attribute->decoded) {
        return std::nullopt;
    }
    return std::move(attribute->bytes);
}

} // namespace dalvane::host::journal
