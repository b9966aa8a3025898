/*
 * Turns the raw argument bytes into one result: a help or version request, a usage error with its
 * message, or the options of one command. The first argument picks the command, a
 * QCommandLineParser loaded with only that command's options splits the rest, and a second,
 * stricter walk over the same arguments finds spellings the parser would let pass. Undo then
 * returns early with a batch id or a path, while inspect and fix share the handling of paths,
 * extensions, shift, anchor and folders. Decoded arguments whose bytes were not valid UTF-8 are
 * remembered throughout, so that they are not taken for other names.
 */
#include "cli/command_line.h"

#include "core/batch.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <optional>

namespace dalvane::cli {

namespace {

// Accepts "mp4", ".MP4" and "mp4,m4v" alike: people paste what their file manager shows.
bool addExtensions(const QString& value, QStringList& extensions) {
    // Empty parts are kept by the split, so "mp4,,m4v", a trailing comma and an empty value are
    // all refused below. Parts before a bad one have already been added by then; the caller drops
    // the whole options object on false.
    const QStringList parts = value.split(u',');
    for (const QString& part : parts) {
        QString extension = part.trimmed().toLower();
        // One leading dot is dropped, no more: ".MP4" has become ".mp4" and ends as "mp4", while
        // "..mp4" still holds a dot and is refused by the next test.
        if (extension.startsWith(u'.')) {
            extension.remove(0, 1);
        }
        // A dot or slash left inside means a file name or path was given, such as "clip.mp4", or a
        // double ending such as "tar.gz".
        if (extension.isEmpty() || extension.contains(u'.') || extension.contains(u'/')) {
            return false;
        }
        // Compared after trimming, lowering and removing the dot, so "mp4,.MP4" adds one entry, in
        // the place of its first mention.
        if (!extensions.contains(extension)) {
            extensions << extension;
        }
    }
    return true;
}

// The options that take a value, given after "=" or as the next argument.
bool takesValue(const QString& name) {
    // Keep this in step with the options that optionsOf declares with a value name. One missing
    // here would have its separate value checked as if it were an option, and its "--name=value"
    // form reported as unknown.
    return name == u"ext" || name == u"shift" || name == u"anchor" || name == u"dates-from";
}

// "FILE=YYYY-MM-DDTHH:MM:SS[±HH:MM]": the time is the part after the last "=", which no time holds,
// so that a file name with "=" in it is still one.
bool readAnchor(const QString& value, Options& options) {
    // "a=b.mov=2024-05-01T09:30:00" splits at the second "=", which gives the file "a=b.mov". A
    // result of -1 (no "=") or 0 (no file name before it) is no anchor.
    const qsizetype split = value.lastIndexOf(u'=');
    if (split <= 0) {
        return false;
    }
    // Both fields are written before the time is known to be readable, so after false the options
    // must not be used.
    options.anchorPath = value.left(split);
    options.anchorTime = core::AnchorTime::fromText(value.mid(split + 1));
    return options.anchorTime.has_value();
}

// What a value-taking option given last, without its value, lacks.
QString missingValue(const QStringList& given) {
    // Meant for a parse that failed although firstUnknownOption found nothing to object to; only
    // then is the last argument sure to be an option that lacks its value.
    const QString last = given.isEmpty() ? QString() : given.last();
    if (last == u"--shift" || last == u"-shift") {
        return QStringLiteral("--shift needs an offset, such as +01:00 or -00:30:15");
    }
    if (last == u"--anchor" || last == u"-anchor") {
        return QStringLiteral("--anchor needs FILE=YYYY-MM-DDTHH:MM:SS");
    }
    if (last == u"--dates-from" || last == u"-dates-from") {
        return QStringLiteral("--dates-from needs the folder of the original movies");
    }
    // The one value-taking option not tested above, so it serves as the default. A new option that
    // takes a value needs its own branch, or its user would be told about --ext.
    return QStringLiteral("--ext needs an extension, such as mp4");
}

// Matches the whole argument, so "--help=yes" is not a request for help; firstUnknownOption
// reports it as a flag that was given a value.
bool isHelp(const QString& argument) {
    return argument == u"--help" || argument == u"-h";
}

// The options each command takes; the parser knows no others, so any other is unknown to it.
QList<QCommandLineOption> optionsOf(Command command) {
    // Help is declared as an ordinary flag, so the parser only records it and the caller decides
    // whether it or an error wins. For the options below, the third constructor argument, such as
    // EXT, is what makes the parser expect a value; without it an option is a flag.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption extension(QStringLiteral("ext"), QString(), QStringLiteral("EXT"));
    // Its second name is the one it had when it only fell back on the movie header.
    const QCommandLineOption fallback(
        QStringList{QStringLiteral("fallback"), QStringLiteral("movie-header-fallback")});
    const QCommandLineOption modificationTime(QStringLiteral("mtime"));
    const QCommandLineOption inMovie(QStringLiteral("in-movie"));
    const QCommandLineOption shift(QStringLiteral("shift"), QString(), QStringLiteral("OFFSET"));
    const QCommandLineOption anchor(QStringLiteral("anchor"), QString(), QStringLiteral("ANCHOR"));
    const QCommandLineOption datesFrom(QStringLiteral("dates-from"), QString(),
                                       QStringLiteral("FOLDER"));
    // Inspect and fix differ in one option, --json against --dry-run. Leaving an option out of a
    // command's list is all it takes to have it refused there, as "fix --json" is.
    switch (command) {
    case Command::Inspect:
        return {help,      QCommandLineOption(QStringLiteral("json")),
                fallback,  modificationTime,
                extension, shift,
                anchor,    datesFrom,
                inMovie};
    case Command::Fix:
        return {help,      QCommandLineOption(QStringLiteral("dry-run")),
                fallback,  modificationTime,
                extension, shift,
                anchor,    datesFrom,
                inMovie};
    case Command::Undo:
        break;
    }
    // Undo has no option that takes a value, so its parse cannot fail for want of one.
    return {help, QCommandLineOption(QStringLiteral("list"))};
}

// What the parser does not say: the first argument, in the order given and before any help, that
// is no option of the command as it was typed. Options end at "--"; the value of --ext is never an
// option itself; a word after a single dash ("-json") is no spelling of ours, nor is a value given
// to an option that takes none ("--json=yes"). The same holds for the values of --shift and
// --anchor, which may begin with a dash.
std::optional<QString> firstUnknownOption(const QStringList& arguments,
                                          const QCommandLineParser& parser) {
    // The parser gives bare names, without dashes or values, and does not tell where they stood.
    // The walk below finds the argument as typed and whether help came before it.
    const QStringList unknown = parser.unknownOptionNames();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--") {
            break;
        }
        // A lone "-" and words without a dash are positional arguments, which the caller sorts.
        if (argument.size() < 2 || !argument.startsWith(u'-')) {
            continue;
        }
        // Help asked for before anything wrong is help.
        if (isHelp(argument)) {
            break;
        }
        // For "--shift=-00:30:15" this gives the spelling "shift=-00:30:15", the name "shift" and
        // a given value. Without "=" the section is the whole spelling.
        const bool twoDashes = argument.startsWith(u"--");
        const QString spelled = argument.mid(twoDashes ? 2 : 1);
        const QString name = spelled.section(u'=', 0, 0);
        const bool valueGiven = spelled.contains(u'=');
        // The length test is needed because the parser itself accepts "-json" as "--json" and so
        // would not list it as unknown.
        if ((!twoDashes && name.size() > 1) || unknown.contains(name)) {
            return argument;
        }
        if (takesValue(name)) {
            // In "--shift -00:30:15" the value is the next argument and is stepped over, or its
            // dash would make it look like an unknown option. When the value is missing, the index
            // passes the end, the loop stops, and the failed parse is left to missingValue.
            i += valueGiven ? 0 : 1;
        } else if (valueGiven) {
            // This has to be caught here: the parser fails on it too, but the caller explains
            // every failure that gets past this function as a missing value.
            return argument;
        }
    }
    return std::nullopt;
}

} // namespace

// Expects the arguments without the program's name, as bytes, because a decoded string no longer
// shows whether the original was valid UTF-8. The first problem found is the one returned, so the
// order of the checks decides which message the user sees.
ParsedCommandLine parseCommandLine(const QList<QByteArray>& bytes) {
    QStringList arguments;
    QSet<QString> notUtf8;
    for (const QByteArray& argument : bytes) {
        arguments << QFile::decodeName(argument);
        // Decoding puts a replacement character where bytes are not valid, and encoding that gives
        // other bytes than came in. A lone byte E9, for example, comes back as the three bytes EF
        // BF BD. The set holds whole decoded arguments, including any "--anchor=" or
        // "--dates-from=" in front of the value.
        if (QFile::encodeName(arguments.last()) != argument) {
            notUtf8.insert(arguments.last());
        }
    }
    if (arguments.isEmpty()) {
        return UsageError{QStringLiteral("no command given")};
    }
    Options options;
    const QString& command = arguments.first();
    if (isHelp(command)) {
        return HelpRequest{};
    }
    // Recognised only in place of a command. After one, as in "fix --version", it is an unknown
    // option, since optionsOf does not declare it.
    if (command == u"--version") {
        return VersionRequest{};
    }
    if (command == u"inspect") {
        options.command = Command::Inspect;
    } else if (command == u"fix") {
        options.command = Command::Fix;
    } else if (command == u"undo") {
        options.command = Command::Undo;
    } else {
        return UsageError{QStringLiteral("unknown command '%1'").arg(command)};
    }

    QCommandLineParser parser;
    // The default mode would split "-json" into the letters j, s, o and n. Here it stays one name,
    // which firstUnknownOption refuses as it was typed.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(optionsOf(options.command));
    // The parser takes the first argument for the program's name; the command stands in for it.
    const bool parsed = parser.parse(arguments);
    // Drops the command, just as the parser skips its first argument, so both look at the same
    // words.
    const QStringList given = arguments.mid(1);
    const std::optional<QString> unknown = firstUnknownOption(given, parser);
    // Tested before the parse result, so "fix --help --shift" shows the help although --shift
    // lacks its value. "fix --bogus --help" reports --bogus, because the walk meets it first.
    if (parser.isSet(QStringLiteral("help")) && !unknown) {
        return HelpRequest{};
    }
    // Must come before the test of the parse result: an unknown option fails the parse as well,
    // and missingValue would then give a misleading message about --ext.
    if (unknown) {
        return UsageError{
            QStringLiteral("%1 does not take the option '%2'").arg(command, *unknown)};
    }
    if (!parsed) {
        // All that is left to go wrong: an option that takes a value last, without it.
        return UsageError{missingValue(given)};
    }
    const QStringList positional = parser.positionalArguments();
    if (options.command == Command::Undo) {
        options.list = parser.isSet(QStringLiteral("list"));
        // Without --list, no name at all is accepted; with it, even one name is an error.
        if (positional.size() > 1 || (options.list && !positional.isEmpty())) {
            return UsageError{QStringLiteral("undo takes one batch id or path, or --list alone")};
        }
        // A batch id that is not valid UTF-8 stays one that names no batch, never the newest. What
        // exists on disk, or cannot be a batch id, is a movie or folder.
        const QString named = positional.value(0);
        // Existence is tested first, relative to the current directory, so a file there whose name
        // looks like a batch id is taken as a path. "clips" is a path even when no such folder
        // exists, as long as isBatchId refuses it. Without an argument the empty name goes to the
        // batch id and the path is not set.
        const bool isPath = !named.isEmpty() && !notUtf8.contains(named) &&
                            (QFileInfo::exists(named) || !core::isBatchId(named));
        (isPath ? options.undoPath : options.batchId) = named;
        // Returns before the code below asks for options that undo does not declare, about which
        // the parser would print a warning.
        return options;
    }
    // A name that decodes like one that is not valid UTF-8 is taken for it: never read as
    // another file.
    for (const QString& name : positional) {
        (notUtf8.contains(name) ? options.namesNotUtf8 : options.paths) << name;
    }
    // The command is tested first for the same reason: --json is declared for inspect alone, and
    // --dry-run on the next line for fix alone.
    options.json = options.command == Command::Inspect && parser.isSet(QStringLiteral("json"));
    options.dryRun = options.command == Command::Fix && parser.isSet(QStringLiteral("dry-run"));
    // Asking by one name also answers for the other, so "--movie-header-fallback" sets this too.
    options.otherDates = parser.isSet(QStringLiteral("fallback"));
    options.modificationTime = parser.isSet(QStringLiteral("mtime"));
    options.inMovie = parser.isSet(QStringLiteral("in-movie"));
    const QStringList extensions = parser.values(QStringLiteral("ext"));
    if (!extensions.isEmpty()) {
        // Given, they replace the default list.
        options.extensions.clear();
    }
    // Values add up over repeated options: "--ext mp4 --ext m4v,.3GP" gives mp4, m4v and 3gp. Each
    // value either adds or repeats a valid extension or ends in the error, so the cleared list
    // cannot stay empty.
    for (const QString& value : extensions) {
        if (!addExtensions(value, options.extensions)) {
            return UsageError{QStringLiteral("'%1' is not a file extension").arg(value)};
        }
    }
    // Both settle the same shift, so neither could be given precedence without ignoring what the
    // user typed. Their values have not been looked at yet, so this message comes before one about
    // a malformed value.
    if (parser.isSet(QStringLiteral("shift")) && parser.isSet(QStringLiteral("anchor"))) {
        return UsageError{QStringLiteral("give --shift or --anchor, not both")};
    }
    if (parser.isSet(QStringLiteral("shift"))) {
        // When the option is repeated the parser returns the last value, and earlier ones are not
        // checked. The same holds for --anchor below.
        const QString value = parser.value(QStringLiteral("shift"));
        options.shift = core::ClockShift::fromText(value);
        if (!options.shift) {
            return UsageError{QStringLiteral("'%1' is not a shift: give +HH:MM or -HH:MM, with "
                                             ":SS for seconds, such as +01:00 or -00:30:15")
                                  .arg(value)};
        }
    }
    // The anchor's name is taken as bytes, like a movie's: one that is not valid UTF-8 would be
    // read back as another name, and could name another movie.
    const QString anchorValue = parser.value(QStringLiteral("anchor"));
    // The set holds whole arguments, so comparing the end covers both forms: the value as an
    // argument of its own, and "--anchor=" with the value behind it.
    if (parser.isSet(QStringLiteral("anchor")) &&
        std::ranges::any_of(notUtf8, [&anchorValue](const QString& argument) {
            return argument.endsWith(anchorValue);
        })) {
        return UsageError{QStringLiteral("the anchor movie's name is not valid UTF-8, so it cannot "
                                         "be told apart from other names: rename the movie, or "
                                         "give the shift with --shift")};
    }
    // Without --anchor the value is empty and readAnchor would refuse it, so the option is tested
    // first. On success the path and the time are both filled in; working out the shift from them
    // is left to the caller.
    if (parser.isSet(QStringLiteral("anchor")) && !readAnchor(anchorValue, options)) {
        return UsageError{QStringLiteral("'%1' is not an anchor: give FILE=YYYY-MM-DDTHH:MM:SS, "
                                         "the movie's true local time, optionally followed by its "
                                         "offset such as +02:00")
                              .arg(parser.value(QStringLiteral("anchor")))};
    }
    // Like a movie's name, a folder's that is not valid UTF-8 would be read back as another one.
    for (const QString& folder : parser.values(QStringLiteral("dates-from"))) {
        // Equality finds a folder given as its own argument, the search below one joined to its
        // option. That search also wants the option's prefix, so a badly encoded movie path that
        // merely ends like the folder's name does not get the folder refused. An empty
        // "--dates-from=" gets the same message.
        if (folder.isEmpty() || notUtf8.contains(folder) ||
            std::ranges::any_of(notUtf8, [&folder](const QString& argument) {
                return argument.startsWith(u"--dates-from=") && argument.endsWith(folder);
            })) {
            return UsageError{
                QStringLiteral("--dates-from needs a folder whose name is valid UTF-8")};
        }
        // Folders are kept in the order given, repeats included, and whether they exist is not
        // checked here.
        options.datesFrom << folder;
    }
    // Names that are not valid UTF-8 count as given, so a command line with nothing else still
    // succeeds and the caller receives them in their own list. Coming last, this test leaves
    // errors in option values to be reported first.
    if (options.paths.isEmpty() && options.namesNotUtf8.isEmpty()) {
        return UsageError{QStringLiteral("%1 needs at least one movie or folder").arg(command)};
    }
    // For inspect and fix, at least one name has been given by now, and at most one of the shift
    // and the anchor has been set here.
    return options;
}

// Written by hand, not derived from optionsOf, so a new or renamed option must be added in both
// places. It is also the start of the help text.
QString usageLine() {
    return QStringLiteral(
        "Usage: dalvane-cli inspect [--json] [--fallback] [--mtime] [--in-movie] [--ext EXT]... "
        "[--dates-from FOLDER]...\n"
        "                           [--shift OFFSET | --anchor FILE=TIME] PATH...\n"
        "       dalvane-cli fix [--dry-run] [--fallback] [--mtime] [--in-movie] [--ext EXT]... "
        "[--dates-from FOLDER]...\n"
        "                       [--shift OFFSET | --anchor FILE=TIME] PATH...\n"
        "       dalvane-cli undo [--list | BATCH_ID | PATH]\n"
        "       dalvane-cli --help | --version\n");
}

QString versionText() {
    // DALVANE_VERSION has to be a string literal, because the two are joined at compile time.
    // Unlike the usage and help texts, this one has no line break at its end.
    return QStringLiteral("dalvane-cli " DALVANE_VERSION);
}

QString helpText() {
    // The raw string ends only at a closing parenthesis followed by help and a quote. That
    // delimiter is needed because the text itself contains a parenthesis directly before a quote,
    // as in the suffix " (1)", and it lets \n and \x1b appear as typed. The line break right after
    // the opening makes the blank line below the usage. Extensions, limits, status names and exit
    // codes are plain text here, so a change to that behaviour has to be repeated by hand.
    return usageLine() + QStringLiteral(R"help(
Shows movies' recording dates next to their files' creation dates, and sets each creation date to
the recording date. Nothing but the creation date is ever written, with --mtime the modification
time, and with --in-movie the dates in the movie's own header.

  inspect      one row per movie: status, creation date, recording date with its zone, where the
               recording date came from, file (and why, for a movie whose disk cannot store a
               creation date)
  fix          sets the creation date of every movie that can change to its recording date,
               one movie after another, and shows each movie as read again afterwards
  undo         puts back the dates that the last fix (or the window's last change) replaced,
               and says first which batch that is; with BATCH_ID that batch's; with PATH, a movie
               or folder, the newest batch that changed that movie or a movie in that folder;
               with --list the batches one per line

PATH is a movie, or a folder that is searched with its subfolders for files ending in .mov, .mp4,
.m4v or .3gp in any letter case (hidden files and folders are passed over). Symbolic links found
while searching a folder are not followed: a link to a movie is reported and left alone, a link to
a folder is passed over. A movie or folder named directly is always read, through a link too. A
file whose name is not valid UTF-8 is reported, not read.

The recording date is the one the movie's metadata names with its zone (source "metadata"). Most
Android phones, GoPro, DJI and Sony cameras write none; they leave other dates instead, and inspect
says how many movies carry such dates.

  --fallback, --movie-header-fallback
               when the metadata names no recording date with its zone, decide one from the other
               dates the movie carries: a date with its own offset (XMP, user data, Sony's XML)
               or a Google Takeout sidecar; else the movie header, read as UTC or as the camera's
               local time from a zone tag, a GPS time or a file name such as VID_20240501_093000
               (without any, assumed UTC); else a local-time file name alone, in this computer's
               zone. The source column says which. Placeholder times (before 1990, or more than a
               day ahead) are passed over; dates that disagree by more than two minutes are a
               "conflict", which fix never changes. On a terminal the SOURCE column then comes
               after FILE
  --mtime      set the modification time to the recording date too, wherever the file can be
               changed (a disk mounted read-write, a file of your own), also on disks that cannot
               store a creation date (ext4, Btrfs, XFS, tmpfs): what file managers sort by.
               Journaled and undone like the creation date. Backup tools take a file whose
               modification time changed for a changed file, and the change time (ctime) moves
               with the write and cannot be put back
  --in-movie   write the date into the movie too: the creation time of its movie, track and
               media headers (in UTC, as the format defines them), and its QuickTime creation
               date or user data date where the new text has exactly the same length and form
               (the same zone and separators; otherwise it is left as it is, and the row says so).
               Only those bytes change, in place: the file keeps its size and inode, and its
               previous modification time is put back afterwards (unless --mtime sets it), so
               backup tools that compare size and modification time do not see that the header
               changed. Works on every writable disk, ext4 included. A movie whose header cannot
               be found or is compressed is "cannot write into this movie", with the reason,
               before anything is written. Photo libraries (Immich, Google Photos, Apple Photos)
               place a movie by these dates. Journaled and undone byte for byte. After FILE the
               row shows what the header holds now and what it will hold ("header 2024-05-01T
               09:30:00Z -> 2024-05-01T07:30:00Z"); in --json "movieHeaderTimes" (each "box" and
               "time"), "movieHeaderTexts" (each "identifier", "text" and "leftReason"),
               "movieHeaderNewTime", "isMovieHeaderSame", "canChangeMovieHeader" and
               "cannotWriteIntoMovieReason"
  --json       inspect: one JSON object per line with "path", "createdStr", "recordingDateStr",
               "timezone", "recordingSource", "isCreatedSame", "canChangeCreationDate",
               "canStoreCreationDate", "cannotStoreReason" and "unreadableReason" (why a file
               could not be read as a movie, such as "Permission denied" or "Not a movie"); with
               --fallback also "evidence" (each date found: "source", "text", "moment") and
               "conflict"; with --mtime also "modifiedStr", "isModifiedSame",
               "canChangeModificationTime", "canSetModificationTime" and
               "cannotSetModificationTimeReason"; "createdOverShare": true for a creation date
               as shown over the network share (one a Samba server keeps for SMB clients)
  --dry-run    fix: show what would change and change nothing
  --list       undo: one line per batch (under a header on a terminal): id, when it began in this
               computer's time, files changed, whether undone and how far a batch shifted its
               movies' times ("shifted by +01:00:00"), and the folders of its movies
  --ext EXT    search folders for files ending in .EXT instead (repeat it, or list: mp4,m4v)
  --shift=OFFSET
               the camera's clock was off: every movie's recording date is moved by OFFSET
               (+HH:MM or -HH:MM, with :SS for seconds; +01:00 for a clock an hour behind) before
               it is compared, shown or written. The table gets a SHIFTED column after RECORDED,
               the moment each movie gets (fix --dry-run: would get); in --json
               "recordingDateStr" and "timezone" are that moment, "recordedStr" the recording as
               read and "shift" the offset. The journal keeps the shift with the batch. A zero
               shift (+00:00) moves nothing: every movie gets its own recording moment and the
               run ends as one without a shift
  --anchor=FILE=TIME
               the movie FILE was truly recorded at TIME, YYYY-MM-DDTHH:MM:SS in the zone of its
               recording date, or followed by an offset (+02:00) when it was another: TIME less
               FILE's recording date is the shift of every movie, as with --shift
  --dates-from=FOLDER
               FOLDER (searched with its subfolders; repeat it for more) holds the originals of
               re-encoded or edited movies: a movie whose name is an original's, ignoring letter
               case, the extension and the suffixes converters and editors add (-1, _1, " (1)",
               -converted, _edit, " copy", -compressed, _small, .hevc and the like), and whose
               length agrees within 1 s or 1 %, takes the original's recording date, ahead of its
               own movie header and name (source "original movie IMG_0001.MOV (its metadata)"),
               with or without --fallback. Its own recording date with its zone more than two
               minutes apart is a "conflict". A movie without an original says why after its
               file ("no original named like it in FOLDER", "2 originals match: DUP.mov,
               DUP.mp4"); in --json "noOriginalReason"
  -h, --help   this text
  --version    the program's version

Statuses: same, can change, no recording date, cannot store (the movie's disk cannot store a
creation date: ext4, Btrfs and the like, read-only mounts, NTFS through the kernel's driver; with
--mtime, and its modification time cannot be set either), unreadable (inspect, with the reason;
fix reports it on standard error), would change (fix --dry-run), changed, failed, conflict
(--fallback: dates in the movie disagree). A date decided on an assumption rather than on what the
movie says (--fallback: a header taken as UTC, a time taken in this computer's zone) adds
(assumed) to can change, would change and changed, and "assumed": true to --json. With --mtime
the table has a MODIFIED column after CREATED.

Every creation date replaced is first written to a journal, $XDG_STATE_HOME/dalvane/journal.jsonl
(~/.local/state/dalvane/journal.jsonl by default). Undo puts a date back only while the file is
still the one changed (same device, inode and size) and still has the date that was written.

Rows are aligned under a header on a terminal and separated by tabs, without a header, otherwise.
Control characters in names and values are shown escaped (\n, \t, \x1b) and a long malformed
value is cut. A movie whose metadata reached a safety limit gets a warning on standard error.
While standard error is a terminal, a progress line there tells how far the work is. A folder
with no movie in it is reported: "No movies found in PATH".

Exit status:
  0    everything asked was done: every movie was read and, for fix, every movie whose creation
       date differs was changed (with --dry-run: can be changed)
  1    some movie could not be read, or its creation date was not changed or, with --dry-run,
       cannot be (its disk cannot store one: "cannot store"), or it was left as it is because
       dates in it disagree ("conflict"), or a folder held no movie;
       fix and fix --dry-run exit alike on the same movies
  2    bad usage, such as a malformed --shift or --anchor, an anchor movie whose name is not
       valid UTF-8 or that has no recording date; nothing is written
  130  stopped by Ctrl-C, which stops between movies (a change being written is finished first)
       and says how many were done; `dalvane-cli undo` puts back what a stopped fix changed
)help");
}

} // namespace dalvane::cli
