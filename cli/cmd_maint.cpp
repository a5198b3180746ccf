/*
 * Maintenance commands: a cleaning job (with --repeat passed on as a flag), printing the alignment
 * page, and sending the alignment values read off that page. Each one hands the chosen printer to
 * a function in flow and turns its outcome into the reply.
 */
#include "cli/command.h"

#include "core/language.h"
#include "flows/maintflow.h"

#include <QJsonArray>

namespace cli {

namespace {

Reply clean(Context &ctx)
{
    // isSet gives true only when --repeat is present, selecting repeated cleaning.
    return replyOf(flow::clean(ctx.printer, ctx.parser.isSet(QStringLiteral("repeat"))).outcome);
}

Reply alignPrint(Context &ctx)
{
    return replyOf(flow::printAlignmentPage(ctx.printer).outcome);
}

Reply alignSet(Context &ctx)
{
    // The values are zero-initialised and filled in argument order. ctx.args.at(i) needs at least
    // c_iAlignmentRows arguments, which is the count minArgs and maxArgs declare.
    maint::AlignmentValues values{};
    QJsonArray sent;
    for (int i = 0; i < maint::c_iAlignmentRows; ++i) {
        bool ok = false;
        values[size_t(i)] = ctx.args.at(i).toInt(&ok);
        if (!ok)
            return usageError(QStringLiteral("\"%1\" is not a whole number").arg(ctx.args.at(i)));
        sent.append(values[size_t(i)]);
    }
    Reply r = replyOf(flow::sendAlignmentValues(ctx.printer, values).outcome);
    // The range is not checked here. When the flow answers Invalid, the reply gets a detail naming
    // the allowed range.
    if (r.outcome.status == flow::Status::Invalid)
        r.detail =
            QStringLiteral("each value is from %1 to %2").arg(maint::c_iAlignmentMin).arg(maint::c_iAlignmentMax);
    // The parsed values are echoed in the data whatever the outcome.
    r.data.insert(QStringLiteral("values"), sent);
    return r;
}

} // namespace

QList<Command> maintCommands()
{
    Command cleanCmd;
    cleanCmd.words = QStringLiteral("clean");
    cleanCmd.synopsis = QStringLiteral("[--repeat]");
    cleanCmd.summary = QCoreApplication::translate("help", "Send a cleaning job; the printer prints a check page.");
    cleanCmd.printer = PrinterUse::Required;
    cleanCmd.options << QCommandLineOption(
        QStringLiteral("repeat"), QCoreApplication::translate("help", "Repeated cleaning, when the check page is still "
                                                                      "incomplete after a cleaning."));
    cleanCmd.changes = true;
    cleanCmd.run = clean;

    Command printCmd;
    printCmd.words = QStringLiteral("align print");
    printCmd.summary = QCoreApplication::translate("help", "Let the printer print its alignment page.");
    printCmd.printer = PrinterUse::Required;
    printCmd.changes = true;
    printCmd.run = alignPrint;

    Command setCmd;
    setCmd.words = QStringLiteral("align set");
    setCmd.synopsis = QStringLiteral("V1 V2 V3 V4 V5 V6 V7");
    setCmd.summary =
        QCoreApplication::translate("help", "Send the seven values (-6 to 6) read off the alignment page.");
    setCmd.printer = PrinterUse::Required;
    // Exactly c_iAlignmentRows arguments: no fewer, no more.
    setCmd.minArgs = setCmd.maxArgs = maint::c_iAlignmentRows;
    setCmd.changes = true;
    setCmd.run = alignSet;
    return {cleanCmd, printCmd, setCmd};
}

} // namespace cli
