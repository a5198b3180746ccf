// Cancelling the long flows against simulated printers that take their time (every answer late, or none at
// all): the outcome and its message at each stage, nothing sent to the printer after the cancel, the printer
// given back, the fetch's private directory gone and no part of a log stored, all within a second of the cancel.
#include "sim/cmd_logs.h"
#include "sim/cmd_net.h"
#include "sim/cmd_wifi.h"
#include "sim/testbed.h"

#include "audit/audit_log.h"
#include "audit/log_fetch.h"
#include "core/cancel.h"
#include "core/paths.h"
#include "flows/logflow.h"
#include "flows/maintflow.h"
#include "flows/netflow.h"
#include "flows/wififlow.h"
#include "tests/support/testprefix.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <thread>

namespace {

// Vendor ID of the network and wireless printers; the log printer is attached as vendor 0, product
// 0 instead.
constexpr int c_vid = 0x2C7E;
// Messages the cancelled flows must give: the plain one while only reading or scanning, the others
// once a write, a cleaning command or a wireless join may already have reached the printer, as the
// table's rows pair them.
const QString c_cancelled = QStringLiteral("操作已取消。");
const QString c_afterWrite = QStringLiteral("操作已取消，设置可能已发送到打印机。");
const QString c_afterCommand = QStringLiteral("操作已取消，命令可能已发送到打印机。");
const QString c_joining = QStringLiteral("操作已取消，打印机可能仍在连接无线网络，请稍后查看打印机的网络状态。");

stPrinterInfo usbPrinter(const char *name, const char *model, const char *code, const char *serial)
{
    stPrinterInfo p;
    p.Name = QString::fromUtf8(name);
    p.Model = QString::fromLatin1(model);
    p.ConnectType = 1;
    p.Port = QStringLiteral("usb://Zorvex/%1?serial=%2").arg(QLatin1String(code), QLatin1String(serial));
    return p;
}

// Every private directory a fetch may have made, in any of its bases.
QStringList privateDirsLeft()
{
    // Collects every directory matching zorvex-logs-* in each base that audit::fetchDirBases()
    // names; an empty result means the fetch removed its private directory, whatever stage the
    // cancel came at.
    QStringList left;
    for (const QString &base : audit::fetchDirBases())
        for (const QString &name : QDir(base).entryList({"zorvex-logs-*"}, QDir::Dirs | QDir::NoDotAndDotDot))
            left << base + '/' + name;
    return left;
}

} // namespace

class TestCancelUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;
    QTemporaryDir m_tmp; // the fetch's other bases, so that only this program's directories are seen there

private slots:
    void initTestCase()
    {
        QVERIFY(sim::Testbed::preloadActive());
        QVERIFY(m_tmp.isValid());
        // Both variables point at the temporary directory for the whole run, set once before any
        // row runs a flow.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_tmp.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }
    void init()
    {
        // Each row starts from a fresh prefix with the audit directories made, so the database
        // check after a cancelled fetch cannot see records from an earlier row.
        testsupport::freshInstallPrefix();
        QDir().mkpath(zorvex::installPrefix() + "auditlog");
        QDir().mkpath(zorvex::auditDatabaseDirs().at(0));
    }
    // Unplugging lets the next row attach a printer with its own state, faults and request list.
    void cleanup() { m_tb.unplugAll(); }

    // Each row: a flow, the printer's behaviour, and the request count at which the cancel comes (the flow is
    // then inside that exchange, waiting for the late answer).
    void cancelAtEachStage_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("cancelAtRequest");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Stored as an int because the row's status is compared with int(outcome.status); every
        // row expects a cancel.
        const int cancelled = int(flow::Status::Cancelled);
        QTest::newRow("wifi scan, Ethernet test") << "scan"
                                                  << "late" << 1 << cancelled << c_cancelled;
        QTest::newRow("wifi scan, the scan") << "scan"
                                             << "late" << 2 << cancelled << c_cancelled;
        QTest::newRow("wifi join, configuration") << "join"
                                                  << "late" << 1 << cancelled << c_joining;
        QTest::newRow("wifi join, third poll") << "join"
                                               << "late" << 4 << cancelled << c_joining;
        QTest::newRow("network read, first query") << "read"
                                                   << "late" << 1 << cancelled << c_cancelled;
        QTest::newRow("network read, silent printer") << "read"
                                                      << "silent" << 1 << cancelled << c_cancelled;
        QTest::newRow("network write, mode query") << "write"
                                                   << "late" << 1 << cancelled << c_cancelled;
        QTest::newRow("network write, the write") << "write"
                                                  << "late" << 2 << cancelled << c_afterWrite;
        QTest::newRow("network write, mode known, silent printer") << "write"
                                                                   << "silentKnown" << 1 << cancelled << c_afterWrite;
        QTest::newRow("cleaning, silent printer") << "clean"
                                                  << "silent" << 1 << cancelled << c_afterCommand;
        QTest::newRow("alignment values") << "align"
                                          << "silent" << 1 << cancelled << c_afterWrite;
        QTest::newRow("log fetch, packing") << "fetch"
                                            << "late" << 3 << cancelled << c_cancelled;
        QTest::newRow("log fetch, first download") << "fetch"
                                                   << "late" << 4 << cancelled << c_cancelled;
        QTest::newRow("log fetch, second download") << "fetch"
                                                    << "late" << 5 << cancelled << c_cancelled;
    }
    // Builds the flow as a closure over the cancel token, runs it on a thread against a printer
    // whose answers are late or missing, waits until the chosen request has reached the printer,
    // cancels, joins the thread and checks the outcome, the latency and the printer's state.
    void cancelAtEachStage()
    {
        QFETCH(QString, flow);
        QFETCH(QString, fault);
        QFETCH(int, cancelAtRequest);
        QFETCH(int, status);
        QFETCH(QString, message);

        sim::Printer *printer = nullptr;
        stPrinterInfo info;
        std::function<flow::Outcome(const flow::Cancel &)> run;
        if (flow == "scan" || flow == "join") {
            printer = &m_tb.attach(c_vid, 0xA5, "CWIFI1");
            printer->state<sim::NetState>().onWifi = true;
            // Configuration is request 1, so the polls are requests 2 to 4; a printer that never
            // joins keeps the join polling until the cancel.
            printer->state<sim::WifiState>().joinAtQuery = 0; // never joins
            info = usbPrinter("wifi", "QV TQ-101", "TQ-101", "CWIFI1");
            WifiInfo network;
            network.ssid = "办公室网络";
            network.encrypted = true;
            network.encryption = "wpa_ie=dd160050f2";
            if (flow == "scan")
                run = [info](const flow::Cancel &c) { return flow::wifiScan(info, {}, c).outcome; };
            else
                run = [info, network](const flow::Cancel &c) {
                    return flow::wifiJoin(info, network, QStringLiteral("secret-pass"), {}, c).outcome;
                };
        } else if (flow == "read" || flow == "write" || flow == "clean" || flow == "align") {
            printer = &m_tb.attach(c_vid, 0xA5, "CNET1");
            info = usbPrinter("net", "QV TQ-101", "TQ-101", "CNET1");
            if (flow == "read") {
                run = [info](const flow::Cancel &c) { return flow::readNetwork(info, {}, c).outcome; };
            } else if (flow == "write") {
                // With the mode already known the write is request 1, so a cancel there gives the
                // after-write message, while the plain "mode query" row at request 1 gives the
                // plain one.
                const bool modeKnown = fault == "silentKnown";
                run = [info, modeKnown](const flow::Cancel &c) {
                    flow::NetWriteInput input;
                    input.printer = info;
                    if (modeKnown)
                        input.known = {info.Port, 0}; // on Ethernet, from an earlier read: the write goes first
                    input.settings.iIPMode = 0;
                    for (QString *a : {&input.settings.strIP, &input.settings.strMask, &input.settings.strGateway,
                                       &input.settings.strDNS1, &input.settings.strDNS2, &input.settings.strWINS1,
                                       &input.settings.strWINS2})
                        *a = QStringLiteral("0.0.0.0");
                    return flow::writeNetwork(input, {}, c).outcome;
                };
            } else if (flow == "clean") {
                run = [info](const flow::Cancel &c) { return flow::clean(info, false, c).outcome; };
            } else {
                run = [info](const flow::Cancel &c) {
                    return flow::sendAlignmentValues(info, {1, 2, 3, 0, -1, -2, -3}, c).outcome;
                };
            }
        } else {
            // Vendor 0, product 0, the IDs by which the log flow looks this printer up.
            printer = &m_tb.attach(0, 0, "CLOG1");
            sim::LogsState &s = printer->state<sim::LogsState>();
            // The packing row needs 100 polls so the flow is still packing at request 3; the other
            // fetch rows need only one, leaving requests 4 and 5 as the first and second download.
            s.packingPolls = 100;
            if (QTest::currentDataTag() != QByteArray("log fetch, packing"))
                s.packingPolls = 1;
            for (int id = 1; id <= 30; ++id)
                s.printRecords.push_back(
                    sim::printLogLine(id, 1650000000 + id, 1650000000 + id, "u", "PC", "f", 2, 1, 0));
            s.faultRecords.push_back(
                sim::faultLogLine(1, 1650000100, 1650000200, "缺纸", "已处理", 1650000000, "li", "PC", "x", 3, 0));
            printer->setDownloadChunk(64); // many packets, each answer late
            info = usbPrinter("logs", "K9", "K9-1", "CLOG1");
            run = [info](const flow::Cancel &c) { return flow::fetchLogs(info, {}, c).outcome; };
        }
        sim::Faults &f = printer->faults();
        // A 250 ms delay leaves the 20 ms pause after the request count is seen well inside that
        // exchange; a silent printer never answers at all.
        f.answerDelayMs = 250;
        if (fault.startsWith("silent"))
            f.reply = sim::Faults::Reply::Silent;

        // The worker reaches this same object through the by-reference capture, so calling
        // cancel() here is what the flow waiting inside the exchange sees.
        const flow::Cancel cancel;
        flow::Outcome outcome;
        QElapsedTimer sinceCancel;
        std::thread worker([&]() { outcome = run(cancel); });
        QElapsedTimer waiting;
        waiting.start();
        // Polls every 2 ms until the flow has sent the chosen number of requests; the 30 s cap
        // ends the loop when a flow never gets that far, and the comparison below then fails.
        while (int(printer->requests().size()) < cancelAtRequest && waiting.elapsed() < 30000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const size_t requestsAtCancel = printer->requests().size();
        // Equality, not at least, also shows the flow had not yet moved on to a further request
        // when the cancel came.
        QCOMPARE(int(requestsAtCancel), cancelAtRequest);
        // Inside the exchange of that request: its late (or missing) answer is being waited for.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sinceCancel.start();
        cancel.cancel();
        worker.join();
        // Measured from the cancel to the end of join, so it covers the flow's whole unwinding,
        // including giving back the printer and removing its directory.
        const qint64 latency = sinceCancel.elapsed();

        QCOMPARE(int(outcome.status), status);
        QCOMPARE(outcome.message, message);
        // The bound is four times the answer delay, so a flow that simply waited out the late
        // answer would still pass; a silent printer's missing answer would not.
        QVERIFY2(latency < 1000, qPrintable(QString::number(latency)));
        // Nothing went to the printer after the cancel, and it was given back.
        QCOMPARE(printer->requests().size(), requestsAtCancel);
        // Both checks hold only when the flow let go of the printer on its cancel path as well.
        QVERIFY(!printer->claimed());
        QVERIFY(printer->driverBound());
        if (flow == "fetch") {
            QCOMPARE(privateDirsLeft(), QStringList());
            // No record of a file that did not arrive whole.
            audit::logdata db("logs");
            QVERIFY(db.init());
            QVERIFY(!db.exist("_printlog") || db.print_count() == 0);
            QVERIFY(!db.exist("_faultlog") || db.fault_count() == 0);
        }
    }
};

// No widgets are made here; each flow runs on a plain std::thread with no event loop.
QTEST_GUILESS_MAIN(TestCancelUsb)
#include "tst_cancel_usb.moc"
