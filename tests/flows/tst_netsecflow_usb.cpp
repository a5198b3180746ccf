// Network security flows: the refusals of every catalogue model (none has the product ID served), the printer
// outside the catalogue that is served, and the exchanges with a simulated printer of product ID 0 through the
// real libusb, with the outcome and message for each answer.
#include "sim/cmd_netsec.h"
#include "sim/testbed.h"

#include "core/models.h"
#include "flows/netsecflow.h"
#include "tests/support/printers.h"
#include "tests/support/fakeclock.h"

#include <QtTest>

using sim::Bytes;

namespace {

// Vendor ID under which every simulated printer is attached, except the one outside the catalogue,
// which uses vendor 0 and product 0.
constexpr int c_vid = 0x2C7E;
constexpr int c_pidK9 = 0; // the only product ID served

// These texts are compared verbatim with the flow's messages, so any change to the flow's wording
// breaks these comparisons.
const QString c_unsupported = QStringLiteral("不支持该打印机型号！");
const QString c_notConnected = QStringLiteral("打印机未连接，请检查USB线和打印机电源！");
const QString c_commFailed = QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试！");
const QString c_frameCheckRead = QStringLiteral("获取状态失败: 返回消息格式校验不通过!");
const QString c_frameCheckWrite = QStringLiteral("返回消息格式校验不通过!");
const QString c_switchedOn = QStringLiteral("网络安全防护开启成功，打印机网络已关闭!");
const QString c_switchedOff = QStringLiteral("网络安全防护关闭,打印机网络可开启!");

// The port names model K9 and serial SEC0, the same serial that attach() gives the simulated
// printer.
const QString c_port = QStringLiteral("usb://Zorvex/K9?serial=SEC0");

// Builds a printer record for model K9 with an empty second field; connectType 1 is the USB case,
// and refusals passes 2 for the network address row.
stPrinterInfo printer(const QString &port, int connectType = 1)
{
    return testsupport::printer(QStringLiteral("K9"), QString(), connectType, port);
}

// Command bytes 21-24 and the payload byte of a 29-byte request frame.
Bytes commandOf(const Bytes &rq)
{
    // Any other size gives an empty result, so a comparison with the expected five bytes fails
    // instead of reading out of range; a read request gives {5, 0, 11, 1, 0}.
    return rq.size() == 29 ? Bytes{rq[21], rq[22], rq[23], rq[24], rq[28]} : Bytes{};
}

// What a printer does wrong in an answer.
enum Fault
{
    // Each value sets exactly one behaviour in attach(), so a data row tests one fault at a time.
    NoFault,
    NotAttached,
    WriteFails,
    ReplyFails,
    ShortAnswer, // a 5-byte answer with transport success
    BadCrc,
    BadSerial,
};

} // namespace

Q_DECLARE_METATYPE(flow::Status)

class TestNetSecFlow : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process
    testsupport::FakeClock m_clock;

    // Returns null for NotAttached so that no device exists; otherwise every fault flag is set
    // explicitly on the new printer, with all but the chosen one off.
    sim::Printer *attach(int fault)
    {
        if (fault == NotAttached)
            return nullptr;
        sim::Printer &p = m_tb.attach(c_vid, c_pidK9, "SEC0");
        p.faults().write = fault == WriteFails ? sim::Faults::Write::Fail : sim::Faults::Write::Ok;
        p.faults().reply = fault == ReplyFails ? sim::Faults::Reply::Fail : sim::Faults::Reply::Ok;
        p.faults().badCrc = fault == BadCrc;
        p.faults().badSerial = fault == BadSerial;
        if (fault == ShortAnswer)
            p.answerWith([](const Bytes &) { return sim::Answer::raw({'K', 'W', 'F', 'R', 0}); });
        return &p;
    }

private slots:
    // QtTest calls this after each test function and each data row, so every row starts with no
    // simulated printer attached.
    void cleanup() { m_tb.unplugAll(); }

    // Refused before any exchange: not USB, every catalogue model (none has ID 0).
    void refusals()
    {
        // A real device at product 0xA5 is present so that an exchange would be possible; the zero
        // request and claim counts at the end prove that every refusal happens before any USB
        // access.
        sim::Printer &tq101 = m_tb.attach(c_vid, 0xA5, "S0");
        QList<stPrinterInfo> refused{printer(QStringLiteral("127.0.0.1"), 2)};
        // One port per catalogue entry, all with serial S0; none of them may reach the printer.
        for (int i = 0; i < c_iModelCount; ++i)
            refused << printer(
                QStringLiteral("usb://Zorvex/%1?serial=S0").arg(QLatin1String(c_stModelInfoList[i].strModel)));
        for (const stPrinterInfo &p : refused) {
            // USB rows expect c_unsupported, while the network-address row expects the message
            // asking for a USB-connected printer.
            const QString text =
                p.ConnectType == 1 ? c_unsupported : QStringLiteral("请选择通过USB连接的打印机进行操作！");
            QCOMPARE(flow::checkNetSecPrinter(p).message, text);
            const flow::NetSecReadResult read = flow::readNetSecurity(p);
            QCOMPARE(read.outcome.status, flow::Status::Unsupported);
            QCOMPARE(read.outcome.message, text);
            // Both valid selections are refused in the same way, so the refusal does not depend on
            // the state requested.
            for (const int state : {0, 1}) {
                const flow::Outcome write = flow::writeNetSecurity(p, state);
                QCOMPARE(write.status, flow::Status::Unsupported);
                QCOMPARE(write.message, text);
            }
        }
        QCOMPARE(tq101.requests().size(), size_t(0));
        QCOMPARE(tq101.claimCount(), 0);
    }

    // A selection other than off or on: "未知选项" once the model is known, before the product-ID test.
    void unknownSelection_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<QString>("text");
        // Both rows expect the same result: whether the model is in the catalogue or not, an
        // out-of-range selection is rejected first.
        QTest::newRow("catalogue printer") << "usb://Zorvex/TQ-101?serial=S0" << flow::Status::Invalid << "未知选项";
        QTest::newRow("no model in the port") << "usb://X/XX-900?serial=S0" << flow::Status::Invalid << "未知选项";
    }
    void unknownSelection()
    {
        QFETCH(QString, port);
        QFETCH(flow::Status, status);
        QFETCH(QString, text);
        // A printer at the served product ID is attached, so the zero request count proves that
        // the selection is rejected before any exchange.
        sim::Printer &p = m_tb.attach(c_vid, c_pidK9, "SEC0");
        // 2 lies just above the valid range and -1 just below it.
        for (const int state : {2, -1}) {
            const flow::Outcome r = flow::writeNetSecurity(printer(port), state);
            QCOMPARE(r.status, status);
            QCOMPARE(r.message, text);
        }
        QCOMPARE(p.requests().size(), size_t(0));
    }

    // A port naming no catalogue model is the kind served: read and switched at vendor 0, product 0, the IDs the
    // model lookup leaves.
    void printerOutsideCatalogue()
    {
        sim::Printer &lab = m_tb.attach(0, 0, "LAB1");
        // The printer starts switched on, so the read must report 1 and the write of 0 must
        // visibly change the stored state.
        lab.state<sim::NetSecState>().state = 1;
        const stPrinterInfo p = printer(QStringLiteral("usb://Zorvex/Lab-Unit?serial=LAB1"));
        QVERIFY(flow::checkNetSecPrinter(p).ok());
        const flow::NetSecReadResult read = flow::readNetSecurity(p);
        QVERIFY2(read.ok(), qPrintable(read.outcome.message));
        QCOMPARE(read.sec.iNetSecStatus, 1);
        const flow::Outcome write = flow::writeNetSecurity(p, 0);
        QCOMPARE(write.status, flow::Status::Ok);
        QCOMPARE(write.message, c_switchedOff);
        QCOMPARE(lab.state<sim::NetSecState>().state, uint8_t(0));
        // Two requests in total across the check, the read and the write.
        QCOMPARE(lab.requests().size(), size_t(2));
    }

    void read_data()
    {
        // stateByte is the state the printer reports, readResult the return value in its answer,
        // and withoutData makes it answer without a data part.
        QTest::addColumn<int>("stateByte");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("readResult"); // return value of the answer
        QTest::addColumn<bool>("withoutData");
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("on") << 1 << int(NoFault) << 0 << false << flow::Status::Ok << 1 << QString();
        QTest::newRow("off") << 0 << int(NoFault) << 0 << false << flow::Status::Ok << 0 << QString();
        // On failure the reported state stays 0, and the unknown byte appears as two uppercase hex
        // digits: 5 shows as 0x05, 0xA2 as 0xA2.
        QTest::newRow("unknown state 5") << 5 << int(NoFault) << 0 << false << flow::Status::Failed << 0
                                         << "获取状态失败: 未知的防护状态0x05!";
        QTest::newRow("unknown state 0xA2")
            << 0xA2 << int(NoFault) << 0 << false << flow::Status::Failed << 0 << "获取状态失败: 未知的防护状态0xA2!";
        // Row names carry the transport return code the flow meets; -6 and -7 both map to
        // c_commFailed.
        QTest::newRow("no printer: -2") << 1 << int(NotAttached) << 0 << false << flow::Status::Failed << 0
                                        << c_notConnected;
        QTest::newRow("write fails: -6") << 1 << int(WriteFails) << 0 << false << flow::Status::Failed << 0
                                         << c_commFailed;
        QTest::newRow("read fails: -7") << 1 << int(ReplyFails) << 0 << false << flow::Status::Failed << 0
                                        << c_commFailed;
        QTest::newRow("answer of 5 bytes")
            << 1 << int(ShortAnswer) << 0 << false << flow::Status::Failed << 0 << "未知错误！";
        QTest::newRow("wrong CRC") << 1 << int(BadCrc) << 0 << false << flow::Status::Failed << 0 << c_frameCheckRead;
        QTest::newRow("wrong serial") << 1 << int(BadSerial) << 0 << false << flow::Status::Failed << 0
                                      << c_frameCheckRead;
        // A nonzero return value in an otherwise valid answer gets the same message as a bad CRC
        // or serial.
        QTest::newRow("return value 3") << 1 << int(NoFault) << 3 << false << flow::Status::Failed << 0
                                        << c_frameCheckRead;
        QTest::newRow("no data part") << 1 << int(NoFault) << 0 << true << flow::Status::Failed << 0
                                      << "获取状态失败: DOV指令返回消息数据获取失败!";
    }
    void read()
    {
        QFETCH(int, stateByte);
        QFETCH(int, fault);
        QFETCH(int, readResult);
        QFETCH(bool, withoutData);
        QFETCH(flow::Status, status);
        QFETCH(int, state);
        QFETCH(QString, text);
        sim::Printer *p = attach(fault);
        if (p) {
            auto &s = p->state<sim::NetSecState>();
            s.state = uint8_t(stateByte);
            s.readResult = uint8_t(readResult);
            s.readWithoutData = withoutData;
        }
        // Calls the USB read directly with the IDs and port, skipping the model check that
        // refusals exercises.
        const flow::NetSecReadResult r = flow::readNetSecurityUsb(c_vid, c_pidK9, c_port);
        QCOMPARE(r.outcome.status, status);
        QCOMPARE(r.outcome.message, text);
        QCOMPARE(r.sec.iNetSecStatus, state);
        // Skipped for WriteFails, where the request frame is not expected to reach the printer;
        // otherwise the read command is 5, 0, 11, 1 with payload 0.
        if (p && fault != WriteFails)
            QCOMPARE(commandOf(p->lastRequest()), (Bytes{5, 0, 11, 1, 0}));
        // Checked for every attached printer whatever the outcome, including failed exchanges.
        if (p)
            QVERIFY(p->driverBound());
    }

    void write_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("fault");
        // writeResult is the result byte in a well-formed answer; a nonempty rawAnswer replaces
        // the whole answer.
        QTest::addColumn<int>("writeResult");
        QTest::addColumn<QByteArray>("rawAnswer");
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<QString>("text");
        const QByteArray none;
        QTest::newRow("switch on") << 1 << int(NoFault) << 0 << none << flow::Status::Ok << c_switchedOn;
        QTest::newRow("switch off") << 0 << int(NoFault) << 0 << none << flow::Status::Ok << c_switchedOff;
        // Refusal bytes appear as uppercase hex after 0X without padding: 5 shows as 0X5, 0x1A as
        // 0X1A.
        QTest::newRow("refused 0x05") << 1 << int(NoFault) << 5 << none << flow::Status::Failed
                                      << "设置失败！返回数据：0X5";
        QTest::newRow("refused 0x1a") << 0 << int(NoFault) << 0x1A << none << flow::Status::Failed
                                      << "设置失败！返回数据：0X1A";
        // 28 bytes give the length message, while 29 bytes with wrong magic or an unfilled CRC
        // field give the frame-check message.
        QTest::newRow("answer of 28 bytes") << 1 << int(NoFault) << 0 << QByteArray("KWFR").leftJustified(28, '\0')
                                            << flow::Status::Failed << "返回消息长度错误!";
        QTest::newRow("wrong magic") << 1 << int(NoFault) << 0 << QByteArray("KWFX").leftJustified(29, '\0')
                                     << flow::Status::Failed << c_frameCheckWrite;
        QTest::newRow("right magic, no CRC") << 1 << int(NoFault) << 0 << QByteArray("KWFR").leftJustified(29, '\0')
                                             << flow::Status::Failed << c_frameCheckWrite;
        QTest::newRow("wrong CRC") << 1 << int(BadCrc) << 0 << none << flow::Status::Failed << c_frameCheckWrite;
        QTest::newRow("wrong CRC, switching off")
            << 0 << int(BadCrc) << 0 << none << flow::Status::Failed << c_frameCheckWrite;
        QTest::newRow("wrong serial") << 1 << int(BadSerial) << 0 << none << flow::Status::Failed << c_frameCheckWrite;
        // A bad serial together with refusal byte 5 still gives the frame-check message, because
        // frame checks take precedence over the result byte.
        QTest::newRow("wrong serial and refused")
            << 1 << int(BadSerial) << 5 << none << flow::Status::Failed << c_frameCheckWrite;
        QTest::newRow("no printer: -2") << 1 << int(NotAttached) << 0 << none << flow::Status::Failed << c_notConnected;
        QTest::newRow("write fails: -6") << 1 << int(WriteFails) << 0 << none << flow::Status::Failed << c_commFailed;
        QTest::newRow("read fails: -7") << 0 << int(ReplyFails) << 0 << none << flow::Status::Failed << c_commFailed;
    }
    void write()
    {
        QFETCH(int, state);
        QFETCH(int, fault);
        QFETCH(int, writeResult);
        QFETCH(QByteArray, rawAnswer);
        QFETCH(flow::Status, status);
        QFETCH(QString, text);
        sim::Printer *p = attach(fault);
        if (p) {
            auto &s = p->state<sim::NetSecState>();
            // Maps 1 to 0 and 0 to 1.
            s.state = uint8_t(1 - state); // the printer starts in the other state
            s.writeResult = uint8_t(writeResult);
            s.writeAnswerRaw = Bytes(rawAnswer.begin(), rawAnswer.end());
        }
        const flow::Outcome r = flow::writeNetSecurityUsb(c_vid, c_pidK9, c_port, state == 1);
        QCOMPARE(r.status, status);
        QCOMPARE(r.message, text);
        // The machine code: only a well-formed answer with a result byte is the printer's refusal.
        const char *code = status == flow::Status::Ok                                    ? "ok"
                           : fault == NotAttached                                        ? "not_connected"
                           : fault == ReplyFails                                         ? "no_answer"
                           : fault == NoFault && writeResult != 0 && rawAnswer.isEmpty() ? "refused"
                                                                                         : "failed";
        QCOMPARE(flow::codeName(r.machineCode()), code);
        // A failure must never carry either success text.
        if (status != flow::Status::Ok) {
            QVERIFY(r.message != c_switchedOn);
            QVERIFY(r.message != c_switchedOff);
        }
        if (p && fault != WriteFails) {
            // The write command is 5, 0, 11, 2 with the requested state as payload; exactly one
            // write is recorded, even for faulty answers.
            QCOMPARE(commandOf(p->lastRequest()), (Bytes{5, 0, 11, 2, uint8_t(state)}));
            QCOMPARE(p->state<sim::NetSecState>().writes, 1);
        }
    }
};

// A core application without a GUI is enough for libusb and the flows.
QTEST_GUILESS_MAIN(TestNetSecFlow)
#include "tst_netsecflow_usb.moc"
