#include "cli/app.h"
#include "cli/console.h"
#include "flows/logflow.h"

#include <QCoreApplication>

#include <clocale>

int main(int argc, char *argv[])
{
    // First of all: a standard stream closed by the caller must not be taken by the first file opened.
    cli::Console console;
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORVEX_VERSION));
    flow::removeStaleFetchDirs();
    return cli::run(QCoreApplication::arguments(), console);
}
