#include "kit/command_line.h"

namespace dalvane::kit {

namespace {

const QString endOfOptions = QStringLiteral("--");

bool looksLikeOption(const QString& argument) {
    // A lone "-" is a name like any other.
    return argument.size() > 1 && argument.startsWith(u'-');
}

} // namespace

QString ProgramDescription::usageLine() const {
    return QStringLiteral("Usage: %1 [OPTION]... [FILE|FOLDER]...").arg(name);
}

QString ProgramDescription::help() const {
    QString text = usageLine() + u'\n';
    if (!summary.isEmpty()) {
        text += summary + u'\n';
    }
    if (!operands.isEmpty()) {
        text += u'\n' + operands + u'\n';
    }
    text += QStringLiteral("\nOptions:\n"
                           "  -h, --help     print this help and exit\n"
                           "  -v, --version  print the version and exit\n"
                           "  --             end of options: every argument after it is a file "
                           "or folder\n");
    return text;
}

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    bool help = false;
    bool version = false;
    for (const QString& argument : arguments) {
        if (optionsEnded || !looksLikeOption(argument)) {
            line.paths.append(argument);
        } else if (argument == endOfOptions) {
            optionsEnded = true;
        } else if (argument == u"--help" || argument == u"-h") {
            help = true;
        } else if (argument == u"--version" || argument == u"-v") {
            version = true;
        } else if (line.problem.isEmpty()) {
            line.problem = QStringLiteral("unknown option '%1'").arg(argument);
        }
    }
    if (help) {
        return {Request::Help, {}, {}};
    }
    if (version) {
        return {Request::Version, {}, {}};
    }
    if (!line.problem.isEmpty()) {
        return {Request::Misuse, {}, line.problem};
    }
    return line;
}

} // namespace dalvane::kit
