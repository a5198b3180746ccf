#pragma once

#include <QByteArray>
#include <QString>

// A printer's log database as earlier fetches left it.
namespace testsupport {

struct StoredLogs
{
    QString path;         // the database file; empty when the records could not be stored
    long printCount = -1; // print records the database then holds
};

// Stores print and fault records (log lines, each ended by a line feed) in the log database of printerName,
// through the same appends a fetch uses.
StoredLogs storeLogRecords(const QString &printerName, const QByteArray &printLines, const QByteArray &faultLines);

} // namespace testsupport
