// Log pages at depth: the page switches of the printer-log page (flow::logPage and flow::logPageMove, each with a
// connection of its own, as the page runs them) in a log of a million print records, against the same first page
// in a log of 2,000 records and against a plain SQLite read of that page (its floor); and the previous way of
// reading a page (counting the whole table, then skipping the rows before the page with an offset) beside them.
//
//   bench_log_paging [records] [small records] [repeats]
//
// Every figure is the median of the repeats, in milliseconds of wall-clock time and of this thread's CPU time.
#include "audit/audit_log.h"
#include "core/paths.h"
#include "flows/logflow.h"
#include "tests/support/testprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

double cpuNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Figure
{
    double wall = 0; // ms
    double cpu = 0;  // ms
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs step repeats times; step(i) does one page switch.
Figure measure(int repeats, const std::function<bool(int)> &step)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        const double c = cpuNow();
        if (!step(i)) {
            std::printf("a page switch failed\n");
            std::exit(1);
        }
        cpu.push_back((cpuNow() - c) * 1e3);
        wall.push_back(t.nsecsElapsed() / 1e6);
    }
    return {median(wall), median(cpu)};
}

void print(const char *what, const Figure &f, const Figure *floor = nullptr)
{
    std::printf("  %-44s %8.3f ms wall %8.3f ms CPU", what, f.wall, f.cpu);
    if (floor)
        std::printf("   %6.2fx", f.wall / floor->wall);
    std::printf("\n");
}

bool store(const QString &printer, long records, const QTemporaryDir &tmp)
{
    const QString path = tmp.filePath(printer + ".log");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (long id = 1; id <= records; ++id) {
        text += "[0_" + QByteArray::number(qlonglong(id)) + "][1_" + QByteArray::number(qlonglong(1650000000 + id)) +
                "][2_" + QByteArray::number(qlonglong(1650000000 + id)) + "][3_用户" +
                QByteArray::number(int(id % 97)) + "][4_PC-" + QByteArray::number(int(id % 40)) + "][5_报价单_" +
                QByteArray::number(qlonglong(id)) + ".pdf][6_" + QByteArray::number(int(id % 50 + 1)) + "][7_1][8_" +
                QByteArray::number(int(id % 3)) + "]\n";
        if (text.size() > (8 << 20)) {
            file.write(text);
            text.clear();
        }
    }
    file.write(text);
    file.close();
    audit::logdata db(printer.toStdString());
    return db.init() && db.print_append(path.toStdString());
}

// The floor: a plain SQLite read of one page on a connection of its own, newest LogId first.
bool plainPage(const std::string &dbPath, const char *table, long offset)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const std::string sql = std::string("SELECT * FROM `") + table + "` ORDER BY LogId DESC LIMIT 10 OFFSET ?;";
    sqlite3_stmt *stmt = nullptr;
    int rows = 0;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, offset);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                sqlite3_column_text(stmt, i);
            ++rows;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows == 10;
}

// The previous way: a connection, a count of the whole table, a page skipped to with an offset.
bool previousWay(const std::string &printer, long pageIndex)
{
    audit::logdata db(printer);
    if (!db.init())
        return false;
    const long total = db.print_count();
    std::vector<audit::cquery_print *> rows;
    const bool ok = db.print_query(rows, pageIndex * 10, std::min(10L, total - pageIndex * 10));
    const size_t got = rows.size();
    for (auto *r : rows)
        delete r;
    return ok && got > 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long small = argc > 2 ? std::atol(argv[2]) : 2000;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 41;
    testsupport::freshInstallPrefix();
    const QString dbDir = zorvex::auditDatabaseDirs().at(0);
    QDir().mkpath(dbDir);
    const std::string dbPath = (dbDir + "/" + audit::c_szDatabaseFile).toStdString();
    QTemporaryDir tmp;
    QElapsedTimer t;
    t.start();
    if (!store(QStringLiteral("Small"), small, tmp) || !store(QStringLiteral("Large"), records, tmp)) {
        std::printf("storing the records failed\n");
        return 1;
    }
    std::printf("stored %ld and %ld print records in %.1f s\n", small, records, t.elapsed() / 1e3);

    const QString large = QStringLiteral("Large");
    const auto K = flow::LogKind::Print;
    const long pages = (records + 9) / 10;
    const auto pageOk = [](const flow::LogPage &p) { return p.outcome.ok() && p.rows.size() > 0; };

    const Figure floor = measure(repeats, [&](int) { return plainPage(dbPath, "Large_printlog", 0); });
    const Figure firstSmall =
        measure(repeats, [&](int) { return pageOk(flow::logPage(QStringLiteral("Small"), K, 0)); });
    const Figure first = measure(repeats, [&](int) { return pageOk(flow::logPage(large, K, 0)); });

    // Next and previous at three depths: from the first page down, from the middle down, from the last page up.
    flow::LogPage shown = flow::logPage(large, K, 0);
    const Figure nextTop = measure(repeats, [&](int) {
        shown = flow::logPageMove(large, K, shown, flow::LogPageMove::Next);
        return pageOk(shown);
    });
    shown = flow::logPage(large, K, pages / 2);
    const Figure nextMiddle = measure(repeats, [&](int) {
        shown = flow::logPageMove(large, K, shown, flow::LogPageMove::Next);
        return pageOk(shown);
    });
    shown = flow::logPage(large, K, pages / 2);
    const Figure previousMiddle = measure(repeats, [&](int) {
        shown = flow::logPageMove(large, K, shown, flow::LogPageMove::Previous);
        return pageOk(shown);
    });
    shown = flow::logPageMove(large, K, flow::LogPage(), flow::LogPageMove::Last);
    const Figure previousEnd = measure(repeats, [&](int) {
        shown = flow::logPageMove(large, K, shown, flow::LogPageMove::Previous);
        return pageOk(shown);
    });
    const Figure last =
        measure(repeats, [&](int) { return pageOk(flow::logPageMove(large, K, shown, flow::LogPageMove::Last)); });
    const Figure jumpMiddle = measure(repeats, [&](int) { return pageOk(flow::logPage(large, K, pages / 2)); });
    const Figure count = measure(repeats, [&](int) { return flow::logCount(large, K).total == records; });

    const Figure oldFirst = measure(std::min(repeats, 11), [&](int) { return previousWay("Large", 0); });
    const Figure oldMiddle = measure(std::min(repeats, 11), [&](int) { return previousWay("Large", pages / 2); });
    const Figure oldLast = measure(std::min(repeats, 11), [&](int) { return previousWay("Large", pages - 1); });

    std::printf("median of %d page switches, %ld records (ratio: against the plain read of the first page):\n", repeats,
                records);
    print("plain SQLite read of the first page (floor)", floor);
    print("first page, 2,000 records", firstSmall, &floor);
    print("first page", first, &floor);
    print("next page, from the first", nextTop, &floor);
    print("next page, from the middle", nextMiddle, &floor);
    print("previous page, from the middle", previousMiddle, &floor);
    print("previous page, from the last", previousEnd, &floor);
    print("last page", last, &floor);
    print("page in the middle (a jump)", jumpMiddle, &floor);
    print("count only", count, &floor);
    std::printf("previous way (count of the table, then an offset):\n");
    print("first page", oldFirst, &floor);
    print("page in the middle", oldMiddle, &floor);
    print("last page", oldLast, &floor);
    const double worstMove = std::max({nextTop.wall, nextMiddle.wall, previousMiddle.wall, previousEnd.wall});
    const double worstMoveCpu = std::max({nextTop.cpu, nextMiddle.cpu, previousMiddle.cpu, previousEnd.cpu});
    std::printf("first page at %ld records / at %ld records: %.2f wall, %.2f CPU (goal <= 2)\n", records, small,
                first.wall / firstSmall.wall, first.cpu / firstSmall.cpu);
    std::printf("slowest next/previous page / first page: %.2f wall, %.2f CPU (goal <= 2)\n", worstMove / first.wall,
                worstMoveCpu / first.cpu);
    return 0;
}
