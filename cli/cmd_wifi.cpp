/*
 * Implements wifi scan and wifi join, both driving the printer's own wireless scan through the
 * wifi flow. scan turns each network found into a JSON object and a tab-separated line. join reads
 * any --password-stdin password first, then scans again and picks the named network out of the
 * result. It passes that entry and the password to the join flow. In both commands, a scan that
 * produced no list is reported as a failure even when its outcome was ok.
 */
#include "cli/command.h"

#include "core/language.h"
#include "flows/wififlow.h"

#include <QJsonArray>

namespace cli {

namespace {

// Longest password read from standard input or the terminal (bytes).
constexpr int c_iMaxPasswordBytes = 1024;

QJsonObject networkObject(const WifiInfo &n)
{
    // The ssid bytes are shown through wifi::displayName, and the encryption field is taken as
    // Latin-1 text.
    QJsonObject o{{QStringLiteral("ssid"), wifi::displayName(n.ssid)},
                  {QStringLiteral("encrypted"), n.encrypted},
                  {QStringLiteral("encryption"), QString::fromLatin1(n.encryption)}};
    // The printer reports the signal as a level in dBm; 0 means it gave none.
    o.insert(QStringLiteral("signal"), n.signal > 0 ? QJsonValue(-n.signal) : QJsonValue());
    return o;
}

Reply scan(Context &ctx)
{
    const flow::WifiScanResult result =
        flow::wifiScan(ctx.printer, ctx.progress(QCoreApplication::translate("zorvex", "搜索WIFI中  ......")));
    Reply r = replyOf(result.outcome);
    if (!result.listed) {
        // The GUI keeps the list it showed; here there is none to keep.
        if (result.ok())
            r.outcome = flow::failed(result.outcome.message);
        return r;
    }
    QJsonArray networks;
    for (const WifiInfo &n : result.networks) {
        networks.append(networkObject(n));
        r.text += wifi::displayName(n.ssid) + QLatin1Char('\t') +
                  (n.signal > 0 ? QStringLiteral("%1 dBm").arg(-n.signal) : QStringLiteral("-")) + QLatin1Char('\t') +
                  (n.encrypted ? QStringLiteral("encrypted") : QStringLiteral("open")) + QLatin1Char('\n');
    }
    r.data.insert(QStringLiteral("networks"), networks);
    // With no networks the JSON array stays empty and the text is replaced by a single line.
    if (result.networks.isEmpty())
        r.text = QStringLiteral("No wireless network found.\n");
    return r;
}

Reply join(Context &ctx)
{
    const QString ssid = ctx.parser.value(QStringLiteral("ssid"));
    // An absent --ssid reads as empty, so a missing name and an empty one are both rejected here.
    if (ssid.isEmpty())
        return usageError(QStringLiteral("wifi join needs --ssid NAME"));

    // The password comes before any exchange, so a script that gives none fails at once.
    QString password;
    bool havePassword = false;
    if (ctx.parser.isSet(QStringLiteral("password-stdin"))) {
        // readLine fails on end of input before any byte, on a read error, and on a line longer
        // than c_iMaxPasswordBytes.
        if (!ctx.console.readLine(password, c_iMaxPasswordBytes))
            return usageError(QStringLiteral("--password-stdin: no password line on standard input"));
        havePassword = true;
    }

    // The network is joined as the printer's own scan reports it (its name bytes and security).
    const flow::WifiScanResult found =
        flow::wifiScan(ctx.printer, ctx.progress(QCoreApplication::translate("zorvex", "搜索WIFI中  ......")));
    // The scan's progress line is ended before the password prompt below and before any reply.
    ctx.endProgress();
    if (!found.listed) {
        Reply r = replyOf(found.outcome);
        if (found.ok())
            r.outcome = flow::failed(found.outcome.message);
        return r;
    }
    const WifiInfo *network = nullptr;
    for (const WifiInfo &n : found.networks) {
        // A name matches either as raw UTF-8 bytes or in its display form. The first match in scan
        // order is taken.
        if (n.ssid == ssid.toUtf8() || wifi::displayName(n.ssid) == ssid) {
            network = &n;
            break;
        }
    }
    if (!network) {
        Reply r = replyOf(flow::failed(QCoreApplication::translate("zorvex", "请先选择一个WiFi网络")));
        r.detail = QStringLiteral("the printer's scan found no network named \"%1\"").arg(ssid);
        return r;
    }
    // A prompt is made only for an encrypted network when --password-stdin was not given and
    // standard input is a terminal. Otherwise the password stays empty, as it does for an open
    // network.
    if (!havePassword && network->encrypted && ctx.console.inIsTerminal()) {
        if (!ctx.console.readSecret(QStringLiteral("Password for %1: ").arg(ssid), password, c_iMaxPasswordBytes))
            return usageError(QStringLiteral("no password was entered"));
    }

    const flow::WifiJoinResult result = flow::wifiJoin(
        ctx.printer, *network, password, ctx.progress(QCoreApplication::translate("zorvex", "连接WIFI中  ......")));
    Reply r = replyOf(result.outcome);
    // The network is added to the data whether or not the join succeeded.
    r.data.insert(QStringLiteral("network"), networkObject(*network));
    return r;
}

} // namespace

QList<Command> wifiCommands()
{
    Command scanCmd;
    scanCmd.words = QStringLiteral("wifi scan");
    scanCmd.summary = QCoreApplication::translate("help", "Let the printer scan for wireless networks.");
    scanCmd.printer = PrinterUse::Required;
    scanCmd.run = scan;

    Command joinCmd;
    joinCmd.words = QStringLiteral("wifi join");
    joinCmd.synopsis = QStringLiteral("--ssid NAME [--password-stdin]");
    joinCmd.summary = QCoreApplication::translate("help", "Join the printer to a wireless network it finds.");
    joinCmd.printer = PrinterUse::Required;
    joinCmd.options << QCommandLineOption(QStringLiteral("ssid"),
                                          QCoreApplication::translate("help", "Name of the network."),
                                          QStringLiteral("NAME"))
                    << QCommandLineOption(QStringLiteral("password-stdin"),
                                          QCoreApplication::translate(
                                              "help", "Read the password from the first line of standard input "
                                                      "(otherwise it is asked for on a terminal)."));
    joinCmd.changes = true;
    joinCmd.run = join;
    return {scanCmd, joinCmd};
}

} // namespace cli
