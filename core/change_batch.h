#pragma once

#include "core/clock_shift.h"
#include "core/date_targets.h"
#include "core/file_record.h"
#include "core/movie_status.h"
#include "core/recording_date.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>
#include <utility>

namespace dalvane::core {

class MetadataService;

// What a batch did with one movie it was to change.
struct ChangeOutcome {
    enum class Failure {
        None,
        // The change, or the read after it, failed: `failureText` is the failure's text.
        Error,
        // The host took the change, yet the movie read again still has another creation date (or
        // modification time, where that was set).
        StillDiffers,
    };

    QString path;
    // The movie read again after the change, judged as the plan judged it; the record as the batch
    // had it when the change or that read failed. Its change result is set, and for a failure its
    // changeFailure says why in a user's words.
    FileRecord record;
    Failure failure = Failure::None;
    QString failureText;
    // The host took the change and journaled it, so that the batch can be undone, even when
    // reading the movie again failed.
    bool written = false;
};

// How a front end follows a batch and has its say in it. Called on the thread that runs the batch,
// in the movies' order.
class BatchObserver {
public:
    virtual ~BatchObserver() = default;

    // Whether the batch stops before the next movie.
    virtual bool stopping() const = 0;
    // Whether the movie is still to be changed when its turn comes: a front end may have taken it
    // out since the batch began. One kept out is passed over without a word.
    virtual bool keeps(const QString& path) const = 0;
    // A movie the batch leaves alone, in its turn, with its status saying why; in a dry run every
    // movie, those that would change included.
    virtual void passedOver(const QString& path, const FileRecord& record, MovieStatus status) = 0;
    // `done` of the `total` movies to change are done: before each of them and once at the end.
    // Never called in a dry run.
    virtual void progress(int done, int total) = 0;
    // What the change of one movie came to.
    virtual void changed(const ChangeOutcome& outcome) = 0;
};

struct BatchOptions {
    // How a movie read again after its change finds its recording date.
    RecordingDateOptions recordingDateOptions;
    // Changes nothing: every movie is passed over with the status it has.
    bool dryRun = false;
    // With the modification time, the records the batch gets are read with it too, and so is each
    // movie read again.
    DateTargets targets = {};
    // The shift of the camera's clock the records were planned with, for the journal to keep with
    // the batch; nothing when there is none.
    std::optional<ClockShift> shift = std::nullopt;
};

struct BatchResult {
    // The journal's name for the batch: one undo takes all of it back.
    QString batchId;
    // How many movies the batch was to change.
    int planned = 0;
    // Whether the host took at least one change.
    bool wroteAny = false;
};

// The batch both front ends run: plans every movie whose record can change, then, in the records'
// order, changes each one and reads it again, so that each result is what the file now holds
// before the next one is touched. A refused change, or a failed read afterwards, leaves the rest of
// the batch going.
QCoro::Task<BatchResult> changeBatch(const MetadataService& service,
                                     QList<std::pair<QString, FileRecord>> records,
                                     BatchOptions options, BatchObserver& observer);

} // namespace dalvane::core
