/*
 * Implements network show and network set on the printer's IP record. show reads the record
 * through the network flow and turns it into a JSON object first; the text output is then built
 * from that object, so both forms carry the same values. set checks the given options against the
 * mode and fills every address row, with absent rows becoming 0.0.0.0. It then hands the record to
 * the write flow. A row the flow refuses is reported back as its option name plus a reason from
 * problemText. Rows are addressed by a 1-based position shared by Net::addressField and
 * c_szAddressNames.
 */
#include "cli/command.h"

#include "core/language.h"
#include "flows/netflow.h"

namespace cli {

namespace {

// Address rows in the order of the record (1 = IP ... 7 = secondary WINS), as
// options and JSON keys.
const char *const c_szAddressNames[] = {"ip", "mask", "gateway", "dns1", "dns2", "wins1", "wins2"};
// The loop in set compares the 1-based position against this count, so rows 1 to 3 (ip, mask,
// gateway) are the required ones.
constexpr int c_iRequiredRows = 3; // IP, mask and gateway must be given for a static address
// Written into every row not given, so the record sent to the flow holds no empty address field.
const QString c_strNoAddress = QStringLiteral("0.0.0.0");

// What is wrong with the option a write refused, after its name.
const char *problemText(flow::NetProblem problem)
{
    // None and Malformed both break out of the switch to the generic "is not an IPv4 address" text
    // at the end.
    switch (problem) {
    case flow::NetProblem::None:
    case flow::NetProblem::Malformed:
        break;
    case flow::NetProblem::AddressUnusable:
        return "may not be 0.0.0.0 or 255.255.255.255";
    case flow::NetProblem::AddressLoopback:
        return "may not be a loopback address (127.0.0.0/8)";
    case flow::NetProblem::AddressMulticast:
        return "may not be a multicast address (224.0.0.0/4)";
    case flow::NetProblem::MaskNotContiguous:
        return "is not a contiguous subnet mask";
    case flow::NetProblem::MaskZero:
        return "may not be 0.0.0.0 for a static address";
    case flow::NetProblem::AddressIsNetwork:
        return "is the network address of its subnet";
    case flow::NetProblem::AddressIsBroadcast:
        return "is the broadcast address of its subnet";
    case flow::NetProblem::GatewayOutside:
        return "is not in the subnet of --ip and --mask";
    }
    return "is not an IPv4 address";
}

QJsonObject settingsObject(const stIPInfo &info)
{
    // iConnectMode 1 is reported as wifi and iIPMode 1 as static. Any other value becomes ethernet
    // or dhcp.
    QJsonObject o{
        {QStringLiteral("interface"), info.iConnectMode == 1 ? QStringLiteral("wifi") : QStringLiteral("ethernet")},
        {QStringLiteral("mode"), info.iIPMode == 1 ? QStringLiteral("static") : QStringLiteral("dhcp")}};
    // pos runs from 1 to c_iAddressCount, so pos - 1 indexes the name table. addressField yields a
    // pointer into info, which is dereferenced to its string.
    for (int pos = 1; pos <= Net::c_iAddressCount; ++pos)
        o.insert(QLatin1String(c_szAddressNames[pos - 1]), *Net::addressField(info, pos));
    return o;
}

QString settingsText(const QJsonObject &settings)
{
    QString text;
    // The key order here fixes the text layout, and a key that is absent or empty prints as "-".
    // Each key is padded to 11 characters; for example "ip" is followed by 9 spaces before its
    // value.
    for (const char *key : {"interface", "mode", "ip", "mask", "gateway", "dns1", "dns2", "wins1", "wins2"}) {
        const QString value = settings.value(QLatin1String(key)).toString();
        text += QString::fromLatin1(key).leftJustified(11) + (value.isEmpty() ? QStringLiteral("-") : value) +
                QLatin1Char('\n');
    }
    return text;
}

Reply show(Context &ctx)
{
    const flow::NetReadResult result = flow::readNetwork(ctx.printer);
    Reply r = replyOf(result.outcome);
    if (result.outcome.ok()) {
        const QJsonObject settings = settingsObject(result.info);
        r.data.insert(QStringLiteral("settings"), settings);
        r.text = settingsText(settings);
    }
    return r;
}

Reply set(Context &ctx)
{
    // value() is empty when --mode is absent, so a missing mode fails the same check as a wrong
    // one.
    const QString mode = ctx.parser.value(QStringLiteral("mode"));
    if (mode != QLatin1String("dhcp") && mode != QLatin1String("static"))
        return usageError(QStringLiteral("--mode must be dhcp or static"));

    flow::NetWriteInput input;
    input.printer = ctx.printer;
    input.settings.iIPMode = mode == QLatin1String("static") ? 1 : 0;
    for (int pos = 1; pos <= Net::c_iAddressCount; ++pos) {
        const QString name = QLatin1String(c_szAddressNames[pos - 1]);
        const bool given = ctx.parser.isSet(name);
        // The printer takes every address from the DHCP server then; one given would silently be dropped.
        if (given && input.settings.iIPMode == 0)
            return usageError(QStringLiteral("--mode dhcp takes no address; --%1 is given").arg(name));
        if (!given && pos <= c_iRequiredRows && input.settings.iIPMode == 1)
            return usageError(QStringLiteral("a static address needs --%1").arg(name));
        *Net::addressField(input.settings, pos) = given ? ctx.parser.value(name) : c_strNoAddress;
    }

    const flow::NetWriteResult result = flow::writeNetwork(input);
    Reply r = replyOf(result.outcome);
    // invalidRow is 1-based like pos. For example, invalidRow 2 with MaskNotContiguous yields the
    // detail "--mask is not a contiguous subnet mask".
    if (result.invalidRow > 0)
        r.detail = QStringLiteral("--%1 %2").arg(QLatin1String(c_szAddressNames[result.invalidRow - 1]),
                                                 QLatin1String(problemText(result.problem)));
    return r;
}

} // namespace

QList<Command> networkCommands()
{
    Command showCmd;
    showCmd.words = QStringLiteral("network show");
    showCmd.summary = QCoreApplication::translate("help", "Read the printer's IP settings.");
    showCmd.printer = PrinterUse::Required;
    showCmd.run = show;

    Command setCmd;
    setCmd.words = QStringLiteral("network set");
    setCmd.synopsis = QStringLiteral("--mode dhcp|static [--ip A --mask M --gateway G] [--dns1 A] [--dns2 A] "
                                     "[--wins1 A] [--wins2 A]");
    setCmd.summary = QCoreApplication::translate("help", "Write the printer's IP settings to the interface it is on.");
    setCmd.printer = PrinterUse::Required;
    setCmd.options << QCommandLineOption(QStringLiteral("mode"), QCoreApplication::translate("help", "dhcp or static."),
                                         QStringLiteral("MODE"));
    const char *const descriptions[] = {QT_TRANSLATE_NOOP("help", "IP address (static: required)."),
                                        QT_TRANSLATE_NOOP("help", "Subnet mask (static: required)."),
                                        QT_TRANSLATE_NOOP("help", "Default gateway (static: required)."),
                                        QT_TRANSLATE_NOOP("help", "Preferred DNS server."),
                                        QT_TRANSLATE_NOOP("help", "Alternate DNS server."),
                                        QT_TRANSLATE_NOOP("help", "Preferred WINS server (not for LX models)."),
                                        QT_TRANSLATE_NOOP("help", "Alternate WINS server (not for LX models).")};
    // descriptions has one entry per row, in the same order as c_szAddressNames, so index i pairs
    // each option with its help text.
    for (int i = 0; i < Net::c_iAddressCount; ++i)
        setCmd.options << QCommandLineOption(QLatin1String(c_szAddressNames[i]),
                                             QCoreApplication::translate("help", descriptions[i]), QStringLiteral("A"));
    setCmd.changes = true;
    setCmd.run = set;
    return {showCmd, setCmd};
}

} // namespace cli
