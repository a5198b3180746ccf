// The whole log fetch (flow::fetchLogs: pack, download, decode, parse, insert) of a generated print log of 50 MB
// and of 200 MB (decoded) from a simulated printer, against the sum of its floors measured in the same run:
// the raw USB download of the same two files, decoding them from memory into memory, and a plain SQLite loop
// inserting the decoded records (one transaction, one prepared statement, fields found with memchr). Peak memory
// of the fetch against the compressed plus the decoded size. Run under umockdev-wrapper:
//
//     umockdev-wrapper build/bench/bench_log_fetch [megabytes ...]
#include "audit/audit_log.h"
#include "audit/log_fetch.h"
#include "audit/lz5.h"
#include "bench/memchr_rows.h"
#include "core/paths.h"
#include "device/UtilLibusb.h"
#include "flows/logflow.h"
#include "sim/cmd_logs.h"
#include "sim/lz5_encoder.h"
#include "sim/testbed.h"
#include "tests/support/testprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Resident and peak resident memory of the process, KiB (VmRSS, VmHWM).
long statusKiB(const char *field)
{
    // Returns the first number after field on the first line starting with it, or -1 when the file
    // does not open or no line matches; "VmRSS:\t  12345 kB" gives "12345 kB" once trimmed, and
    // the first space-separated word, 12345.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak: the peak becomes the present resident size.
void resetPeak()
{
    // When clear_refs does not open, nothing is reset and the later VmHWM reading also covers
    // growth from before the reset.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The loop stops only once the size reaches bytes, so the text ends with a whole line and may pass
// bytes by up to one line; the reserve leaves 256 spare bytes for that last line. Ids start at 1
// and rise by one, so every LogId is distinct.
std::string printText(size_t bytes)
{
    std::string text;
    text.reserve(bytes + 256);
    for (long id = 1; text.size() < bytes; ++id)
        text += sim::printLogLine(id, 1650000000 + id * 7, 1650000000 + id * 7, "用户" + std::to_string(id % 97),
                                  "PC-" + std::to_string(id % 40), "报价单_" + std::to_string(id) + ".pdf",
                                  int(id % 50 + 1), 1, int(id % 3)) +
                "\n";
    return text;
}

// Every record has the same fault fields; only the id and the times derived from it change.
std::string faultText(long records)
{
    std::string text;
    for (long id = 1; id <= records; ++id)
        text += sim::faultLogLine(id, 1650000100 + id, 1650000200 + id, "缺纸", "已处理", 1650000000 + id, "lihua",
                                  "PC-02", "报价单.xls", 3, 1) +
                "\n";
    return text;
}

// Only the column list: floorInsert puts "CREATE TABLE `name`" in front, so one text serves any
// printer name.
const char *const c_szPrintTable = " (ID INTEGER PRIMARY KEY AUTOINCREMENT,LogId           INTEGER NOT NULL UNIQUE,"
                                   "LogTime         INTEGER NOT NULL,PrintTime       INTEGER NOT NULL,"
                                   "PrintPage       INTEGER NOT NULL,PrintCopy       INTEGER NOT NULL,"
                                   "PrintResult     INTEGER NOT NULL,UserName        TEXT    NOT NULL,"
                                   "HostName        TEXT    NOT NULL,FileName        TEXT    NOT NULL );";
const char *const c_szFaultTable = " (ID INTEGER PRIMARY KEY AUTOINCREMENT,LogId           INTEGER NOT NULL UNIQUE,"
                                   "LogTime         INTEGER NOT NULL,PrintTime       INTEGER NOT NULL,"
                                   "FaultTime       INTEGER NOT NULL,PrintPage       INTEGER NOT NULL,"
                                   "PrintCopy       INTEGER NOT NULL,FaultName       TEXT    NOT NULL,"
                                   "RESULT          TEXT    NOT NULL,UserName        TEXT    NOT NULL,"
                                   "HostName        TEXT    NOT NULL,FileName        TEXT    NOT NULL );";

// The floor of storing: one transaction, one prepared statement, every "[k_v]" of a line bound as it is (the
// generated logs are well formed and name every field).
bool floorInsert(sqlite3 *db, const char *table, const char *create, const char *insert, const int *column,
                 const char *text, size_t size)
{
    // The chain stops at the first failing step. COMMIT runs even after a failure, so the
    // transaction from BEGIN always ends; the result is false when either the steps or the commit
    // failed.
    sqlite3_stmt *stmt = nullptr;
    bool ok = sqlite3_exec(db, (std::string("CREATE TABLE `") + table + "`" + create).c_str(), nullptr, nullptr,
                           nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    // column maps each key digit to the statement parameter its value is bound to.
    ok = ok && insertRowsWithMemchr(stmt, column, text, size);
    sqlite3_finalize(stmt);
    return sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

bool floorStore(const std::string &dbPath, const std::vector<char> &print, const std::vector<char> &fault)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK)
        return false;
    // Indexed by key: print key 3 binds to parameter 7 (UserName) and key 6 to parameter 4
    // (PrintPage). For the fault log, key 2 goes to parameter 4 (FaultTime) and key 5 to parameter
    // 3 (PrintTime).
    static const int printColumn[9] = {1, 2, 3, 7, 8, 9, 4, 5, 6};
    static const int faultColumn[11] = {1, 2, 4, 7, 8, 3, 9, 10, 11, 5, 6};
    // Both tables share one database. The fault insert runs only when the print insert succeeded,
    // and each runs in its own transaction.
    const bool ok =
        floorInsert(db, "Fetch printer_printlog", c_szPrintTable,
                    "INSERT OR IGNORE INTO `Fetch printer_printlog` (LogId, LogTime, PrintTime, PrintPage, PrintCopy, "
                    "PrintResult, UserName, HostName, FileName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ? );",
                    printColumn, print.data(), print.size()) &&
        floorInsert(db, "Fetch printer_faultlog", c_szFaultTable,
                    "INSERT OR IGNORE INTO `Fetch printer_faultlog` (LogId, LogTime, PrintTime, FaultTime, PrintPage, "
                    "PrintCopy, FaultName, RESULT, UserName, HostName, FileName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "? );",
                    faultColumn, fault.data(), fault.size());
    sqlite3_close(db);
    return ok;
}

// Sized from the file's length and filled with one read. A file that does not open gives an empty
// vector.
std::vector<char> readAll(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    std::vector<char> data;
    if (f.open(QIODevice::ReadOnly)) {
        data.resize(size_t(f.size()));
        f.read(data.data(), qint64(data.size()));
    }
    return data;
}

// The output bound is the known decoded size plus 64 spare bytes. A fault (negative result) or
// zero leaves the vector empty, so the caller's exact-size check catches it. For a size of
// 50,000,123 the buffer holds 50,000,187 bytes.
std::vector<char> decode(const std::vector<char> &block, size_t size)
{
    std::vector<char> out(size + 64);
    const int n = LZ5_decompress_safe(block.data(), out.data(), int(block.size()), int(out.size()));
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exit code 2 marks the wrong environment, apart from code 1 for a failed measurement.
    if (!sim::Testbed::preloadActive()) {
        std::fprintf(stderr, "run me under umockdev-wrapper\n");
        return 2;
    }
    // Each argument is a size in decimal megabytes (1,000,000 bytes). A non-number reads as 0,
    // which gives an empty print log.
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {50, 200};

    sim::Testbed tb;
    int failures = 0;
    // Each size gets a fresh install prefix and a printer with its own serial, so nothing stored
    // for one size carries over to the next.
    for (long megabytes : sizes) {
        testsupport::freshInstallPrefix();
        const QString dbDir = zorvex::auditDatabaseDirs().at(0);
        QDir().mkpath(dbDir);
        const std::string serial = "FETCH" + std::to_string(megabytes);
        const QString port = QString::fromStdString("usb://Zorvex/K9-1?serial=" + serial);

        size_t printSize = 0, faultSize = 0, printBlock = 0, faultBlock = 0;
        sim::Printer &p = tb.attach(0, 0, serial);
        p.setDownloadChunk(sim::c_dlMaxData);
        // The floor download and the fetch both take the same two remote files from this printer.
        p.state<sim::LogsState>().keepFiles = true;
        {
            const std::string print = printText(size_t(megabytes) * 1000 * 1000);
            const std::string fault = faultText(2000);
            printSize = print.size();
            faultSize = fault.size();
            sim::Bytes printLz5 = sim::lz5Compress(reinterpret_cast<const uint8_t *>(print.data()), print.size());
            sim::Bytes faultLz5 = sim::lz5Compress(reinterpret_cast<const uint8_t *>(fault.data()), fault.size());
            printBlock = printLz5.size();
            faultBlock = faultLz5.size();
            p.putFile(audit::c_szRemotePrintLog, std::move(printLz5));
            p.putFile(audit::c_szRemoteFaultLog, std::move(faultLz5));
        }
        std::printf("%ld MB: print log %zu bytes (%zu compressed), fault log %zu bytes (%zu compressed)\n", megabytes,
                    printSize, printBlock, faultSize, faultBlock);

        // Floors.
        QTemporaryDir tmp;
        const std::string printLocal = tmp.filePath("print.log.lz5").toStdString();
        const std::string faultLocal = tmp.filePath("fault.log.lz5").toStdString();
        QElapsedTimer t;
        t.start();
        // Both downloads share received; its value is never read.
        int received = 0;
        const bool downloaded =
            USBSendRecvDataLoop(0, 0, port, &received, printLocal, audit::c_szRemotePrintLog) == 0 &&
            USBSendRecvDataLoop(0, 0, port, &received, faultLocal, audit::c_szRemoteFaultLog) == 0;
        const double downloadMs = ms(t);
        // The downloaded files are read back and removed, so decoding is timed from memory into
        // memory.
        std::vector<char> printBytes = readAll(printLocal), faultBytes = readAll(faultLocal);
        QFile::remove(QString::fromStdString(printLocal));
        QFile::remove(QString::fromStdString(faultLocal));
        t.restart();
        std::vector<char> printDecoded = decode(printBytes, printSize);
        std::vector<char> faultDecoded = decode(faultBytes, faultSize);
        const double decodeMs = ms(t);
        // Assigning empty vectors drops the storage of the inputs before the next step, and before
        // the fetch's memory is taken.
        printBytes = std::vector<char>();
        faultBytes = std::vector<char>();
        // Decoding counts as correct only when each result has exactly the generated length.
        const bool decoded = printDecoded.size() == printSize && faultDecoded.size() == faultSize;
        t.restart();
        const bool stored = floorStore((dbDir + "/floor.db").toStdString(), printDecoded, faultDecoded);
        const double storeMs = ms(t);
        printDecoded = std::vector<char>();
        faultDecoded = std::vector<char>();
        QFile::remove(dbDir + "/floor.db");
        // When a floor fails there is nothing to compare against, so the fetch is skipped for this
        // size. The printer stays attached.
        if (!downloaded || !decoded || !stored) {
            std::printf("  a floor failed (download %d, decode %d, store %d)\n", downloaded, decoded, stored);
            ++failures;
            continue;
        }

        // The fetch.
        stPrinterInfo info;
        info.Name = QStringLiteral("Fetch printer");
        info.Model = QStringLiteral("K9");
        info.ConnectType = 1;
        info.Port = port;
        // The resident size is read before the peak is reset, so the growth is the fetch's peak
        // less what was already resident. For example, 30,000 KiB before and a VmHWM of 180,000
        // KiB give 150,000 KiB.
        const long rssBefore = statusKiB("VmRSS:");
        resetPeak();
        t.restart();
        const flow::LogFetchResult r = flow::fetchLogs(info);
        const double fetchMs = ms(t);
        const long peakGrowth = statusKiB("VmHWM:") - rssBefore;
        if (!r.outcome.ok()) {
            std::printf("  fetch failed: %s\n", qPrintable(r.outcome.message));
            ++failures;
            continue;
        }
        // The goal compares the whole fetch with the sum of its separately timed stages. For
        // example, 400 + 600 + 1,500 = 2,500 ms of floors against a 2,750 ms fetch gives 1.100.
        const double floorMs = downloadMs + decodeMs + storeMs;
        // Both logs count twice, compressed and decoded, since the fetch holds a block and its
        // decoded text.
        const double dataKiB = double(printSize + faultSize + printBlock + faultBlock) / 1024;
        std::printf("  floors: download %.0f ms + decode %.0f ms + store %.0f ms = %.0f ms\n", downloadMs, decodeMs,
                    storeMs, floorMs);
        std::printf("  fetch:  %.0f ms (%lld print, %lld fault records) = %.3f x the floors (goal <= 1.15)\n", fetchMs,
                    qlonglong(r.printCount), qlonglong(r.faultCount), fetchMs / floorMs);
        std::printf("  peak memory of the fetch %ld KiB against compressed + decoded %.0f KiB = %.3f (goal <= 1.15)\n",
                    peakGrowth, dataKiB, peakGrowth / dataKiB);
        // The printer is detached before the next size attaches a new one.
        tb.unplug(p);
    }
    // Any size whose floors or fetch failed makes the run exit with 1.
    return failures ? 1 : 0;
}
