/*
 * The "list" command. For each printer returned by ctx.printersShown it builds a JSON object
 * (name, model, connection, port, features) and a text row. The rows are then laid out in columns:
 * each column is as wide as its widest cell in terminal columns, plus two spaces, and the last
 * column is left unpadded.
 */
#include "cli/command.h"
#include "cli/features.h"

#include "core/language.h"
#include "core/printable.h"

#include <QJsonArray>

namespace cli {

namespace {

QString connectionName(const stPrinterInfo &p)
{
    // Any printer that is not USB is reported as network.
    return isUsbPrinter(p) ? QStringLiteral("usb") : QStringLiteral("network");
}

// Columns text takes on a terminal: wide (CJK) characters take two.
int displayWidth(const QString &text)
{
    int used = 0;
    for (const QChar c : text)
        used += c.unicode() >= 0x1100 ? 2 : 1;
    return used;
}

Reply listPrinters(Context &ctx)
{
    const QList<stPrinterInfo> printers = ctx.printersShown();

    QJsonArray array;
    QList<QStringList> rows{{QStringLiteral("NAME"), QStringLiteral("MODEL"), QStringLiteral("CONNECTION"),
                             QStringLiteral("PORT/ADDRESS"), QStringLiteral("FEATURES")}};
    for (const stPrinterInfo &p : printers) {
        const QStringList features = supportedFeatures(p);
        array.append(QJsonObject{{QStringLiteral("name"), p.Name},
                                 {QStringLiteral("model"), p.Model},
                                 {QStringLiteral("connection"), connectionName(p)},
                                 {QStringLiteral("port"), p.Port},
                                 {QStringLiteral("features"), QJsonArray::fromStringList(features)}});
        rows.append({zorvex::escapeControls(p.Name), zorvex::escapeControls(p.Model), connectionName(p),
                     zorvex::escapeControls(p.Port), features.join(QLatin1Char(','))});
    }

    Reply r = replyOf(flow::succeeded());
    r.data.insert(QStringLiteral("printers"), array);
    // With no printers the data still holds an empty array, and the text is a single sentence with
    // no header row.
    if (printers.isEmpty()) {
        r.text = QStringLiteral("No printer is installed.\n");
        return r;
    }
    // The header row fixes the column count at five; every printer row has the same five cells.
    QVector<int> widths(rows.first().size(), 0);
    for (const QStringList &row : rows) {
        for (int c = 0; c < row.size(); ++c)
            widths[c] = qMax(widths[c], displayWidth(row.at(c)));
    }
    for (const QStringList &row : rows) {
        QString line;
        // Every column but the last is padded to its width plus two spaces. A cell 5 columns wide
        // in an 8-column field gets 3 + 2 = 5 spaces, and the last cell gets no trailing spaces.
        for (int c = 0; c + 1 < row.size(); ++c)
            line += row.at(c) + QString(widths[c] - displayWidth(row.at(c)) + 2, QLatin1Char(' '));
        r.text += line + row.last() + QLatin1Char('\n');
    }
    return r;
}

} // namespace

QList<Command> listCommands()
{
    Command list;
    list.words = QStringLiteral("list");
    list.summary =
        QCoreApplication::translate("help", "List the installed printers: model, connection, port or address, and the "
                                            "features their model offers.");
    list.printer = PrinterUse::Optional;
    list.run = listPrinters;
    return {list};
}

} // namespace cli
