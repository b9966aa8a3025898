#pragma once

#include "core/messages.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace dalvane::cli {

// The batch that `undo` takes when no batch is named: the newest ordinary batch (not itself an
// undo) with something left to undo and, with `path`, one that changed that movie or a movie inside
// that folder. Null when there is none.
const core::BatchSummary* batchToUndo(const QList<core::BatchSummary>& batches,
                                      const QString& path = {});

// The folders of a batch's movies, each once, in the order first met.
QStringList foldersOf(const core::BatchSummary& batch);

// When a batch began, in this computer's time with its offset: "2024-05-01 09:30:00 +02:00".
QString localTimeText(const QDateTime& instant);

// The dates a batch set, for undo's summary: "creation dates", "modification times" or both.
QString datesOf(const core::BatchSummary& batch);

} // namespace dalvane::cli
