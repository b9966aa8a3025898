#include "ui/controller/main_view_controller.h"

#include "core/change_batch.h"
#include "core/date_time.h"
#include "core/file_record.h"
#include "core/messages.h"
#include "core/metadata_service.h"
#include "core/movie_types.h"
#include "core/original_movies.h"
#include "core/planned_record.h"
#include "core/service_errors.h"
#include "plugins/open_file_dialog/open_file_dialog.h"
#include "state/service_container.h"
#include "state/transient_notifications.h"
#include "ui/controller/movie_files.h"
#include "ui/controller/open_requests.h"
#include "ui/controller/time_zones.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace dalvane::ui {

namespace {

Q_LOGGING_CATEGORY(lcSelection, "dalvane.selection", QtInfoMsg)

void notify(const QString& title, const QString& message) {
    state::TransientNotifications::instance().show(title, message);
}

// The limit's word on the movies a pick left out: each by name, or the first few and how many more.
QString limitText(int maxFiles, const QStringList& leftOut) {
    constexpr qsizetype named = 3;
    QString limit = QStringLiteral("You can select up to %1 files only.").arg(maxFiles);
    if (leftOut.isEmpty()) {
        return limit;
    }
    QStringList names;
    for (const QString& path : leftOut.mid(0, named)) {
        names << path.mid(path.lastIndexOf(u'/') + 1);
    }
    const QString more = leftOut.size() > named
                             ? QStringLiteral(" and %1 more").arg(leftOut.size() - named)
                             : QString();
    return QStringLiteral("%1 Not added: %2%3.").arg(limit, names.join(QStringLiteral(", ")), more);
}

// How often, and how far apart, the journal is asked for the last batch at start-up.
constexpr int journalAttempts = 20;
constexpr int journalRetryMs = 250;

const QString otherDatesSetting = QStringLiteral("recordingDates/movieHeaderFallback");
const QString modificationTimeSetting = QStringLiteral("changes/modificationTime");
const QString inMovieSetting = QStringLiteral("changes/inMovie");

QSettings settings() {
    return QSettings(QStringLiteral("Dalvane"), QStringLiteral("Dalvane"));
}

// The dates a batch puts back or an undo put back, counted: "2 creation dates", "1 modification
// time", "the creation dates and modification times of 2 movies".
QString datesCounted(qsizetype count, const core::BatchSummary& batch) {
    if (batch.setsMovieHeader) {
        return count == 1 ? QStringLiteral("1 date") : QStringLiteral("%1 dates").arg(count);
    }
    if (batch.setsCreationDate && batch.setsModificationTime) {
        return count == 1 ? QStringLiteral("the creation date and modification time of 1 movie")
                          : QStringLiteral("the creation dates and modification times of %1 movies")
                                .arg(count);
    }
    if (batch.setsModificationTime) {
        return count == 1 ? QStringLiteral("1 modification time")
                          : QStringLiteral("%1 modification times").arg(count);
    }
    return count == 1 ? QStringLiteral("1 creation date")
                      : QStringLiteral("%1 creation dates").arg(count);
}

// One line for a whole undo: how many dates are back and, for the others, the file and why.
QString undoSummary(const core::UndoReport& report, const core::BatchSummary& batch) {
    int restored = 0;
    QStringList notRestored;
    for (const core::UndoneFile& file : report.files) {
        if (file.result == core::UndoneFile::Result::Restored) {
            ++restored;
        } else if (file.result != core::UndoneFile::Result::Unchanged) {
            const QString name = file.path.mid(file.path.lastIndexOf(u'/') + 1);
            notRestored << QStringLiteral("%1 (%2)").arg(name, file.reason);
        }
    }
    // A movie found with its old date already is neither.
    const qsizetype total = restored + notRestored.size();
    if (notRestored.isEmpty()) {
        return QStringLiteral("Put back %1.").arg(datesCounted(restored, batch));
    }
    return QStringLiteral("Put back %1 of %2. Not put back: %3")
        .arg(QString::number(restored), datesCounted(total, batch),
             notRestored.join(QStringLiteral("; ")));
}

// What a shift does, before it is applied.
QString shiftSentence(const core::ClockShift& shift) {
    if (shift.seconds == 0) {
        return QStringLiteral("Shift: none; the recording dates stay as they are.");
    }
    // The spoken form without its sign: "later" or "earlier" says which way.
    return QStringLiteral("Shift: %1 (%2 %3).")
        .arg(shift.text(), shift.spokenText().mid(2),
             shift.seconds > 0 ? QStringLiteral("later") : QStringLiteral("earlier"));
}

// One notification for all the movies of a batch that could not be changed: the reason when they
// share it, the movie too when it is the only one; each row keeps its own reason.
QString failureSummary(const QList<std::pair<QString, QString>>& failures, int planned) {
    const QString& reason = failures.first().second;
    const bool oneReason = std::ranges::all_of(
        failures, [&reason](const auto& failure) { return failure.second == reason; });
    if (failures.size() == 1) {
        const QString& path = failures.first().first;
        return QStringLiteral("%1 could not be changed: %2")
            .arg(path.mid(path.lastIndexOf(u'/') + 1), core::asSentence(reason));
    }
    return oneReason ? QStringLiteral("%1 of %2 movies could not be changed: %3")
                           .arg(failures.size())
                           .arg(planned)
                           .arg(core::asSentence(reason))
                     : QStringLiteral("%1 of %2 movies could not be changed; each movie says why.")
                           .arg(failures.size())
                           .arg(planned);
}

} // namespace

MainViewController::MainViewController(QObject* parent)
    : QObject(parent)
    , m_files(new SelectedFiles(this))
    , m_metadataService(state::ServiceContainer::instance().find<core::MetadataService>()) {
    m_recordingDateOptions.otherDates = settings().value(otherDatesSetting, false).toBool();
    m_targets.modificationTime = settings().value(modificationTimeSetting, false).toBool();
    m_targets.movieHeader = settings().value(inMovieSetting, false).toBool();
    connect(m_files, &state::ObservableOrderedMap::changed, this,
            &MainViewController::filesChanged);
    connect(this, &MainViewController::filesChanged, this, &MainViewController::datesChanged);
    connect(this, &MainViewController::modificationTimeChanged, this,
            &MainViewController::datesChanged);
    new OpenRequests([this](const QStringList& paths) { addOpened(paths); }, this);
    // Once the event loop runs: the last batch of an earlier run can still be undone from here.
    QMetaObject::invokeMethod(
        this, [this] { offerUndoOfJournaledBatch(journalAttempts); }, Qt::QueuedConnection);
}

MainViewController* MainViewController::create(QQmlEngine* /*qmlEngine*/, QJSEngine* jsEngine) {
    try {
        state::ServiceContainer& container = state::ServiceContainer::instance();
        MainViewController& controller =
            container.isRegistered<MainViewController>()
                ? container.find<MainViewController>()
                : container.put(std::make_unique<MainViewController>(nullptr));
        QJSEngine::setObjectOwnership(&controller, QJSEngine::CppOwnership);
        return &controller;
    } catch (const std::exception& failure) {
        jsEngine->throwError(QStringLiteral("The main screen has no controller: %1")
                                 .arg(QString::fromUtf8(failure.what())));
        return nullptr;
    }
}

int MainViewController::changeableCount() const {
    int count = 0;
    for (int row = 0; row < m_files->count(); ++row) {
        count += m_files->valueAt(row).verdict.canChangeAnyDate() ? 1 : 0;
    }
    return count;
}

core::DateTargets MainViewController::datesToChange() const {
    core::DateTargets dates{false, false};
    for (int row = 0; row < m_files->count(); ++row) {
        const core::MovieVerdict verdict = m_files->valueAt(row).verdict;
        dates.creationDate = dates.creationDate || verdict.creationDate.canChange;
        dates.modificationTime = dates.modificationTime ||
                                 (verdict.modificationTime && verdict.modificationTime->canChange);
    }
    // Nothing to change yet: what the switch asks for.
    if (!dates.creationDate && !dates.modificationTime) {
        return m_targets;
    }
    return dates;
}

QString MainViewController::datesTitle() const {
    const core::DateTargets dates = datesToChange();
    if (dates.creationDate && dates.modificationTime) {
        return QStringLiteral("Creation Date and Modification Time");
    }
    return dates.modificationTime ? QStringLiteral("Modification Time")
                                  : QStringLiteral("Creation Date");
}

QString MainViewController::datesText() const {
    const core::DateTargets dates = datesToChange();
    if (dates.creationDate && dates.modificationTime) {
        return QStringLiteral("creation dates and modification times");
    }
    return dates.modificationTime ? QStringLiteral("modification times")
                                  : QStringLiteral("creation dates");
}

void MainViewController::setOtherDates(bool on) {
    if (on == m_recordingDateOptions.otherDates) {
        return;
    }
    m_recordingDateOptions.otherDates = on;
    settings().setValue(otherDatesSetting, on);
    // The candidates chosen were among the dates the switch brought in or left out.
    m_adjustments.forgetChoices();
    emit otherDatesChanged();
    readAllAgain();
}

void MainViewController::setDatesFromFolder(const QString& folder) {
    if (folder == m_datesFromFolder) {
        return;
    }
    m_datesFromFolder = folder;
    m_recordingDateOptions.originals =
        folder.isEmpty()
            ? nullptr
            : std::make_shared<core::OriginalMovies>(QStringList{folder}, core::movieExtensions());
    // The candidates chosen were among the dates the originals brought in or left out.
    m_adjustments.forgetChoices();
    emit datesFromFolderChanged();
    readAllAgain();
}

void MainViewController::takeDatesFrom(const QUrl& folder) {
    if (folder.isLocalFile()) {
        setDatesFromFolder(folder.toLocalFile());
    }
}

void MainViewController::setModificationTime(bool on) {
    if (on == m_targets.modificationTime) {
        return;
    }
    m_targets.modificationTime = on;
    settings().setValue(modificationTimeSetting, on);
    emit modificationTimeChanged();
    readAllAgain();
}

void MainViewController::setInMovie(bool on) {
    if (on == m_targets.movieHeader) {
        return;
    }
    m_targets.movieHeader = on;
    settings().setValue(inMovieSetting, on);
    emit inMovieChanged();
    readAllAgain();
}

void MainViewController::readAllAgain() {
    // The rows on the screen must show what the switches now say.
    const QStringList paths = m_files->keys();
    for (const QString& path : paths) {
        storeWhenRead({path, std::nullopt}, Reading::Again);
    }
}

QCoro::Task<> MainViewController::selectFiles() {
    open_file_dialog::OpenFilesRequest request;
    // Every movie type Dalvane reads first: the dialog starts on it unless the user chose another.
    request.groups = {{QStringLiteral("Movies"), MovieFiles::extensions()},
                      {QStringLiteral("MOV"), {QStringLiteral("mov")}}};
    request.allowMultiple = true;
    request.allowFolders = false;
    auto dialog = open_file_dialog::OpenFileDialog::openFiles(request);
    const QStringList chosen = co_await dialog;
    if (chosen.isEmpty()) {
        co_return;
    }
    addFiles(chosen);
}

void MainViewController::addFiles(QStringList paths) {
    QList<core::FoundMovie> movies;
    for (const QString& path : std::as_const(paths)) {
        movies.append({path, std::nullopt});
    }
    addFound(std::move(movies));
}

void MainViewController::addFound(QList<core::FoundMovie> movies) {
    const int selected = m_files->count();
    if (selected + movies.size() > m_maxFiles) {
        const qsizetype kept = std::max(0, m_maxFiles - selected);
        // A movie already selected is not missing from the list.
        QStringList leftOut;
        for (const core::FoundMovie& movie : movies.mid(kept)) {
            if (!m_files->contains(movie.path)) {
                leftOut << movie.path;
            }
        }
        notify(QStringLiteral("Limit"), limitText(m_maxFiles, leftOut));
        movies = movies.mid(0, kept);
    }
    for (const core::FoundMovie& movie : std::as_const(movies)) {
        storeWhenRead(movie, Reading::Added);
    }
}

void MainViewController::addDropped(const QList<QUrl>& urls) {
    const QList<core::FoundMovie> movies = MovieFiles::among(urls);
    if (!movies.isEmpty()) {
        addFound(movies);
    }
}

void MainViewController::addOpened(const QStringList& paths) {
    const QList<core::FoundMovie> movies = MovieFiles::among(paths);
    if (!movies.isEmpty()) {
        addFound(movies);
    }
}

QCoro::Task<> MainViewController::storeWhenRead(core::FoundMovie movie, Reading reading) {
    const QPointer<MainViewController> self(this);
    const QString& path = movie.path;
    try {
        auto read = m_metadataService.extractMetadata(path, m_recordingDateOptions, m_targets);
        const core::FileRecord record = co_await read;
        // A movie that could not be read has its row and its reason, found in a folder as well as
        // named: nothing of another file can pass for it. One that was read must be the one found.
        if (!record.unreadableReason && !movie.wasRead(record.fileIdentity)) {
            qCDebug(lcSelection) << "Not added:" << path
                                 << core::FoundMovie::notTheFileFoundReason();
            co_return;
        }
        // A movie removed while it was read again stays removed.
        if (self && (reading == Reading::Added || m_files->contains(path))) {
            if (!m_files->contains(path)) {
                selectionChanged();
            }
            storeRead(path, record);
        }
    } catch (const std::exception& error) {
        // The movie is simply not added; the user sees it missing from the list.
        qCDebug(lcSelection) << "Not added:" << path << error.what();
    }
}

void MainViewController::removeFile(const QString& path) {
    m_files->remove(path);
    selectionChanged();
}

bool MainViewController::sharesItsName(const QString& path) const {
    const QStringView name = QStringView(path).mid(path.lastIndexOf(u'/') + 1);
    const QStringList paths = m_files->keys();
    return std::ranges::any_of(paths, [&path, name](const QString& other) {
        return other != path && QStringView(other).mid(other.lastIndexOf(u'/') + 1) == name;
    });
}

// The window's view of a batch: a movie taken out of the selection while the batch runs is left
// alone, each result is stored in its row, and a failure is said in a notification too. Lives in
// the batch's own frame, so that it outlives a controller that goes while the batch runs.
class MainViewController::BatchRows : public core::BatchObserver {
public:
    explicit BatchRows(MainViewController* controller)
        : m_controller(controller) {}

    bool stopping() const override {
        return m_controller.isNull() || m_controller->m_stopRequested;
    }
    bool keeps(const QString& path) const override {
        return m_controller && m_controller->m_files->contains(path);
    }
    void passedOver(const QString& /*path*/, const core::FileRecord& /*record*/,
                    core::MovieStatus /*status*/) override {}
    void progress(int done, int total) override {
        if (m_controller) {
            m_controller->setBatchProgress(done, total);
        }
    }

    void changed(const core::ChangeOutcome& outcome) override {
        if (!m_controller) {
            return;
        }
        m_changed += outcome.failure == core::ChangeOutcome::Failure::None ? 1 : 0;
        if (outcome.failure != core::ChangeOutcome::Failure::None) {
            m_failures.append({outcome.path, outcome.record.changeFailure});
        }
        // A change that set nothing keeps the row's record; one that set a date shows the movie
        // as read again, which says which date now holds.
        if (outcome.failure == core::ChangeOutcome::Failure::Error && !outcome.written) {
            m_controller->storeFailure(outcome.path, outcome.record.changeFailure);
        } else if (m_controller->m_files->contains(outcome.path)) {
            m_controller->storeRead(outcome.path, outcome.record);
        }
    }

    int changedCount() const { return m_changed; }
    // Each movie that could not be changed, with why in a user's words.
    const QList<std::pair<QString, QString>>& failures() const { return m_failures; }

private:
    QPointer<MainViewController> m_controller;
    int m_changed = 0;
    QList<std::pair<QString, QString>> m_failures;
};

QCoro::Task<> MainViewController::changeDates() {
    if (busy()) {
        co_return;
    }
    const QPointer<MainViewController> self(this);
    QList<std::pair<QString, core::FileRecord>> records;
    for (int row = 0; row < m_files->count(); ++row) {
        records.append({m_files->keyAt(row), m_files->valueAt(row)});
    }
    BatchRows rows(this);
    const core::ClockShift& shift = m_adjustments.shift();
    auto changing = core::changeBatch(
        m_metadataService, std::move(records),
        core::BatchOptions{m_recordingDateOptions, false, m_targets,
                           shift.seconds == 0 ? std::nullopt : std::optional(shift)},
        rows);
    const core::BatchResult batch = co_await changing;
    if (batch.planned == 0) {
        notify(QStringLiteral("Change ") + datesTitle(), QStringLiteral("No files to change."));
        co_return;
    }
    // Gone with its window: nobody is left to tell.
    if (self.isNull()) {
        co_return;
    }
    if (!rows.failures().isEmpty()) {
        notify(QStringLiteral("Error"), failureSummary(rows.failures(), batch.planned));
    }
    const bool stopped = std::exchange(m_stopRequested, false);
    setBatchProgress(0, 0);
    if (batch.wroteAny) {
        setLastBatchId(batch.batchId);
    }
    emit batchEnded(rows.changedCount(), batch.planned, stopped);
}

void MainViewController::stopBatch() {
    m_stopRequested = busy();
}

// A failure keeps the record as it is now and says why.
void MainViewController::storeFailure(const QString& path, const QString& reason) {
    if (!m_files->contains(path)) {
        return;
    }
    core::FileRecord record = m_files->value(path);
    record.changeResult = core::FileRecord::ChangeResult::Failed;
    record.changeFailure = reason;
    storeRead(path, record);
}

void MainViewController::setBatchProgress(int done, int total) {
    m_batchDone = done;
    m_batchTotal = total;
    emit batchChanged();
}

QCoro::Task<> MainViewController::undoLastBatch() {
    const QString batchId = m_lastBatchId;
    if (batchId.isEmpty()) {
        co_return;
    }
    // Gone at once, so that a second press cannot undo the batch before it.
    setLastBatchId(QString());
    const QPointer<MainViewController> self(this);
    core::UndoReport report;
    // Which dates the batch set, for the summary; as this window sets them while it is unknown.
    core::BatchSummary batch;
    batch.setsModificationTime = m_targets.modificationTime;
    batch.setsMovieHeader = m_targets.movieHeader;
    try {
        auto listing = m_metadataService.listBatches();
        const core::BatchList list = co_await listing;
        for (const core::BatchSummary& listed : list.batches) {
            if (listed.id == batchId) {
                batch = listed;
            }
        }
    } catch (const std::exception& error) {
        qCDebug(lcSelection) << "The journal's batches are not known:" << error.what();
    }
    try {
        auto undo = m_metadataService.undoBatch(batchId);
        report = co_await undo;
    } catch (const std::exception& error) {
        notify(QStringLiteral("Error"), QString::fromUtf8(error.what()));
        if (self && m_lastBatchId.isEmpty()) {
            setLastBatchId(batchId);
        }
        co_return;
    }
    // Each selected movie shows what became of it on its row; the notification only sums up.
    for (const core::UndoneFile& file : std::as_const(report.files)) {
        if (!self || !m_files->contains(file.path)) {
            continue;
        }
        try {
            auto reread =
                m_metadataService.extractMetadata(file.path, m_recordingDateOptions, m_targets);
            core::FileRecord record = co_await reread;
            if (file.result == core::UndoneFile::Result::Restored) {
                record.changeResult = core::FileRecord::ChangeResult::Restored;
            } else if (file.result != core::UndoneFile::Result::Unchanged) {
                record.changeResult = core::FileRecord::ChangeResult::NotRestored;
                record.changeFailure = file.reason;
            }
            if (self && m_files->contains(file.path)) {
                storeRead(file.path, record);
            }
        } catch (const std::exception& error) {
            qCDebug(lcSelection) << "Not read again after undo:" << file.path << error.what();
        }
    }
    notify(QStringLiteral("Undo"), undoSummary(report, batch));
}

QCoro::Task<> MainViewController::offerUndoOfJournaledBatch(int attemptsLeft) {
    const QPointer<MainViewController> self(this);
    try {
        auto listing = m_metadataService.listBatches();
        const core::BatchList list = co_await listing;
        // The newest ordinary batch, unless an undo has taken it back already; an undo of an
        // undo is never offered.
        for (auto batch = list.batches.crbegin(); batch != list.batches.crend(); ++batch) {
            if (!batch->undoOf.isEmpty()) {
                continue;
            }
            if (batch->needsUndo && self && m_lastBatchId.isEmpty()) {
                setLastBatchId(batch->id);
            }
            break;
        }
    } catch (const core::ServiceError& error) {
        qCDebug(lcSelection) << "The journal's batches are not known:" << error.what();
        // The window's screen is made before the host installs its handler of the channel: the
        // first calls may find none. Asked again a moment later, the host answers.
        if (self && error.cause() == core::ServiceError::Cause::NoHandler && attemptsLeft > 1) {
            QTimer::singleShot(journalRetryMs, this, [this, attemptsLeft] {
                offerUndoOfJournaledBatch(attemptsLeft - 1);
            });
        }
    } catch (const std::exception& error) {
        qCDebug(lcSelection) << "The journal's batches are not known:" << error.what();
    }
}

void MainViewController::setLastBatchId(const QString& batchId) {
    if (m_lastBatchId != batchId) {
        m_lastBatchId = batchId;
        emit lastBatchIdChanged();
    }
}

void MainViewController::storeRead(const QString& path, const core::FileRecord& read) {
    core::FileRecord shown =
        core::plannedRecord(read, m_adjustments.of(path, read), QDateTime::currentDateTimeUtc());
    // The same change would fail the same way: a movie whose change failed is neither counted nor
    // sent again until it is read again.
    if (read.changeResult == core::FileRecord::ChangeResult::Failed) {
        shown.verdict.creationDate.canChange = false;
        if (shown.verdict.modificationTime) {
            shown.verdict.modificationTime->canChange = false;
        }
    }
    m_files->store(path, shown);
}

void MainViewController::replan() {
    const QStringList paths = m_files->keys();
    for (const QString& path : paths) {
        storeRead(path, m_files->value(path));
    }
    emit adjustmentsChanged();
}

void MainViewController::selectionChanged() {
    if (m_adjustments.hasChoices()) {
        m_adjustments.forgetChoices();
        replan();
    }
}

QString MainViewController::shiftText() const {
    const core::ClockShift& shift = m_adjustments.shift();
    return shift.seconds == 0 ? QString() : shift.text();
}

QString MainViewController::shiftScopeText() const {
    if (m_adjustments.shift().seconds == 0) {
        return {};
    }
    const std::optional<QString>& camera = m_adjustments.camera();
    return camera ? QStringLiteral("Moves the movies from %1.").arg(*camera)
                  : QStringLiteral("Moves every selected movie.");
}

void MainViewController::setShift(bool later, int hours, int minutes, int seconds) {
    const qint64 length = qint64{hours} * 3600 + qint64{minutes} * 60 + seconds;
    m_adjustments.setShift({core::ClockShift{later ? length : -length}, std::nullopt});
    replan();
}

void MainViewController::setShiftBetweenZones(int cameraOffsetMinutes, int trueOffsetMinutes) {
    m_adjustments.setShift(
        {core::ClockShift::betweenZones(cameraOffsetMinutes * 60, trueOffsetMinutes * 60),
         std::nullopt});
    replan();
}

std::variant<core::ShiftReach, QString>
MainViewController::anchorShift(const QString& path, const QString& trueTime) const {
    const std::optional<core::AnchorTime> anchor = core::AnchorTime::fromText(trueTime.trimmed());
    if (!anchor) {
        return QStringLiteral("Give the time as YYYY-MM-DDTHH:MM:SS, such as "
                              "2024-05-01T09:30:00, optionally followed by its offset (+02:00).");
    }
    const core::FileRecord read = m_files->value(path);
    // Its recording date as the plan has it before any shift: a chosen candidate counts.
    const core::RecordingAdjustment chosen{core::ClockShift{}, m_adjustments.of(path, read).chosen};
    const core::FileRecord recorded =
        core::plannedRecord(read, chosen, QDateTime::currentDateTimeUtc());
    const std::optional<core::ShiftReach> reach = core::ShiftReach::anchoredOn(recorded, *anchor);
    if (!m_files->contains(path) || !reach) {
        return QStringLiteral("This movie has no recording date to start from.");
    }
    return *reach;
}

QString MainViewController::anchorOn(const QString& path, const QString& trueTime) {
    const std::variant<core::ShiftReach, QString> reach = anchorShift(path, trueTime);
    if (const auto* problem = std::get_if<QString>(&reach)) {
        return *problem;
    }
    m_adjustments.setShift(std::get<core::ShiftReach>(reach));
    replan();
    return {};
}

QDateTime MainViewController::zoneMoment() const {
    for (int row = 0; row < m_files->count(); ++row) {
        if (const std::optional<core::RecordingDate>& recorded = m_files->valueAt(row).recording) {
            return recorded->instant;
        }
    }
    return QDateTime::currentDateTimeUtc();
}

QStringList MainViewController::zoneNames() const {
    return TimeZones(zoneMoment()).labels();
}

int MainViewController::systemZoneIndex() const {
    return TimeZones(zoneMoment()).systemIndex();
}

void MainViewController::setShiftBetweenZoneNames(int cameraIndex, int trueIndex) {
    const TimeZones zones(zoneMoment());
    setShiftBetweenZones(zones.offsetMinutes(cameraIndex), zones.offsetMinutes(trueIndex));
}

QString MainViewController::shiftPreview(bool later, int hours, int minutes, int seconds) const {
    const qint64 length = qint64{hours} * 3600 + qint64{minutes} * 60 + seconds;
    return shiftSentence(core::ClockShift{later ? length : -length});
}

QString MainViewController::zoneShiftPreview(int cameraIndex, int trueIndex) const {
    const TimeZones zones(zoneMoment());
    return shiftSentence(core::ClockShift::betweenZones(zones.offsetMinutes(cameraIndex) * 60,
                                                        zones.offsetMinutes(trueIndex) * 60));
}

QString MainViewController::anchorShiftPreview(const QString& path, const QString& trueTime) const {
    const std::variant<core::ShiftReach, QString> reach = anchorShift(path, trueTime);
    if (const auto* problem = std::get_if<QString>(&reach)) {
        return *problem;
    }
    return shiftSentence(std::get<core::ShiftReach>(reach).shift);
}

QString MainViewController::recordedZone(const QString& path) const {
    const QString recorded = m_files->value(path).verdict.recordedText;
    const std::optional<int> offset = core::zoneOffsetSeconds(QStringView(recorded).mid(19));
    return offset ? core::utcOffsetText(*offset) : QString();
}

QString MainViewController::anchorScopeText(const QString& path) const {
    const std::optional<QString> camera = m_files->value(path).camera;
    if (!camera) {
        return QStringLiteral("This movie names no camera: the shift moves every selected movie.");
    }
    QList<std::pair<QString, core::FileRecord>> records;
    for (int row = 0; row < m_files->count(); ++row) {
        records.append({m_files->keyAt(row), m_files->value(m_files->keyAt(row))});
    }
    const qsizetype count = core::anchorScope(records, path).size();
    return count == 1 ? QStringLiteral("The shift moves this movie only: no other selected movie "
                                       "is from %1.")
                            .arg(*camera)
                      : QStringLiteral("The shift moves the %1 selected movies from %2.")
                            .arg(count)
                            .arg(*camera);
}

QString MainViewController::recordedLocalTime(const QString& path) const {
    return m_files->value(path).verdict.recordedText.left(19);
}

void MainViewController::clearShift() {
    m_adjustments.clearShift();
    replan();
}

void MainViewController::chooseCandidate(const QString& path, int index) {
    const QList<core::RecordingEvidence> candidates = core::candidatesOf(m_files->value(path));
    m_adjustments.choose(path, index >= 0 && index < candidates.size()
                                   ? std::optional(candidates.at(index))
                                   : std::nullopt);
    replan();
}

void MainViewController::launchSelectFiles() {
    [](MainViewController* controller) -> QCoro::Task<> {
        try {
            auto select = controller->selectFiles();
            co_await select;
        } catch (const std::exception& error) {
            qCDebug(lcSelection) << "The file dialog failed:" << error.what();
        }
    }(this);
}

void MainViewController::launchChangeDates() {
    changeDates();
}

void MainViewController::launchUndoLastBatch() {
    undoLastBatch();
}

} // namespace dalvane::ui
