/*
 * Makes ids for batches and checks whether a text has an id's form.
 */
#include "core/batch.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace dalvane::core {

QString newBatchId() {
    // The random part stays below 0x1000000, so six padded hex digits hold it: 0x2a becomes
    // "00002a".
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-")) +
           QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(0x1000000), 6, 16,
                                    QChar(u'0'));
}

bool isBatchId(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    return form.match(text).hasMatch();
}

} // namespace dalvane::core
