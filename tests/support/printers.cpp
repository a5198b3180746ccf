/*
 * Builds printer records and turns them into the driver's list file text. The text is a [Main]
 * section with the count, then one [printer_i] section per record.
 */
#include "tests/support/printers.h"

#include "tests/support/testprefix.h"

namespace testsupport {

stPrinterInfo printer(const QString &name, const QString &model, int connectType, const QString &port)
{
    stPrinterInfo info;
    info.Name = name;
    info.Model = model;
    info.ConnectType = connectType;
    info.Port = port;
    return info;
}

stPrinterInfo usbPrinter(const QString &name, const QString &model, const QString &port)
{
    return printer(name, model, 1, port);
}

stPrinterInfo netPrinter(const QString &name, const QString &model, const QString &address)
{
    return printer(name, model, 2, address);
}

QByteArray printerListIni(const QList<stPrinterInfo> &printers)
{
    QByteArray text = "[Main]\nCount=" + QByteArray::number(printers.size()) + '\n';
    for (int i = 0; i < printers.size(); ++i) {
        const stPrinterInfo &p = printers.at(i);
        // Sections are numbered by position: two records give Count=2 and the sections printer_0
        // and printer_1.
        text += "[printer_" + QByteArray::number(i) + "]\n";
        const auto field = [&text](const char *key, const QString &value) {
            // An empty value writes no key at all, so a record holding only a name yields just its
            // Name line.
            if (!value.isEmpty())
                text += QByteArray(key) + '=' + value.toUtf8() + '\n';
        };
        field("Name", p.Name);
        field("Model", p.Model);
        if (p.ConnectType != 0)
            text += "ConnectType=" + QByteArray::number(p.ConnectType) + '\n';
        field("Port", p.Port);
        field("URI", p.URI);
    }
    return text;
}

void writePrinterList(const QList<stPrinterInfo> &printers)
{
    // Builds the text and hands it to the byte-array overload of writePrinterList.
    writePrinterList(printerListIni(printers));
}

} // namespace testsupport
