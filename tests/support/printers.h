#pragma once

#include "core/printerinfo.h"

#include <QByteArray>
#include <QList>

// Installed printers as the tests describe them: one record built in one call, and the driver's list file
// written from records.
namespace testsupport {

// Connection type 1 is USB, anything else a network printer.
stPrinterInfo printer(const QString &name, const QString &model, int connectType, const QString &port);

// A USB printer (connection type 1); port is its device URI ("usb://Zorvex/TQ-101?serial=…").
stPrinterInfo usbPrinter(const QString &name, const QString &model = QString(), const QString &port = QString());

// A network printer (connection type 2) at an IPv4 address.
stPrinterInfo netPrinter(const QString &name, const QString &model = QString(), const QString &address = QString());

// The list file's text for these records, in this order. Empty fields and a connection type of 0 are left out,
// as a hand-written list leaves them out.
QByteArray printerListIni(const QList<stPrinterInfo> &printers);

// Writes cfg/printerlist.ini under the current install prefix with these records.
void writePrinterList(const QList<stPrinterInfo> &printers);

} // namespace testsupport
