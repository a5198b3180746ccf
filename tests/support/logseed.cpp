/*
 * Seeds a printer's log database by writing the given lines to two files in a temporary directory.
 * It then appends those files through the database's own print and fault appends, and reports the
 * database's path and print count.
 */
#include "tests/support/logseed.h"

#include "audit/audit_log.h"

#include <QFile>
#include <QTemporaryDir>

namespace testsupport {

namespace {
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}
} // namespace

StoredLogs storeLogRecords(const QString &printerName, const QByteArray &printLines, const QByteArray &faultLines)
{
    StoredLogs stored;
    QTemporaryDir dir;
    const QString printFile = dir.filePath(QStringLiteral("print.log"));
    const QString faultFile = dir.filePath(QStringLiteral("fault.log"));
    // Any failed step returns the default StoredLogs, with an empty path and a print count of -1.
    if (!dir.isValid() || !writeFile(printFile, printLines) || !writeFile(faultFile, faultLines))
        return stored;
    audit::logdata db(printerName.toStdString());
    if (!db.init() || !db.print_append(printFile.toStdString()) || !db.fault_append(faultFile.toStdString()))
        return stored;
    stored.printCount = db.print_count();
    stored.path = QString::fromStdString(db.path());
    db.exit();
    return stored;
}

} // namespace testsupport
