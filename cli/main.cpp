#include "cli/console.h"
#include "cli/runner.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    dalvane::cli::Console console(stdout, stderr);
    return dalvane::cli::run(QCoreApplication::arguments().mid(1), console);
}
