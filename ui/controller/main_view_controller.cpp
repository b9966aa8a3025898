#include "ui/controller/main_view_controller.h"

#include "plugins/open_file_dialog/open_file_dialog.h"
#include "state/service_container.h"
#include "state/transient_notifications.h"
#include "ui/controller/movie_files.h"
#include "ui/controller/open_requests.h"
#include "ui/service/change_plan.h"
#include "ui/service/file_record.h"
#include "ui/service/metadata_service.h"

#include <QLoggingCategory>
#include <QPointer>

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
    , m_metadataService(state::ServiceContainer::instance().find<MetadataService>()) {
    connect(m_files, &state::ObservableOrderedMap::changed, this,
            &MainViewController::filesChanged);
    new OpenRequests([this](const QStringList& paths) { addOpened(paths); }, this);
}

int MainViewController::canChangeCreationDateCount() const {
    int count = 0;
    for (int row = 0; row < m_files->count(); ++row) {
        count += record::isSet(m_files->valueAt(row), record::canChangeCreationDate) ? 1 : 0;
    }
    return count;
}

QCoro::Task<> MainViewController::selectFiles() {
    open_file_dialog::OpenFilesRequest request;
    request.groups = {{QStringLiteral("MOV"), MovieFiles::extensions()}};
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

void MainViewController::addDropped(const QList<QUrl>& urls) {
    const QStringList movies = MovieFiles::among(urls);
    if (!movies.isEmpty()) {
        addFiles(movies);
    }
}

void MainViewController::addOpened(const QStringList& paths) {
    const QStringList movies = MovieFiles::among(paths);
    if (!movies.isEmpty()) {
        addFiles(movies);
    }
}

QCoro::Task<> MainViewController::storeWhenRead(QString path) {
    const QPointer<MainViewController> self(this);
    try {
        auto read = m_metadataService.extractMetadata(path);
        const QVariantMap record = co_await read;
        if (self) {
            m_files->store(path, record);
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
    QList<std::pair<QString, QVariantMap>> records;
    for (int row = 0; row < m_files->count(); ++row) {
        records.append({m_files->keyAt(row), m_files->valueAt(row)});
    }
    const QList<PlannedChange> plan = planChanges(records);
    if (plan.isEmpty()) {
        notify(QStringLiteral("Change Creation Date"), QStringLiteral("No files to change."));
        co_return;
    }

    const QPointer<MainViewController> self(this);
    for (const auto& [path, newDate] : plan) {
        try {
            auto change = m_metadataService.changeFileCreationDate(path, newDate);
            co_await change;
            auto reread = m_metadataService.extractMetadata(path);
            const QVariantMap record = co_await reread;
            if (!self) {
                co_return;
            }
            m_files->store(path, record);
        } catch (const std::exception& error) {
            notify(QStringLiteral("Error"), QStringLiteral("Failed to change date for %1: %2")
                                                .arg(path, QString::fromUtf8(error.what())));
        }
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

} // namespace dalvane::ui
