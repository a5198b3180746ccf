/*
 * Builds the list of all subcommands once, on the first call, by joining each feature's table in
 * the help text's order. Later calls return the same static list.
 */
#include "cli/command.h"

namespace cli {

const QList<Command> &commands()
{
    static const QList<Command> all = [] {
        QList<Command> list;
        list << listCommands() << networkCommands() << wifiCommands() << maintCommands() << netsecCommands()
             << logsCommands() << watermarkCommands() << identityCommands() << factsCommands() << applyCommands();
        return list;
    }();
    return all;
}

} // namespace cli
