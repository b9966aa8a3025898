/*
 * Feeds argument lists to CommandLine::parse() and compares the request, the paths and the problem
 * text that come back, one table row per case. A separate test checks the help text built from a
 * program's description.
 */
#include "kit/command_line.h"

#include <QTest>

// What a program's command line asks for, as the kit reads it once Qt has taken its own options.

using dalvane::kit::CommandLine;
using Request = CommandLine::Request;

// The test table stores its cells by meta type, so the enum has to be declared as one before a
// column or QFETCH uses it.
Q_DECLARE_METATYPE(CommandLine::Request)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheRequest_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("problem");

        // Serves both as an empty argument list and as the expected paths. Requests other than
        // Open carry no paths, even when files were named beside the option.
        const QStringList none;
        QTest::newRow("nothing") << none << Request::Open << none << QString();
        QTest::newRow("files and folders in order")
            << QStringList{"b.mov", "/movies", "a.MOV"} << Request::Open
            << QStringList{"b.mov", "/movies", "a.MOV"} << QString();
        QTest::newRow("a lone dash is a name")
            << QStringList{"-"} << Request::Open << QStringList{"-"} << QString();
        // The first -- ends the options and is dropped; whatever follows is a name, a second --
        // included. Five arguments thus give four paths.
        QTest::newRow("names after -- that look like options")
            << QStringList{"a.mov", "--", "--help", "-v", "--"} << Request::Open
            << QStringList{"a.mov", "--help", "-v", "--"} << QString();
        QTest::newRow("--help") << QStringList{"--help"} << Request::Help << none << QString();
        QTest::newRow("-h among files")
            << QStringList{"a.mov", "-h"} << Request::Help << none << QString();
        QTest::newRow("--version")
            << QStringList{"--version"} << Request::Version << none << QString();
        QTest::newRow("-v") << QStringList{"-v"} << Request::Version << none << QString();
        // Help wins although --version comes first, so the order of the two does not decide.
        QTest::newRow("help before version")
            << QStringList{"--version", "--help"} << Request::Help << none << QString();
        // The unknown option comes first, so parsing may not settle on misuse before it has looked
        // further for a help option.
        QTest::newRow("help over an unknown option")
            << QStringList{"--bogus", "--help"} << Request::Help << none << QString();
        // Of several unknown options the first is the one reported, and the file before it is
        // discarded.
        QTest::newRow("unknown long option")
            << QStringList{"a.mov", "--bogus", "--other"} << Request::Misuse << none
            << QStringLiteral("unknown option '--bogus'");
        QTest::newRow("unknown short option") << QStringList{"-x"} << Request::Misuse << none
                                              << QStringLiteral("unknown option '-x'");
        // Not read as -h with more letters behind it: the whole word counts as one option.
        QTest::newRow("a word after one dash") << QStringList{"-help"} << Request::Misuse << none
                                               << QStringLiteral("unknown option '-help'");
        QTest::newRow("help over an option given a value")
            << QStringList{"--version=1", "-h"} << Request::Help << none << QString();
        // The text is matched whole, value included, so this is not --help and the message quotes
        // it in full.
        QTest::newRow("option with a value is not one of ours")
            << QStringList{"--help=yes"} << Request::Misuse << none
            << QStringLiteral("unknown option '--help=yes'");
    }

    void readsTheRequest() {
        QFETCH(QStringList, arguments);
        QFETCH(Request, request);
        QFETCH(QStringList, paths);
        QFETCH(QString, problem);

        const CommandLine line = CommandLine::parse(arguments);

        QCOMPARE(line.request, request);
        QCOMPARE(line.paths, paths);
        QCOMPARE(line.problem, problem);
    }

    void helpHasTheUsageTheTextsAndTheOptions() {
        const dalvane::kit::ProgramDescription program{
            QStringLiteral("prog"), QStringLiteral("1.2.3"), QStringLiteral("Does things."),
            QStringLiteral("FILE is a thing.")};
        const QString help = program.help();
        QVERIFY2(help.startsWith(QStringLiteral("Usage: prog [OPTION]... [FILE|FOLDER]...\n"
                                                "Does things.\n\nFILE is a thing.\n")),
                 qPrintable(help));
        // Looks for the options alone, leaving their descriptions free to change. The spaces
        // around the bare -- keep it from matching inside --help or --version.
        for (const char* option : {"-h, --help", "-v, --version", "  --  "}) {
            QVERIFY2(help.contains(QLatin1String(option)), option);
        }
    }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
