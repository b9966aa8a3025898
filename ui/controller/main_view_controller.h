#pragma once

#include "core/date_targets.h"
#include "core/messages.h"
#include "core/movie_search.h"
#include "core/recording_date.h"
#include "state/observable_ordered_map.h"
#include "ui/controller/recording_adjustments.h"
#include "ui/selected_files.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <variant>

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
    Q_PROPERTY(int changeableCount READ changeableCount NOTIFY filesChanged)
    Q_PROPERTY(bool canChangeCreationDate READ canChangeCreationDate NOTIFY filesChanged)
    Q_PROPERTY(QString datesTitle READ datesTitle NOTIFY datesChanged)
    Q_PROPERTY(QString datesText READ datesText NOTIFY datesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY batchChanged)
    Q_PROPERTY(int batchDone READ batchDone NOTIFY batchChanged)
    Q_PROPERTY(int batchTotal READ batchTotal NOTIFY batchChanged)
    Q_PROPERTY(bool otherDates READ otherDates WRITE setOtherDates NOTIFY otherDatesChanged)
    Q_PROPERTY(bool modificationTime READ modificationTime WRITE setModificationTime NOTIFY
                   modificationTimeChanged)
    Q_PROPERTY(bool inMovie READ inMovie WRITE setInMovie NOTIFY inMovieChanged)
    Q_PROPERTY(QString datesFromFolder READ datesFromFolder WRITE setDatesFromFolder NOTIFY
                   datesFromFolderChanged)
    Q_PROPERTY(QUrl datesFromFolderUrl READ datesFromFolderUrl NOTIFY datesFromFolderChanged)
    Q_PROPERTY(QString lastBatchId READ lastBatchId NOTIFY lastBatchIdChanged)
    Q_PROPERTY(QString shiftText READ shiftText NOTIFY adjustmentsChanged)
    Q_PROPERTY(QString shiftScopeText READ shiftScopeText NOTIFY adjustmentsChanged)
    Q_PROPERTY(QStringList zoneNames READ zoneNames NOTIFY datesChanged)
    Q_PROPERTY(int systemZoneIndex READ systemZoneIndex NOTIFY datesChanged)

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
    int changeableCount() const;
    bool canChangeCreationDate() const { return changeableCount() > 0; }
    // What the next batch changes, for the counter and the button: "Creation Date",
    // "Modification Time" or "Creation Date and Modification Time"; with nothing to change, what
    // the modification-time switch asks for.
    QString datesTitle() const;
    // The same in a sentence's words, plural: "creation dates", "modification times" or "creation
    // dates and modification times".
    QString datesText() const;
    // While a batch runs: how many of its movies are done, out of how many.
    bool busy() const { return m_batchTotal > 0; }
    int batchDone() const { return m_batchDone; }
    int batchTotal() const { return m_batchTotal; }

    // Whether a movie without a recording date in its metadata takes its movie header's creation
    // time instead. Remembered across runs; changing it reads every selected movie again.
    bool otherDates() const { return m_recordingDateOptions.otherDates; }
    void setOtherDates(bool on);

    // Whether a batch sets each movie's modification time to its recording date too, where the
    // file can be changed, also on disks that cannot store a creation date. Off unless the user
    // turns it on; remembered across runs; changing it reads every selected movie again.
    bool modificationTime() const { return m_targets.modificationTime; }
    void setModificationTime(bool on);
    // Whether a batch writes each movie's moment into the movie's own header too ("Also write the
    // date into the movie"): the one target that touches a movie's content. Off unless the user
    // turns it on; remembered across runs; changing it reads every selected movie again.
    bool inMovie() const { return m_targets.movieHeader; }
    void setInMovie(bool on);

    // The folder of originals whose moments re-encoded movies take (see core::OriginalMovies);
    // empty for none. Kept for the session only; changing it lists the folder and reads every
    // selected movie again.
    QString datesFromFolder() const { return m_datesFromFolder; }
    void setDatesFromFolder(const QString& folder);
    // The folder as the folder dialog takes it, and from its answer.
    QUrl datesFromFolderUrl() const {
        return m_datesFromFolder.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_datesFromFolder);
    }
    Q_INVOKABLE void takeDatesFrom(const QUrl& folder);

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
    QCoro::Task<> changeDates();

    // The batch that undoLastBatch() takes back: the newest of this session that changed a movie
    // and is not undone yet, or at start the journal's newest batch while it has something left
    // to undo. Empty when there is none.
    const QString& lastBatchId() const { return m_lastBatchId; }
    // Puts back the creation dates the last batch replaced, re-reads every selected movie it
    // touched and stores each with what became of it; one notification sums it all up.
    QCoro::Task<> undoLastBatch();

    // The shift of the camera's clock the next batch makes, "+01:00:00"; empty without one.
    QString shiftText() const;
    // Which movies it moves, in a sentence; empty without a shift.
    QString shiftScopeText() const;
    // Moves the recording date of every selected movie by the shift (later, or earlier) before
    // it is compared and written; a shift of zero is none. The rows show what each movie gets.
    Q_INVOKABLE void setShift(bool later, int hours, int minutes, int seconds);
    // The camera's clock was set to the zone `cameraOffsetMinutes` east of UTC while it was used
    // in the zone `trueOffsetMinutes` east: the shift is the difference.
    Q_INVOKABLE void setShiftBetweenZones(int cameraOffsetMinutes, int trueOffsetMinutes);
    // The movie at `path` was truly recorded at `trueTime`, "YYYY-MM-DDTHH:MM:SS" in the zone of
    // its recording date (or followed by its own offset): the difference is the shift of the
    // movies of its camera, or of all when its metadata names none. Empty when done; otherwise
    // why not, in a user's words, and nothing changes.
    Q_INVOKABLE QString anchorOn(const QString& path, const QString& trueTime);
    // Which movies an anchor on `path` moves, in a sentence for the dialog.
    Q_INVOKABLE QString anchorScopeText(const QString& path) const;
    // The recording date of the movie at `path` before any shift, "YYYY-MM-DDTHH:MM:SS" in its
    // zone: where the user starts typing its true time. Empty without one.
    Q_INVOKABLE QString recordedLocalTime(const QString& path) const;
    // The zones of the system's database by place, "Europe/Berlin (UTC+02:00)", with their offsets
    // at the first selected movie's recording (now without one), and the position of this
    // computer's zone among them.
    QStringList zoneNames() const;
    int systemZoneIndex() const;
    // As setShiftBetweenZones(), for the zones at these positions of zoneNames, at that moment.
    Q_INVOKABLE void setShiftBetweenZoneNames(int cameraIndex, int trueIndex);
    // What a shift would do before it is applied, in a sentence for the dialog: of a shift typed
    // in, of the zones at these positions, or of an anchor (or why it cannot be one).
    Q_INVOKABLE QString shiftPreview(bool later, int hours, int minutes, int seconds) const;
    Q_INVOKABLE QString zoneShiftPreview(int cameraIndex, int trueIndex) const;
    Q_INVOKABLE QString anchorShiftPreview(const QString& path, const QString& trueTime) const;
    // The zone a time typed for the movie at `path` is read in: its recording date's ("UTC+09:00");
    // empty without one.
    Q_INVOKABLE QString recordedZone(const QString& path) const;
    // Back to the recording dates as the movies have them.
    Q_INVOKABLE void clearShift();
    // Takes the candidate at `index` of the movie's candidates (its "candidates" role) as its
    // recording date until the selection changes; -1 goes back to what was decided.
    Q_INVOKABLE void chooseCandidate(const QString& path, int index);

    // For the screen's buttons, which start an operation and do not wait for it.
    Q_INVOKABLE void launchSelectFiles();
    Q_INVOKABLE void launchChangeDates();
    Q_INVOKABLE void launchUndoLastBatch();
    // Stops the running batch once the movie being changed is done; batchEnded() then says so.
    Q_INVOKABLE void stopBatch();

signals:
    void filesChanged();
    void batchChanged();
    void otherDatesChanged();
    void modificationTimeChanged();
    void inMovieChanged();
    // What the next batch changes may say otherwise: the rows or the switch changed.
    void datesChanged();
    void lastBatchIdChanged();
    void datesFromFolderChanged();
    void adjustmentsChanged();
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
    // The movie as read, kept, and shown as the plan sees it.
    void storeRead(const QString& path, const core::FileRecord& read);
    // Every row shown again as the plan now sees it.
    void replan();
    // A movie came or went: the choices made for the selection as it was are forgotten.
    void selectionChanged();
    // Asks the journal for its last batch, again a moment later while the host does not answer.
    QCoro::Task<> offerUndoOfJournaledBatch(int attemptsLeft);
    // The shift an anchor on `path` at `trueTime` gives, or why there is none, in a user's words.
    std::variant<core::ShiftReach, QString> anchorShift(const QString& path,
                                                        const QString& trueTime) const;
    // The moment the zones' offsets are taken at: the first selected recording, else now.
    QDateTime zoneMoment() const;
    // Which dates the changeable movies get: those whose row can change decide; with none, the
    // switch.
    core::DateTargets datesToChange() const;

    const int m_maxFiles = 10;
    SelectedFiles* m_files;
    const core::MetadataService& m_metadataService;
    int m_batchDone = 0;
    int m_batchTotal = 0;
    core::RecordingDateOptions m_recordingDateOptions;
    core::DateTargets m_targets;
    QString m_datesFromFolder;
    QString m_lastBatchId;
    bool m_stopRequested = false;
    RecordingAdjustments m_adjustments;
};

} // namespace dalvane::ui
