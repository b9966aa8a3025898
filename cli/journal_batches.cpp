/*
 * Picks the batch that an undo applies to and words a batch's folders, times and kinds of date for
 * display. The choice compares paths as text, so both sides are first made absolute and cleaned.
 * Nothing here changes a batch or a movie.
 */
#include "cli/journal_batches.h"

#include <QDir>
#include <QFileInfo>

namespace dalvane::cli {

namespace {

// A path as the journal is compared with it: absolute, without "." or "..".
QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isAtOrUnder(const QString& path, const QString& place) {
    // The slash keeps sibling names apart: "/a/b" covers "/a/b/x.mov" but not "/a/bc/x.mov". The
    // root already ends in one and gets no second.
    return path == place || path.startsWith(place.endsWith(u'/') ? place : place + u'/');
}

} // namespace

// Walks the list from its end, so the newest batch must come last. The result points into
// `batches` and is valid only while that list lives unchanged; it is null when nothing matches.
const core::BatchSummary* batchToUndo(const QList<core::BatchSummary>& batches,
                                      const QString& path) {
    // Named through a link, a movie is still the one the journal holds under its real name.
    QStringList places;
    if (!path.isEmpty()) {
        places << cleanAbsolute(path);
        // Empty when the path does not exist; then only the cleaned path is compared.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && canonical != places.first()) {
            places << canonical;
        }
    }
    for (auto batch = batches.crbegin(); batch != batches.crend(); ++batch) {
        if (!batch->undoOf.isEmpty() || !batch->needsUndo) {
            continue;
        }
        if (places.isEmpty()) {
            return &*batch;
        }
        for (const QString& changed : batch->paths) {
            const QString file = cleanAbsolute(changed);
            for (const QString& place : std::as_const(places)) {
                if (isAtOrUnder(file, place)) {
                    return &*batch;
                }
            }
        }
    }
    return nullptr;
}

QStringList foldersOf(const core::BatchSummary& batch) {
    QStringList folders;
    for (const QString& path : batch.paths) {
        const QString folder = QFileInfo(path).path();
        if (!folders.contains(folder)) {
            folders << folder;
        }
    }
    return folders;
}

QString localTimeText(const QDateTime& instant) {
    if (!instant.isValid()) {
        return QStringLiteral("-");
    }
    const QDateTime local = instant.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is taken from the offset itself, since the hours can be zero: -1800 seconds gives
    // 30 minutes and "-00:30", and -12600 gives "-03:30".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
           QStringLiteral("%1%2:%3")
               .arg(QChar(offset < 0 ? u'-' : u'+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString datesOf(const core::BatchSummary& batch) {
    // A movie's header is a date of its own beside the file's: the count is of dates put back.
    if (batch.setsMovieHeader) {
        return QStringLiteral("dates");
    }
    if (batch.setsModificationTime && batch.setsCreationDate) {
        return QStringLiteral("creation dates and modification times");
    }
    return batch.setsModificationTime ? QStringLiteral("modification times")
                                      : QStringLiteral("creation dates");
}

} // namespace dalvane::cli
