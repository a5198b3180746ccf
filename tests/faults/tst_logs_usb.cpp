// Faults of a printer during the log fetch: every case ends within a bound with a failure outcome (the page
// then shows what the database holds), and the database holds exactly what it held before plus the records of
// the lines that arrived whole.
#include "sim/cmd_logs.h"
#include "sim/commands.h"
#include "sim/frames.h"
#include "sim/testbed.h"

#include "audit/audit_log.h"
#include "core/models.h"
#include "core/paths.h"
#include "device/UtilLibusb.h"
#include "core/UtilLog.h"
#include "flows/logflow.h"
#include "tests/support/printers.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logseed.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"

#include <QtConcurrent>
#include <QRandomGenerator>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <memory>

namespace {

// The log page only fetches from printers of product ID 0, a model the catalogue does not hold: its port names
// no catalogue model, so the fetch looks the printer up as vendor 0, product 0.
const QString c_port = QStringLiteral("usb://Zorvex/K9-1?serial=FLT0");
const char *const c_name = "Fault Printer";
const uint32_t c_download = sim::dovKey(7, 0, 13, 1);
const uint32_t c_pack = sim::dovKey(7, 0, 15, 2);
// A 10,000-byte field of letters that do not repeat in a pattern: the printer's packed log must stay within
// the decoder's ratio bound (a log that packs more than eightfold cannot be decoded).
const std::string c_big = [] {
    QRandomGenerator gen(1234);
    std::string text(10000, ' ');
    for (char &c : text)
        c = char('a' + gen.bounded(26));
    return text;
}();

// Every row of a table in insertion order, its columns after the row ID joined by '|'.
QStringList rows(bool print)
{
    QStringList out;
    sqlite3 *db = nullptr;
    const QString path = zorvex::auditDatabaseDirs().at(0) + "/" + audit::c_szDatabaseFile;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"<no database>"};
    }
    const std::string sql =
        std::string("SELECT * FROM `") + c_name + (print ? "_printlog" : "_faultlog") + "` ORDER BY ID;";
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 1; i < sqlite3_column_count(stmt); ++i)
                cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
            out << cells.join('|');
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Answers a request with the printer's own command handlers (what the printer would send without a fault).
sim::Answer handled(sim::Printer &p, const sim::Bytes &rq)
{
    if (sim::isDovRequest(rq))
        if (sim::Handler h = sim::findDovHandler(sim::dovCommand(rq)))
            return h(p, rq);
    return sim::Answer::none();
}

// Changes every download packet with fn(packet, number) as the printer produces it.
sim::Answer spoilPackets(sim::Answer a, std::function<void(sim::Bytes &, int)> fn)
{
    auto produce = a.more;
    auto number = std::make_shared<int>(0);
    a.more = [produce, fn, number](sim::Bytes &next) {
        if (!produce || !produce(next))
            return false;
        fn(next, (*number)++);
        return true;
    };
    return a;
}

QString logText()
{
    QFile file(CurrentLogFileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestLogFaultsUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;
    std::unique_ptr<testsupport::FakeClock> m_clock;

    // The database as an earlier fetch left it: print records 1-3, fault records 1-2.
    void storeEarlierRecords()
    {
        QByteArray print, fault;
        for (int id = 1; id <= 3; ++id)
            print += QByteArray::fromStdString(
                         sim::printLogLine(id, 1650000000 + id, 1650000000 + id, "old", "PC", "a.pdf", 1, 1, 0)) +
                     "\n";
        for (int id = 1; id <= 2; ++id)
            fault += QByteArray::fromStdString(sim::faultLogLine(id, 1650000100 + id, 1650000200 + id, "jam", "done",
                                                                 1650000000 + id, "old", "PC", "a.pdf", 1, 1)) +
                     "\n";
        QVERIFY(!testsupport::storeLogRecords(QString::fromUtf8(c_name), print, fault).path.isEmpty());
    }

    // Runs the fetch on a pool worker as the read button does; fails when it takes longer than the bound.
    flow::LogFetchResult fetch(qint64 boundMs)
    {
        QElapsedTimer timer;
        timer.start();
        const stPrinterInfo info = testsupport::usbPrinter(QString::fromUtf8(c_name), QString(), c_port);
        QFuture<flow::LogFetchResult> worker = QtConcurrent::run([info]() { return flow::fetchLogs(info); });
        while (!worker.isFinished() && timer.elapsed() < boundMs)
            QTest::qWait(5);
        if (!worker.isFinished()) {
            worker.waitForFinished();
            QTest::qFail("the fetch did not end within its bound", __FILE__, __LINE__);
        }
        return worker.result();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sim::Testbed::preloadActive());
        int vid = 0, pid = 0;
        QVERIFY(!zorvex::findPrinterVidPid(c_port, vid, pid));
    }
    void init()
    {
        testsupport::freshInstallPrefix();
        QDir().mkpath(zorvex::installPrefix() + "auditlog");
        QDir().mkpath(zorvex::auditDatabaseDirs().at(0));
        SetLogEnable(true);
        m_clock = std::make_unique<testsupport::FakeClock>();
    }
    void cleanup()
    {
        m_clock.reset();
        SetLogEnable(false);
        m_tb.unplugAll();
    }

    void fetchFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("stored"); // the printer's records reach the database
        QTest::addColumn<QString>("logLine");
        QTest::newRow("printer vanishes mid-file") << "vanish" << false << "print log transfer failed";
        QTest::newRow("download cut mid-file") << "cut" << false << "print log transfer failed";
        QTest::newRow("wrong CRC") << "badCrc" << false << "CheckResult failed";
        QTest::newRow("wrong serial") << "badSerial" << false << "CheckResult failed";
        QTest::newRow("oversized length field") << "oversized" << false << "Failed to get data from the response.";
        QTest::newRow("truncated frame") << "truncatedPack" << false << "usblib fail";
        QTest::newRow("truncated download packet") << "truncatedPacket" << false << "exceeds the";
        QTest::newRow("oversized packet length") << "oversizedPacket" << false << "exceeds the";
        // Packets carry no checked CRC or serial: the file arrives whole and is stored.
        QTest::newRow("download packets with wrong CRC") << "packetCrc" << true << "error log transfer successed!";
        QTest::newRow("packets never carry the last mark")
            << "noLastMark" << false << "no last packet after 16384 packets!";
    }
    void fetchFaults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, stored);
        QFETCH(QString, logLine);
        storeEarlierRecords();
        const QStringList printBefore = rows(true), faultBefore = rows(false);
        QCOMPARE(printBefore.size(), 3);
        QCOMPARE(faultBefore.size(), 2);

        sim::Printer &p = m_tb.attach(0, 0, "FLT0");
        sim::LogsState &s = p.state<sim::LogsState>();
        for (int id = 4; id <= 40; ++id) // several 64-byte packets
            s.printRecords.push_back(
                sim::printLogLine(id, 1650000000 + id, 1650000000 + id, "new", "PC", "b.pdf", 2, 1, 0));
        s.faultRecords.push_back(
            sim::faultLogLine(3, 1650000103, 1650000203, "jam", "open", 1650000003, "new", "PC", "b.pdf", 1, 1));
        p.setDownloadChunk(64);
        sim::Faults &f = p.faults();
        auto packets = std::make_shared<std::atomic<int>>(0);
        if (fault == "vanish") {
            f.cutAfterTransfers = 2;
            f.vanish = sim::Faults::Vanish::AtCut;
        } else if (fault == "cut") {
            f.cutAfterTransfers = 2;
        } else if (fault == "badCrc") {
            f.badCrc = true;
        } else if (fault == "badSerial") {
            f.badSerial = true;
        } else if (fault == "oversized") {
            f.oversizedLength = true;
        } else {
            p.answerWith([&p, fault, packets](const sim::Bytes &rq) {
                sim::Answer a = handled(p, rq);
                if (fault == "truncatedPack" && sim::dovCommand(rq) == c_pack)
                    a.transfers.front().resize(7); // shorter than any frame
                if (sim::dovCommand(rq) != c_download)
                    return a;
                if (fault == "truncatedPacket")
                    return spoilPackets(a, [](sim::Bytes &t, int n) {
                        if (n == 1)
                            t.resize(40);
                    });
                if (fault == "oversizedPacket")
                    return spoilPackets(a, [](sim::Bytes &t, int n) {
                        if (n == 0)
                            t[sim::c_dlLengthOffset] += 1;
                    });
                if (fault == "packetCrc")
                    return spoilPackets(a, [](sim::Bytes &t, int) { t[4] ^= 0xFF; });
                // Packets without the last mark, each carrying nothing, until well past the download's bound;
                // counting them shows whether the download stopped by itself.
                sim::Answer endless;
                endless.kind = sim::Answer::Kind::Download;
                endless.more = [rq, packets](sim::Bytes &next) {
                    if (++*packets > 20000)
                        return false;
                    next = sim::downloadPacket(rq, nullptr, 0, false, uint16_t(*packets));
                    return true;
                };
                return endless;
            });
        }

        // 16384 transfers are slow under sanitizers.
        const flow::LogFetchResult result = fetch(fault == "noLastMark" ? 200000 : 10000);
        QCOMPARE(result.outcome.ok(), stored);
        QVERIFY(!result.outcome.message.isEmpty() || stored);
        const QString log = logText();
        QVERIFY2(log.contains(logLine), qPrintable(logLine + " not in:\n" + log.right(1500)));
        QCOMPARE(testsupport::FakeClock::sleepCount(), 0);
        if (fault == "noLastMark")
            QCOMPARE(packets->load(), 16384);

        const QStringList printAfter = rows(true), faultAfter = rows(false);
        QCOMPARE(printAfter.mid(0, 3), printBefore);
        QCOMPARE(faultAfter.mid(0, 2), faultBefore);
        QCOMPARE(printAfter.size(), stored ? 40 : 3);
        QCOMPARE(faultAfter.size(), stored ? 3 : 2);
        if (stored)
            QVERIFY(printAfter.last().startsWith("40|1650000040|"));
        QCOMPARE(result.printCount, printAfter.size());
        // Nothing of the fetch is left behind.
        QCOMPARE(QDir(zorvex::installPrefix() + "auditlog").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A log with malformed lines and 10,000-byte fields: each line is one record keyed by its LogId, taken
    // whole; a LogId already stored keeps its record; lines naming no LogId share one placeholder record.
    void malformedLinesAndLongFields()
    {
        storeEarlierRecords();
        const QStringList printBefore = rows(true), faultBefore = rows(false);
        sim::Printer &p = m_tb.attach(0, 0, "FLT0");
        sim::LogsState &s = p.state<sim::LogsState>();
        s.printRecords = {
            sim::printLogLine(10, 1650000010, 1650000010, c_big, c_big, c_big, 1, 1, 0),
            "[0_2][3_intruder]", // a record already stored
            "no tokens at all",
            "",
            "[0_11][3_" + c_big, // the unterminated token is not taken
            std::string(10000, ']') + "[0_15][3_z]",
            std::string(10000, '['),
            "[Z_9][0_16][9_999][8_1][8_" + c_big + "]", // unknown keys dropped, the last value of a key kept
        };
        s.faultRecords = {
            sim::faultLogLine(3, 1650000103, 0, c_big, c_big, 0, "u", "h", c_big, 1, 1),
            "[0_1][3_overwrite]",
            "[A_" + c_big + "]",
        };
        const flow::LogFetchResult result = fetch(10000);
        QVERIFY(result.outcome.ok());

        const QStringList print = rows(true), fault = rows(false);
        QCOMPARE(print.mid(0, 3), printBefore);
        QCOMPARE(fault.mid(0, 2), faultBefore);
        const QString sp = QStringLiteral(" ");
        const QString big = QString::fromStdString(c_big);
        // LogId|LogTime|PrintTime|PrintPage|PrintCopy|PrintResult|UserName|HostName|FileName
        const QStringList printNew = {
            QStringList{"10", "1650000010", "1650000010", "1", "1", "0", big, big, big}.join('|'),
            QStringList{sp, sp, sp, sp, sp, sp, sp, sp, sp}.join('|'),
            QStringList{"11", sp, sp, sp, sp, sp, sp, sp, sp}.join('|'),
            QStringList{"15", sp, sp, sp, sp, sp, "z", sp, sp}.join('|'),
            QStringList{"16", sp, sp, sp, sp, big, sp, sp, sp}.join('|'),
        };
        QCOMPARE(print.mid(3), printNew);
        // LogId|LogTime|PrintTime|FaultTime|PrintPage|PrintCopy|FaultName|RESULT|UserName|HostName|FileName
        const QStringList faultNew = {
            QStringList{"3", "1650000103", "0", "0", "1", "1", big, big, "u", "h", big}.join('|'),
            QStringList{sp, sp, sp, sp, sp, big, sp, sp, sp, sp, sp}.join('|'),
        };
        QCOMPARE(fault.mid(2), faultNew);
        QCOMPARE(result.printCount, print.size());
    }
};

QTEST_MAIN(TestLogFaultsUsb)
#include "tst_logs_usb.moc"
