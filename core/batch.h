#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace dalvane::core {

// A new batch id: the time in UTC and a random part, "20261215-070219-3fa9c2", so that ids sort by
// time and a user can type one.
QString newBatchId();
// Letters, digits, '.', '_' and '-', 1 to 64 of them, beginning with a letter or digit.
bool isBatchId(const QString& text);

// One batch as the journal tells it.
struct BatchSummary {
    QString id;
    QDateTime startedAt;
    int fileCount = 0;
    // Writes that were read back as done.
    int changedCount = 0;
    // Writes begun but never reported: the program stopped in between.
    int interruptedCount = 0;
    bool undone = false;
    // The batch this one undid; empty for an ordinary batch.
    QString undoOf;
    // Of the files it changed (or may have), those put back since; `undone` once all are.
    int undoneCount = 0;
};

struct BatchList {
    QList<BatchSummary> batches;
    // Lines of the journal that could not be read.
    QStringList warnings;
};

// What undo did with one file; `result` is one of the protocol's undo results.
struct UndoneFile {
    QString path;
    QString result;
    QString reason;
};

struct UndoReport {
    QString batchId;
    QString undoBatchId;
    QList<UndoneFile> files;
    QStringList warnings;
};

} // namespace dalvane::core
