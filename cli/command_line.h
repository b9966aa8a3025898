#pragma once

#include "core/clock_shift.h"
#include "core/movie_types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace dalvane::cli {

enum class Command { Inspect, Fix, Undo };

// What the user asked for, checked: a command, at least one path (undo: at most one batch id or
// path) and only the options that command takes.
struct Options {
    Command command = Command::Inspect;
    QStringList paths;
    // Files and folders named with bytes that are not valid UTF-8 (the encoding of file names
    // here), as text for their report. Decoded, such a name would be another name, so they are
    // not among `paths`.
    QStringList namesNotUtf8;
    // Lower case, without the dot: every movie type unless --ext names others.
    QStringList extensions = core::movieExtensions();
    bool json = false;
    bool dryRun = false;
    bool otherDates = false;
    // inspect, fix: the modification time is a second date to set.
    bool modificationTime = false;
    // inspect, fix: the movie's own header is a target too: the date is written into the movie.
    bool inMovie = false;
    // inspect, fix: how far the camera's clock was off, given (--shift) or to be found from one
    // movie's true time (--anchor); at most one of them.
    std::optional<core::ClockShift> shift;
    QString anchorPath;
    std::optional<core::AnchorTime> anchorTime;
    // inspect, fix: the folders (--dates-from) where the originals of re-encoded movies are.
    QStringList datesFrom;
    // undo: list the batches instead of undoing one.
    bool list = false;
    // undo: the batch named; empty for the newest one not yet undone, or the newest that changed
    // `undoPath`.
    QString batchId;
    // undo: a movie or folder that exists, named instead of a batch id: the batch to undo is the
    // newest that changed it (or, for a folder, a movie inside it).
    QString undoPath;
};

struct HelpRequest {};

struct VersionRequest {};

struct UsageError {
    QString problem;
};

using ParsedCommandLine = std::variant<Options, HelpRequest, VersionRequest, UsageError>;

// `arguments` without the program name, as the system gave them.
ParsedCommandLine parseCommandLine(const QList<QByteArray>& arguments);

// The synopsis alone, for the line after a usage error.
QString usageLine();
// The synopsis with every option explained, for --help.
QString helpText();
// The program's name and version, for --version.
QString versionText();

} // namespace dalvane::cli
