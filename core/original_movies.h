#pragma once

#include "core/movie_search.h"
#include "core/recording_date.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace dalvane::core {

// The words converters and editors append to a movie's name, each after "-", "_", " " or ".":
// "-converted", "_edit", " copy", ".hevc". Counters ("-1", "_2", " (3)") are taken off as well.
const QStringList& conversionSuffixWords();

// The names a movie may have had before a converter or an editor renamed it, lower case and
// without the extension: its own stem first, then with one suffix more taken off each time
// ("IMG_0001 (1)-converted.mp4" gives "img_0001 (1)-converted", "img_0001 (1)", "img_0001").
QStringList namesBeforeConversion(QStringView fileName);

// An original named like a movie, and its length in seconds when its header tells it.
struct OriginalCandidate {
    QString path;
    std::optional<double> length;
};

struct OriginalMatch {
    enum class Outcome { Found, NoneNamed, Several, LengthDiffers };
    Outcome outcome = Outcome::NoneNamed;
    // Only for Found.
    QString path;
    // Why there is none, in a user's words; empty for Found.
    QString reason;
};

// Whether two lengths agree: within a second, or within one percent of the longer.
bool lengthsAgree(double one, double other);

// The one original among `candidates` (the originals named like the movie) whose length agrees
// with the movie's. `folders` are named when there is no candidate at all.
OriginalMatch matchOriginal(std::optional<double> movieLength,
                            const QList<OriginalCandidate>& candidates, const QStringList& folders);

// What an original's read decided: its length and its recording date, with the source of that
// date as a re-encode names it ("its metadata", or how it was decided); or why it has none.
struct OriginalReading {
    std::optional<double> length;
    std::optional<RecordingDate> recording;
    QString decidedBy;
    QString problem;
};

// The originals the user pointed to: the folders are searched once, with their subfolders, when
// this is made, and each original is read at most once while it lives (see reading()).
class OriginalMovies {
public:
    // `extensions` as for MovieSearch.
    OriginalMovies(QStringList folders, const QStringList& extensions);

    const QStringList& folders() const { return m_folders; }
    // Why a folder named is not searched when it is no folder, or does not exist.
    static QString notAFolderReason();
    // What the search could not take, folders that do not exist included.
    const QList<SearchProblem>& problems() const { return m_problems; }
    qsizetype count() const { return m_count; }

    // The originals whose name is the first of the movie's names before conversion that any
    // original has; never the movie itself.
    QStringList namedLike(const QString& moviePath) const;

    // The read of an original, once one was asked for; its first reader records it here, and every
    // later one waits for the same.
    std::optional<QFuture<OriginalReading>> reading(const QString& originalPath) const;
    void setReading(const QString& originalPath, const QFuture<OriginalReading>& reading);

private:
    QStringList m_folders;
    QList<SearchProblem> m_problems;
    qsizetype m_count = 0;
    // By lower-case stem.
    QHash<QString, QStringList> m_byStem;
    QHash<QString, QFuture<OriginalReading>> m_readings;
};

} // namespace dalvane::core
