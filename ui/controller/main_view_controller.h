#pragma once

#include "core/date_targets.h"
#include "core/messages.h"
#include "core/movie_search.h"
#include "core/recording_date.h"
#include "state/observable_ordered_map.h"
#include "ui/selected_files.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QJSEngine;
class QQmlEngine;

namespace dalvane::core {
class MetadataService;
}

namespace dalvane::ui {

// Holds the user's selection of movies, path -> file record in pick order, and carries out what the
// user can do with it: add movies through the open-file dialog, by dropping them on the window or
// by opening them with the application, remove one, and set the creation
// date of every changeable movie to its recording date in one batch. The only writer of the
// selection.
//
// Picks and removals may overlap each other and a batch, and each stores its records as they
// arrive. One batch runs at a time; a movie removed while it runs is left alone.
//
// The screen reaches it as the QML singleton MainViewController: the one the service container
// holds, made on first use, so the selection outlives every rebuild of the screen.
class MainViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int maxFiles READ maxFiles CONSTANT)
    Q_PROPERTY(dalvane::state::ObservableOrderedMap* files READ files CONSTANT)
    Q_PROPERTY(int canChangeCreationDateCount READ canChangeCreationDateCount NOTIFY filesChanged)
    Q_PROPERTY(bool canChangeCreationDate READ canChangeCreationDate NOTIFY filesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY batchChanged)
    Q_PROPERTY(int batchDone READ batchDone NOTIFY batchChanged)
    Q_PROPERTY(int batchTotal READ batchTotal NOTIFY batchChanged)
    Q_PROPERTY(bool movieHeaderFallback READ movieHeaderFallback WRITE setMovieHeaderFallback NOTIFY
                   movieHeaderFallbackChanged)
    Q_PROPERTY(bool modificationTime READ modificationTime WRITE setModificationTime NOTIFY
                   modificationTimeChanged)
    Q_PROPERTY(QString lastBatchId READ lastBatchId NOTIFY lastBatchIdChanged)

public:
    // Finds the MetadataService in the service container; throws ServiceNotFound without one.
    // Deliberately not default-constructible: QML would then make a controller of its own instead
    // of asking create() for the registered one.
    explicit MainViewController(QObject* parent);

    // The registered controller, owned by the service container (never by QML). When none can be
    // made, a JavaScript error is thrown in the calling engine and null is returned.
    static MainViewController* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    int maxFiles() const { return m_maxFiles; }
    SelectedFiles* files() const { return m_files; }
    int canChangeCreationDateCount() const;
    bool canChangeCreationDate() const { return canChangeCreationDateCount() > 0; }
    // While a batch runs: how many of its movies are done, out of how many.
    bool busy() const { return m_batchTotal > 0; }
    int batchDone() const { return m_batchDone; }
    int batchTotal() const { return m_batchTotal; }

    // Whether a movie without a recording date in its metadata takes its movie header's creation
    // time instead. Remembered across runs; changing it reads every selected movie again.
    bool movieHeaderFallback() const { return m_recordingDateOptions.movieHeaderFallback; }
    void setMovieHeaderFallback(bool on);

    // Whether a batch sets each movie's modification time to its recording date too, where the
    // file can be changed, also on disks that cannot store a creation date. Off unless the user
    // turns it on; remembered across runs; changing it reads every selected movie again.
    bool modificationTime() const { return m_targets.modificationTime; }
    void setModificationTime(bool on);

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
    // Whether another selected movie has the same file name as the one at `path`.
    Q_INVOKABLE bool sharesItsName(const QString& path) const;
    // The batch: plans every changeable movie first, then changes and re-reads them one by one,
    // and stores each with what happened to it. Does nothing while another batch runs.
    // A batch that changed at least one movie becomes the last batch.
    QCoro::Task<> changeFileCreationDate();

    // The batch that undoLastBatch() takes back: the newest of this session that changed a movie
    // and is not undone yet, or at start the journal's newest batch while it has something left
    // to undo. Empty when there is none.
    const QString& lastBatchId() const { return m_lastBatchId; }
    // Puts back the creation dates the last batch replaced, re-reads every selected movie it
    // touched and stores each with what became of it; one notification sums it all up.
    QCoro::Task<> undoLastBatch();

    // For the screen's buttons, which start an operation and do not wait for it.
    Q_INVOKABLE void launchSelectFiles();
    Q_INVOKABLE void launchChangeFileCreationDate();
    Q_INVOKABLE void launchUndoLastBatch();
    // Stops the running batch once the movie being changed is done; batchEnded() then says so.
    Q_INVOKABLE void stopBatch();

signals:
    void filesChanged();
    void batchChanged();
    void movieHeaderFallbackChanged();
    void modificationTimeChanged();
    void lastBatchIdChanged();
    // A batch that changed or tried to change movies is over: `changed` of its `planned` movies
    // now have their recording date, and `stopped` when stopBatch() ended it early.
    void batchEnded(int changed, int planned, bool stopped);

private:
    enum class Reading { Added, Again };
    // The limit, then a read of each movie kept.
    void addFound(QList<core::FoundMovie> movies);
    QCoro::Task<> storeWhenRead(core::FoundMovie movie, Reading reading);
    class BatchRows;
    void storeFailure(const QString& path, const QString& reason);
    void setBatchProgress(int done, int total);
    void setLastBatchId(const QString& batchId);
    // Every selected movie read again, for rows that show what a switch now says.
    void readAllAgain();
    QCoro::Task<> offerUndoOfJournaledBatch();

    const int m_maxFiles = 10;
    SelectedFiles* m_files;
    const core::MetadataService& m_metadataService;
    int m_batchDone = 0;
    int m_batchTotal = 0;
    core::RecordingDateOptions m_recordingDateOptions;
    core::DateTargets m_targets;
    QString m_lastBatchId;
    bool m_stopRequested = false;
};

} // namespace dalvane::ui
