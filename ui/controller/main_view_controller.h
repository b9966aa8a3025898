#pragma once

#include "state/observable_ordered_map.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace dalvane::ui {

class MetadataService;

// Holds the user's selection of movies, path -> file record in pick order, and carries out what the
// user can do with it: add movies through the open-file dialog, by dropping them on the window or
// by opening them with the application, remove one, and set the creation
// date of every changeable movie to its recording date in one batch. The only writer of the
// selection.
//
// Nothing is serialised between operations: picks, removals and batches may overlap, and each
// stores its records as they arrive.
class MainViewController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int maxFiles READ maxFiles CONSTANT)
    Q_PROPERTY(dalvane::state::ObservableOrderedMap* files READ files CONSTANT)
    Q_PROPERTY(int canChangeCreationDateCount READ canChangeCreationDateCount NOTIFY filesChanged)
    Q_PROPERTY(bool canChangeCreationDate READ canChangeCreationDate NOTIFY filesChanged)

public:
    // Finds the MetadataService in the service container; throws ServiceNotFound without one.
    explicit MainViewController(QObject* parent = nullptr);

    int maxFiles() const { return m_maxFiles; }
    state::ObservableOrderedMap* files() const { return m_files; }
    int canChangeCreationDateCount() const;
    bool canChangeCreationDate() const { return canChangeCreationDateCount() > 0; }

    // Opens the dialog for movies and adds what the user chose. A failing dialog fails this task.
    QCoro::Task<> selectFiles();
    // Starts reading every kept path and returns at once; records are stored as reads complete.
    Q_INVOKABLE void addFiles(QStringList paths);
    // Adds the movies among files and folders given otherwise than through the dialog (dropped on
    // the window, or what the application was asked to open) as if they had been picked; see
    // MovieFiles::among() for what is kept.
    Q_INVOKABLE void addDropped(const QList<QUrl>& urls);
    void addOpened(const QStringList& paths);
    Q_INVOKABLE void removeFile(const QString& path);
    // The batch: plans every changeable movie first, then changes and re-reads them one by one.
    QCoro::Task<> changeFileCreationDate();

    // For the screen's buttons, which start an operation and do not wait for it.
    Q_INVOKABLE void launchSelectFiles();
    Q_INVOKABLE void launchChangeFileCreationDate();

signals:
    void filesChanged();

private:
    QCoro::Task<> storeWhenRead(QString path);

    const int m_maxFiles = 10;
    state::ObservableOrderedMap* m_files;
    const MetadataService& m_metadataService;
};

} // namespace dalvane::ui
