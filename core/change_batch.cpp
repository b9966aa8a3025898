#include "core/change_batch.h"

#include "core/batch.h"
#include "core/change_plan.h"
#include "core/metadata_service.h"
#include "core/service_errors.h"

#include <algorithm>
#include <exception>

namespace dalvane::core {

namespace {

QCoro::Task<ChangeOutcome> changeOne(const MetadataService& service, PlannedChange planned,
                                     FileRecord record, QString batchId,
                                     RecordingDateOptions options) {
    ChangeOutcome outcome;
    outcome.path = planned.path;
    outcome.record = std::move(record);
    QString reason;
    try {
        // Only the file that was read may be written, not whatever has its name now.
        auto change = service.changeFileCreationDate(planned.path, planned.newDate,
                                                     planned.expectedIdentity, batchId);
        co_await change;
        outcome.written = true;
        auto reread = service.extractMetadata(planned.path, options);
        FileRecord now = co_await reread;
        // The host reads every write back, so this is a file system that changed its mind since.
        if (now.isCreatedSame) {
            now.changeResult = FileRecord::ChangeResult::Changed;
        } else {
            now.changeResult = FileRecord::ChangeResult::Failed;
            now.changeFailure = QStringLiteral("The creation date still differs after the change.");
            outcome.failure = ChangeOutcome::Failure::StillDiffers;
        }
        outcome.record = std::move(now);
        co_return outcome;
    } catch (const ServiceError& error) {
        outcome.failureText = error.text();
        reason = error.reason();
    } catch (const std::exception& error) {
        outcome.failureText = QString::fromUtf8(error.what());
        reason = outcome.failureText;
    }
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
    int done = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (observer.stopping()) {
            co_return result;
        }
        const auto& [path, record] = records.at(i);
        if (!plan.at(i) || options.dryRun) {
            observer.passedOver(path, record, movieStatus(record));
            continue;
        }
        observer.progress(done, result.planned);
        ++done;
        if (!observer.keeps(path)) {
            continue;
        }
        auto changing =
            changeOne(service, *plan.at(i), record, result.batchId, options.recordingDateOptions);
        const ChangeOutcome outcome = co_await changing;
        result.wroteAny = result.wroteAny || outcome.written;
        observer.changed(outcome);
    }
    if (!options.dryRun && result.planned > 0) {
        observer.progress(result.planned, result.planned);
    }
    co_return result;
}

} // namespace dalvane::core
