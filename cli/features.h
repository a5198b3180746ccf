#pragma once

#include "core/printerinfo.h"

#include <QStringList>

namespace cli {

// The features whose printer actions the tool performs for this printer, judged from its connection and the
// model catalogue as the feature's own checks do: "network", "wifi", "clean", "align", "netsec", "logs",
// "watermark", "identity" (in this order).
QStringList supportedFeatures(const stPrinterInfo &printer);

} // namespace cli
