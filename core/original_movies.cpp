/*
 * Finds the original a renamed movie came from, first by name and then by length. Constructing the
 * index searches the folders once and files each movie found under its lower-case stem. A lookup
 * strips suffixes from a movie's name one at a time until some stem is in the index; the length
 * match then accepts a candidate only if it is the sole one that agrees. Reads are kept as futures
 * by path, so later callers can share the first one.
 */
#include "core/original_movies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace dalvane::core {

namespace {

// The file's name without its folder.
QString fileNameOf(const QString& path) {
    // Without a slash lastIndexOf() gives -1, so the whole path is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString stemOf(QStringView fileName) {
    // Only the last dot counts, and not a leading one: "a.b.mp4" gives "a.b", while ".mov" stays
    // whole rather than becoming empty.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return (dot > 0 ? fileName.left(dot) : fileName).toString().toLower();
}

// The stem without one suffix at its end, or nothing when it ends in none. A counter has one or
// two digits: a longer number is part of the camera's own name ("IMG_0001").
std::optional<QString> withoutOneSuffix(const QString& stem) {
    static const QRegularExpression suffix = [] {
        QStringList words;
        for (const QString& word : conversionSuffixWords()) {
            words << QRegularExpression::escape(word);
        }
        // The pattern is case-sensitive, so the stem must already be lower case. The first group
        // needs at least one character, so a name that is all suffix, such as "_edit", is left
        // alone.
        return QRegularExpression(
            QStringLiteral("^(.+?)(?:[-_ .](?:%1)|[-_]\\d{1,2}| ?\\(\\d{1,2}\\))$")
                .arg(words.join(u'|')));
    }();
    const QRegularExpressionMatch match = suffix.match(stem);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // "IMG_0001 - Copy": what separated the suffix goes with it.
    QString rest = match.captured(1);
    // "img_0001 - copy" matches as "img_0001 -" and " copy"; the loop then drops the dash and the
    // space.
    while (!rest.isEmpty() && QStringLiteral("-_ .").contains(rest.back())) {
        rest.chop(1);
    }
    return rest.isEmpty() ? std::nullopt : std::optional(rest);
}

QString lengthText(double seconds) {
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 1);
}

} // namespace

const QStringList& conversionSuffixWords() {
    static const QStringList words{
        QStringLiteral("converted"), QStringLiteral("convert"),   QStringLiteral("edit"),
        QStringLiteral("edited"),    QStringLiteral("copy"),      QStringLiteral("compressed"),
        QStringLiteral("small"),     QStringLiteral("smaller"),   QStringLiteral("shrunk"),
        QStringLiteral("hevc"),      QStringLiteral("h264"),      QStringLiteral("h265"),
        QStringLiteral("x264"),      QStringLiteral("x265"),      QStringLiteral("trim"),
        QStringLiteral("trimmed"),   QStringLiteral("export"),    QStringLiteral("exported"),
        QStringLiteral("optimized"), QStringLiteral("reencoded"), QStringLiteral("web"),
    };
    return words;
}

QStringList namesBeforeConversion(QStringView fileName) {
    QStringList names{stemOf(fileName)};
    // Each pass returns a strictly shorter name, so the loop ends.
    while (const std::optional<QString> shorter = withoutOneSuffix(names.last())) {
        names << *shorter;
    }
    return names;
}

bool lengthsAgree(double one, double other) {
    const double apart = std::abs(one - other);
    // The one-second allowance decides below 100 s, the percentage above: 300 and 302.5 agree (2.5
    // within 3.025), 20 and 21.5 do not.
    return apart <= 1.0 || apart <= 0.01 * std::max(one, other);
}

OriginalMatch matchOriginal(std::optional<double> movieLength,
                            const QList<OriginalCandidate>& candidates,
                            const QStringList& folders) {
    if (candidates.isEmpty()) {
        return {OriginalMatch::Outcome::NoneNamed,
                {},
                QStringLiteral("no original named like it in %1").arg(folders.join(u", "))};
    }
    QList<OriginalCandidate> agreeing;
    for (const OriginalCandidate& candidate : candidates) {
        // An unknown length on either side never agrees, so such a movie is refused rather than
        // matched by name alone.
        if (movieLength && candidate.length && lengthsAgree(*movieLength, *candidate.length)) {
            agreeing << candidate;
        }
    }
    if (agreeing.size() == 1) {
        return {OriginalMatch::Outcome::Found, agreeing.first().path, {}};
    }
    if (agreeing.size() > 1) {
        QStringList names;
        for (const OriginalCandidate& candidate : agreeing) {
            names << fileNameOf(candidate.path);
        }
        // The names go in last, so a "%1" inside a file name is not taken for a placeholder.
        return {
            OriginalMatch::Outcome::Several,
            {},
            QStringLiteral("%1 originals match: %2").arg(agreeing.size()).arg(names.join(u", "))};
    }
    // The first one named like it tells the difference; with several, the others differ too.
    const OriginalCandidate& first = candidates.first();
    const QString original =
        QStringLiteral("the original %1 is %2")
            .arg(fileNameOf(first.path), first.length
                                             ? lengthText(*first.length) + QStringLiteral(" long")
                                             : QStringLiteral("of unknown length"));
    return {OriginalMatch::Outcome::LengthDiffers,
            {},
            movieLength
                ? QStringLiteral("%1, this movie %2").arg(original, lengthText(*movieLength))
                : QStringLiteral("%1, this movie of unknown length").arg(original)};
}

OriginalMovies::OriginalMovies(QStringList folders, const QStringList& extensions)
    : m_folders(std::move(folders)) {
    // The search takes any path that is no folder for a movie: here only folders are meant.
    QStringList searched;
    // The parameter has been moved from by now; the member holds the folders.
    for (const QString& folder : std::as_const(m_folders)) {
        if (QFileInfo(folder).isDir()) {
            searched << folder;
        } else {
            m_problems << SearchProblem{folder, notAFolderReason()};
        }
    }
    const SearchResult found =
        MovieSearch(extensions, MovieSearch::Depth::Subfolders).find(searched);
    m_problems << found.problems;
    for (const FoundMovie& movie : found.movies) {
        // Movies with the same stem in different folders, or with different extensions, share one
        // entry.
        m_byStem[stemOf(fileNameOf(movie.path))] << movie.path;
    }
    m_count = found.movies.size();
}

QString OriginalMovies::notAFolderReason() {
    return QStringLiteral("No folder of original movies there");
}

QStringList OriginalMovies::namedLike(const QString& moviePath) const {
    // The removal below compares plain text, so a relative path must be made absolute and clean
    // first.
    const QString movie = QDir::cleanPath(QFileInfo(moviePath).absoluteFilePath());
    for (const QString& name : namesBeforeConversion(fileNameOf(moviePath))) {
        QStringList originals = m_byStem.value(name);
        // The movie goes before the emptiness test: if it is the only one under its own name, the
        // search continues with the next shorter name.
        originals.removeAll(movie);
        if (!originals.isEmpty()) {
            return originals;
        }
    }
    return {};
}

std::optional<QFuture<OriginalReading>> OriginalMovies::reading(const QString& originalPath) const {
    const auto found = m_readings.constFind(originalPath);
    // Nothing means no read was recorded yet; a future returned may still be running.
    return found == m_readings.constEnd() ? std::nullopt : std::optional(*found);
}

void OriginalMovies::setReading(const QString& originalPath,
                                const QFuture<OriginalReading>& reading) {
    // A second insert would replace the first future, so callers ask reading() first.
    m_readings.insert(originalPath, reading);
}

} // namespace dalvane::core
