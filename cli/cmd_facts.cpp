#include "cli/command.h"

#include "cli/features.h"
#include "core/models.h"
#include "core/printable.h"
#include "core/netutil.h"
#include "device/UtilLibusb.h"
#include "flows/netproto.h"

#include <QCoreApplication>
#include <QJsonArray>

// "facts": what a configuration engine needs to know about this machine's printers, in one JSON object: the
// installed printers with their model, connection, port, the features the tool offers for them, and whether
// each one is there now. Nothing is written and no printer is asked to do anything.
namespace cli {

namespace {

// Whether the printer is there: a USB printer is on the bus (found, not opened for an exchange); a network
// printer answers the read-only connection-type query within the UDP wait. Null when it cannot be told (a USB
// printer whose model has no known USB IDs).
QJsonValue reachable(const stPrinterInfo &printer)
{
    if (isUsbPrinter(printer)) {
        int vid = 0;
        int pid = 0;
        if (!zorvex::findPrinterVidPid(printer.Port, vid, pid))
            return QJsonValue();
        return USBFindPrinter(vid, pid, printer.Port) == USB_OK;
    }
    const QByteArray query = Net::connectionTypeQuery();
    unsigned char answer[1024];
    int received = 0;
    return zorvex::udpSendRecv(printer.Port, reinterpret_cast<const unsigned char *>(query.constData()),
                               int(query.size()), answer, int(sizeof answer), &received) == 0 &&
           received > 0;
}

Reply facts(Context &ctx)
{
    const QList<stPrinterInfo> printers = ctx.printersShown();

    QJsonArray array;
    QString text;
    for (const stPrinterInfo &p : printers) {
        const QJsonValue there = reachable(p);
        array.append(QJsonObject{
            {QStringLiteral("name"), p.Name},
            {QStringLiteral("model"), p.Model},
            {QStringLiteral("connection"), isUsbPrinter(p) ? QStringLiteral("usb") : QStringLiteral("network")},
            {QStringLiteral("port"), p.Port},
            {QStringLiteral("features"), QJsonArray::fromStringList(supportedFeatures(p))},
            {QStringLiteral("reachable"), there}});
        text += zorvex::escapeControls(p.Name) + QLatin1Char('\t') +
                (there.isNull()   ? QStringLiteral("unknown")
                 : there.toBool() ? QStringLiteral("reachable")
                                  : QStringLiteral("not reachable")) +
                QLatin1Char('\n');
    }
    Reply r = replyOf(flow::succeeded());
    r.text = text;
    r.data.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
    r.data.insert(QStringLiteral("printers"), array);
    return r;
}

} // namespace

QList<Command> factsCommands()
{
    Command factsCmd;
    factsCmd.words = QStringLiteral("facts");
    factsCmd.summary =
        QCoreApplication::translate("help", "The installed printers with their features and whether each is reachable "
                                            "now, for configuration engines (use with --json).");
    factsCmd.printer = PrinterUse::Optional;
    factsCmd.run = facts;
    return {factsCmd};
}

} // namespace cli
