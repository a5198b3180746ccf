// Log database timings: appending a 200,000-record print log to an empty table and again (all duplicates),
// counting, and fetching pages at the start, middle and end. bench_audit_log [records]
#include "audit/audit_log.h"
#include "core/paths.h"
#include "tests/support/testprefix.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

// CPU seconds of this thread: the machine may be shared, so both CPU and wall-clock times are shown.
static double cpuNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 200000;
    testsupport::freshInstallPrefix();
    QDir().mkpath(zorvex::auditDatabaseDirs().at(0));
    QTemporaryDir tmp;
    const QString logPath = tmp.filePath(QStringLiteral("print.log"));
    {
        QFile file(logPath);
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

    audit::logdata db("Bench printer");
    if (!db.init())
        return 1;
    QElapsedTimer t;
    t.start();
    double c = cpuNow();
    const bool first = db.print_append(logPath.toStdString());
    std::printf("append to empty table:      %8.1f ms wall, %8.1f ms CPU (%s)\n", t.nsecsElapsed() / 1e6,
                (cpuNow() - c) * 1e3, first ? "ok" : "failed");
    t.restart();
    c = cpuNow();
    const bool second = db.print_append(logPath.toStdString());
    std::printf("append again (duplicates):  %8.1f ms wall, %8.1f ms CPU (%s)\n", t.nsecsElapsed() / 1e6,
                (cpuNow() - c) * 1e3, second ? "ok" : "failed");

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
