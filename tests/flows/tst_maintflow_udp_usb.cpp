// Cleaning and alignment flows against simulated printers: USB through the real libusb, and a network printer on
// 127.0.0.1:9300. Which bytes reach the printer and which outcome and message each transport result gives.
#include "sim/cmd_cleanalign.h"
#include "sim/testbed.h"
#include "sim/udp_printer.h"

#include "flows/maintflow.h"
#include "tests/support/printers.h"
#include "tests/support/fakeclock.h"
#include "tests/support/hexbytes.h"

#include <QtTest>

#include <functional>

using sim::Bytes;
using Job = sim::MaintState::Job;

namespace {

// Vendor id passed to the testbed when attaching a simulated USB printer; together with c_pid101
// it is used for every USB attach in this file.
constexpr int c_vid = 0x2C7E;
constexpr int c_pid101 = 0xA5; // TQ-101

const QString c_cleanSent = QStringLiteral("清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。");
const QString c_alignSent = QStringLiteral("校准任务已发送，请查看打印机，在校准完成前，请勿执行其他动作。");
const QString c_valuesSent = QStringLiteral("已完成校准。");
const QString c_connectFailed = QStringLiteral("连接打印机失败，请检查连接状态！");
const QString c_notConnected = QStringLiteral("打印机未连接，请检查USB线和打印机电源！");
const QString c_commFailed = QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试！");

// The default port carries serial=SERA, the same serial the tests pass to m_tb.attach, and it
// matches the "good" port in the usbResults rows.
stPrinterInfo usbPrinter(const QString &port = QStringLiteral("usb://Zorvex/TQ-101?serial=SERA"))
{
    return testsupport::usbPrinter(QStringLiteral("A"), QStringLiteral("QV TQ-101"), port);
}

stPrinterInfo netPrinter(const QString &address = QStringLiteral("127.0.0.1"))
{
    return testsupport::netPrinter(QStringLiteral("Net"), QStringLiteral("QV TQ-105"), address);
}

enum class Flow
{
    Clean,
    ReClean,
    AlignPage,
    AlignValues
};

// All seven values lie within -6..6, so the values flow passes its range check; mainPathUdp reads
// the same seven numbers back from the printer's stored alignment.
const maint::AlignmentValues c_values{-6, 6, -1, 0, 3, -2, 5};

// Maps a table row's Flow to the matching flow call, so one data table can drive all four jobs
// through the same test body.
flow::MaintResult run(Flow which, const stPrinterInfo &printer)
{
    switch (which) {
    case Flow::Clean:
        return flow::clean(printer, false);
    case Flow::ReClean:
        return flow::clean(printer, true);
    case Flow::AlignPage:
        return flow::printAlignmentPage(printer);
    case Flow::AlignValues:
        // AlignValues breaks out of the switch so that every path ends in a return after it, and
        // the compiler sees no missing return.
        break;
    }
    return flow::sendAlignmentValues(printer, c_values);
}

// Gives the success text each flow is expected to report; both cleaning variants share one text.
QString sentText(Flow which)
{
    switch (which) {
    case Flow::Clean:
    case Flow::ReClean:
        return c_cleanSent;
    case Flow::AlignPage:
        return c_alignSent;
    case Flow::AlignValues:
        break;
    }
    return c_valuesSent;
}

Bytes bytesOf(const QByteArray &a)
{
    return Bytes(a.begin(), a.end());
}

} // namespace

// These declarations let Flow, Job and Status be used as QTest columns and read back with QFETCH.
Q_DECLARE_METATYPE(Flow)
Q_DECLARE_METATYPE(sim::MaintState::Job)
Q_DECLARE_METATYPE(flow::Status)

class TestMaintFlow : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process
    // One simulated network printer is shared by all tests: it is started once in initTestCase and
    // reset before each row in init.
    sim::UdpPrinter m_net;
    testsupport::FakeClock m_clock;

    // Shared by the USB and UDP main-path tests, so both transports must send byte-for-byte the
    // same command and record the same job.
    void mainPathRows()
    {
        QTest::addColumn<Flow>("which");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Job>("job");
        QTest::addColumn<QString>("text");
        // Spaces are removed before decoding, so the rows can write long commands in readable
        // groups.
        const auto hex = [](const char *h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); };
        QTest::newRow("cleaning") << Flow::Clean << hex("A5 00 07 50 E0 2E 02 01 01 01") << Job::Clean << c_cleanSent;
        QTest::newRow("repeated cleaning")
            << Flow::ReClean << hex("A5 00 08 50 E0 2E 02 01 01 12 02") << Job::ReClean << c_cleanSent;
        QTest::newRow("alignment page") << Flow::AlignPage << hex("A5 00 07 50 E0 2E 02 01 01 43") << Job::AlignmentPage
                                        << c_alignSent;
        QTest::newRow("alignment values")
            << Flow::AlignValues
            << hex("A5 00 24 50 E0 2E 11 00 00 00 0D FFFFFFD0 00000030 FFFFFFF8 00000000 00000018 FFFFFFF0 00000A00")
            << Job::AlignmentValues << c_valuesSent;
    }

private slots:
    // If the socket cannot be started, the whole test case fails here, before any row runs.
    void initTestCase() { QVERIFY(m_net.start()); }
    void init()
    {
        m_net.setSilent(false);
        m_net.clearReceived();
        // The printer's maintenance state is reset before each row so that jobs recorded by an
        // earlier row do not add to the jobs list.
        m_net.printer().state<sim::MaintState>() = sim::MaintState();
    }
    // Detaches every USB printer after each row, so the next attach starts with no faults, no
    // requests and no claims.
    void cleanup() { m_tb.unplugAll(); }

    void mainPathUsb_data() { mainPathRows(); }
    void mainPathUsb()
    {
        QFETCH(Flow, which);
        QFETCH(QByteArray, bytes);
        QFETCH(Job, job);
        QFETCH(QString, text);
        // The serial "SERA" matches the serial in the default port, which is what lets the flow
        // find this device.
        sim::Printer &p = m_tb.attach(c_vid, c_pid101, "SERA");
        const flow::MaintResult r = run(which, usbPrinter());
        QCOMPARE(r.outcome.status, flow::Status::Ok);
        QCOMPARE(r.outcome.message, text);
        // The comparison uses space-separated hex so that a mismatch prints readable bytes, not
        // raw binary.
        QCOMPARE(r.command.toHex(' '), bytes.toHex(' '));
        // Exactly one request is expected, so any retry or extra write by the flow fails the row.
        QCOMPARE(p.requests(), std::vector<Bytes>{bytesOf(bytes)});
        QCOMPARE(p.state<sim::MaintState>().jobs, std::vector<Job>{job});
        QVERIFY(p.driverBound()); // the kernel driver was given back
    }

    void mainPathUdp_data() { mainPathRows(); }
    void mainPathUdp()
    {
        QFETCH(Flow, which);
        QFETCH(QByteArray, bytes);
        QFETCH(Job, job);
        QFETCH(QString, text);
        const flow::MaintResult r = run(which, netPrinter());
        QCOMPARE(r.outcome.status, flow::Status::Ok);
        QCOMPARE(r.outcome.message, text);
        QCOMPARE(m_net.received(), std::vector<Bytes>{bytesOf(bytes)});
        QCOMPARE(m_net.printer().state<sim::MaintState>().jobs, std::vector<Job>{job});
        // Only the values flow changes the stored alignment, so only that row checks it.
        if (which == Flow::AlignValues)
            QCOMPARE(m_net.printer().state<sim::MaintState>().alignment, (std::array<int, 7>{-6, 6, -1, 0, 3, -2, 5}));
    }

    // Each transport result of a USB exchange, for every job: what counts as sent and which text is shown.
    void usbResults_data()
    {
        QTest::addColumn<Flow>("which");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<int>("fault");
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<QString>("failure"); // empty: the job's success text
        enum
        {
            None,
            WriteFail,
            RefuseClaim,
            ReplyFail,
            ReplyNever
        };
        const QString good = QStringLiteral("usb://Zorvex/TQ-101?serial=SERA");
        // This port names a different maker and model; the flow reports it as unsupported before
        // any exchange, even though a printer is attached.
        const QString noModel = QStringLiteral("usb://Other/XX-900?serial=SERA");
        for (const Flow which : {Flow::Clean, Flow::ReClean, Flow::AlignPage, Flow::AlignValues}) {
            // Each row name is prefixed with the flow's number (0 to 3), which keeps the names
            // unique across the four loop passes.
            const QByteArray name = QByteArray::number(int(which)) + ": ";
            QTest::newRow(name + "port names no model")
                << which << noModel << true << int(None) << flow::Status::Unsupported
                << QStringLiteral("不支持该打印机型号！");
            QTest::newRow(name + "no printer attached: -2")
                << which << good << false << int(None) << flow::Status::Failed << c_notConnected;
            QTest::newRow(name + "claim refused: -5")
                << which << good << true << int(RefuseClaim) << flow::Status::Failed << c_connectFailed;
            QTest::newRow(name + "write fails: -6")
                << which << good << true << int(WriteFail) << flow::Status::Failed << c_commFailed;
            // A failed or missing reply after a successful write still counts as Ok with the
            // success text, because the command has already reached the printer.
            QTest::newRow(name + "read fails: -7 counts as sent")
                << which << good << true << int(ReplyFail) << flow::Status::Ok << QString();
            QTest::newRow(name + "never answers: -7 counts as sent")
                << which << good << true << int(ReplyNever) << flow::Status::Ok << QString();
        }
    }
    void usbResults()
    {
        QFETCH(Flow, which);
        QFETCH(QString, port);
        QFETCH(bool, attached);
        QFETCH(int, fault);
        QFETCH(flow::Status, status);
        QFETCH(QString, failure);
        sim::Printer *p = nullptr;
        if (attached) {
            p = &m_tb.attach(c_vid, c_pid101, "SERA");
            // The fault codes follow the enum order in usbResults_data: 1 is WriteFail, 2 is
            // RefuseClaim, 3 is ReplyFail and 4 is ReplyNever. For example, the row with fault 3
            // sets only reply to Fail and leaves write Ok.
            p->faults().refuseClaim = fault == 2;
            p->faults().write = fault == 1 ? sim::Faults::Write::Fail : sim::Faults::Write::Ok;
            p->faults().reply = fault == 3   ? sim::Faults::Reply::Fail
                                : fault == 4 ? sim::Faults::Reply::Never
                                             : sim::Faults::Reply::Ok;
        }
        const flow::MaintResult r = run(which, usbPrinter(port));
        QCOMPARE(r.outcome.status, status);
        if (failure.isEmpty()) {
            QCOMPARE(r.outcome.message, sentText(which));
        } else {
            QCOMPARE(r.outcome.message, failure);
            // Checks that a failure message never matches any of the three success texts, so a
            // failure cannot be shown as if the job were sent.
            for (const QString &success : {c_cleanSent, c_alignSent, c_valuesSent})
                QVERIFY(r.outcome.message != success);
        }
        if (status == flow::Status::Unsupported) {
            QVERIFY(r.command.isEmpty());
            // Unsupported occurs only in rows with attached set to true, so p is set here.
            QCOMPARE(p->claimCount(), 0); // refused before any exchange
        }
    }

    // A network printer: an answer counts as sent, none within 2 s is a failure that says so; an address no socket
    // takes fails before sending.
    void udpResults_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("answers") << "127.0.0.1" << false << flow::Status::Ok << c_cleanSent;
        QTest::newRow("silent for 2 s is no answer")
            << "127.0.0.1" << true << flow::Status::Failed
            << QStringLiteral("打印机无应答，请检查打印机是否开机并已连接网络！");
        // Neither this row nor the next gives an address a socket accepts, so the flow fails
        // before sending and m_net receives nothing.
        QTest::newRow("invalid address") << "300.1.1.1" << false << flow::Status::Failed << c_connectFailed;
        QTest::newRow("not an address") << "usb://Zorvex/TQ-101?serial=X" << false << flow::Status::Failed
                                        << c_connectFailed;
    }
    void udpResults()
    {
        QFETCH(QString, address);
        QFETCH(bool, silent);
        QFETCH(flow::Status, status);
        QFETCH(QString, message);
        m_net.setSilent(silent);
        const flow::MaintResult r = flow::clean(netPrinter(address), false);
        QCOMPARE(r.outcome.status, status);
        QCOMPARE(r.outcome.message, message);
        // The silent row still receives its one datagram, because m_net records it but does not
        // answer; only the two bad addresses send nothing.
        QCOMPARE(m_net.received().size(), size_t(address == QLatin1String("127.0.0.1") ? 1 : 0));
    }

    // Values outside -6..6 are refused before anything is sent, whatever the printer.
    void alignmentValuesOutOfRange_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("value");
        QTest::newRow("row 1 at -7") << 0 << -7;
        QTest::newRow("row 7 at 7") << 6 << 7;
        // 1 << 28 is 268435456, far outside the range, which checks that a large value is refused
        // and not wrapped or clamped.
        QTest::newRow("row 4 at a large value") << 3 << (1 << 28);
    }
    void alignmentValuesOutOfRange()
    {
        QFETCH(int, row);
        QFETCH(int, value);
        sim::Printer &p = m_tb.attach(c_vid, c_pid101, "SERA");
        // Value-initialized to all zeros, which are inside the range, so the single entry set next
        // is the only cause of refusal.
        maint::AlignmentValues values{};
        values[size_t(row)] = value;
        // The same values go through both transports in turn, showing that the range check comes
        // before any transport is chosen.
        for (const stPrinterInfo &printer : {usbPrinter(), netPrinter()}) {
            const flow::MaintResult r = flow::sendAlignmentValues(printer, values);
            QCOMPARE(r.outcome.status, flow::Status::Invalid);
            QCOMPARE(r.outcome.message, QStringLiteral("校准值超出范围，请输入-6到6之间的数值！"));
            QVERIFY(r.command.isEmpty());
        }
        QCOMPARE(p.requests().size(), size_t(0));
        QCOMPARE(m_net.received().size(), size_t(0));
    }
};

// Builds main() without a GUI application, which is enough for the socket and USB simulations.
QTEST_GUILESS_MAIN(TestMaintFlow)
#include "tst_maintflow_udp_usb.moc"
