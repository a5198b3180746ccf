#pragma once

#include "cli/console.h"
#include "core/printerinfo.h"
#include "flows/flow.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace zorvex {
class OutputFile;
}

// The subcommands of the command-line tool: each one parses its options, runs one flow and hands back what to
// print. The tool's exit status follows the outcome.
namespace cli {

enum ExitCode
{
    c_iExitOk = 0,          // done
    c_iExitFailed = 1,      // the printer refused, the exchange failed or a file could not be written
    c_iExitUsage = 2,       // the command line is wrong (nothing was done)
    c_iExitUnsupported = 3, // the printer's model or connection does not offer the feature
    c_iExitNoPrinter = 4    // no installed printer has the name given
};

int exitCodeOf(flow::Status status);

// What a subcommand hands back.
struct Reply
{
    flow::Outcome outcome;
    QJsonObject data;     // added to the JSON object beside "ok", "code", "message" and "changed"
    QString text;         // human output on standard output (after the message when there is one)
    QString detail;       // why it failed, for the terminal and the JSON "detail" (the message is the GUI's text)
    QString notice;       // a warning beside a success, on standard error (and in the JSON "notice")
    QString nextLine;     // a failure's second line on standard error (human form only)
    bool usage = false;   // the command line itself is wrong (usageError)
    bool changed = false; // something on the printer or on disk was changed
};

inline Reply replyOf(const flow::Outcome &outcome)
{
    Reply r;
    r.outcome = outcome;
    return r;
}

// A wrong value in the command line: exit 2, nothing was done.
Reply usageError(const QString &why);

// A file the user named that could not be written (exit 1): the text names the file, the detail says why.
Reply fileFailure(const zorvex::OutputFile &file);

// No installed printer has the name given (exit 4): "没有名为“NAME”的已安装打印机！", the installed names on the
// next line (and in the JSON "installed").
Reply unknownPrinter(const QString &name, const QList<stPrinterInfo> &installed);
// Its text alone.
QString unknownPrinterText(const QString &name);

struct Context
{
    Context(QCommandLineParser &p, Console &c) : parser(p), console(c) {}

    QCommandLineParser &parser;
    Console &console;
    bool json = false;
    QStringList args;      // the positional arguments after the command words
    stPrinterInfo printer; // the printer named by --printer, for commands that take one
    bool hasPrinter = false;

    // Shows progress beside text on a terminal (never in JSON mode or when standard output is not a terminal).
    flow::Progress progress(const QString &text);
    // Ends the progress line, if one was shown.
    void endProgress();
    // The printer --printer names, or every installed printer when none is named.
    QList<stPrinterInfo> printersShown() const;

    bool progressShown = false;
};

using Handler = Reply (*)(Context &ctx);

enum class PrinterUse
{
    None,     // the command works on no printer
    Optional, // --printer NAME narrows what the command shows
    Required  // the command works on the printer --printer NAME names
};

struct Command
{
    QString words;                     // "network set"
    QString synopsis;                  // the arguments, for the usage line
    QString summary;                   // one line for the command list
    QList<QCommandLineOption> options; // besides --printer, --json and --help
    int minArgs = 0;                   // positional arguments accepted
    int maxArgs = 0;
    PrinterUse printer = PrinterUse::None;
    bool changes = false; // success means the printer or a file was changed (else the handler says so)
    Handler run = nullptr;
};

// Every subcommand, in the order of the help text.
const QList<Command> &commands();

// The subcommand tables of each feature (cmd_*.cpp).
QList<Command> listCommands();
QList<Command> networkCommands();
QList<Command> wifiCommands();
QList<Command> maintCommands();
QList<Command> netsecCommands();
QList<Command> logsCommands();
QList<Command> watermarkCommands();
QList<Command> identityCommands();
QList<Command> factsCommands();
QList<Command> applyCommands();

} // namespace cli
