/*
 * Turns a printer's stored records into CSV or JSON bytes and streams them through a caller's
 * write function, or into an output file. writeLogExport drives exportLogs, whose sink formats
 * each record and writes it. The first failed write latches and stops the stream. exportLogsToFile
 * opens an OutputFile, writes through writeLogExport and commits only when everything succeeded.
 */
#include "flows/logexport.h"

#include "core/outputfile.h"
#include "core/printable.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace flow {

namespace {

QByteArray csvField(const QString &value)
{
    // Fields come from the printer: none may reach a spreadsheet as a formula.
    QByteArray bytes = zorvex::neutralizeFormula(value).toUtf8();
    // For example, a"b,c contains a quote and a comma, so its quote is doubled and the field is
    // wrapped, giving "a""b,c".
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        bytes.replace('"', "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

QByteArray csvLine(const QStringList &values)
{
    QByteArray line;
    for (int i = 0; i < values.size(); ++i) {
        if (i)
            line += ',';
        line += csvField(values.at(i));
    }
    return line + "\r\n";
}

QByteArray jsonRecord(const QStringList &columns, const QStringList &values)
{
    QJsonObject o;
    // Pairs stop at the shorter list, so surplus values are dropped and missing ones leave their
    // keys out.
    for (int i = 0; i < columns.size() && i < values.size(); ++i)
        o.insert(columns.at(i), values.at(i));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

bool logExportFormatOf(const QString &name, LogExportFormat &format)
{
    if (name == QLatin1String("csv"))
        format = LogExportFormat::Csv;
    else if (name == QLatin1String("json"))
        format = LogExportFormat::Json;
    else
        return false;
    return true;
}

LogExportResult writeLogExport(const QString &printerName, LogKind kind, LogExportFormat format,
                               const std::function<bool(const QByteArray &bytes)> &write)
{
    bool writeFailed = false;
    // Once write returns false, later bytes are never passed to it and every put returns false,
    // which makes the sink end exportLogs.
    const auto put = [&](const QByteArray &bytes) {
        if (!writeFailed && !write(bytes))
            writeFailed = true;
        return !writeFailed;
    };

    const QStringList columns = logExportColumns(kind);
    const bool csv = format == LogExportFormat::Csv;
    LogExportResult result;
    if (put(csv ? csvLine(columns) : QByteArray("[\n"))) {
        bool first = true;
        result = exportLogs(printerName, kind, [&](const QStringList &values) {
            QByteArray bytes = csv ? csvLine(values) : jsonRecord(columns, values);
            if (!csv) {
                // The first record is indented by two spaces and each later one follows ",\n  ".
                // Three records give "[\n  {…},\n  {…},\n  {…}\n]\n"; none give "[\n]\n".
                bytes.prepend(first ? "  " : ",\n  ");
                first = false;
            }
            return put(bytes);
        });
        if (!csv)
            put(first ? QByteArray("]\n") : QByteArray("\n]\n"));
    }
    // A failed write replaces any outcome with an empty message, so the caller can name what it
    // wrote to.
    if (writeFailed)
        result.outcome = failed(QString());
    return result;
}

LogExportResult exportLogsToFile(const QString &printerName, LogKind kind, LogExportFormat format, const QString &path)
{
    LogExportResult result;
    zorvex::OutputFile file(path);
    if (!file.open()) {
        result.outcome = failed(file.errorText());
        return result;
    }
    result = writeLogExport(printerName, kind, format, [&file](const QByteArray &bytes) { return file.write(bytes); });
    // An empty-message failure is a write failure, so the file's error text names it; any failure
    // leaves the file uncommitted.
    if (result.outcome.status == Status::Failed && result.outcome.message.isEmpty())
        result.outcome = failed(file.errorText());
    else if (result.outcome.ok() && !file.commit())
        result.outcome = failed(file.errorText());
    return result;
}

} // namespace flow
