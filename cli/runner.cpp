#include "cli/runner.h"

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/interruption.h"
#include "cli/journal_batches.h"
#include "cli/row_writer.h"
#include "core/change_batch.h"
#include "core/date_time.h"
#include "core/messages.h"
#include "core/metadata_service.h"
#include "core/movie_search.h"
#include "core/movie_status.h"
#include "core/original_movies.h"
#include "core/planned_record.h"
#include "core/protocol.h"
#include "core/service_errors.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/bridge/metadata_bridge.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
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

// Both halves of the application in one process: the host's bridge answers the metadata channel on
// the engine's platform thread and the metadata service asks it from this thread, so every record
// is the one the application would show.
class Runner {
public:
    Runner(Console& console, core::RecordingDateOptions recordingDateOptions,
           core::DateTargets targets)
        : m_console(console)
        , m_bridge(host::journal::JournalFile::atDefaultLocation())
        , m_service(m_engine.messenger())
        , m_recordingDateOptions(std::move(recordingDateOptions))
        , m_targets(targets) {
        engine::MethodChannel(core::protocol::channelName, m_engine.messenger())
            .setMethodCallHandler([bridge = &m_bridge](const engine::MethodCall& call,
                                                       const engine::MethodResult& result) {
                bridge->handleMethodCall(call, result);
            });
    }

    // The shift of the camera's clock every movie is planned with, given or found from the anchor
    // movie's true time. False, with the reason on standard error, for an anchor that cannot be
    // read or names no recording date: then nothing else is done.
    QCoro::Task<bool> takeShift(Options options);
    QCoro::Task<> inspect(QStringList movies, bool json);
    QCoro::Task<> fix(QStringList movies, bool dryRun);
    QCoro::Task<> undo(QString batchId, QString path);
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
    bool badUsage() const { return m_badUsage; }

    void showProgress(const QString& doing, qsizetype done, qsizetype total);
    // Movies found in folders are taken only as the files found there.
    void setFound(const QList<core::FoundMovie>& movies) {
        for (const core::FoundMovie& movie : movies) {
            m_found.insert(movie.path, movie);
        }
    }

private:
    using ReadRecord = std::function<void(const QString& path, const core::FileRecord&)>;

    // The record as the shift plans it; as read without one, or for a movie it does not move.
    core::FileRecord planned(const core::FileRecord& record) const {
        return m_shift && m_shift->moves(record)
                   ? core::plannedRecord(record, core::RecordingAdjustment{m_shift->shift, {}},
                                         QDateTime::currentDateTimeUtc())
                   : record;
    }

    // Whether a movie that could not be read is handed on, to have its row with the reason, or
    // only reported on standard error.
    enum class Unreadable { Reported, HandedOn };
    // How many movies were taken: fewer than all after Ctrl-C.
    QCoro::Task<qsizetype> readInOrder(QStringList movies, Unreadable unreadable, ReadRecord use);
    // After Ctrl-C: how far the work went, and what became of what it did.
    void reportStop(qsizetype done, qsizetype total, const QString& outcome = {});
    QCoro::Task<std::optional<core::FileRecord>> finishRead(PendingRead pending,
                                                            Unreadable unreadable);
    void reportWarnings(const QStringList& warnings);
    void writeBatchLines(const QList<QStringList>& lines);

    Console& m_console;
    // Made before the engine and gone after it: the engine's platform thread calls it until the
    // engine stops.
    host::MetadataBridge m_bridge;
    engine::Engine m_engine;
    core::MetadataService m_service;
    const core::RecordingDateOptions m_recordingDateOptions;
    // What each movie is read for and a fix sets.
    const core::DateTargets m_targets;
    std::optional<core::ShiftReach> m_shift;
    bool m_failed = false;
    bool m_badUsage = false;
    QHash<QString, core::FoundMovie> m_found;
};

// A fix's rows, one per movie in its turn, with a progress line while movies are changed.
class FixRows : public core::BatchObserver {
public:
    FixRows(Runner& runner, RowWriter& writer)
        : m_runner(runner)
        , m_writer(writer) {}

    bool stopping() const override { return interruptionRequested(); }
    bool keeps(const QString& /*path*/) const override { return true; }

    void passedOver(const QString& path, const core::FileRecord& record,
                    core::MovieStatus status) override {
        m_unstorable += status == core::MovieStatus::CannotStore ? 1 : 0;
        m_conflicts += status == core::MovieStatus::Conflict ? 1 : 0;
        m_assumed += status == core::MovieStatus::WouldChange && record.verdict.assumed() ? 1 : 0;
        m_writer.writeRow(MovieRow::of(path, record));
    }

    void progress(int done, int total) override {
        if (done < total) {
            m_runner.showProgress(QStringLiteral("changing"), done, total);
        }
    }

    void changed(const core::ChangeOutcome& outcome) override {
        MovieRow row{outcome.path, outcome.record, core::movieStatus(outcome.record), {}};
        switch (outcome.failure) {
        case core::ChangeOutcome::Failure::None:
            break;
        case core::ChangeOutcome::Failure::Error:
            row.failure = outcome.failureText;
            break;
        case core::ChangeOutcome::Failure::StillDiffers:
            // The record's sentence, without its full stop, as the other failures read here.
            row.failure = outcome.record.changeFailure;
            row.failure.chop(row.failure.endsWith(u'.') ? 1 : 0);
            break;
        }
        m_refused += row.status == core::MovieStatus::Changed ? 0 : 1;
        m_assumed +=
            row.status == core::MovieStatus::Changed && outcome.record.verdict.assumed() ? 1 : 0;
        ++m_changeCount;
        m_writer.writeRow(row);
    }

    // Movies whose change was refused or did not hold, and those whose volume cannot store a date.
    qsizetype refused() const { return m_refused; }
    qsizetype unstorable() const { return m_unstorable; }
    // Movies left as they are because dates in them disagree: the user has to choose.
    qsizetype conflicts() const { return m_conflicts; }
    // Movies changed (or, in a dry run, that would be) to a date that rests on an assumption.
    qsizetype assumed() const { return m_assumed; }
    // Movies whose change was tried, whatever it came to.
    qsizetype changeCount() const { return m_changeCount; }

private:
    Runner& m_runner;
    RowWriter& m_writer;
    qsizetype m_refused = 0;
    qsizetype m_unstorable = 0;
    qsizetype m_conflicts = 0;
    qsizetype m_assumed = 0;
    qsizetype m_changeCount = 0;
};

// Reads are sent ahead and taken in the movies' order, and everything a read has to say (its row,
// a failure, a warning) is said when it is taken, so the output is that of one read after another.
// The channel answers in call order, so taking them in order waits only for the platform thread.
// They are sent together once half of those in flight are taken, and their answers come back
// together: the two threads hand over half of them at a time rather than one read at a time,
// while the other half keeps the platform thread busy.
// On Ctrl-C no further read is sent or taken; those still in flight are awaited and dropped.
QCoro::Task<qsizetype> Runner::readInOrder(QStringList movies, Unreadable unreadable,
                                           ReadRecord use) {
    std::deque<PendingRead> inFlight;
    qsizetype sent = 0;
    qsizetype taken = 0;
    for (; taken < movies.size() && !interruptionRequested(); ++taken) {
        if (sent - taken <= readsInFlight / 2) {
            const auto together = m_service.callsTogether();
            for (; sent < movies.size() && sent - taken < readsInFlight; ++sent) {
                inFlight.push_back({movies.at(sent),
                                    m_service.extractMetadata(movies.at(sent),
                                                              m_recordingDateOptions, m_targets)});
            }
        }
        showProgress(QStringLiteral("reading"), taken, movies.size());
        PendingRead next = std::move(inFlight.front());
        inFlight.pop_front();
        const QString path = next.path;
        auto finishing = finishRead(std::move(next), unreadable);
        const std::optional<core::FileRecord> fileRecord = co_await finishing;
        if (interruptionRequested()) {
            break;
        }
        if (fileRecord) {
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
    co_return taken;
}

// A movie that cannot be read is a failure, its reason on standard error; it has a row only when
// it is handed on.
QCoro::Task<std::optional<core::FileRecord>> Runner::finishRead(PendingRead pending,
                                                                Unreadable unreadable) {
    const QString& path = pending.path;
    QString failure;
    try {
        core::FileRecord fileRecord = co_await pending.extract;
        // The channel answers a movie it cannot read like one without metadata, and says why.
        if (fileRecord.unreadableReason) {
            reportFailure(path, *fileRecord.unreadableReason);
            co_return unreadable == Unreadable::HandedOn ? std::optional(std::move(fileRecord))
                                                         : std::nullopt;
        }
        const auto found = m_found.constFind(path);
        if (found != m_found.cend() && !found->wasRead(fileRecord.fileIdentity)) {
            reportFailure(path, core::FoundMovie::notTheFileFoundReason());
            co_return std::nullopt;
        }
        // A limit reached may hide the recording date: say so rather than let it pass for a movie
        // without one. A warning, not a failure.
        for (const QString& limit : std::as_const(fileRecord.limits)) {
            m_console.writeError(QStringLiteral("%1: %2: warning: %3")
                                     .arg(programName, displayText(path), displayText(limit)));
        }
        co_return fileRecord;
    } catch (const core::DateFormatError& error) {
        // The movie was read; only its date could not be: a row that says so, with the text.
        failure = QString::fromUtf8(error.what());
        if (unreadable == Unreadable::HandedOn) {
            reportFailure(path, failure);
            core::FileRecord dateless;
            dateless.unreadableReason =
                QStringLiteral("The recording date could not be read: ") + failure;
            co_return dateless;
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    reportFailure(path, failure);
    co_return std::nullopt;
}

QCoro::Task<> Runner::inspect(QStringList movies, bool json) {
    const bool shifted = m_shift.has_value();
    const std::unique_ptr<RowWriter> writer =
        json ? RowWriter::jsonLines(m_console, m_recordingDateOptions.otherDates, shifted)
             : RowWriter::table(m_console, Command::Inspect, m_targets.modificationTime, shifted,
                                m_recordingDateOptions.otherDates);
    // Each movie has its row, one that could not be read too, with the reason.
    const qsizetype total = movies.size();
    qsizetype withOtherDates = 0;
    auto reading = readInOrder(
        std::move(movies), Unreadable::HandedOn,
        [this, &writer, &withOtherDates](const QString& path, const core::FileRecord& record) {
            withOtherDates += !record.recording && (record.suggestedRecordingDate.isValid() ||
                                                    !record.unzonedRecordingStr.isEmpty())
                                  ? 1
                                  : 0;
            writer->writeRow(MovieRow::of(path, planned(record)));
        });
    const qsizetype taken = co_await reading;
    m_console.clearProgress();
    if (interruptionRequested()) {
        reportStop(taken, total);
    } else if (withOtherDates > 0) {
        // Most phones and cameras write no recording date with its zone; what they write instead is
        // read only when asked.
        m_console.writeError(QStringLiteral("%1: %2 of %3 movies name no recording date with its "
                                            "zone but carry other dates: --fallback decides from "
                                            "those")
                                 .arg(programName)
                                 .arg(withOtherDates)
                                 .arg(taken));
    }
}

// Like the application's batch: every movie is read first, and then the batch plans and changes
// them from those records.
QCoro::Task<> Runner::fix(QStringList movies, bool dryRun) {
    QList<std::pair<QString, core::FileRecord>> records;
    const qsizetype total = movies.size();
    auto reading =
        readInOrder(std::move(movies), Unreadable::Reported,
                    [this, &records](const QString& path, const core::FileRecord& record) {
                        records.append({path, planned(record)});
                    });
    const qsizetype taken = co_await reading;
    if (interruptionRequested()) {
        m_console.clearProgress();
        reportStop(taken, total, QStringLiteral("nothing was changed"));
        co_return;
    }
    const std::unique_ptr<RowWriter> writer =
        RowWriter::table(m_console, Command::Fix, m_targets.modificationTime, m_shift.has_value(),
                         m_recordingDateOptions.otherDates);
    FixRows rows(*this, *writer);
    auto changing = core::changeBatch(
        m_service, std::move(records),
        core::BatchOptions{m_recordingDateOptions, dryRun, m_targets,
                           m_shift ? std::optional(m_shift->shift) : std::nullopt},
        rows);
    const core::BatchResult batch = co_await changing;
    m_console.clearProgress();
    if (interruptionRequested()) {
        reportStop(rows.changeCount(), batch.planned,
                   batch.wroteAny ? QStringLiteral("`%1 undo` puts them back").arg(programName)
                                  : QStringLiteral("nothing was changed"));
        co_return;
    }
    // A movie whose volume cannot store the date was asked for and not done, like a refused one;
    // a dry run says the same of the same movies, so that both end alike.
    const qsizetype notChanged = rows.refused() + rows.unstorable();
    if (notChanged > 0) {
        m_failed = true;
        m_console.writeError(QStringLiteral("%1: %2 of %3 movies %4")
                                 .arg(programName)
                                 .arg(notChanged)
                                 .arg(batch.planned + rows.unstorable())
                                 .arg(dryRun ? QStringLiteral("cannot be changed")
                                             : QStringLiteral("could not be changed")));
    }
    // Counted apart from the changes the movies' own dates confirm: these are worth a look.
    if (rows.assumed() > 0) {
        m_console.writeError(
            QStringLiteral("%1: %2 of the dates %3 rest on an assumption (status \"%4 (assumed)\")")
                .arg(programName)
                .arg(rows.assumed())
                .arg(dryRun ? QStringLiteral("that would be written") : QStringLiteral("written"))
                .arg(dryRun ? QStringLiteral("would change") : QStringLiteral("changed")));
    }
    // A conflict is a movie whose dates may well be wrong and were left so: a script has to know.
    if (rows.conflicts() > 0) {
        m_failed = true;
        m_console.writeError(
            QStringLiteral("%1: %2 %3 left as %4: dates in %5 disagree")
                .arg(programName)
                .arg(rows.conflicts())
                .arg(rows.conflicts() == 1 ? QStringLiteral("movie was")
                                           : QStringLiteral("movies were"))
                .arg(rows.conflicts() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"))
                .arg(rows.conflicts() == 1 ? QStringLiteral("it") : QStringLiteral("each")));
    }
}

void Runner::reportStop(qsizetype done, qsizetype total, const QString& outcome) {
    m_console.writeError(QStringLiteral("%1: Stopped after %2 of %3%4")
                             .arg(programName)
                             .arg(done)
                             .arg(total)
                             .arg(outcome.isEmpty() ? QString() : QStringLiteral("; ") + outcome));
}

QCoro::Task<> Runner::listBatches() {
    QString failure;
    try {
        auto listing = m_service.listBatches();
        const core::BatchList list = co_await listing;
        reportWarnings(list.warnings);
        QList<QStringList> lines;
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
            if (batch.shift) {
                state += QStringLiteral("%1shifted by %2")
                             .arg(state.isEmpty() ? QString() : QStringLiteral(", "),
                                  batch.shift->text());
            }
            QStringList folders = foldersOf(batch);
            for (QString& folder : folders) {
                folder = displayText(folder);
            }
            lines << QStringList{
                displayText(batch.id), localTimeText(batch.startedAt),
                QStringLiteral("%1 of %2 changed").arg(batch.changedCount).arg(batch.fileCount),
                state.isEmpty() ? QStringLiteral("-") : state,
                folders.isEmpty() ? QStringLiteral("-") : folders.join(QStringLiteral(", "))};
        }
        writeBatchLines(lines);
        co_return;
    } catch (const core::ServiceError& error) {
        failure = error.message();
    }
    reportError(failure);
}

// Under a header and aligned to the widest entry on a terminal; separated by tabs otherwise.
void Runner::writeBatchLines(const QList<QStringList>& lines) {
    if (!m_console.outputIsTerminal()) {
        for (const QStringList& line : lines) {
            m_console.writeResult(line.join(u'\t'));
        }
        return;
    }
    const QList<QStringList> all =
        QList<QStringList>{{QStringLiteral("BATCH"), QStringLiteral("BEGUN"),
                            QStringLiteral("CHANGED"), QStringLiteral("STATE"),
                            QStringLiteral("FOLDERS")}} +
        lines;
    QList<qsizetype> widths(all.first().size(), 0);
    for (const QStringList& line : all) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            widths[i] = std::max(widths[i], line.at(i).size());
        }
    }
    for (const QStringList& line : all) {
        QString text;
        for (qsizetype i = 0; i < line.size(); ++i) {
            text += i + 1 < line.size() ? line.at(i).leftJustified(widths[i] + 2) : line.at(i);
        }
        m_console.writeResult(text);
    }
}

QCoro::Task<bool> Runner::takeShift(Options options) {
    if (options.shift) {
        m_shift = core::ShiftReach{*options.shift, std::nullopt};
    }
    if (!options.anchorTime) {
        co_return true;
    }
    QString problem;
    try {
        auto reading = m_service.extractMetadata(options.anchorPath, m_recordingDateOptions);
        const core::FileRecord anchor = co_await reading;
        m_shift = core::ShiftReach::anchoredOn(anchor, *options.anchorTime);
        if (m_shift) {
            if (m_shift->camera && m_shift->shift.seconds != 0) {
                m_console.writeError(
                    QStringLiteral("%1: --anchor: the shift moves only the movies from %2")
                        .arg(programName, displayText(*m_shift->camera, maxMessageLength)));
            }
            co_return true;
        }
        problem = anchor.unreadableReason.value_or(
            QStringLiteral("it has no recording date to anchor the others on"));
    } catch (const std::exception& error) {
        problem = QString::fromUtf8(error.what());
    }
    m_console.writeError(QStringLiteral("%1: --anchor: %2: %3")
                             .arg(programName, displayText(options.anchorPath),
                                  displayText(problem, maxMessageLength)));
    m_badUsage = true;
    co_return false;
}

// One line per file: what was done with it and, when it was left alone, why. Without a batch id the
// batch taken is said first, so that nobody undoes another folder's batch unawares.
QCoro::Task<> Runner::undo(QString batchId, QString path) {
    QString failure;
    try {
        auto listing = m_service.listBatches();
        const core::BatchList list = co_await listing;
        std::optional<core::BatchSummary> chosen;
        if (batchId.isEmpty()) {
            if (const core::BatchSummary* newest = batchToUndo(list.batches, path)) {
                chosen = *newest;
            } else if (!path.isEmpty()) {
                reportError(QStringLiteral("The journal holds no batch to undo that changed %1")
                                .arg(displayText(path)));
                co_return;
            }
            if (chosen) {
                const QStringList folders = foldersOf(*chosen);
                m_console.writeError(QStringLiteral("%1: undoing batch %2, begun %3, in %4")
                                         .arg(programName, displayText(chosen->id),
                                              localTimeText(chosen->startedAt),
                                              displayText(folders.join(QStringLiteral(", ")))));
                batchId = chosen->id;
            }
        } else {
            for (const core::BatchSummary& batch : list.batches) {
                if (batch.id == batchId) {
                    chosen = batch;
                }
            }
        }
        auto undoing = m_service.undoBatch(batchId);
        const core::UndoReport report = co_await undoing;
        reportWarnings(report.warnings);
        int restored = 0;
        for (const core::UndoneFile& file : report.files) {
            if (file.result == core::UndoneFile::Result::Restored) {
                ++restored;
                m_console.writeResult(QStringLiteral("restored\t%1").arg(displayText(file.path)));
            } else if (file.result == core::UndoneFile::Result::Unchanged) {
                m_console.writeResult(QStringLiteral("unchanged\t%1").arg(displayText(file.path)));
            } else {
                reportFailure(file.path, file.reason);
            }
        }
        m_console.writeError(QStringLiteral("%1: %2 of %3 %4 of batch %5 put back (as batch %6)")
                                 .arg(programName)
                                 .arg(restored)
                                 .arg(report.files.size())
                                 .arg(chosen ? datesOf(*chosen) : QStringLiteral("creation dates"),
                                      displayText(report.batchId),
                                      displayText(report.undoBatchId)));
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
        if (options.command != Command::Undo) {
            auto shifting = runner.takeShift(options);
            const bool shiftTaken = co_await shifting;
            if (!shiftTaken) {
                done = true;
                loop.quit();
                co_return;
            }
        }
        if (options.command == Command::Inspect) {
            auto inspecting = runner.inspect(std::move(movies), options.json);
            co_await inspecting;
        } else if (options.command == Command::Undo && options.list) {
            auto listing = runner.listBatches();
            co_await listing;
        } else if (options.command == Command::Undo) {
            auto undoing = runner.undo(options.batchId, options.undoPath);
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

int run(const QList<QByteArray>& arguments, Console& console) {
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (std::holds_alternative<HelpRequest>(parsed)) {
        console.writeResult(helpText().trimmed());
        return 0;
    }
    if (std::holds_alternative<VersionRequest>(parsed)) {
        console.writeResult(versionText());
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
    // The originals' folders are listed once, before any movie is read.
    const std::shared_ptr<core::OriginalMovies> originals =
        options.datesFrom.isEmpty()
            ? nullptr
            : std::make_shared<core::OriginalMovies>(options.datesFrom, options.extensions);
    Runner runner(console, core::RecordingDateOptions{options.otherDates, originals},
                  core::DateTargets{true, options.modificationTime, options.inMovie});
    if (originals) {
        for (const core::SearchProblem& problem : originals->problems()) {
            runner.reportFailure(problem.path, problem.reason);
        }
    }
    const core::SearchResult found =
        core::MovieSearch(options.extensions, core::MovieSearch::Depth::Subfolders)
            .find(options.paths);
    for (const QString& name : options.namesNotUtf8) {
        runner.reportFailure(name, core::MovieSearch::nameNotUtf8Reason());
    }
    for (const core::SearchProblem& problem : found.problems) {
        runner.reportFailure(problem.path, problem.reason);
    }
    // Asked to work on a folder, silence would read as "all done".
    for (const QString& folder : found.foldersWithoutMovies) {
        runner.reportError(QStringLiteral("No movies found in %1").arg(displayText(folder)));
    }
    runner.setFound(found.movies);
    QStringList movies;
    for (const core::FoundMovie& movie : found.movies) {
        movies << movie.path;
    }
    QEventLoop loop;
    bool done = false;
    const QCoro::Task<> work = runToEnd(runner, options, movies, loop, done);
    if (!done) {
        loop.exec();
    }
    if (interruptionRequested()) {
        return interruptedExitCode;
    }
    if (runner.badUsage()) {
        return 2;
    }
    return runner.failed() ? 1 : 0;
}

} // namespace dalvane::cli
