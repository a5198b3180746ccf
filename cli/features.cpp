#include "cli/features.h"

#include "core/models.h"
#include "flows/netflow.h"
#include "flows/wififlow.h"

namespace cli {

QStringList supportedFeatures(const stPrinterInfo &printer)
{
    const bool usb = printer.ConnectType == 1;
    int vid = 0;
    int pid = 0;
    const bool known = usb && zorvex::findPrinterVidPid(printer.Port, vid, pid);
    // Watermark and identity look the product ID up by the model's display name; they never talk to the printer.
    const bool byName = zorvex::isK9LxProductId(zorvex::productIdOfModelName(printer.Model));

    QStringList features;
    if (flow::checkNetworkPrinter(printer, true).ok())
        features << QStringLiteral("network");
    if (flow::checkWifiPrinter(printer).ok())
        features << QStringLiteral("wifi");
    // Cleaning and alignment reach a network printer by UDP at its address.
    if (known || !usb)
        features << QStringLiteral("clean") << QStringLiteral("align");
    if (known && zorvex::isK9LxProductId(pid))
        features << QStringLiteral("netsec") << QStringLiteral("logs");
    if (byName)
        features << QStringLiteral("watermark") << QStringLiteral("identity");
    return features;
}

} // namespace cli
