#include "cli/runner.h"

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/interruption.h"
#include "cli/movie_finder.h"
#include "cli/row_writer.h"
#include "core/batch.h"
#include "core/change_plan.h"
#include "core/date_time.h"
#include "core/metadata_service.h"
#include "core/protocol.h"
#include "core/service_errors.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/bridge/metadata_bridge.h"

#include <QEventLoop>
#include <QHash>
#include <deque>
#include <exception>
#include <functional>
#include <optional>

namespace dalvane::cli {

namespace {

// Below this many movies the work is over before a progress line would be read.
constexpr qsizetype progressThreshold = 5;

// Reads sent ahead of the one whose row is printed next: enough to keep the platform thread busy
// while this thread prints, few enough that a long list of movies is not held in memory at once.
constexpr qsizetype readsInFlight = 16;

constexpr QLatin1String programName{"dalvane-cli"};

// A read that has been sent and not yet taken.
struct PendingRead {
    QString path;
    QCoro::Task<core::FileRecord> extract;
};

MovieRow rowOf(const QString& path, const core::FileRecord& fileRecord) {
    switch (fileRecord.verdict()) {
    case core::FileRecord::Verdict::Same:
        return {path, fileRecord, MovieStatus::Same, {}};
    case core::FileRecord::Verdict::CanChange:
        return {path, fileRecord, MovieStatus::CanChange, {}};
    case core::FileRecord::Verdict::CannotStore:
        return {path, fileRecord, MovieStatus::CannotStore,
                fileRecord.cannotStoreReason.value_or(QString())};
    case core::FileRecord::Verdict::NoRecordingDate:
        break;
    }
    return {path, fileRecord, MovieStatus::NoRecordingDate, {}};
}

// Both halves of the application in one process: the host's bridge answers the metadata channel on
// the engine's platform thread and the metadata service asks it from this thread, so every record
// is the one the application would show.
class Runner {
public:
    Runner(Console& console, core::RecordingDateOptions recordingDateOptions)
        : m_console(console)
        , m_service(m_engine.messenger())
        , m_recordingDateOptions(recordingDateOptions) {
        engine::MethodChannel(core::protocol::channelName, m_engine.messenger())
            .setMethodCallHandler(&host::MetadataBridge::handleMethodCall);
    }

    QCoro::Task<> inspect(QStringList movies, bool json);
    QCoro::Task<> fix(QStringList movies, bool dryRun);
    QCoro::Task<> undo(QString batchId);
    QCoro::Task<> listBatches();

    void reportFailure(const QString& path, const QString& reason) {
        m_console.writeError(
            QStringLiteral("%1: %2: %3")
                .arg(programName, displayText(path), displayText(reason, maxMessageLength)));
        m_failed = true;
    }

    void reportError(const QString& text) {
        m_console.writeError(
            QStringLiteral("%1: %2").arg(programName, displayText(text, maxMessageLength)));
        m_failed = true;
    }

    bool failed() const { return m_failed; }

private:
    using ReadRecord = std::function<void(const QString& path, const core::FileRecord&)>;

    QCoro::Task<> readInOrder(QStringList movies, ReadRecord use);
    QCoro::Task<std::optional<core::FileRecord>> finishRead(PendingRead pending);
    QCoro::Task<MovieRow> change(QString path, core::FileRecord fileRecord, QString newDate,
                                 QString batchId);
    void reportWarnings(const QStringList& warnings);
    void showProgress(const QString& doing, qsizetype done, qsizetype total);

    Console& m_console;
    engine::Engine m_engine;
    core::MetadataService m_service;
    const core::RecordingDateOptions m_recordingDateOptions;
    bool m_failed = false;
};

// Reads are sent ahead and taken in the movies' order, and everything a read has to say (its row,
// a failure, a warning) is said when it is taken, so the output is that of one read after another.
// The channel answers in call order, so taking them in order waits only for the platform thread.
// On Ctrl-C no further read is sent or taken; those still in flight are awaited and dropped.
QCoro::Task<> Runner::readInOrder(QStringList movies, ReadRecord use) {
    std::deque<PendingRead> inFlight;
    qsizetype sent = 0;
    for (qsizetype taken = 0; taken < movies.size() && !interruptionRequested(); ++taken) {
        for (; sent < movies.size() && sent - taken < readsInFlight; ++sent) {
            inFlight.push_back({movies.at(sent), m_service.extractMetadata(
                                                     movies.at(sent), m_recordingDateOptions)});
        }
        showProgress(QStringLiteral("reading"), taken, movies.size());
        PendingRead next = std::move(inFlight.front());
        inFlight.pop_front();
        const QString path = next.path;
        auto finishing = finishRead(std::move(next));
        const std::optional<core::FileRecord> fileRecord = co_await finishing;
        if (fileRecord && !interruptionRequested()) {
            use(path, *fileRecord);
        }
    }
    for (PendingRead& dropped : inFlight) {
        try {
            co_await dropped.extract;
        } catch (const std::exception&) {
            // Nobody asked for this movie any more, whatever its read found.
        }
    }
}

// A movie that cannot be read has no row: the reason goes to standard error.
QCoro::Task<std::optional<core::FileRecord>> Runner::finishRead(PendingRead pending) {
    const QString& path = pending.path;
    QString failure;
    try {
        core::FileRecord fileRecord = co_await pending.extract;
        // The channel answers a movie it cannot read like one without metadata, and says why.
        if (fileRecord.unreadableReason) {
            reportFailure(path, *fileRecord.unreadableReason);
            co_return std::nullopt;
        }
        // A limit reached may hide the recording date: say so rather than let it pass for a movie
        // without one. A warning, not a failure.
        for (const QString& limit : std::as_const(fileRecord.limits)) {
            m_console.writeError(QStringLiteral("%1: %2: warning: %3")
                                     .arg(programName, displayText(path), displayText(limit)));
        }
        co_return fileRecord;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    reportFailure(path, failure);
    co_return std::nullopt;
}

QCoro::Task<> Runner::inspect(QStringList movies, bool json) {
    const std::unique_ptr<RowWriter> writer =
        json ? RowWriter::jsonLines(m_console) : RowWriter::table(m_console);
    auto reading = readInOrder(std::move(movies),
                               [&writer](const QString& path, const core::FileRecord& record) {
                                   writer->writeRow(rowOf(path, record));
                               });
    co_await reading;
    m_console.clearProgress();
}

// Like the application's batch: every movie is read first, the plan is made from those records, and
// then the movies are changed one after another, each read again before the next one is touched.
QCoro::Task<> Runner::fix(QStringList movies, bool dryRun) {
    QList<std::pair<QString, core::FileRecord>> records;
    auto reading = readInOrder(std::move(movies),
                               [&records](const QString& path, const core::FileRecord& record) {
                                   records.append({path, record});
                               });
    co_await reading;
    if (interruptionRequested()) {
        m_console.clearProgress();
        co_return;
    }
    const QList<core::PlannedChange> plan = core::planChanges(records);
    QHash<QString, QString> newDates;
    for (const core::PlannedChange& change : plan) {
        newDates.insert(change.path, change.newDate);
    }

    const std::unique_ptr<RowWriter> writer = RowWriter::table(m_console);
    // One batch for the whole run, so that one undo takes it all back.
    const QString batchId = core::newBatchId();
    qsizetype changed = 0;
    qsizetype refused = 0;
    qsizetype unstorable = 0;
    for (const auto& [path, fileRecord] : std::as_const(records)) {
        if (interruptionRequested()) {
            break;
        }
        const auto planned = newDates.constFind(path);
        if (planned == newDates.constEnd()) {
            const MovieRow row = rowOf(path, fileRecord);
            unstorable += row.status == MovieStatus::CannotStore ? 1 : 0;
            writer->writeRow(row);
        } else if (dryRun) {
            writer->writeRow({path, fileRecord, MovieStatus::WouldChange, {}});
        } else {
            showProgress(QStringLiteral("changing"), changed + refused, plan.size());
            auto changing = change(path, fileRecord, *planned, batchId);
            const MovieRow row = co_await changing;
            writer->writeRow(row);
            ++(row.status == MovieStatus::Changed ? changed : refused);
        }
    }
    m_console.clearProgress();
    // A movie whose volume cannot store the date was asked for and not done, like a refused one.
    const qsizetype notChanged = refused + (dryRun ? 0 : unstorable);
    if (notChanged > 0 && !interruptionRequested()) {
        m_failed = true;
        m_console.writeError(QStringLiteral("%1: %2 of %3 movies could not be changed")
                                 .arg(programName)
                                 .arg(notChanged)
                                 .arg(plan.size() + unstorable));
    }
}

// A refused change, or a failed read afterwards, leaves the movie as it was read before, with the
// failure's text, and the batch goes on.
QCoro::Task<MovieRow> Runner::change(QString path, core::FileRecord fileRecord, QString newDate,
                                     QString batchId) {
    QString failure;
    try {
        // Only the file that was read may be written, not whatever has its name now.
        auto changing = m_service.changeFileCreationDate(
            path, newDate, fileRecord.fileIdentity.value_or(QString()), batchId);
        co_await changing;
        auto rereading = m_service.extractMetadata(path, m_recordingDateOptions);
        const core::FileRecord reread = co_await rereading;
        if (reread.isCreatedSame) {
            co_return MovieRow{path, reread, MovieStatus::Changed, {}};
        }
        co_return MovieRow{path, reread, MovieStatus::Failed,
                           QStringLiteral("The creation date still differs after the change")};
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    co_return MovieRow{path, fileRecord, MovieStatus::Failed, failure};
}

QCoro::Task<> Runner::listBatches() {
    QString failure;
    try {
        auto listing = m_service.listBatches();
        const core::BatchList list = co_await listing;
        reportWarnings(list.warnings);
        for (const core::BatchSummary& batch : list.batches) {
            QString state = batch.undone ? QStringLiteral("undone") : QString();
            if (!batch.undone && batch.undoneCount > 0) {
                state = QStringLiteral("partly undone (%1 of %2)")
                            .arg(batch.undoneCount)
                            .arg(batch.changedCount + batch.interruptedCount);
            }
            if (!batch.undoOf.isEmpty()) {
                state = QStringLiteral("undo of %1%2")
                            .arg(displayText(batch.undoOf),
                                 batch.undone ? QStringLiteral(", undone") : QString());
            }
            if (batch.interruptedCount > 0) {
                state += QStringLiteral("%1%2 interrupted")
                             .arg(state.isEmpty() ? QString() : QStringLiteral(", "))
                             .arg(batch.interruptedCount);
            }
            m_console.writeResult(
                QStringLiteral("%1\t%2\t%3 of %4 changed\t%5")
                    .arg(displayText(batch.id), core::formatInternetDateTime(batch.startedAt))
                    .arg(batch.changedCount)
                    .arg(batch.fileCount)
                    .arg(state)
                    .trimmed());
        }
        co_return;
    } catch (const core::ServiceError& error) {
        failure = error.message();
    }
    reportError(failure);
}

// One line per file: what was done with it and, when it was left alone, why.
QCoro::Task<> Runner::undo(QString batchId) {
    QString failure;
    try {
        auto undoing = m_service.undoBatch(batchId);
        const core::UndoReport report = co_await undoing;
        reportWarnings(report.warnings);
        int restored = 0;
        for (const core::UndoneFile& file : report.files) {
            if (file.result == core::protocol::undo_result::restored) {
                ++restored;
                m_console.writeResult(QStringLiteral("restored\t%1").arg(displayText(file.path)));
            } else if (file.result == core::protocol::undo_result::unchanged) {
                m_console.writeResult(QStringLiteral("unchanged\t%1").arg(displayText(file.path)));
            } else {
                reportFailure(file.path, file.reason);
            }
        }
        m_console.writeError(
            QStringLiteral("%1: %2 of %3 creation dates of batch %4 put back (as "
                           "batch %5)")
                .arg(programName)
                .arg(restored)
                .arg(report.files.size())
                .arg(displayText(report.batchId), displayText(report.undoBatchId)));
        co_return;
    } catch (const core::ServiceError& error) {
        failure = error.message();
    }
    reportError(failure);
}

void Runner::reportWarnings(const QStringList& warnings) {
    for (const QString& warning : warnings) {
        m_console.writeError(QStringLiteral("%1: warning: %2").arg(programName, warning));
    }
}

void Runner::showProgress(const QString& doing, qsizetype done, qsizetype total) {
    if (total > progressThreshold && m_console.progressAllowed()) {
        m_console.showProgress(
            QStringLiteral("%1: %2 %3 of %4").arg(programName, doing).arg(done + 1).arg(total));
    }
}

// Whatever happens, the loop is left: a failure that nobody waits for would otherwise keep the
// program running forever with nothing on the screen.
QCoro::Task<> runToEnd(Runner& runner, const Options& options, QStringList movies, QEventLoop& loop,
                       bool& done) {
    try {
        if (options.command == Command::Inspect) {
            auto inspecting = runner.inspect(std::move(movies), options.json);
            co_await inspecting;
        } else if (options.command == Command::Undo && options.list) {
            auto listing = runner.listBatches();
            co_await listing;
        } else if (options.command == Command::Undo) {
            auto undoing = runner.undo(options.batchId);
            co_await undoing;
        } else {
            auto fixing = runner.fix(std::move(movies), options.dryRun);
            co_await fixing;
        }
    } catch (const std::exception& error) {
        runner.reportError(QString::fromUtf8(error.what()));
    }
    done = true;
    loop.quit();
}

} // namespace

int run(const QStringList& arguments, Console& console) {
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (std::holds_alternative<HelpRequest>(parsed)) {
        console.writeResult(helpText().trimmed());
        return 0;
    }
    if (const auto* usageError = std::get_if<UsageError>(&parsed)) {
        console.writeError(QStringLiteral("%1: %2").arg(
            programName, displayText(usageError->problem, maxMessageLength)));
        console.writeError(usageLine().trimmed());
        return 2;
    }
    const auto& options = std::get<Options>(parsed);

    catchInterruption();
    Runner runner(console, core::RecordingDateOptions{options.movieHeaderFallback});
    const FoundMovies found = MovieFinder(options.extensions).find(options.paths);
    for (const FolderProblem& problem : found.problems) {
        runner.reportFailure(problem.path, problem.reason);
    }
    QEventLoop loop;
    bool done = false;
    const QCoro::Task<> work = runToEnd(runner, options, found.movies, loop, done);
    if (!done) {
        loop.exec();
    }
    if (interruptionRequested()) {
        return interruptedExitCode;
    }
    return runner.failed() ? 1 : 0;
}

} // namespace dalvane::cli
