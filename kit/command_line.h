#pragma once

#include <QString>
#include <QStringList>

namespace dalvane::kit {

// How a program built on the kit presents itself on its command line.
struct ProgramDescription {
    // The program's name as it is typed, for the usage line and the version.
    QString name;
    QString version;
    // One line: what the program does.
    QString summary;
    // What the files and folders on the command line are taken for: whole lines, without the
    // options, which the kit describes itself.
    QString operands;

    // "Usage: NAME [OPTION]... [FILE|FOLDER]..."
    QString usageLine() const;
    // The usage line, the summary, the operands and the options.
    QString help() const;
};

// What a program's command line asks for. Options are --help (-h) and --version (-v); "--" ends
// the options, so that a file whose name starts with "-" can still be given; every other argument
// is a file or a folder to open. Help and version win over everything else; otherwise the first
// argument that looks like an option but is none makes the command line a misuse.
struct CommandLine {
    enum class Request { Open, Help, Version, Misuse };

    Request request = Request::Open;
    // Open: the files and folders, in the order given, as given.
    QStringList paths;
    // Misuse: what is wrong, one line.
    QString problem;

    // `arguments` are those after the program's name, without the ones Qt's application object
    // has taken for itself.
    static CommandLine parse(const QStringList& arguments);
};

} // namespace dalvane::kit
