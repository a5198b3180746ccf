// No printer holds a flow beyond the flow's total deadline, whether it never answers, answers late, or answers
// but never gets done. The system's clock runs fast (tests/support/fakeclock.h): sleeps return at once and real
// time counts many-fold, so a row reaches a two-minute deadline within a few seconds of real time. A flow that
// its deadline ended fails with Code::Timeout at the deadline; one bounded sooner by its single exchange ends
// before it.
#include "sim/cmd_logs.h"
#include "sim/cmd_net.h"
#include "sim/cmd_wifi.h"
#include "sim/testbed.h"

#include "audit/log_fetch.h"
#include "core/paths.h"
#include "flows/logflow.h"
#include "flows/maintflow.h"
#include "flows/netflow.h"
#include "flows/netsecflow.h"
#include "flows/wififlow.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testprefix.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <functional>

namespace {

constexpr int c_vid = 0x2C7E;
constexpr int c_pidLegacy = 0xA5; // TQ-101: legacy, wireless
constexpr int c_pidLx = 0xAC;     // TQ-108: LX

stPrinterInfo usbPrinter(const char *model, const char *code, const char *serial)
{
    stPrinterInfo p;
    p.Name = QString::fromLatin1(model);
    p.Model = QString::fromLatin1(model);
    p.ConnectType = 1;
    p.Port = QStringLiteral("usb://Zorvex/%1?serial=%2").arg(QLatin1String(code), QLatin1String(serial));
    return p;
}

flow::wifiusb::Target target(int pid, const stPrinterInfo &info)
{
    return {c_vid, pid, info.Port};
}

WifiInfo officeNetwork()
{
    WifiInfo network;
    network.ssid = "办公室网络";
    network.encrypted = true;
    network.encryption = "wpa_ie=dd160050f2";
    return network;
}

flow::NetWriteInput dhcpWrite(const stPrinterInfo &info)
{
    flow::NetWriteInput input;
    input.printer = info;
    input.settings.iIPMode = 0;
    for (QString *a :
         {&input.settings.strIP, &input.settings.strMask, &input.settings.strGateway, &input.settings.strDNS1,
          &input.settings.strDNS2, &input.settings.strWINS1, &input.settings.strWINS2})
        *a = QStringLiteral("0.0.0.0");
    return input;
}

} // namespace

class TestDeadlineUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;
    QTemporaryDir m_tmp; // the log fetch's other bases

private slots:
    void initTestCase()
    {
        QVERIFY(sim::Testbed::preloadActive());
        QVERIFY(m_tmp.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_tmp.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }
    void init()
    {
        testsupport::freshInstallPrefix();
        QDir().mkpath(zorvex::installPrefix() + "auditlog");
        QDir().mkpath(zorvex::auditDatabaseDirs().at(0));
    }
    void cleanup() { m_tb.unplugAll(); }

    // Each row: the flow and its family, what the printer does (silent: no answer ever; late: every answer
    // delayMs of real time late, that is delayMs × speed on the system's clock), how fast the clock runs, the
    // flow's deadline, and the outcome.
    void endsByItsDeadline_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const int failed = int(flow::Status::Failed);
        const int ok = int(flow::Status::Ok);
        const int wifi = flow::c_iWifiDeadlineMs;
        const int net = flow::c_iNetDeadlineMs;
        // The scans: two exchanges of a minute each (Ethernet test, scan), or an LX scan that never ends.
        QTest::newRow("wifi scan, legacy, silent") << "scan"
                                                   << "silent" << 0 << 100 << wifi << failed << "timeout";
        QTest::newRow("wifi scan, LX, silent") << "scanLx"
                                               << "silent" << 0 << 100 << wifi << failed << "timeout";
        QTest::newRow("wifi scan, LX, late, never done") << "scanLx"
                                                         << "late" << 250 << 100 << wifi << failed << "timeout";
        // The joins: the configuration, then 50 (legacy) or 15 (LX) status polls, each late.
        QTest::newRow("wifi join, legacy, late") << "join"
                                                 << "late" << 75 << 20 << wifi << failed << "timeout";
        QTest::newRow("wifi join, LX, late") << "joinLx"
                                             << "late" << 250 << 100 << wifi << failed << "timeout";
        QTest::newRow("wifi join, LX, silent") << "joinLx"
                                               << "silent" << 0 << 100 << wifi << failed << "failed";
        // Network settings: the first of two exchanges of a minute each gets no answer, and the flow stops.
        QTest::newRow("network read, legacy, silent") << "read"
                                                      << "silent" << 0 << 100 << net << failed << "failed";
        QTest::newRow("network read, LX, silent") << "readLx"
                                                  << "silent" << 0 << 100 << net << failed << "no_answer";
        QTest::newRow("network write, legacy, silent") << "write"
                                                       << "silent" << 0 << 100 << net << failed << "failed";
        QTest::newRow("network write, LX, silent") << "writeLx"
                                                   << "silent" << 0 << 100 << net << failed << "failed";
        // One exchange each: its own time-out comes before the deadline.
        QTest::newRow("network security read, silent")
            << "secRead"
            << "silent" << 0 << 100 << flow::c_iNetSecDeadlineMs << failed << "no_answer";
        QTest::newRow("network security write, silent")
            << "secWrite"
            << "silent" << 0 << 100 << flow::c_iNetSecDeadlineMs << failed << "no_answer";
        // A cleaning or alignment command taken without an answer counts as sent.
        QTest::newRow("cleaning, silent") << "clean"
                                          << "silent" << 0 << 100 << flow::c_iMaintDeadlineMs << ok << "ok";
        QTest::newRow("alignment values, silent") << "align"
                                                  << "silent" << 0 << 100 << flow::c_iMaintDeadlineMs << ok << "ok";
        // The log fetch: packing that never ends with every answer late, and a download of many late packets.
        QTest::newRow("log fetch, packing, late")
            << "fetch"
            << "late" << 250 << 100 << flow::c_iLogFetchDeadlineMs << failed << "timeout";
        QTest::newRow("log fetch, download, late")
            << "download"
            << "late" << 60 << 20 << flow::c_iLogFetchDeadlineMs << failed << "timeout";
    }
    void endsByItsDeadline()
    {
        QFETCH(QString, flow);
        QFETCH(QString, behaviour);
        QFETCH(int, delayMs);
        QFETCH(int, speed);
        QFETCH(int, deadlineMs);
        QFETCH(int, status);
        QFETCH(QString, code);

        sim::Printer *printer = nullptr;
        std::function<flow::Outcome()> run;
        if (flow.startsWith("scan") || flow.startsWith("join")) {
            const bool lx = flow.endsWith("Lx");
            printer = &m_tb.attach(c_vid, lx ? c_pidLx : c_pidLegacy, "DWIFI1");
            printer->state<sim::NetState>().onWifi = true;
            printer->state<sim::WifiState>().scanDoneAtQuery = 0; // never done
            printer->state<sim::WifiState>().joinAtQuery = 0;     // never joins
            // No LX model of the catalogue has a wireless interface: the LX rows run the flow's part after the
            // printer checks, under the same deadline.
            const stPrinterInfo info =
                lx ? usbPrinter("QV TQ-108", "TQ-108", "DWIFI1") : usbPrinter("QV TQ-101", "TQ-101", "DWIFI1");
            const flow::wifiusb::Target t = target(lx ? c_pidLx : c_pidLegacy, info);
            if (flow == "scan")
                run = [info]() { return flow::wifiScan(info).outcome; };
            else if (flow == "scanLx")
                run = [t]() { return flow::wifiusb::scan(t, true).outcome; };
            else if (flow == "join")
                run = [info]() { return flow::wifiJoin(info, officeNetwork(), QStringLiteral("secret-pass")).outcome; };
            else
                run = [t]() {
                    return flow::wifiusb::join(t, true, officeNetwork(), QStringLiteral("secret-pass")).outcome;
                };
        } else if (flow.startsWith("read") || flow.startsWith("write")) {
            const bool lx = flow.endsWith("Lx");
            printer = &m_tb.attach(c_vid, lx ? 172 : c_pidLegacy, "DNET1");
            const stPrinterInfo info =
                lx ? usbPrinter("QV TQ-108", "TQ-108", "DNET1") : usbPrinter("QV TQ-101", "TQ-101", "DNET1");
            if (flow.startsWith("read"))
                run = [info]() { return flow::readNetwork(info).outcome; };
            else
                run = [info]() { return flow::writeNetwork(dhcpWrite(info)).outcome; };
        } else if (flow.startsWith("sec")) {
            printer = &m_tb.attach(c_vid, 0, "DSEC1");
            // No catalogue model passes the flows' product-ID test: the rows run their one exchange.
            const QString port = QStringLiteral("usb://Zorvex/K9?serial=DSEC1");
            if (flow == "secRead")
                run = [port]() { return flow::readNetSecurityUsb(c_vid, 0, port).outcome; };
            else
                run = [port]() { return flow::writeNetSecurityUsb(c_vid, 0, port, true); };
        } else if (flow == "clean" || flow == "align") {
            printer = &m_tb.attach(c_vid, c_pidLegacy, "DMNT1");
            const stPrinterInfo info = usbPrinter("QV TQ-101", "TQ-101", "DMNT1");
            if (flow == "clean")
                run = [info]() { return flow::clean(info, false).outcome; };
            else
                run = [info]() { return flow::sendAlignmentValues(info, {1, 2, 3, 0, -1, -2, -3}).outcome; };
        } else {
            printer = &m_tb.attach(0, 0, "DLOG1");
            sim::LogsState &s = printer->state<sim::LogsState>();
            s.packingPolls = flow == "fetch" ? 1000 : 0;
            const int records = flow == "fetch" ? 10 : 3000;
            for (int id = 1; id <= records; ++id)
                s.printRecords.push_back(sim::printLogLine(id, 1650000000 + id, 1650000000 + id,
                                                           "user" + std::to_string(id), "PC", "file", 2, 1, 0));
            printer->setDownloadChunk(2); // many packets, each late
            const stPrinterInfo info = usbPrinter("K9", "K9-1", "DLOG1");
            run = [info]() { return flow::fetchLogs(info).outcome; };
        }
        sim::Faults &f = printer->faults();
        f.answerDelayMs = delayMs;
        if (behaviour == "silent")
            f.reply = sim::Faults::Reply::Silent;

        QElapsedTimer real;
        real.start();
        flow::Outcome outcome;
        long long elapsed = 0;
        {
            const testsupport::FakeClock clock(speed);
            outcome = run();
            elapsed = testsupport::FakeClock::elapsedMs();
        }
        const QString detail = QStringLiteral("%1 ms on the clock, %2 ms of real time, message \"%3\"")
                                   .arg(elapsed)
                                   .arg(real.elapsed())
                                   .arg(outcome.message);

        QVERIFY2(int(outcome.status) == status, qPrintable(detail));
        QVERIFY2(QLatin1String(flow::codeName(outcome.machineCode())) == code,
                 qPrintable(QLatin1String(flow::codeName(outcome.machineCode())) + ", " + detail));
        // Over by the deadline, give or take a few of the exchanges' cancel-check slices (50 ms of real time, so
        // 50 ms × speed on the clock); a late simulated printer also holds the reading thread for its delay (a
        // real one does not).
        QVERIFY2(elapsed <= deadlineMs + (delayMs + 4 * 50) * speed, qPrintable(detail));
        if (code == "timeout")
            QVERIFY2(elapsed >= deadlineMs, qPrintable(detail));
        QVERIFY(!printer->claimed());
        QVERIFY(printer->driverBound());
        if (flow == "fetch" || flow == "download")
            QCOMPARE(QDir(zorvex::installPrefix() + "auditlog").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                     QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDeadlineUsb)
#include "tst_deadline_usb.moc"
