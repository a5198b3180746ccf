#pragma once

#include <QList>
#include <QString>

// One installed printer, as the driver records it in its list file.
struct stPrinterInfo
{
    QString Name;        // queue name, shown in the printer selector
    QString Model;       // display name of the model, e.g. "QV TQ-101"
    int ConnectType = 0; // c_iConnectUsb; anything else: network printer
    QString Port;        // USB: device URI with the model code and "serial"; network: IPv4 address
    QString URI;         // kept with the record, not used
};

// ConnectType of a USB printer; the driver records a network printer as 2, and every other value is taken as
// a network printer too.
constexpr int c_iConnectUsb = 1;
constexpr int c_iConnectNetwork = 2;

inline bool isUsbPrinter(const stPrinterInfo &printer)
{
    return printer.ConnectType == c_iConnectUsb;
}

void InitStPrinterInfo(stPrinterInfo &info);

namespace zorvex {

// Path of the driver's installed-printer list under the install prefix.
QString printerListPath();

// Reads an installed-printer list file. A missing file or a Count of 0 or less gives an empty list.
QList<stPrinterInfo> readPrinterList(const QString &path);

} // namespace zorvex
