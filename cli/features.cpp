#include "cli/features.h"

#include "core/models.h"
#include "flows/logflow.h"
#include "flows/netflow.h"
#include "flows/netsecflow.h"
#include "flows/watermarkflow.h"
#include "flows/wififlow.h"

namespace cli {

QStringList supportedFeatures(const stPrinterInfo &printer)
{
    const bool usb = isUsbPrinter(printer);
    int vid = 0;
    int pid = 0;
    const bool known = usb && zorvex::findPrinterVidPid(printer.Port, vid, pid);

    QStringList features;
    if (flow::checkNetworkPrinter(printer, true).ok())
        features << QStringLiteral("network");
    if (flow::checkWifiPrinter(printer).ok())
        features << QStringLiteral("wifi");
    // Cleaning and alignment reach a network printer by UDP at its address.
    if (known || !usb)
        features << QStringLiteral("clean") << QStringLiteral("align");
    if (flow::checkNetSecPrinter(printer).ok())
        features << QStringLiteral("netsec");
    if (flow::checkLogPrinter(printer).ok())
        features << QStringLiteral("logs");
    // Identity authentication asks the model as watermarks do (by its display name; it never talks to the printer).
    if (flow::watermarkPrinterCheck(printer).ok())
        features << QStringLiteral("watermark") << QStringLiteral("identity");
    return features;
}

} // namespace cli
