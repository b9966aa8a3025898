#include "ui/controller/main_view_controller.h"

#include "core/batch.h"
#include "core/change_plan.h"
#include "core/file_record.h"
#include "core/metadata_service.h"
#include "core/protocol.h"
#include "plugins/open_file_dialog/open_file_dialog.h"
#include "state/service_container.h"
#include "state/transient_notifications.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <memory>

namespace dalvane::ui {

namespace {

Q_LOGGING_CATEGORY(lcSelection, "dalvane.selection", QtInfoMsg)

void notify(const QString& title, const QString& message) {
    state::TransientNotifications::instance().show(title, message);
}

} // namespace

MainViewController::MainViewController(QObject* parent)
    : QObject(parent)
    , m_files(new state::ObservableOrderedMap(this))
    , m_metadataService(state::ServiceContainer::instance().find<core::MetadataService>()) {
    connect(m_files, &state::ObservableOrderedMap::changed, this,
            &MainViewController::filesChanged);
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

QCoro::Task<> MainViewController::selectFiles() {
    open_file_dialog::OpenFilesRequest request;
    request.groups = {{QStringLiteral("MOV"), {QStringLiteral("mov")}}};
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
    const int selected = m_files->count();
    if (selected + paths.size() > m_maxFiles) {
        notify(QStringLiteral("Limit"),
               QStringLiteral("You can select up to %1 files only.").arg(m_maxFiles));
        paths = paths.mid(0, std::max(0, m_maxFiles - selected));
    }
    for (const QString& path : std::as_const(paths)) {
        storeWhenRead(path);
    }
}

QCoro::Task<> MainViewController::storeWhenRead(QString path) {
    const QPointer<MainViewController> self(this);
    try {
        auto read = m_metadataService.extractMetadata(path);
        const core::FileRecord record = co_await read;
        if (self) {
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
    for (const auto& [path, newDate] : plan) {
        try {
            auto change = m_metadataService.changeFileCreationDate(path, newDate, batchId);
            co_await change;
            changedAny = true;
            auto reread = m_metadataService.extractMetadata(path);
            const core::FileRecord record = co_await reread;
            if (!self) {
                co_return;
            }
            m_files->store(path, record.toVariantMap());
        } catch (const std::exception& error) {
            notify(QStringLiteral("Error"), QStringLiteral("Failed to change date for %1: %2")
                                                .arg(path, QString::fromUtf8(error.what())));
        }
    }
    if (changedAny && self) {
        setLastBatchId(batchId);
    }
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
            auto reread = m_metadataService.extractMetadata(file.path);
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
