#include "ui/controller/main_view_controller.h"

#include "core/change_batch.h"
#include "core/date_time.h"
#include "core/file_record.h"
#include "core/messages.h"
#include "core/metadata_service.h"
#include "core/movie_types.h"
#include "core/original_movies.h"
#include "core/planned_record.h"
#include "plugins/open_file_dialog/open_file_dialog.h"
#include "state/service_container.h"
#include "state/transient_notifications.h"
#include "ui/controller/movie_files.h"
#include "ui/controller/open_requests.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace dalvane::ui {

namespace {

Q_LOGGING_CATEGORY(lcSelection, "dalvane.selection", QtInfoMsg)

void notify(const QString& title, const QString& message) {
    state::TransientNotifications::instance().show(title, message);
}

const QString movieHeaderFallbackSetting = QStringLiteral("recordingDates/movieHeaderFallback");
const QString modificationTimeSetting = QStringLiteral("changes/modificationTime");

QSettings settings() {
    return QSettings(QStringLiteral("Dalvane"), QStringLiteral("Dalvane"));
}

// One line for a whole undo: how many dates are back and, for the others, the file and why.
QString undoSummary(const core::UndoReport& report) {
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
        return restored == 1 ? QStringLiteral("Put back 1 creation date.")
                             : QStringLiteral("Put back %1 creation dates.").arg(restored);
    }
    return QStringLiteral("Put back %1 of %2 creation dates. Not put back: %3")
        .arg(restored)
        .arg(total)
        .arg(notRestored.join(QStringLiteral("; ")));
}

} // namespace

MainViewController::MainViewController(QObject* parent)
    : QObject(parent)
    , m_files(new SelectedFiles(this))
    , m_metadataService(state::ServiceContainer::instance().find<core::MetadataService>()) {
    m_recordingDateOptions.movieHeaderFallback =
        settings().value(movieHeaderFallbackSetting, false).toBool();
    m_targets.modificationTime = settings().value(modificationTimeSetting, false).toBool();
    connect(m_files, &state::ObservableOrderedMap::changed, this,
            &MainViewController::filesChanged);
    new OpenRequests([this](const QStringList& paths) { addOpened(paths); }, this);
    // Once the event loop runs, when the host answers the channel: the last batch of an earlier
    // run can still be undone from here.
    QMetaObject::invokeMethod(
        this, [this] { offerUndoOfJournaledBatch(); }, Qt::QueuedConnection);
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

int MainViewController::canChangeCreationDateCount() const {
    int count = 0;
    for (int row = 0; row < m_files->count(); ++row) {
        count += m_files->valueAt(row).canChangeAnyDate() ? 1 : 0;
    }
    return count;
}

void MainViewController::setMovieHeaderFallback(bool on) {
    if (on == m_recordingDateOptions.movieHeaderFallback) {
        return;
    }
    m_recordingDateOptions.movieHeaderFallback = on;
    settings().setValue(movieHeaderFallbackSetting, on);
    // The candidates chosen were among the dates the switch brought in or left out.
    m_adjustments.forgetChoices();
    emit movieHeaderFallbackChanged();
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

void MainViewController::readAllAgain() {
    // The rows on the screen must show what the switches now say.
    const QStringList paths = m_files->keys();
    for (const QString& path : paths) {
        storeWhenRead({path, std::nullopt}, Reading::Again);
    }
}

QCoro::Task<> MainViewController::selectFiles() {
    open_file_dialog::OpenFilesRequest request;
    request.groups = {{QStringLiteral("MOV"), {QStringLiteral("mov")}},
                      {QStringLiteral("Movies"), MovieFiles::extensions()}};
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
        notify(QStringLiteral("Limit"),
               QStringLiteral("You can select up to %1 files only.").arg(m_maxFiles));
        movies = movies.mid(0, std::max(0, m_maxFiles - selected));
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
        if (!movie.wasRead(record.fileIdentity)) {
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
    m_read.remove(path);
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
        if (outcome.failure == core::ChangeOutcome::Failure::Error) {
            notify(QStringLiteral("Error"), QStringLiteral("Failed to change date for %1: %2")
                                                .arg(outcome.path, outcome.failureText));
        }
        // A change that set nothing keeps the row's record; one that set a date shows the movie
        // as read again, which says which date now holds.
        if (outcome.failure == core::ChangeOutcome::Failure::Error && !outcome.written) {
            m_controller->storeFailure(outcome.path, outcome.record.changeFailure);
        } else if (m_controller->m_files->contains(outcome.path)) {
            m_controller->storeRead(outcome.path, readOf(outcome));
        }
    }

    int changedCount() const { return m_changed; }

private:
    // The movie as read, for the plan to see again: as read again after the change, or, where
    // that read failed, as the batch had it before its adjustment, with what the change came to.
    core::FileRecord readOf(const core::ChangeOutcome& outcome) const {
        if (outcome.readAgain) {
            return *outcome.readAgain;
        }
        if (!outcome.record.adjustment) {
            return outcome.record;
        }
        core::FileRecord read = m_controller->readRecordOf(outcome.path);
        read.changeResult = outcome.record.changeResult;
        read.changeFailure = outcome.record.changeFailure;
        return read;
    }

    QPointer<MainViewController> m_controller;
    int m_changed = 0;
};

QCoro::Task<> MainViewController::changeFileCreationDate() {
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
        notify(QStringLiteral("Change Creation Date"), QStringLiteral("No files to change."));
        co_return;
    }
    // Gone with its window: nobody is left to tell.
    if (self.isNull()) {
        co_return;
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

// A failure keeps the record as it is now, still changeable, and says why.
void MainViewController::storeFailure(const QString& path, const QString& reason) {
    if (!m_files->contains(path)) {
        return;
    }
    core::FileRecord record = readRecordOf(path);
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
    notify(QStringLiteral("Undo"), undoSummary(report));
}

QCoro::Task<> MainViewController::offerUndoOfJournaledBatch() {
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
            const bool undoable = !batch->undone && batch->changedCount + batch->interruptedCount >
                                                        batch->undoneCount;
            if (undoable && self && m_lastBatchId.isEmpty()) {
                setLastBatchId(batch->id);
            }
            break;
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
    m_read.insert(path, read);
    m_files->store(path, core::plannedRecord(read, m_adjustments.of(path, read),
                                             QDateTime::currentDateTimeUtc()));
}

core::FileRecord MainViewController::readRecordOf(const QString& path) const {
    const core::FileRecord shown = m_files->value(path);
    return shown.adjustment ? m_read.value(path) : shown;
}

void MainViewController::replan() {
    const QStringList paths = m_files->keys();
    for (const QString& path : paths) {
        storeRead(path, readRecordOf(path));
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
    m_adjustments.setShift(core::ClockShift{later ? length : -length});
    replan();
}

void MainViewController::setShiftBetweenZones(int cameraOffsetMinutes, int trueOffsetMinutes) {
    m_adjustments.setShift(
        core::ClockShift::betweenZones(cameraOffsetMinutes * 60, trueOffsetMinutes * 60));
    replan();
}

QString MainViewController::anchorOn(const QString& path, const QString& trueTime) {
    const std::optional<core::AnchorTime> anchor = core::AnchorTime::fromText(trueTime.trimmed());
    if (!anchor) {
        return QStringLiteral("Give the time as YYYY-MM-DDTHH:MM:SS, such as "
                              "2024-05-01T09:30:00, optionally followed by its offset (+02:00).");
    }
    const core::FileRecord read = readRecordOf(path);
    // Its recording date as the plan has it before any shift: a chosen candidate counts.
    const core::RecordingAdjustment chosen{core::ClockShift{}, m_adjustments.of(path, read).chosen};
    const core::FileRecord recorded =
        core::plannedRecord(read, chosen, QDateTime::currentDateTimeUtc());
    if (!m_files->contains(path) || !recorded.recordingDate.isValid()) {
        return QStringLiteral("This movie has no recording date to start from.");
    }
    const QDateTime truly =
        anchor->moment(core::zoneOffsetSeconds(recorded.timezone.value_or(QString())).value_or(0));
    m_adjustments.setShift(core::ClockShift::between(recorded.recordingDate, truly), read.camera);
    replan();
    return {};
}

QString MainViewController::anchorScopeText(const QString& path) const {
    const std::optional<QString> camera = readRecordOf(path).camera;
    if (!camera) {
        return QStringLiteral("This movie names no camera: the shift moves every selected movie.");
    }
    QList<std::pair<QString, core::FileRecord>> records;
    for (int row = 0; row < m_files->count(); ++row) {
        records.append({m_files->keyAt(row), readRecordOf(m_files->keyAt(row))});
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
    const core::FileRecord shown = m_files->value(path);
    const QString recorded = shown.adjustment ? shown.recordedText : shown.recordingText();
    return recorded.left(19);
}

void MainViewController::clearShift() {
    m_adjustments.clearShift();
    replan();
}

void MainViewController::chooseCandidate(const QString& path, int index) {
    const QList<core::RecordingEvidence> candidates = core::candidatesOf(readRecordOf(path));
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

void MainViewController::launchChangeFileCreationDate() {
    changeFileCreationDate();
}

void MainViewController::launchUndoLastBatch() {
    undoLastBatch();
}

} // namespace dalvane::ui
