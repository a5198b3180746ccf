#pragma once

#include <QStringList>

namespace cli {

class Console;

// Runs the command line args (args[0] is the program) and returns the exit status.
int run(const QStringList &args, Console &console);

} // namespace cli
