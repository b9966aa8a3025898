#include "kit/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <optional>

namespace dalvane::kit {

namespace {

// "--name=value" and "-n" alike: the name alone.
QString nameOf(const QString& option) {
    return option.mid(option.startsWith(u"--") ? 2 : 1).section(u'=', 0, 0);
}

// The first argument, in the order given and before "--", that is no option of ours as it was
// typed: one the parser does not know, a word after a single dash ("-help"), or a value given to an
// option that takes none ("--help=yes"), which the parser would take for the option itself.
std::optional<QString> firstUnknownOption(const QStringList& arguments,
                                          const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    for (const QString& argument : arguments) {
        if (argument == u"--") {
            break;
        }
        // A lone "-" is a name like any other.
        if (argument.size() < 2 || !argument.startsWith(u'-')) {
            continue;
        }
        const bool twoDashes = argument.startsWith(u"--");
        const QString name = nameOf(argument);
        if ((!twoDashes && name.size() > 1) || argument.contains(u'=') || unknown.contains(name)) {
            return argument;
        }
    }
    return std::nullopt;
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
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({help, version});
    // The parser takes the first argument for the program's name. What it finds wrong,
    // firstUnknownOption() names as it was typed.
    parser.parse(QStringList{QString()} + arguments);
    const std::optional<QString> unknown = firstUnknownOption(arguments, parser);
    const auto given = [&parser, &unknown](const QCommandLineOption& option) {
        return parser.isSet(option) && !(unknown && option.names().contains(nameOf(*unknown)));
    };
    if (given(help)) {
        return {Request::Help, {}, {}};
    }
    if (given(version)) {
        return {Request::Version, {}, {}};
    }
    if (unknown) {
        return {Request::Misuse, {}, QStringLiteral("unknown option '%1'").arg(*unknown)};
    }
    return {Request::Open, parser.positionalArguments(), {}};
}

} // namespace dalvane::kit
