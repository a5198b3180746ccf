// Log database: the record parser and the bound-value inserts on an arbitrary decompressed log file, then the
// page queries that read the stored rows back.
#include "audit/audit_log.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Byte 0 chooses the table: even, print log; odd, fault log.
    const bool print = !(data[0] & 1);
    ++data;
    --size;

    const QString path = zorvex::installPrefix() + QStringLiteral("fuzz-log.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();

    // No database directory exists under the fuzz prefix: a private temporary database, emptied after each
    // run so that every input starts from empty tables.
    static audit::logdata db("Fuzz `printer'");
    if (!db.init())
        return 0;
    const std::string local = path.toStdString();
    if (print) {
        db.print_append(local);
        std::vector<audit::cquery_print *> rows;
        db.print_query(rows, 0, 10);
        if (rows.size() > 10 || rows.size() > size_t(db.print_count()))
            __builtin_trap();
        for (audit::cquery_print *row : rows)
            delete row;
    } else {
        db.fault_append(local);
        std::vector<audit::cquery_fault *> rows;
        db.fault_query(rows, 0, 10);
        if (rows.size() > 10 || rows.size() > size_t(db.fault_count()))
            __builtin_trap();
        for (audit::cquery_fault *row : rows)
            delete row;
    }
    db.exec("DELETE FROM " + db.quoted_table(print ? "_printlog" : "_faultlog") + ";", nullptr);
    return 0;
}
