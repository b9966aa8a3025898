#include "ui/controller/main_view_controller.h"

#include "core/batch.h"
#include "core/change_plan.h"
#include "core/file_record.h"
#include "core/metadata_service.h"
#include "core/protocol.h"
#include "core/service_errors.h"
#include "plugins/open_file_dialog/open_file_dialog.h"
#include "state/service_container.h"
#include "state/transient_notifications.h"
#include "ui/controller/movie_files.h"
#include "ui/controller/open_requests.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>
#include <memory>

namespace dalvane::ui {

namespace {

Q_LOGGING_CATEGORY(lcSelection, "dalvane.selection", QtInfoMsg)

void notify(const QString& title, const QString& message) {
    state::TransientNotifications::instance().show(title, message);
}

const QString movieHeaderFallbackSetting = QStringLiteral("recordingDates/movieHeaderFallback");

QSettings settings() {
    return QSettings(QStringLiteral("Dalvane"), QStringLiteral("Dalvane"));
}

} // namespace

MainViewController::MainViewController(QObject* parent)
    : QObject(parent)
    , m_files(new state::ObservableOrderedMap(this))
    , m_metadataService(state::ServiceContainer::instance().find<core::MetadataService>()) {
    m_recordingDateOptions.movieHeaderFallback =
        settings().value(movieHeaderFallbackSetting, false).toBool();
    connect(m_files, &state::ObservableOrderedMap::changed, this,
            &MainViewController::filesChanged);
    new OpenRequests([this](const QStringList& paths) { addOpened(paths); }, this);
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
        count +=
            core::FileRecord::fromVariantMap(m_files->valueAt(row)).canChangeCreationDate ? 1 : 0;
    }
    return count;
}

void MainViewController::setMovieHeaderFallback(bool on) {
    if (on == m_recordingDateOptions.movieHeaderFallback) {
        return;
    }
    m_recordingDateOptions.movieHeaderFallback = on;
    settings().setValue(movieHeaderFallbackSetting, on);
    emit movieHeaderFallbackChanged();
    // The rows on the screen must show what the switch now says.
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
        auto read = m_metadataService.extractMetadata(path, m_recordingDateOptions);
        const core::FileRecord record = co_await read;
        if (!movie.wasRead(record.fileIdentity)) {
            qCDebug(lcSelection) << "Not added:" << path
                                 << core::FoundMovie::notTheFileFoundReason();
            co_return;
        }
        // A movie removed while it was read again stays removed.
        if (self && (reading == Reading::Added || m_files->contains(path))) {
            m_files->store(path, record.toVariantMap());
        }
    } catch (const std::exception& error) {
        // The movie is simply not added; the user sees it missing from the list.
        qCDebug(lcSelection) << "Not added:" << path << error.what();
    }
}

void MainViewController::removeFile(const QString& path) {
    m_files->remove(path);
}

QCoro::Task<> MainViewController::changeFileCreationDate() {
    if (busy()) {
        co_return;
    }
    QList<std::pair<QString, core::FileRecord>> records;
    for (int row = 0; row < m_files->count(); ++row) {
        records.append(
            {m_files->keyAt(row), core::FileRecord::fromVariantMap(m_files->valueAt(row))});
    }
    const QList<core::PlannedChange> plan = core::planChanges(records);
    if (plan.isEmpty()) {
        notify(QStringLiteral("Change Creation Date"), QStringLiteral("No files to change."));
        co_return;
    }

    const QPointer<MainViewController> self(this);
    const QString batchId = core::newBatchId();
    bool changedAny = false;
    const int total = static_cast<int>(plan.size());
    setBatchProgress(0, total);
    for (int done = 0; done < total; ++done) {
        const core::PlannedChange& change = plan.at(done);
        // The user took the movie out of the selection after the batch began.
        if (m_files->contains(change.path)) {
            auto changing = changeOne(change, batchId);
            changedAny = co_await changing || changedAny;
        }
        if (!self) {
            co_return;
        }
        setBatchProgress(done + 1, total);
    }
    setBatchProgress(0, 0);
    if (changedAny) {
        setLastBatchId(batchId);
    }
}

// Changes one movie and stores it, read again, with what happened; a failure keeps the record as
// it was, still changeable, and says why.
QCoro::Task<bool> MainViewController::changeOne(core::PlannedChange planned, QString batchId) {
    const QPointer<MainViewController> self(this);
    const QString path = planned.path;
    bool changed = false;
    QString failure;
    QString reason;
    try {
        // Only the file that was read may be written, not whatever has its name now.
        auto change = m_metadataService.changeFileCreationDate(planned.path, planned.newDate,
                                                               planned.expectedIdentity, batchId);
        co_await change;
        changed = true;
        auto reread = m_metadataService.extractMetadata(path, m_recordingDateOptions);
        core::FileRecord record = co_await reread;
        if (!self || !m_files->contains(path)) {
            co_return changed;
        }
        // The host reads every write back, so this is a file system that changed its mind since.
        record.changeResult = record.isCreatedSame ? core::FileRecord::ChangeResult::Changed
                                                   : core::FileRecord::ChangeResult::Failed;
        if (!record.isCreatedSame) {
            record.changeFailure =
                QStringLiteral("The creation date still differs after the change.");
        }
        m_files->store(path, record.toVariantMap());
        co_return changed;
    } catch (const core::ServiceError& error) {
        failure = error.text();
        reason = error.reason();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        reason = failure;
    }
    if (!self) {
        co_return changed;
    }
    notify(QStringLiteral("Error"),
           QStringLiteral("Failed to change date for %1: %2").arg(path, failure));
    storeFailure(path, reason);
    co_return changed;
}

void MainViewController::storeFailure(const QString& path, const QString& reason) {
    if (!m_files->contains(path)) {
        return;
    }
    core::FileRecord record = core::FileRecord::fromVariantMap(m_files->value(path));
    record.changeResult = core::FileRecord::ChangeResult::Failed;
    record.changeFailure = reason;
    m_files->store(path, record.toVariantMap());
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
    int restored = 0;
    for (const core::UndoneFile& file : std::as_const(report.files)) {
        if (file.result == core::protocol::undo_result::restored) {
            ++restored;
        } else if (file.result != core::protocol::undo_result::unchanged) {
            notify(QStringLiteral("Not Undone"),
                   QStringLiteral("%1: %2").arg(file.path, file.reason));
        }
        if (!self || !m_files->contains(file.path)) {
            continue;
        }
        try {
            auto reread = m_metadataService.extractMetadata(file.path, m_recordingDateOptions);
            const core::FileRecord record = co_await reread;
            if (self) {
                m_files->store(file.path, record.toVariantMap());
            }
        } catch (const std::exception& error) {
            qCDebug(lcSelection) << "Not read again after undo:" << file.path << error.what();
        }
    }
    notify(QStringLiteral("Undo"),
           restored == 1 ? QStringLiteral("Put back 1 creation date.")
                         : QStringLiteral("Put back %1 creation dates.").arg(restored));
}

void MainViewController::setLastBatchId(const QString& batchId) {
    if (m_lastBatchId != batchId) {
        m_lastBatchId = batchId;
        emit lastBatchIdChanged();
    }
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
