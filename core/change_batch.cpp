#include "core/change_batch.h"

#include "core/batch.h"
#include "core/change_plan.h"
#include "core/messages.h"
#include "core/metadata_service.h"
#include "core/planned_record.h"
#include "core/service_errors.h"

#include <algorithm>
#include <exception>

namespace dalvane::core {

namespace {

// The failure's text, and the reason in a user's words, of whatever a change or a read threw.
std::pair<QString, QString> failureOf(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const ServiceError& error) {
        return {error.text(), error.reason()};
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        return {text, text};
    }
}

// What the user reads of a change of two dates that set one and not the other; with the movie's
// header among the targets, of a change that wrote the header and not a file date, or the other
// way round.
QString unsetText(const UnsetDates& unset, const DateTargets& targets) {
    if (targets.movieHeader) {
        if (unset.movieHeader) {
            return QStringLiteral("The date could not be written into the movie: %1 The file's "
                                  "dates were changed.")
                .arg(asSentence(*unset.movieHeader));
        }
        QStringList reasons;
        if (unset.creationDate) {
            reasons << QStringLiteral("The creation date could not be changed: %1")
                           .arg(asSentence(*unset.creationDate));
        }
        if (unset.modificationTime) {
            reasons << QStringLiteral("The modification time could not be changed: %1")
                           .arg(asSentence(*unset.modificationTime));
        }
        return reasons.join(u' ') + QStringLiteral(" The date was written into the movie.");
    }
    if (unset.creationDate) {
        return QStringLiteral("The creation date could not be changed: %1 The modification time "
                              "was changed.")
            .arg(asSentence(*unset.creationDate));
    }
    return QStringLiteral("The modification time could not be changed: %1 The creation date was "
                          "changed.")
        .arg(asSentence(unset.modificationTime.value_or(QString())));
}

bool sameSecond(const QDateTime& a, const QDateTime& b) {
    return a.isValid() && b.isValid() && a.toSecsSinceEpoch() == b.toSecsSinceEpoch();
}

// Why a date the host set does not hold `moment`, the moment written, when the movie is read again;
// empty when every date does. Judged against the moment and not against the recording read again:
// a change that wrote into the movie changed what that recording is read from.
QString stillDiffers(const DateTargets& targets, const FileRecord& now, const QDateTime& moment) {
    if (targets.creationDate && !sameSecond(now.created, moment)) {
        return QStringLiteral("The creation date still differs after the change.");
    }
    if (targets.modificationTime && !sameSecond(now.modified, moment)) {
        return QStringLiteral("The modification time still differs after the change.");
    }
    if (targets.movieHeader && (!now.headerDates || !now.headerDates->holds(moment))) {
        return QStringLiteral("The dates in the movie still differ after the change.");
    }
    return {};
}

QCoro::Task<ChangeOutcome> changeOne(const MetadataService& service, PlannedChange planned,
                                     FileRecord record, QString batchId,
                                     RecordingDateOptions options, DateTargets readTargets) {
    ChangeOutcome outcome;
    outcome.path = planned.path;
    outcome.record = std::move(record);
    // Only the file that was read may be written, not whatever has its name now. The read that
    // follows is sent with the change: the host answers in call order, so it reads the movie once
    // the change is done, and both answers come back together. A failed change leaves it unused.
    QCoro::Task<UnsetDates> change;
    QCoro::Task<FileRecord> reread;
    {
        const auto together = service.callsTogether();
        change = service.changeDates(planned.path, planned.newDate, planned.expectedIdentity,
                                     batchId, planned.targets);
        reread = service.extractMetadata(planned.path, options, readTargets);
    }
    std::exception_ptr thrown;
    UnsetDates unset;
    try {
        unset = co_await change;
        outcome.written = true;
    } catch (const std::exception&) {
        thrown = std::current_exception();
    }
    std::optional<FileRecord> now;
    try {
        now = co_await reread;
    } catch (const std::exception&) {
        // A read after a failed change is not wanted; after a change it is this change's failure.
        if (!thrown) {
            thrown = std::current_exception();
        }
    }
    // The movie read again is judged as the plan judged it, so that its dates are held against the
    // moment written; unless the change wrote the moment into the movie itself: its own dates then
    // hold the moment already, and the plan's shift would move it twice.
    if (now) {
        now->verdict =
            verdictOf(*now,
                      planned.targets.movieHeader
                          ? RecordingAdjustment{}
                          : outcome.record.verdict.adjustment.value_or(RecordingAdjustment{}),
                      QDateTime::currentDateTimeUtc());
    }
    if (!thrown && (unset.creationDate || unset.modificationTime || unset.movieHeader)) {
        // One date was set and stands; the row says so beside why the other was not.
        now->changeResult = FileRecord::ChangeResult::Failed;
        now->changeFailure = unsetText(unset, planned.targets);
        outcome.failure = ChangeOutcome::Failure::Error;
        outcome.failureText = now->changeFailure;
        outcome.record = *std::move(now);
        co_return outcome;
    }
    if (!thrown) {
        // The host reads every write back, so this is a file system that changed its mind since.
        const QDateTime moment = outcome.record.verdict.recording
                                     ? outcome.record.verdict.recording->instant
                                     : QDateTime();
        const QString differs = stillDiffers(planned.targets, *now, moment);
        if (differs.isEmpty()) {
            now->changeResult = FileRecord::ChangeResult::Changed;
        } else {
            now->changeResult = FileRecord::ChangeResult::Failed;
            now->changeFailure = differs;
            outcome.failure = ChangeOutcome::Failure::StillDiffers;
        }
        outcome.record = *std::move(now);
        co_return outcome;
    }
    const auto [text, reason] = failureOf(thrown);
    outcome.failureText = text;
    outcome.failure = ChangeOutcome::Failure::Error;
    outcome.record.changeResult = FileRecord::ChangeResult::Failed;
    outcome.record.changeFailure = reason;
    co_return outcome;
}

} // namespace

QCoro::Task<BatchResult> changeBatch(const MetadataService& service,
                                     QList<std::pair<QString, FileRecord>> records,
                                     BatchOptions options, BatchObserver& observer) {
    // Every movie is planned from the records as they were when the batch began.
    QList<std::optional<PlannedChange>> plan;
    plan.reserve(records.size());
    for (const auto& [path, record] : std::as_const(records)) {
        plan << planChange(path, record);
    }
    BatchResult result{newBatchId(),
                       static_cast<int>(std::ranges::count_if(
                           plan, [](const auto& planned) { return bool(planned); })),
                       false};
    if (!options.dryRun && result.planned > 0) {
        // The batch is under way from here: its front end shows it while the host journals it.
        observer.progress(0, result.planned);
        ChangePlan changes{result.batchId, {}, options.shift};
        for (const std::optional<PlannedChange>& planned : std::as_const(plan)) {
            if (planned && planned->targets.plannedAhead()) {
                changes.changes.append(ChangeRequest{planned->path, planned->newDate,
                                                     planned->expectedIdentity.isEmpty()
                                                         ? std::nullopt
                                                         : std::optional(planned->expectedIdentity),
                                                     std::nullopt});
            }
        }
        auto planning = service.planChanges(std::move(changes));
        co_await planning;
    }
    int done = 0;
    for (qsizetype i = 0; i < records.size() && !observer.stopping(); ++i) {
        const auto& [path, record] = records.at(i);
        if (!plan.at(i) || options.dryRun) {
            observer.passedOver(path, record, movieStatus(record));
            continue;
        }
        if (done > 0) {
            observer.progress(done, result.planned);
        }
        ++done;
        if (!observer.keeps(path)) {
            continue;
        }
        auto changing = changeOne(service, *plan.at(i), record, result.batchId,
                                  options.recordingDateOptions, options.targets);
        const ChangeOutcome outcome = co_await changing;
        result.wroteAny = result.wroteAny || outcome.written;
        observer.changed(outcome);
    }
    if (options.dryRun || result.planned == 0) {
        co_return result;
    }
    auto finishing = service.finishChanges(result.batchId);
    co_await finishing;
    if (!observer.stopping()) {
        observer.progress(result.planned, result.planned);
    }
    co_return result;
}

} // namespace dalvane::core
