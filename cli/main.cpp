#include "cli/app.h"
#include "cli/console.h"

#include <QCoreApplication>

#include <clocale>

int main(int argc, char *argv[])
{
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORVEX_VERSION));
    cli::Console console;
    return cli::run(QCoreApplication::arguments(), console);
}
