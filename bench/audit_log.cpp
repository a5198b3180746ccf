// Log database: appending a 200,000-record print log to an empty table against its floor, a plain loop that
// inserts the same rows into the same table with SQLite's default settings, one transaction, one prepared
// statement and the least parsing a well-formed log allows (fields found with memchr); then appending again (all
// duplicates), counting and fetching pages.
//
//   bench_audit_log [records] [rounds]
//
// Each round starts from new database files and runs the floor and the product in turn (alternating which goes
// first); the fastest round of each counts. CPU seconds of this thread and wall-clock time are both shown (the
// machine may be shared; the commit's disk flush shows in wall-clock time only).
#include "audit/audit_log.h"
#include "bench/memchr_rows.h"
#include "core/paths.h"
#include "tests/support/testprefix.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double cpuNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Times
{
    double cpu = 1e30;
    double wall = 1e30;
};

// The print table exactly as the product creates it.
const char *c_szFloorTable = "CREATE TABLE `Bench printer_printlog` (ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                             "LogId           INTEGER NOT NULL UNIQUE,"
                             "LogTime         INTEGER NOT NULL,"
                             "PrintTime       INTEGER NOT NULL,"
                             "PrintPage       INTEGER NOT NULL,"
                             "PrintCopy       INTEGER NOT NULL,"
                             "PrintResult     INTEGER NOT NULL,"
                             "UserName        TEXT    NOT NULL,"
                             "HostName        TEXT    NOT NULL,"
                             "FileName        TEXT    NOT NULL"
                             " );";

// The floor: reads the file in one piece, takes every "[k_v]" of a line as a token without any other test
// (the generated log is well formed and names every field), binds the value straight into the statement.
bool floorAppend(const std::string &dbPath, const std::string &logPath)
{
    QFile file(QString::fromStdString(logPath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    sqlite3 *db = nullptr;
    if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_stmt *stmt = nullptr;
    bool ok = sqlite3_exec(db, c_szFloorTable, nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "INSERT OR IGNORE INTO `Bench printer_printlog` (LogId, LogTime, PrintTime, "
                                 "PrintPage, PrintCopy, PrintResult, UserName, HostName, FileName) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ? );",
                                 -1, &stmt, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Statement parameter of each key '0'-'8'.
    static const int column[9] = {1, 2, 3, 7, 8, 9, 4, 5, 6};
    ok = ok && insertRowsWithMemchr(stmt, column, text.constData(), size_t(text.size()));
    sqlite3_finalize(stmt);
    ok = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(db);
    return ok;
}

long rowCount(const std::string &dbPath)
{
    sqlite3 *db = nullptr;
    long n = -1;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_open(dbPath.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM `Bench printer_printlog`", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

template <class F> void measure(Times &best, F work)
{
    QElapsedTimer t;
    t.start();
    const double c = cpuNow();
    if (!work()) {
        std::printf("append failed\n");
        std::exit(1);
    }
    best.cpu = std::min(best.cpu, cpuNow() - c);
    best.wall = std::min(best.wall, t.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 200000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    testsupport::freshInstallPrefix();
    const QString dbDir = zorvex::auditDatabaseDirs().at(0);
    QDir().mkpath(dbDir);
    const std::string productDb = (dbDir + "/" + audit::c_szDatabaseFile).toStdString();
    const std::string floorDb = (dbDir + "/floor.db").toStdString();
    QTemporaryDir tmp;
    const std::string logPath = tmp.filePath(QStringLiteral("print.log")).toStdString();
    {
        QFile file(QString::fromStdString(logPath));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray text;
        for (long id = 1; id <= records; ++id) {
            text += "[0_" + QByteArray::number(qlonglong(id)) + "][1_" +
                    QByteArray::number(qlonglong(1650000000 + id * 7)) + "][2_" +
                    QByteArray::number(qlonglong(1650000000 + id * 7)) + "][3_用户" + QByteArray::number(int(id % 97)) +
                    "][4_PC-" + QByteArray::number(int(id % 40)) + "][5_报价单_" + QByteArray::number(qlonglong(id)) +
                    ".pdf][6_" + QByteArray::number(int(id % 50 + 1)) + "][7_1][8_" + QByteArray::number(int(id % 3)) +
                    "]\n";
        }
        file.write(text);
        std::printf("log: %ld records, %lld bytes\n", records, qlonglong(text.size()));
    }

    Times floor, product;
    for (int r = 0; r < rounds; ++r) {
        QFile::remove(QString::fromStdString(productDb));
        QFile::remove(QString::fromStdString(floorDb));
        const auto runFloor = [&] { measure(floor, [&] { return floorAppend(floorDb, logPath); }); };
        const auto runProduct = [&] {
            measure(product, [&] {
                audit::logdata db("Bench printer");
                return db.init() && db.print_append(logPath);
            });
        };
        if (r % 2) {
            runProduct();
            runFloor();
        } else {
            runFloor();
            runProduct();
        }
    }
    if (rowCount(floorDb) != records || rowCount(productDb) != records) {
        std::printf("row counts differ: floor %ld, product %ld\n", rowCount(floorDb), rowCount(productDb));
        return 1;
    }
    std::printf("append to empty table, fastest of %d rounds:\n", rounds);
    std::printf("  floor:    %8.1f ms CPU  %8.1f ms wall\n", floor.cpu * 1e3, floor.wall * 1e3);
    std::printf("  product:  %8.1f ms CPU  %8.1f ms wall\n", product.cpu * 1e3, product.wall * 1e3);
    std::printf("  product / floor: %.3f CPU, %.3f wall\n", product.cpu / floor.cpu, product.wall / floor.wall);

    audit::logdata db("Bench printer");
    if (!db.init())
        return 1;
    QElapsedTimer t;
    t.start();
    double c = cpuNow();
    const bool again = db.print_append(logPath);
    std::printf("append again (duplicates):  %8.1f ms wall, %8.1f ms CPU (%s)\n", t.nsecsElapsed() / 1e6,
                (cpuNow() - c) * 1e3, again ? "ok" : "failed");

    const int repeats = 20;
    t.restart();
    c = cpuNow();
    long count = 0;
    for (int i = 0; i < repeats; ++i)
        count = db.print_count();
    std::printf("count:                      %8.3f ms wall, %8.3f ms CPU (%ld rows)\n",
                t.nsecsElapsed() / 1e6 / repeats, (cpuNow() - c) * 1e3 / repeats, count);

    for (long offset : {0L, count / 2, count - 10 > 0 ? count - 10 : 0L}) {
        t.restart();
        c = cpuNow();
        size_t got = 0;
        for (int i = 0; i < repeats; ++i) {
            std::vector<audit::cquery_print *> rows;
            db.print_query(rows, offset, 10);
            got = rows.size();
            for (auto *r : rows)
                delete r;
        }
        std::printf("page at offset %-10ld   %8.3f ms wall, %8.3f ms CPU (%zu rows)\n", offset,
                    t.nsecsElapsed() / 1e6 / repeats, (cpuNow() - c) * 1e3 / repeats, got);
    }
    return 0;
}
