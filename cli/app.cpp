/*
 * Turns the command-line tool's arguments into one command run and writes its reply, returning the
 * exit status. run installs the translation (the source texts under --json) and calls runCommand;
 * if standard output could not be flushed, the run fails whatever the command did. runCommand
 * gathers common options placed before the command words, joins a group word with its subcommand,
 * parses the rest with a QCommandLineParser holding that command's options, checks the argument
 * count, resolves --printer against the installed list and reads --timeout. The command runs under
 * one CancelToken that Ctrl-C, SIGTERM and TimeoutWatch can all cancel, and Output::finish turns
 * the Reply into text or JSON and an exit code.
 */
#include "cli/app.h"

#include "cli/command.h"
#include "cli/console.h"
#include "core/cancel.h"
#include "core/messages.h"
#include "core/outputfile.h"
#include "core/printable.h"
#include "core/stopsignals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace cli {

namespace {

// Options that every command takes, before or after the command words. Made before the language is chosen:
// their descriptions are translated where the help is written.
const QCommandLineOption c_optPrinter(
    {QStringLiteral("p"), QStringLiteral("printer")},
    QStringLiteral(QT_TRANSLATE_NOOP("help", "The installed printer to work on, by its name in \"list\".")),
    QStringLiteral("NAME"));
const QCommandLineOption
    c_optJson(QStringLiteral("json"),
              QStringLiteral(QT_TRANSLATE_NOOP(
                  "help", "Print one JSON object with \"ok\", \"code\", \"message\", \"changed\" and the data.")));
const QCommandLineOption c_optHelp({QStringLiteral("h"), QStringLiteral("help")},
                                   QStringLiteral(QT_TRANSLATE_NOOP("help", "Show this help and exit.")));
const QCommandLineOption c_optVersion(QStringLiteral("version"),
                                      QStringLiteral(QT_TRANSLATE_NOOP("help", "Show the version and exit.")));
// Commands that work on a printer also take a time limit.
const QCommandLineOption
    c_optTimeout(QStringLiteral("timeout"),
                 QStringLiteral(QT_TRANSLATE_NOOP("help", "Cancel the command when it has not ended after SECONDS.")),
                 QStringLiteral("SECONDS"));
// Put in place of a cancelled outcome's message when the time limit is what cancelled it.
const char *const c_szTimedOut = QT_TRANSLATE_NOOP("zorvex", "操作超时，已取消。");
// --printer names no installed printer; the names that are installed follow on the next line.
const char *const c_szNoSuchPrinter = QT_TRANSLATE_NOOP("zorvex", "没有名为“%1”的已安装打印机！");
const char *const c_szInstalledPrinters = QT_TRANSLATE_NOOP("zorvex", "已安装的打印机：%1");
// The longest --timeout taken (a day); longer is no limit a person would mean.
constexpr double c_dMaxTimeoutSeconds = 86400;

// Cancels token once seconds have passed, unless it ends first.
class TimeoutWatch
{
public:
    // A limit of 0 or less starts no thread; the destructor then finds nothing joinable and
    // returns at once.
    TimeoutWatch(const zorvex::CancelToken &token, double seconds) : m_token(token)
    {
        if (seconds <= 0)
            return;
        // The thread reads and writes the members under m_mutex, so the object must stay where it
        // is until the destructor has joined it.
        m_thread = std::thread([this, seconds]() {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Truncated to whole milliseconds: 2.5 s waits 2500 ms, while 0.0004 s, which
            // runCommand accepts, waits 0 ms and fires at once.
            const auto limit = std::chrono::milliseconds(qint64(seconds * 1000));
            // wait_for gives back the predicate's value, so false means the limit passed without
            // the destructor marking the end. The predicate also covers spurious wake-ups and an
            // end marked before the wait began.
            if (!m_wake.wait_for(lock, limit, [this] { return m_bEnded; })) {
                m_bFired = true;
                m_token.cancel();
            }
        });
    }
    // m_bEnded is set under the lock so the waiting thread cannot miss it; the join keeps the
    // thread from touching members after they are gone.
    ~TimeoutWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bEnded = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // Read under the same mutex the thread sets it with; runCommand reads it before the watch is
    // destroyed.
    bool fired()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bFired;
    }

private:
    zorvex::CancelToken m_token;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bEnded = false;
    bool m_bFired = false;
    std::thread m_thread;
};

// A negative number is an argument (alignment values), not an option; it is hidden from the option parser.
const QString c_strNegativeMark = QStringLiteral("\x01");

// Width of the first column of help texts.
constexpr int c_iHelpColumn = 30;

// The file name of argv[0] without its directories; the fixed name is used only when there are no
// arguments at all.
QString programName(const QStringList &args)
{
    return args.isEmpty() ? QStringLiteral("printer-toolbox-cli") : QFileInfo(args.first()).fileName();
}

// Pads to column 30. Text that leaves fewer than two spaces before the column goes on its own
// line, and the description starts on the next line after 30 spaces.
QString padded(const QString &text)
{
    return text.size() + 2 > c_iHelpColumn ? text + QStringLiteral("\n") + QString(c_iHelpColumn, QLatin1Char(' '))
                                           : text.leftJustified(c_iHelpColumn);
}

// A help text in the language chosen at start-up; the source texts are marked QT_TRANSLATE_NOOP("help", ...) where
// they are written.
QString helpText(const QString &source)
{
    return QCoreApplication::translate("help", source.toUtf8().constData());
}

// One-letter names get "-" and longer ones "--". An option with no short name is indented by four
// spaces, the width of "-p, ", so "    --json" lines up with "--printer" in "-p, --printer NAME".
QString optionLine(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString text = names.join(QStringLiteral(", "));
    if (option.names().first().size() > 1)
        text.prepend(QStringLiteral("    "));
    if (!option.valueName().isEmpty())
        text += QLatin1Char(' ') + option.valueName();
    return QStringLiteral("  ") + padded(text) + helpText(option.description()) + QLatin1Char('\n');
}

// A fixed text, not built from the c_iExit constants or exitCodeOf: a change to either needs the
// same change here. 130 and 143 are the 128 + signal returns of runCommand.
QString exitStatusHelp()
{
    return QCoreApplication::translate(
        "help", "Exit status:\n"
                "  0  done\n"
                "  1  the printer refused, the exchange failed or a file could not be written\n"
                "  2  the command line is wrong; nothing was done\n"
                "  3  the printer's model or connection does not offer this feature\n"
                "  4  no installed printer has the name given\n"
                "  130, 143  stopped by Ctrl-C (SIGINT) or SIGTERM; the printer operation was cancelled\n");
}

// Only -p depends on withPrinter; --timeout is added by commandHelp for commands that require a
// printer.
QString commonOptionsHelp(bool withPrinter)
{
    QString text;
    if (withPrinter)
        text += optionLine(c_optPrinter);
    text += optionLine(c_optJson) + optionLine(c_optHelp);
    return text;
}

// Commands are listed in the order commands() gives them.
QString programHelp(const QString &program)
{
    QString text = QCoreApplication::translate(
                       "help", "Usage: %1 [--json] COMMAND [ARGUMENTS] [-p NAME]\n\n"
                               "Network settings, wireless connection and maintenance of Zorvex laser printers.\n\n"
                               "Commands:\n")
                       .arg(program);
    for (const Command &c : commands())
        text += QStringLiteral("  ") + padded(c.words) + c.summary + QLatin1Char('\n');
    text += QLatin1Char('\n') + QCoreApplication::translate("help", "Options:\n") + commonOptionsHelp(true) +
            optionLine(c_optVersion);
    text += QLatin1Char('\n') +
            QCoreApplication::translate("help", "\"%1 COMMAND --help\" describes a command.\n").arg(program) +
            QLatin1Char('\n') + exitStatusHelp();
    return text;
}

// For words "a b" and a required printer the line is "PROGRAM a b -p NAME", followed by the
// synopsis if there is one.
QString usageLine(const QString &program, const Command &c)
{
    QString line = program + QLatin1Char(' ') + c.words;
    if (c.printer == PrinterUse::Required)
        line += QStringLiteral(" -p NAME");
    else if (c.printer == PrinterUse::Optional)
        line += QStringLiteral(" [-p NAME]");
    if (!c.synopsis.isEmpty())
        line += QLatin1Char(' ') + c.synopsis;
    return line;
}

QString commandHelp(const QString &program, const Command &c)
{
    QString text = QCoreApplication::translate("help", "Usage: %1\n").arg(usageLine(program, c)) + QLatin1Char('\n') +
                   c.summary + QStringLiteral("\n\n") + QCoreApplication::translate("help", "Options:\n");
    for (const QCommandLineOption &o : c.options)
        text += optionLine(o);
    text += commonOptionsHelp(c.printer != PrinterUse::None);
    if (c.printer == PrinterUse::Required)
        text += optionLine(c_optTimeout);
    text += QLatin1Char('\n') + exitStatusHelp();
    return text;
}

// Lists every command whose first word is the group, e.g. group "a" takes "a b" and "a c".
QString groupHelp(const QString &program, const QString &group)
{
    QString text = QCoreApplication::translate("help", "Usage:\n");
    for (const Command &c : commands()) {
        if (c.words.section(QLatin1Char(' '), 0, 0) == group)
            text += QStringLiteral("  ") + usageLine(program, c) + QLatin1Char('\n');
    }
    text +=
        QLatin1Char('\n') + QCoreApplication::translate("help", "\"%1 %2 SUBCOMMAND --help\" describes a subcommand.\n")
                                .arg(program, group);
    return text;
}

bool isNegativeNumber(const QString &token)
{
    // Only a dash followed by digits: "-5" and "-12" match, "-1.5", "-" and "-x" do not.
    static const QRegularExpression number(QStringLiteral("^-[0-9]+$"));
    return number.match(token).hasMatch();
}

// Whether token is one of the common options that take no value.
bool isFlag(const QString &token)
{
    // Used only in the scan before the command words; "--printer=NAME" and "-p NAME" are
    // recognised there separately.
    return token == QLatin1String("--json") || token == QLatin1String("-h") || token == QLatin1String("--help") ||
           token == QLatin1String("--version");
}

bool isPrinterOption(const QString &token)
{
    return token == QLatin1String("-p") || token == QLatin1String("--printer");
}

// Text for a terminal: what came from files or printers may hold control characters (an escape sequence
// changes the title, clears the screen or writes the clipboard); every one but the line feeds and tabs of the
// layout is shown escaped. Names are escaped whole where they are put into the text.
QString terminalText(const QString &text)
{
    // Each character other than a line feed or tab goes through escapeControls on its own, so
    // ordinary characters pass and controls come out escaped.
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\t'))
            result += ch;
        else
            result += zorvex::escapeControls(QString(ch));
    }
    return result;
}

// JSON escapes C0 controls itself; C1 controls (which some terminals obey) are written as \u escapes too.
QString jsonForTerminal(const QByteArray &json)
{
    QString text = QString::fromUtf8(json);
    for (int i = text.size() - 1; i >= 0; --i) {
        const ushort ch = text.at(i).unicode();
        if (ch >= 0x7F && ch <= 0x9F)
            text.replace(i, 1, QStringLiteral("\\u%1").arg(ch, 4, 16, QLatin1Char('0')));
    }
    return text;
}

// json is set by runCommand before finish or usage is called; until then it is false.
struct Output
{
    Console &console;
    QString program;
    bool json = false;

    // In JSON mode the object starts from reply.data, and ok, code, message and changed overwrite
    // any keys of the same name in it. A failure still writes its line to standard error in JSON
    // mode, but never the next line or the help hint.
    int finish(const Reply &reply)
    {
        const int code = exitCodeOf(reply.outcome.status);
        if (json) {
            QJsonObject object = reply.data;
            object.insert(QStringLiteral("ok"), reply.outcome.ok());
            object.insert(QStringLiteral("code"), QLatin1String(flow::codeName(reply.outcome.machineCode())));
            object.insert(QStringLiteral("message"), reply.outcome.message);
            object.insert(QStringLiteral("changed"), reply.changed);
            if (!reply.detail.isEmpty())
                object.insert(QStringLiteral("detail"), reply.detail);
            if (!reply.notice.isEmpty())
                object.insert(QStringLiteral("notice"), reply.notice);
            console.out(jsonForTerminal(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        }
        if (reply.outcome.ok()) {
            if (!json) {
                if (!reply.outcome.message.isEmpty())
                    console.out(terminalText(reply.outcome.message) + QLatin1Char('\n'));
                console.out(terminalText(reply.text));
                if (!reply.notice.isEmpty())
                    console.err(program + QStringLiteral(": ") + terminalText(reply.notice) + QLatin1Char('\n'));
            }
        } else {
            // The detail is appended before escaping, so the whole line, program name included,
            // goes through terminalText once.
            QString line = program + QStringLiteral(": ") + reply.outcome.message;
            if (!reply.detail.isEmpty())
                line += QStringLiteral(" (") + reply.detail + QLatin1Char(')');
            console.err(terminalText(line) + QLatin1Char('\n'));
            if (!reply.nextLine.isEmpty() && !json)
                console.err(terminalText(reply.nextLine) + QLatin1Char('\n'));
            if (reply.usage && !json)
                console.err(QStringLiteral("Try \"%1 --help\".\n").arg(program));
        }
        return code;
    }

    int usage(const QString &why) { return finish(usageError(why)); }
};

// Matches the complete words string exactly and returns the first such command; a group word alone
// never matches.
const Command *findCommand(const QString &words)
{
    for (const Command &c : commands()) {
        if (c.words == words)
            return &c;
    }
    return nullptr;
}

// A word is a group when some command's words begin with it and a space: "a" is one if "a b"
// exists, while "ab" is not.
bool isGroup(const QString &word)
{
    for (const Command &c : commands()) {
        if (c.words.startsWith(word + QLatin1Char(' ')))
            return true;
    }
    return false;
}

} // namespace

// Cancelled maps to the ordinary failure code; runCommand replaces it with 128 + signal when a
// signal caused it. The return after the switch covers values outside the listed cases.
int exitCodeOf(flow::Status status)
{
    switch (status) {
    case flow::Status::Ok:
        return c_iExitOk;
    case flow::Status::Failed:
        return c_iExitFailed;
    case flow::Status::Unsupported:
        return c_iExitUnsupported;
    case flow::Status::NoPrinter:
        return c_iExitNoPrinter;
    case flow::Status::Invalid:
        return c_iExitUsage;
    case flow::Status::Cancelled:
        return c_iExitFailed;
    }
    return c_iExitFailed;
}

// The usage flag makes finish add the "Try --help" hint, outside JSON mode only.
Reply usageError(const QString &why)
{
    Reply r = replyOf({flow::Status::Invalid, why, flow::Code::Usage});
    r.usage = true;
    return r;
}

Reply fileFailure(const zorvex::OutputFile &file)
{
    // A file refused as untrusted reports the Permission code; every other file error reports
    // WriteFailed.
    Reply r = replyOf(flow::failed(file.errorText(), file.error().kind == zorvex::FileError::Untrusted
                                                         ? flow::Code::Permission
                                                         : flow::Code::WriteFailed));
    r.detail = file.error().describe();
    return r;
}

QString unknownPrinterText(const QString &name)
{
    return zorvex::text(c_szNoSuchPrinter).arg(name);
}

Reply unknownPrinter(const QString &name, const QList<stPrinterInfo> &installed)
{
    // The names are escaped for the text line but kept raw in the JSON array, where JSON escaping
    // and jsonForTerminal deal with controls.
    Reply r = replyOf({flow::Status::NoPrinter, unknownPrinterText(name)});
    QStringList quoted;
    QJsonArray names;
    for (const stPrinterInfo &p : installed) {
        quoted << QStringLiteral("“%1”").arg(zorvex::escapeControls(p.Name));
        names.append(p.Name);
    }
    // With no printer installed the next line says so instead of listing an empty set of names.
    r.nextLine =
        installed.isEmpty()
            ? zorvex::text(msg::c_szNoPrinterInstalled)
            : zorvex::text(c_szInstalledPrinters).arg(quoted.join(QCoreApplication::translate("zorvex", "、")));
    r.data.insert(QStringLiteral("installed"), names);
    return r;
}

flow::Progress Context::progress(const QString &text)
{
    // No progress callback in JSON mode or when standard output is not a terminal, so piped output
    // never carries the erase sequences.
    if (json || !console.outIsTerminal())
        return {};
    // The callback captures this: the Context must outlive every call to it.
    return [this, text](const QString &counter) {
        // Carriage return and erase to the line end: the line is rewritten in place.
        console.out(QStringLiteral("\r\x1b[K") + text + QStringLiteral("  ") + counter);
        progressShown = true;
    };
}

void Context::endProgress()
{
    // Erases a half-written progress line so the reply starts at the left edge; without shown
    // progress nothing is written.
    if (progressShown)
        console.out(QStringLiteral("\r\x1b[K"));
    progressShown = false;
}

QList<stPrinterInfo> Context::printersShown() const
{
    // With -p only the chosen printer; otherwise the whole installed list, read afresh.
    if (hasPrinter)
        return {printer};
    return zorvex::readPrinterList(zorvex::printerListPath());
}

namespace {

const char c_szStdoutFailed[] = QT_TRANSLATE_NOOP("zorvex", "标准输出写入失败（%1）");

// Every return path goes through Output, so usage errors are reported in JSON too whenever --json
// is among the arguments.
int runCommand(const QStringList &argsIn, Console &console)
{
    Output output{console, programName(argsIn)};
    const QString &program = output.program;
    const QStringList args = argsIn.mid(1);

    // The bash completion's source of printer names (not in the help): one name a line, read through the same
    // checks as every command's. A name with a control character could not stay on one line and is left out.
    if (args == QStringList{QStringLiteral("__complete"), QStringLiteral("printers")}) {
        QString names;
        // The list is read with the same readPrinterList the commands use; empty names are skipped
        // as well.
        for (const stPrinterInfo &p : zorvex::readPrinterList(zorvex::printerListPath())) {
            if (!p.Name.isEmpty() && !zorvex::hasControlCharacters(p.Name))
                names += p.Name + QLatin1Char('\n');
        }
        console.out(names);
        return c_iExitOk;
    }

    // Common options may come before the command words; the words are the first tokens that are no option.
    QStringList leading;
    // After this loop i is the index of the first token that is neither a common option nor the
    // value of -p.
    int i = 0;
    for (; i < args.size(); ++i) {
        const QString &t = args.at(i);
        // "--printer=NAME" is one token and is kept whole for the parser.
        if (isFlag(t) || t.startsWith(QLatin1String("--printer="))) {
            leading << t;
        } else if (isPrinterOption(t)) {
            if (i + 1 >= args.size()) {
                // "-p" as the last argument: only --json seen so far decides the reply's form, as
                // nothing follows.
                output.json = leading.contains(QStringLiteral("--json"));
                return output.usage(QStringLiteral("missing value after %1").arg(t));
            }
            leading << t << args.at(++i);
        } else if (t.startsWith(QLatin1Char('-'))) {
            // An option before the command words that is not a common one, e.g. "--foo" or "-5",
            // ends the run as a usage error.
            output.json = leading.contains(QStringLiteral("--json")) || args.contains(QStringLiteral("--json"));
            return output.usage(QStringLiteral("unknown option %1").arg(t));
        } else {
            break;
        }
    }
    // From here --json counts wherever it stands, also after the command words.
    output.json = args.contains(QStringLiteral("--json"));
    const bool help = args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));

    // Without command words, help comes first, then --version (taken only before the words);
    // otherwise it is a usage error.
    if (i >= args.size()) {
        if (help) {
            console.out(programHelp(program));
            return c_iExitOk;
        }
        if (leading.contains(QStringLiteral("--version"))) {
            console.out(program + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
            return c_iExitOk;
        }
        return output.usage(QStringLiteral("no command given"));
    }

    QString words = args.at(i++);
    if (isGroup(words)) {
        // A group word with nothing after it, or with an option next, is not completed: "-h" then
        // shows the group's help.
        if (i >= args.size() || args.at(i).startsWith(QLatin1Char('-'))) {
            if (help) {
                console.out(groupHelp(program, words));
                return c_iExitOk;
            }
            return output.usage(QStringLiteral("\"%1\" needs a subcommand").arg(words));
        }
        words += QLatin1Char(' ') + args.at(i++);
    }
    const Command *command = findCommand(words);
    if (!command)
        return output.usage(QStringLiteral("unknown command \"%1\"").arg(words));

    QCommandLineParser parser;
    // ParseAsLongOptions makes a single-dash word such as "-json" the long option, not a bundle of
    // one-letter ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(c_optJson);
    parser.addOption(c_optHelp);
    // -p is known only to commands that use a printer and --timeout only to those that require
    // one; elsewhere the parser rejects them as unknown.
    if (command->printer != PrinterUse::None)
        parser.addOption(c_optPrinter);
    if (command->printer == PrinterUse::Required)
        parser.addOption(c_optTimeout);
    for (const QCommandLineOption &o : command->options)
        parser.addOption(o);

    // QCommandLineParser::parse skips the first element as the program name. The leading options
    // are put back so the parser sees them as if written after the words.
    QStringList tokens{program};
    tokens << leading;
    for (int k = i; k < args.size(); ++k)
        tokens << (isNegativeNumber(args.at(k)) ? c_strNegativeMark + args.at(k) : args.at(k));
    if (!parser.parse(tokens))
        return output.usage(parser.errorText());
    if (parser.isSet(c_optHelp)) {
        console.out(commandHelp(program, *command));
        return c_iExitOk;
    }

    QStringList positional = parser.positionalArguments();
    for (QString &p : positional) {
        if (p.startsWith(c_strNegativeMark))
            p.remove(0, c_strNegativeMark.size());
    }
    // Too many arguments names the first extra one: with maxArgs 2 and three arguments it quotes
    // the third. Too few shows the usage line.
    if (positional.size() < command->minArgs || positional.size() > command->maxArgs) {
        if (positional.size() > command->maxArgs)
            return output.usage(QStringLiteral("unexpected argument \"%1\"").arg(positional.at(command->maxArgs)));
        return output.usage(QStringLiteral("usage: %1").arg(usageLine(program, *command)));
    }

    Context ctx(parser, console);
    ctx.json = output.json;
    ctx.args = positional;
    // Commands without a printer never read -p; the parser does not even know the option for them.
    const QString name = command->printer == PrinterUse::None ? QString() : parser.value(c_optPrinter);
    if (command->printer == PrinterUse::Required && name.isEmpty())
        return output.usage(QStringLiteral("%1 needs --printer NAME").arg(words));
    if (!name.isEmpty()) {
        // The name must match exactly, case included; with duplicates the first in the list is
        // taken.
        const QList<stPrinterInfo> installed = zorvex::readPrinterList(zorvex::printerListPath());
        for (const stPrinterInfo &p : installed) {
            if (p.Name == name) {
                ctx.printer = p;
                ctx.hasPrinter = true;
                break;
            }
        }
        if (!ctx.hasPrinter)
            return output.finish(unknownPrinter(name, installed));
    }

    double timeoutSeconds = 0;
    if (command->printer == PrinterUse::Required && parser.isSet(c_optTimeout)) {
        bool ok = false;
        timeoutSeconds = parser.value(c_optTimeout).toDouble(&ok);
        // The negated comparison also rejects NaN; 0, negatives, text that is no number and more
        // than 86400 seconds all fail.
        if (!ok || !(timeoutSeconds > 0) || timeoutSeconds > c_dMaxTimeoutSeconds)
            return output.usage(
                QStringLiteral("--timeout needs a number of seconds above 0, at most %1").arg(c_dMaxTimeoutSeconds));
    }

    // Ctrl-C, SIGTERM and the time limit all cancel the command's flow through one token; the flow stops
    // within a fraction of a second and removes its temporary files on the way out.
    const zorvex::CancelToken cancel;
    // Made before the command runs so that a signal during the run both cancels the token and is
    // recorded for received() afterwards.
    const zorvex::StopSignals stopSignals(cancel);
    Reply reply;
    bool timedOut = false;
    {
        // The watch lives only for this block: fired() is read inside it, and leaving the block
        // joins the thread before the reply is looked at.
        TimeoutWatch timeout(cancel, timeoutSeconds);
        const zorvex::CancelScope scope(cancel);
        reply = command->run(ctx);
        timedOut = timeout.fired();
    }
    ctx.endProgress();
    // "changed" is set only for a command marked as changing things and only when it succeeded.
    if (command->changes && reply.outcome.ok())
        reply.changed = true;
    // A signal that came after the work was done changes nothing.
    if (const int sig = stopSignals.received(); sig != 0 && !reply.outcome.ok()) {
        // Keeps the flow's own cancel message when it had one; the exit status is then 130 for
        // SIGINT (2) and 143 for SIGTERM (15).
        reply.outcome = flow::cancelled(reply.outcome.status == flow::Status::Cancelled ? reply.outcome.message
                                                                                        : flow::cancelled().message);
        output.finish(reply);
        return 128 + sig;
    }
    // Only a cancelled outcome is renamed: a command that failed another way before the limit
    // keeps its own message.
    if (timedOut && reply.outcome.status == flow::Status::Cancelled) {
        reply.outcome.message = zorvex::text(c_szTimedOut);
        reply.outcome.code = flow::Code::Timeout;
    }
    return output.finish(reply);
}

} // namespace

// The translation has to be installed before runCommand, because the help and option descriptions
// are translated when they are written.
int run(const QStringList &args, Console &console)
{
    // The language of every text the tool makes, from LC_ALL, LC_MESSAGES or LANG. JSON is for programs: not a
    // byte of it changes with the locale, so it keeps the texts as written.
    zorvex::installTranslation(*QCoreApplication::instance(), args.contains(QStringLiteral("--json"))
                                                                  ? zorvex::Language::Source
                                                                  : zorvex::chosenLanguage());
    const int code = runCommand(args, console);
    // Output that did not reach standard output (a full disk, a closed descriptor) fails the command, whatever
    // it did: a script reading it would otherwise take a cut-off answer for the whole one.
    if (!console.flush()) {
        // Standard error still gets the message even though standard output failed; the command's
        // own code is dropped for the failure code.
        console.err(programName(args) + QStringLiteral(": ") +
                    zorvex::text(c_szStdoutFailed).arg(zorvex::writeFailureCause(console.outErrno())) +
                    QLatin1Char('\n'));
        return c_iExitFailed;
    }
    return code;
}

} // namespace cli
