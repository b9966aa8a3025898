#include "kit/application_main.h"

#include "kit/application_delegate.h"
#include "kit/class_registry.h"
#include "kit/command_line.h"
#include "kit/interface_error.h"
#include "kit/main_interface.h"
#include "kit/notification.h"
#include "kit/window.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QIcon>
#include <QMetaProperty>
#include <QSet>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <sys/stat.h>

namespace dalvane::kit {

namespace {

constexpr int startupFailed = 1;
constexpr int misused = 2;
// Where a program keeps its icon for when the icon theme has none under the desktop file's name.
const QString bundledIconPath = QStringLiteral(":/kit/application_icon.svg");

// The arguments after the program's name as text, and those whose bytes are not valid in the file
// names' encoding: decoded, such a name would be another one.
struct Arguments {
    QStringList texts;
    QSet<QString> notDecodable;
};

Arguments argumentsAfterProgram(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArray given(argv[i]);
        arguments.texts.append(QFile::decodeName(given));
        if (QFile::encodeName(arguments.texts.constLast()) != given) {
            arguments.notDecodable.insert(arguments.texts.constLast());
        }
    }
    return arguments;
}

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Help and version need no window, so they are answered before the application object exists,
// which on a desktop needs a display. Everything else about the command line waits for Qt to have
// taken its own options (-platform, -style, ...) out of it.
bool answeredWithoutWindow(const QStringList& arguments, const ProgramDescription& program) {
    const CommandLine line = CommandLine::parse(arguments);
    if (line.request == CommandLine::Request::Help) {
        print(stdout, program.help());
        return true;
    }
    if (line.request == CommandLine::Request::Version) {
        print(stdout, QStringLiteral("%1 %2\n").arg(program.name, program.version));
        return true;
    }
    return false;
}

// Why the path names nothing that can be opened, in a user's words; empty when it names something.
// A folder on the way that may not be searched is no missing file: the system's reason is given.
QString whyNotThere(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        return {};
    }
    const int error = errno;
    if (error == ENOENT) {
        return QStringLiteral("no such file or folder");
    }
    return qt_error_string(error).toLower();
}

// The files and folders to open, made absolute; those that do not exist, or whose names cannot be
// carried as text, are reported and left out.
QStringList existingPaths(const QStringList& paths, const QSet<QString>& notDecodable,
                          const ProgramDescription& program) {
    QStringList existing;
    for (const QString& path : paths) {
        if (notDecodable.contains(path)) {
            print(stderr, QStringLiteral("%1: cannot open '%2': the name is not valid UTF-8\n")
                              .arg(program.name, path));
            continue;
        }
        if (const QString problem = whyNotThere(path); !problem.isEmpty()) {
            print(stderr,
                  QStringLiteral("%1: cannot open '%2': %3\n").arg(program.name, path, problem));
            continue;
        }
        existing.append(QFileInfo(path).absoluteFilePath());
    }
    return existing;
}

// As a desktop asks a running application to open documents: one QFileOpenEvent per path, sent
// to the application object.
void requestOpening(const QStringList& paths) {
    for (const QString& path : paths) {
        QCoreApplication::postEvent(QCoreApplication::instance(), new QFileOpenEvent(path));
    }
}

void reportStartupFailure(const char* reason) {
    std::fprintf(stderr, "%s: cannot start: %s\n", qPrintable(QCoreApplication::applicationName()),
                 reason);
    std::fflush(stderr);
}

void connectOutlet(ApplicationDelegate& delegate, const QString& outlet, Window* window) {
    const QMetaObject* type = delegate.metaObject();
    const int index = type->indexOfProperty(outlet.toUtf8().constData());
    if (index < 0 || !type->property(index).write(&delegate, QVariant::fromValue(window))) {
        throw InterfaceError(
            QStringLiteral("the application delegate class %1 has no window outlet \"%2\"")
                .arg(QString::fromLatin1(type->className()), outlet));
    }
}

} // namespace

int applicationMain(int argc, char** argv, const ProgramDescription& description) {
    ProgramDescription program = description;
    if (program.name.isEmpty() && argc > 0) {
        program.name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    }
    if (answeredWithoutWindow(argumentsAfterProgram(argc, argv).texts, program)) {
        return 0;
    }
    QApplication application(argc, argv);
    // Qt has taken its own options out of argv by now.
    const Arguments arguments = argumentsAfterProgram(argc, argv);
    const CommandLine commandLine = CommandLine::parse(arguments.texts);
    if (commandLine.request == CommandLine::Request::Misuse) {
        print(stderr, QStringLiteral("%1: %2\n%3\nTry '%1 --help' for more information.\n")
                          .arg(program.name, commandLine.problem, program.usageLine()));
        return misused;
    }
    const QStringList paths = existingPaths(commandLine.paths, arguments.notDecodable, program);
    try {
        const MainInterface interface = MainInterface::load(mainInterfacePath);
        if (!interface.applicationName.isEmpty()) {
            QCoreApplication::setApplicationName(interface.applicationName);
        }
        if (!interface.desktopFileName.isEmpty()) {
            QGuiApplication::setDesktopFileName(interface.desktopFileName);
            QGuiApplication::setWindowIcon(
                QIcon::fromTheme(interface.desktopFileName, QIcon(bundledIconPath)));
        }

        const std::shared_ptr<ApplicationDelegate> delegate =
            ClassRegistry::makeDelegate(interface.delegateClass);
        const std::unique_ptr<Window> window =
            ClassRegistry::makeWindow(interface.windowClass, interface.windowFrame,
                                      interface.windowStyle, interface.windowDefer);
        window->setWindowTitle(interface.windowTitle);
        if (!interface.windowOutlet.isEmpty()) {
            connectOutlet(*delegate, interface.windowOutlet, window.get());
        }
        window->setMinSize(interface.windowMinSize);
        window->awakeFromNib();
        // A frame made for a larger screen, or for one without scaling, must not leave the
        // window's controls, nor its title bar, out of reach.
        window->fitToScreen();
        window->show();

        // The delegate decides, not Qt's default of always quitting.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(&application, &QGuiApplication::lastWindowClosed, delegate.get(),
                         [&delegate] {
                             if (delegate->applicationShouldTerminateAfterLastWindowClosed()) {
                                 QCoreApplication::quit();
                             }
                         });
        QTimer::singleShot(0, delegate.get(), [&delegate, &application, &paths] {
            // A failure must not unwind through the event loop, which cannot carry it.
            try {
                delegate->applicationDidFinishLaunching(
                    {applicationDidFinishLaunchingNotification, &application});
            } catch (const std::exception& failure) {
                reportStartupFailure(failure.what());
                QCoreApplication::exit(startupFailed);
                return;
            }
            // Only now: whatever opens them may need what launching set up.
            requestOpening(paths);
        });
        return QCoreApplication::exec();
    } catch (const std::exception& failure) {
        reportStartupFailure(failure.what());
        return startupFailed;
    }
}

} // namespace dalvane::kit
