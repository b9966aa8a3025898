#include "cli/console.h"
#include "cli/runner.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    dalvane::cli::Console console(stdout, stderr);
    // As bytes: QCoreApplication::arguments() would have decoded a name that is not valid UTF-8
    // into another name.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QByteArray(argv[i]);
    }
    return dalvane::cli::run(arguments, console);
}
