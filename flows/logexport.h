#pragma once

#include "flows/logflow.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The stored records of a printer as a file for other programs: RFC 4180 CSV (a header line of the export
// columns, CRLF line ends) or a JSON array of objects keyed by the export columns. The printer-log page and the
// command-line tool both write through here, so a file made by either reads the same.
namespace flow {

enum class LogExportFormat
{
    Csv,
    Json
};

// "csv" or "json"; false for anything else.
bool logExportFormatOf(const QString &name, LogExportFormat &format);

// Streams every record of a kind, oldest first, through write (a few hundred bytes at a time; it returns false to
// stop). When write fails the result is Failed with an empty message: the caller names what it wrote to.
LogExportResult writeLogExport(const QString &printerName, LogKind kind, LogExportFormat format,
                               const std::function<bool(const QByteArray &bytes)> &write);

// The same into the file at path the user gave, through zorvex::OutputFile: a link or another user's file at the
// name is refused, the new file is put in place only when every record is in it and synced; on any failure the
// name keeps what it held, and the message names the file.
LogExportResult exportLogsToFile(const QString &printerName, LogKind kind, LogExportFormat format, const QString &path);

} // namespace flow
