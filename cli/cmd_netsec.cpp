/*
 * Defines three subcommands that need a printer: one reads the network security protection and two
 * switch it on or off. Each runs one flow call and turns its outcome into a Reply. The read
 * answers with the same on/off word in the JSON data and in the text line.
 */
#include "cli/command.h"

#include "core/language.h"
#include "flows/netsecflow.h"

namespace cli {

namespace {

Reply show(Context &ctx)
{
    const flow::NetSecReadResult result = flow::readNetSecurity(ctx.printer);
    Reply r = replyOf(result.outcome);
    if (result.ok()) {
        // Only the value 1 reads as on. A 0 or any other value the printer returns shows as off.
        const QString state = result.sec.iNetSecStatus == 1 ? QStringLiteral("on") : QStringLiteral("off");
        r.data.insert(QStringLiteral("protection"), state);
        r.text = QStringLiteral("protection %1\n").arg(state);
    }
    return r;
}

Reply switchOn(Context &ctx)
{
    return replyOf(flow::writeNetSecurity(ctx.printer, 1));
}

Reply switchOff(Context &ctx)
{
    return replyOf(flow::writeNetSecurity(ctx.printer, 0));
}

// Builds one table entry that always requires --printer. changes is true for the two write
// commands, so their success counts as a change on the printer.
Command command(const char *words, const char *summary, Handler run, bool changes)
{
    Command c;
    c.words = QLatin1String(words);
    // summary arrives as the untranslated source text marked with QT_TRANSLATE_NOOP. It is
    // translated here, in the "help" context, when the table is built.
    c.summary = QCoreApplication::translate("help", summary);
    c.printer = PrinterUse::Required;
    c.changes = changes;
    c.run = run;
    return c;
}

} // namespace

QList<Command> netsecCommands()
{
    return {command("netsec show",
                    QT_TRANSLATE_NOOP("help", "Read whether the printer's network security protection is on."), show,
                    false),
            command("netsec on",
                    QT_TRANSLATE_NOOP("help", "Switch the protection on: the printer's network is closed."), switchOn,
                    true),
            command("netsec off",
                    QT_TRANSLATE_NOOP("help", "Switch the protection off: the printer's network may be used."),
                    switchOff, true)};
}

} // namespace cli
