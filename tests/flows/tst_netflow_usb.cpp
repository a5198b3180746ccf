// The network settings flows without a window, against simulated USB printers: the read and the write for
// legacy and LX printers, their refusals, every transport failure and each answer the printer may give, and
// the outcome (status and exact message) each one ends in.
#include "sim/cmd_net.h"
#include "sim/commands.h"
#include "sim/testbed.h"

#include "core/UtilLog.h"
#include "flows/netflow.h"
#include "tests/support/printers.h"
#include "tests/support/testprefix.h"

#include <QtTest>

namespace {

// Vendor ID every simulated printer is attached under; the product ID in c_kinds selects which
// kind it is.
constexpr uint16_t c_vid = 0x2C7E;
constexpr uint16_t c_pidLegacy = 0xA5; // TQ-101

// Exact user-facing texts the flows must produce. Outcomes are compared as whole strings, so any
// change to a message in the flow must be made here as well.
const QString c_setDone = QStringLiteral("设置成功，请等待打印机完成重连！");
const QString c_commFailed = QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试！");
const QString c_connectFailed = QStringLiteral("连接打印机失败，请检查连接状态！");
const QString c_notConnected = QStringLiteral("打印机未连接，请检查USB线和打印机电源！");
const QString c_connTypeFailed = QStringLiteral("获取打印机联网方式失败！");
const QString c_lxInfoFailed = QStringLiteral("获取打印机网络信息失败！");
const QString c_dataFailed = QStringLiteral("获取数据失败，请稍后重试！");
const QString c_badAddress = QStringLiteral("不正确的地址格式！");
const QString c_answerBad = QStringLiteral("设置失败：返回消息格式校验不通过！");

// Seven rows, taken by position 1 to 7: IP, mask, gateway, two DNS servers, then two WINS servers.
// attach() seeds the Wi-Fi interface with these rows.
const QStringList c_wifiAddrs = {"192.168.5.10", "255.255.255.0", "192.168.5.1", "8.8.8.8",
                                 "8.8.4.4",      "192.168.5.2",   "192.168.5.3"};
// Rows seeded for Ethernet. They differ from the Wi-Fi set, so a read proves which interface the
// flow queried.
const QStringList c_ethAddrs = {"10.1.1.5", "255.0.0.0", "10.1.1.1", "10.1.1.53", "1.1.1.1", "10.1.1.6", "10.1.1.7"};
// Rows that writes send. They differ from both seeded sets, so the test can see which interface
// changed and that the other one did not.
const QStringList c_newAddrs = {"172.16.0.9",      "255.255.0.0", "172.16.0.1", "9.9.9.9",
                                "149.112.112.112", "172.16.0.4",  "172.16.0.5"};

// Model, product ID and serial of each kind of printer the rows use.
struct Kind
{
    const char *model;
    const char *code;
    // Product ID the simulated device is attached with; the flow must find this same device from
    // the port string.
    uint16_t pid;
};
// Keyed by the kind column of each row. value() on any other key gives a default Kind with null
// pointers, so rows must use these four keys.
const QMap<QString, Kind> c_kinds = {
    {"legacy", {"QV TQ-101", "TQ-101", 0xA5}},
    {"lx172", {"QV TQ-108", "TQ-108", 172}},
    {"lx203", {"QV TQ-113", "TQ-113", 203}},
    {"lx204", {"QV TQ-114", "TQ-114", 204}},
};

stPrinterInfo usbPrinter(const QString &kind, const QString &serial)
{
    return testsupport::usbPrinter(
        kind, QString::fromLatin1(c_kinds.value(kind).model),
        QStringLiteral("usb://Zorvex/%1?serial=%2").arg(QLatin1String(c_kinds.value(kind).code), serial));
}

// Fills the seven address rows of a simulated settings block, position 1 to 7. at() requires
// addresses to hold at least seven entries.
sim::NetSettings settings(const char *source, const QStringList &addresses)
{
    sim::NetSettings s;
    s.source = source;
    for (int pos = 1; pos <= 7; ++pos)
        *s.address(pos) = addresses.at(pos - 1).toStdString();
    return s;
}

// Reads back the seven rows of a simulated block, in the order settings() writes them, so they can
// be compared with the string lists.
QStringList addresses(sim::NetSettings s)
{
    QStringList out;
    for (int pos = 1; pos <= 7; ++pos)
        out << QString::fromStdString(*s.address(pos));
    return out;
}

// Takes the same seven rows from the flow's stIPInfo through Net::addressField, so both sides are
// compared position by position.
QStringList addresses(const stIPInfo &info)
{
    QStringList out;
    for (int pos = 1; pos <= 7; ++pos)
        out << *Net::addressField(info, pos);
    return out;
}

// Builds the settings handed to a write. In these tests ipMode 1 is static, 0 is DHCP and 2 is a
// source the write refuses.
stIPInfo ipInfo(int ipMode, const QStringList &rows)
{
    stIPInfo info;
    info.iIPMode = ipMode;
    for (int pos = 1; pos <= 7; ++pos)
        *Net::addressField(info, pos) = rows.at(pos - 1);
    return info;
}

// Copies simulator bytes into a QByteArray, so QCOMPARE and toHex can be used on them.
QByteArray bytes(const sim::Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

// Each request as its kind: a DOV request by its command bytes 21-24, a legacy one by "legacy" and its
// operation byte (02 read, 03 write), e.g. {"legacy02", "legacy03"} or {"05000301", "01000501"}.
QStringList requestKinds(const sim::Printer &p)
{
    QStringList out;
    for (const sim::Bytes &rq : const_cast<sim::Printer &>(p).requests())
        out << (sim::isDovRequest(rq) ? bytes(rq).mid(21, 4).toHex() : "legacy" + bytes(rq).mid(6, 1).toHex());
    return out;
}

// What the printer would answer without a hook.
sim::Answer handled(sim::Printer &p, const sim::Bytes &rq)
{
    // Dispatches to the simulator's registered handler: a DOV request by its command, a legacy one
    // by the service byte at c_legacyServiceOffset.
    if (sim::isDovRequest(rq)) {
        if (sim::Handler h = sim::findDovHandler(sim::dovCommand(rq)))
            return h(p, rq);
    } else if (sim::isLegacyRequest(rq)) {
        if (sim::Handler h = sim::findLegacyHandler(rq[sim::c_legacyServiceOffset]))
            return h(p, rq);
    }
    // A request of neither protocol, or one with no registered handler, is left unanswered.
    return sim::Answer::none();
}

// The printer answers its nth request (from 1) with answer(request); the others as usual.
void answerNth(sim::Printer &p, int nth, std::function<sim::Answer(const sim::Bytes &)> answer)
{
    // The counter lives behind a shared_ptr. The lambda is not mutable, so a captured int could
    // not be incremented, and every copy of the hook must share one count. For example, with nth =
    // 2 only the second request gets answer(rq); the first and any later ones go to handled().
    auto count = std::make_shared<int>(0);
    p.answerWith(
        [&p, nth, answer, count](const sim::Bytes &rq) { return ++*count == nth ? answer(rq) : handled(p, rq); });
}

// Faults of the transport, set on the printer for every exchange.
void setTransportFault(sim::Printer &p, const QString &fault)
{
    // Every flag is reassigned on each call, so an unknown name such as "connTypeGarbage" leaves
    // all transport faults off. Such rows rely on hooks or state instead.
    sim::Faults &f = p.faults();
    f.refuseClaim = fault == "refuseClaim";
    f.refuseDetach = fault == "refuseDetach";
    // A write fault and a reply fault are separate, so a row can fail before the printer takes the
    // request or after it.
    f.write = fault == "writeFail"    ? sim::Faults::Write::Fail
              : fault == "writeShort" ? sim::Faults::Write::Short
                                      : sim::Faults::Write::Ok;
    f.reply = fault == "replyFail" ? sim::Faults::Reply::Fail
              : fault == "never"   ? sim::Faults::Reply::Never
                                   : sim::Faults::Reply::Ok;
    f.badCrc = fault == "badCrc";
    f.badSerial = fault == "badSerial";
    f.oversizedLength = fault == "oversized";
}

} // namespace

// Owns the simulated testbed. Each slot attaches printers to m_tb, runs a flow function, then
// checks the outcome, the requests the printer saw and its simulated network state.
class TestNetFlowUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;

    // Attaches a printer of the given kind and serial, and seeds both interfaces: Wi-Fi is static
    // with c_wifiAddrs, Ethernet is DHCP with c_ethAddrs. onWifi chooses which interface the
    // printer reports as its connection.
    sim::Printer &attach(const QString &kind, const QString &serial, bool onWifi)
    {
        sim::Printer &p = m_tb.attach(c_vid, c_kinds.value(kind).pid, serial.toStdString());
        sim::NetState &s = p.state<sim::NetState>();
        s.onWifi = onWifi;
        s.wifi = settings("Static", c_wifiAddrs);
        s.ethernet = settings("DHCP", c_ethAddrs);
        return p;
    }

private slots:
    void initTestCase()
    {
        // If this fails in initTestCase, QtTest runs none of the slots; every slot depends on the
        // simulated printers.
        QVERIFY(sim::Testbed::preloadActive());
        testsupport::freshInstallPrefix();
    }
    // Runs after every row, so no printer, hook or fault from one row can answer a request in the
    // next.
    void cleanup() { m_tb.unplugAll(); }

    // Legacy: connection type, then the settings of that interface. LX: network information, then connect mode.
    void readMainPath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("onWifi");
        QTest::addColumn<QStringList>("requests");
        // A legacy read sends two operation-02 requests: the connection type, then the settings of
        // that interface. An LX read sends the information query and then the connect-mode query.
        QTest::newRow("legacy, Wi-Fi") << "legacy" << true << QStringList{"legacy02", "legacy02"};
        QTest::newRow("legacy, Ethernet") << "legacy" << false << QStringList{"legacy02", "legacy02"};
        QTest::newRow("LX 172, Wi-Fi") << "lx172" << true << QStringList{"05000301", "01000501"};
        QTest::newRow("LX 203, Ethernet") << "lx203" << false << QStringList{"05000301", "01000501"};
        QTest::newRow("LX 204, Wi-Fi") << "lx204" << true << QStringList{"05000301", "01000501"};
    }
    void readMainPath()
    {
        QFETCH(QString, kind);
        QFETCH(bool, onWifi);
        QFETCH(QStringList, requests);
        // The same serial on both sides lets the port from usbPrinter resolve to this device.
        sim::Printer &p = attach(kind, "RD1", onWifi);
        const flow::NetReadResult r = flow::readNetwork(usbPrinter(kind, "RD1"));
        QCOMPARE(r.outcome.status, flow::Status::Ok);
        QCOMPARE(r.outcome.message, QString());
        // lx is true for every kind except legacy. The connect mode is 1 for Wi-Fi and 0 for
        // Ethernet, and the IP mode follows the seeded source: static on Wi-Fi, DHCP on Ethernet.
        QCOMPARE(r.lx, kind != "legacy");
        QCOMPARE(r.connectMode, onWifi ? 1 : 0);
        QCOMPARE(r.info.iConnectMode, onWifi ? 1 : 0);
        QCOMPARE(r.info.iIPMode, onWifi ? 1 : 0);
        QCOMPARE(addresses(r.info), onWifi ? c_wifiAddrs : c_ethAddrs);
        QCOMPARE(requestKinds(p), requests);
        const std::vector<sim::Bytes> rq = p.requests();
        if (kind == "legacy") {
            // The connection-type query is a fixed byte string. The settings query must equal
            // Net::settingsQuery for the interface the first answer gave.
            QCOMPARE(bytes(rq[0]).toHex(), QByteArray("a5000b50e0b20200000100016374"));
            QCOMPARE(bytes(rq[1]), Net::settingsQuery(onWifi ? 1 : 0));
        } else {
            // The LX information query is 28 bytes with nothing after them. The connect-mode query
            // carries three more bytes after its first 28.
            QCOMPARE(bytes(rq[0]).size(), 28);
            QCOMPARE(bytes(rq[1]).mid(28).toHex(), QByteArray("01000e"));
        }
        // Once the read is over, the flow must leave the simulated device with its driver bound.
        QVERIFY(p.driverBound());
    }

    void refusals_data()
    {
        QTest::addColumn<int>("connectType");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("text");
        const QString usb = "请选择通过USB连接的打印机进行操作！";
        const QString unknown = "不支持该打印机型号！";
        // A USB port of a real catalogue model; in the last row only the model name lacks network
        // support.
        const QString port = "usb://Zorvex/TQ-102?serial=REF1";
        // Connection type 2 marks a network printer here. The refusal comes before any USB
        // traffic, for both a read and a write.
        QTest::newRow("read, network printer") << 2 << "QV TQ-105"
                                               << "127.0.0.1" << true << usb;
        QTest::newRow("write, network printer") << 2 << "QV TQ-105"
                                                << "127.0.0.1" << false << usb;
        QTest::newRow("read, model outside the catalogue") << 1 << "QV XX-900"
                                                           << "usb://Other/XX-900?serial=REF1" << true << unknown;
        QTest::newRow("write, model outside the catalogue") << 1 << "QV XX-900"
                                                            << "usb://Other/XX-900?serial=REF1" << false << unknown;
        QTest::newRow("read, model without network") << 1 << "QV OTHER" << port << true << "该机型不支持网络设置！";
    }
    void refusals()
    {
        QFETCH(int, connectType);
        QFETCH(QString, model);
        QFETCH(QString, port);
        QFETCH(bool, read);
        QFETCH(QString, text);
        // Attached only so that a refused flow that did reach USB would show up in requests().
        sim::Printer &p = m_tb.attach(c_vid, 0xA6, "REF1");
        stPrinterInfo printer;
        printer.Name = "refused";
        printer.Model = model;
        printer.ConnectType = connectType;
        printer.Port = port;
        flow::Outcome outcome;
        if (read) {
            outcome = flow::readNetwork(printer).outcome;
        } else {
            flow::NetWriteInput input;
            input.printer = printer;
            input.settings = ipInfo(1, c_newAddrs);
            outcome = flow::writeNetwork(input).outcome;
        }
        QCOMPARE(outcome.status, flow::Status::Unsupported);
        QCOMPARE(outcome.message, text);
        // A refusal must send no request at all.
        QVERIFY(p.requests().empty());
    }

    // A write does not test the model's network capability: a printer listed under a model name without it is
    // still written.
    void writeIgnoresNetworkCapability()
    {
        // Product 0xA6 is attached under serial NONET, matching the port below, so the write can
        // reach it.
        sim::Printer &p = m_tb.attach(c_vid, 0xA6, "NONET");
        stPrinterInfo printer;
        printer.Model = "QV OTHER";
        printer.ConnectType = 1;
        printer.Port = "usb://Zorvex/TQ-102?serial=NONET";
        flow::NetWriteInput input;
        input.printer = printer;
        input.settings = ipInfo(1, c_newAddrs);
        const flow::NetWriteResult r = flow::writeNetwork(input);
        QCOMPARE(r.outcome.message, c_setDone);
        // Exactly one write reached the simulated printer, although the model lacks network
        // support.
        QCOMPARE(p.state<sim::NetState>().writes, 1);
    }

    // Every way a read can fail: the outcome's message, nothing of the answer handed out, and the connect mode
    // only where it was really learnt.
    void readFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        // -1 when the flow never learnt the mode. Otherwise it is the mode the printer reported
        // before the failure; 1 here, since readFailures attaches on Wi-Fi.
        QTest::addColumn<int>("connectMode");
        // Legacy: the connection-type query (request 1), then the settings query (request 2).
        QTest::newRow("legacy: not attached") << "legacy"
                                              << "unplugged" << c_notConnected << -1;
        QTest::newRow("legacy: claim refused") << "legacy"
                                               << "refuseClaim" << c_connTypeFailed << -1;
        QTest::newRow("legacy: write stalls") << "legacy"
                                              << "writeFail" << c_connTypeFailed << -1;
        QTest::newRow("legacy: never answers") << "legacy"
                                               << "never" << c_connTypeFailed << -1;
        // A connection type that does not parse is not taken for Ethernet.
        QTest::newRow("legacy: connection type unparsable") << "legacy"
                                                            << "connTypeGarbage" << c_connTypeFailed << -1;
        QTest::newRow("legacy: connection type short") << "legacy"
                                                       << "connTypeShort" << c_connTypeFailed << -1;
        // The connection type was already read, so the mode stays 1 even though the settings query
        // gets no answer.
        QTest::newRow("legacy: settings query unanswered") << "legacy"
                                                           << "dropQuery" << c_commFailed << 1;
        // A source name in lower case is not accepted, and the read fails as a data failure after
        // the mode is known.
        QTest::newRow("legacy: source in lower case") << "legacy"
                                                      << "lowercase" << c_dataFailed << 1;
        QTest::newRow("legacy: invalid address") << "legacy"
                                                 << "badAddress" << c_dataFailed << 1;
        // LX: the information query (request 1), then the connect mode query (request 2). A transport failure
        // of the information query is reported once, by its transport message.
        QTest::newRow("LX: not attached") << "lx172"
                                          << "unplugged" << c_notConnected << -1;
        QTest::newRow("LX: claim refused") << "lx172"
                                           << "refuseClaim" << c_connectFailed << -1;
        QTest::newRow("LX: detach refused") << "lx172"
                                            << "refuseDetach" << c_connectFailed << -1;
        QTest::newRow("LX: write stalls") << "lx172"
                                          << "writeFail" << c_commFailed << -1;
        QTest::newRow("LX: short write") << "lx172"
                                         << "writeShort" << c_commFailed << -1;
        QTest::newRow("LX: answer stalls") << "lx172"
                                           << "replyFail" << c_commFailed << -1;
        QTest::newRow("LX: never answers") << "lx172"
                                           << "never" << c_commFailed << -1;
        // Bad CRC, bad serial or an oversized length field make the information answer fail
        // validation, not transport, so the LX information message is given.
        QTest::newRow("LX: bad CRC") << "lx172"
                                     << "badCrc" << c_lxInfoFailed << -1;
        QTest::newRow("LX: bad serial") << "lx172"
                                        << "badSerial" << c_lxInfoFailed << -1;
        QTest::newRow("LX: oversized length field") << "lx172"
                                                    << "oversized" << c_lxInfoFailed << -1;
        QTest::newRow("LX: information refused") << "lx172"
                                                 << "infoRefused" << c_lxInfoFailed << -1;
        // These rows fail on the second request, the connect mode; every one gives the
        // connection-type message and no mode.
        QTest::newRow("LX: connect mode unanswered") << "lx172"
                                                     << "modeDropped" << c_connTypeFailed << -1;
        QTest::newRow("LX: connect mode refused") << "lx172"
                                                  << "modeRefused" << c_connTypeFailed << -1;
        QTest::newRow("LX: connect mode without data") << "lx172"
                                                       << "modeEmpty" << c_connTypeFailed << -1;
        // A reported mode byte of 3 or 0 is refused, so no connect mode is learnt.
        QTest::newRow("LX: connect mode 3") << "lx172"
                                            << "mode3" << c_connTypeFailed << -1;
        QTest::newRow("LX: connect mode 0") << "lx172"
                                            << "mode0" << c_connTypeFailed << -1;
        // The connect mode is still 1: a 17-byte information payload is judged only after the
        // connect-mode query has answered.
        QTest::newRow("LX: information of 17 bytes") << "lx172"
                                                     << "info17" << c_dataFailed << 1;
        QTest::newRow("LX: invalid secondary WINS") << "lx172"
                                                    << "badAddress" << c_dataFailed << 1;
    }
    void readFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QFETCH(QString, text);
        QFETCH(int, connectMode);
        // Built even when nothing is attached, so the unplugged rows reach the not-connected path.
        const stPrinterInfo printer = usbPrinter(kind, "RF1");
        if (fault != "unplugged") {
            sim::Printer &p = attach(kind, "RF1", true);
            sim::NetState &s = p.state<sim::NetState>();
            setTransportFault(p, fault);
            const sim::Bytes dropped;
            if (fault == "connTypeGarbage")
                answerNth(p, 1, [](const sim::Bytes &) { return sim::Answer::legacy(sim::Bytes(40, 0x33)); });
            else if (fault == "connTypeShort")
                answerNth(p, 1, [](const sim::Bytes &) { return sim::Answer::raw({0xA5, 0, 4, 0x50, 0xE0, 0}); });
            else if (fault == "dropQuery")
                s.answerSettingsQuery = false;
            else if (fault == "lowercase")
                s.wifi.source = "dhcp";
            else if (fault == "badAddress")
                s.wifi.wins2 = "";
            else if (fault == "infoRefused")
                answerNth(p, 1, [](const sim::Bytes &rq) { return sim::Answer::dov(rq, 2); });
            else if (fault == "modeDropped")
                s.answerConnectMode = false;
            else if (fault == "modeRefused")
                answerNth(p, 2, [](const sim::Bytes &rq) { return sim::Answer::dov(rq, 1, {1, 0, 0x0E, 1}); });
            else if (fault == "modeEmpty")
                answerNth(p, 2, [](const sim::Bytes &rq) { return sim::Answer::dov(rq, 0); });
            else if (fault == "mode3")
                s.connectModeByte = 3;
            else if (fault == "mode0")
                answerNth(p, 2, [](const sim::Bytes &rq) { return sim::Answer::dov(rq, 0, {1, 0, 0x0E, 0}); });
            else if (fault == "info17")
                answerNth(p, 1, [](const sim::Bytes &rq) { return sim::Answer::dov(rq, 0, sim::Bytes(17, 0)); });
        }
        const flow::NetReadResult r = flow::readNetwork(printer);
        QCOMPARE(r.outcome.status, flow::Status::Failed);
        QCOMPARE(r.outcome.message, text);
        QCOMPARE(r.connectMode, connectMode);
        // A failed read hands out no addresses at all, not even rows parsed before the failure.
        QCOMPARE(addresses(r.info), QStringList({"", "", "", "", "", "", ""}));
        m_tb.unplugAll();
    }

    // The write goes to the interface the printer is on: taken from an earlier read of the same printer, or
    // asked first when none is known for it (also when the known mode belongs to another printer).
    void writeMainPath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("onWifi");
        QTest::addColumn<QString>("known"); // "same": mode known for this printer, "other": for another, "": none
        QTest::addColumn<QStringList>("requests");
        // Each case runs for both interfaces, so a known mode is used only when it belongs to this
        // printer's port.
        for (bool onWifi : {true, false}) {
            const QByteArray where = onWifi ? "Wi-Fi" : "Ethernet";
            QTest::newRow("legacy, " + where + ", known") << "legacy" << onWifi << "same" << QStringList{"legacy03"};
            QTest::newRow("legacy, " + where + ", unknown")
                << "legacy" << onWifi << "" << QStringList{"legacy02", "legacy03"};
            QTest::newRow("legacy, " + where + ", known for another printer")
                << "legacy" << onWifi << "other" << QStringList{"legacy02", "legacy03"};
            // With a known mode, an LX write is a single 05000402 request. With no usable mode,
            // only the connect mode (01000501) is asked first, not the information.
            QTest::newRow("LX, " + where + ", known") << "lx172" << onWifi << "same" << QStringList{"05000402"};
            QTest::newRow("LX, " + where + ", unknown")
                << "lx172" << onWifi << "" << QStringList{"01000501", "05000402"};
            QTest::newRow("LX, " + where + ", known for another printer")
                << "lx203" << onWifi << "other" << QStringList{"01000501", "05000402"};
        }
    }
    void writeMainPath()
    {
        QFETCH(QString, kind);
        QFETCH(bool, onWifi);
        QFETCH(QString, known);
        QFETCH(QStringList, requests);
        sim::Printer &p = attach(kind, "WR1", onWifi);
        flow::NetWriteInput input;
        input.printer = usbPrinter(kind, "WR1");
        input.settings = ipInfo(1, c_newAddrs);
        input.settings.iConnectMode = onWifi ? 0 : 1; // not read by the write
        // Known for the same port with the real mode, so no query is needed before the write.
        if (known == "same")
            input.known = {input.printer.Port, onWifi ? 1 : 0};
        else if (known == "other")
            input.known = {usbPrinter(kind, "WR2").Port, onWifi ? 0 : 1};
        const flow::NetWriteResult r = flow::writeNetwork(input);
        QCOMPARE(r.outcome.status, flow::Status::Ok);
        QCOMPARE(r.outcome.message, c_setDone);
        // Reports the interface that was written, whether the mode was known or asked.
        QCOMPARE(r.connectMode, onWifi ? 1 : 0);
        QCOMPARE(requestKinds(p), requests);

        const QByteArray rq = bytes(p.lastRequest());
        if (kind == "legacy") {
            QCOMPARE(rq.size(), 75);
            // The legacy write is 75 bytes. The byte after 0x40 at offsets 10 and 71 is 0x00 on
            // Wi-Fi and 0x10 on Ethernet, and the second one has its low four bits set as well
            // (0x0F or 0x1F).
            const char low = onWifi ? 0x00 : 0x10;
            QCOMPARE(rq.mid(9, 5), QByteArray("\x40") + low + QByteArray::fromHex("000101"));
            QCOMPARE(rq.mid(70, 5), QByteArray("\x40") + char(low | 0x0F) + QByteArray::fromHex("000100"));
        } else {
            // The LX payload after the first 28 bytes is 62 bytes long, and its first byte is 01
            // for Wi-Fi and 02 for Ethernet.
            const QByteArray payload = rq.mid(28);
            QCOMPARE(payload.size(), 62);
            QCOMPARE(payload.left(10).toHex(), QByteArray(onWifi ? "01" : "02") + "400000010140010004");
        }
        const sim::NetState &s = p.state<sim::NetState>();
        QCOMPARE(s.writes, 1);
        // Only the targeted interface changed: its source is now Static and its rows are
        // c_newAddrs, while the other interface keeps its seeded rows.
        const sim::NetSettings &written = onWifi ? s.wifi : s.ethernet;
        QCOMPARE(QString::fromStdString(written.source), QStringLiteral("Static"));
        QCOMPARE(addresses(written), c_newAddrs);
        QCOMPARE(addresses(onWifi ? s.ethernet : s.wifi), onWifi ? c_ethAddrs : c_wifiAddrs);

        // Read back through the flow.
        const flow::NetReadResult back = flow::readNetwork(input.printer);
        // The read must return the new rows in static mode, which shows the write reached the
        // printer's state.
        QVERIFY(back.outcome.ok());
        QCOMPARE(addresses(back.info), c_newAddrs);
        QCOMPARE(back.info.iIPMode, 1);
    }

    // Every way a write can fail, with the interface known (so only the write is sent) or asked first. None of
    // them reports success.
    void writeFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("applied"); // the printer took the settings (only its answer went wrong)
        // Transport rows shared by both kinds. applied is true only where the printer took the
        // settings and only the answer failed.
        for (const QString kind : {"legacy", "lx172"}) {
            const QByteArray name = kind == "legacy" ? "legacy: " : "LX: ";
            QTest::newRow(name + "not attached") << kind << "unplugged" << true << c_notConnected << false;
            QTest::newRow(name + "claim refused") << kind << "refuseClaim" << true << c_connectFailed << false;
            QTest::newRow(name + "detach refused") << kind << "refuseDetach" << true << c_connectFailed << false;
            QTest::newRow(name + "write stalls") << kind << "writeFail" << true << c_commFailed << false;
            QTest::newRow(name + "short write") << kind << "writeShort" << true << c_commFailed << false;
            QTest::newRow(name + "answer stalls") << kind << "replyFail" << true << c_commFailed << true;
            QTest::newRow(name + "never answers") << kind << "never" << true << c_commFailed << true;
            // With no known mode, the connect-mode query fails first. An unanswered query there
            // gives the connection-type message, and nothing is written.
            QTest::newRow(name + "unknown mode, printer gone")
                << kind << "unplugged" << false << c_notConnected << false;
            QTest::newRow(name + "unknown mode, never answers")
                << kind << "never" << false << c_connTypeFailed << false;
        }
        // Legacy answers that arrive but fail the frame check: the settings were applied, yet the
        // write is reported as failed with c_answerBad.
        QTest::newRow("legacy: answer without packet header") << "legacy"
                                                              << "rawAnswer" << true << c_answerBad << true;
        QTest::newRow("legacy: empty answer packet") << "legacy"
                                                     << "shortAnswer" << true << c_answerBad << true;
        QTest::newRow("legacy: unknown mode, connection type unparsable")
            << "legacy"
            << "connTypeGarbage" << false << c_connTypeFailed << false;
        QTest::newRow("LX: bad CRC") << "lx172"
                                     << "badCrc" << true << c_answerBad << true;
        QTest::newRow("LX: bad serial") << "lx172"
                                        << "badSerial" << true << c_answerBad << true;
        QTest::newRow("LX: answer of 20 bytes") << "lx172"
                                                << "truncated" << true << c_answerBad << true;
        // The printer's own return value is shown in hex after 0X; 0x1A, for example, gives 0X1A,
        // and nothing was applied.
        QTest::newRow("LX: return value 1") << "lx172"
                                            << "ret1" << true << "设置失败！返回数据：0X1" << false;
        QTest::newRow("LX: return value 0x1A") << "lx172"
                                               << "ret1A" << true << "设置失败！返回数据：0X1A" << false;
        QTest::newRow("LX: unknown mode, connect mode 3") << "lx172"
                                                          << "mode3" << false << c_connTypeFailed << false;
        QTest::newRow("LX: unknown mode, connect mode unanswered")
            << "lx172"
            << "modeDropped" << false << c_connTypeFailed << false;
    }
    void writeFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QFETCH(bool, known);
        QFETCH(QString, text);
        QFETCH(bool, applied);
        flow::NetWriteInput input;
        input.printer = usbPrinter(kind, "WF1");
        input.settings = ipInfo(1, c_newAddrs);
        // Known as Wi-Fi (1), matching the attach on Wi-Fi, so the known rows send only the write.
        if (known)
            input.known = {input.printer.Port, 1};
        sim::Printer *p = nullptr;
        if (fault != "unplugged") {
            p = &attach(kind, "WF1", true);
            sim::NetState &s = p->state<sim::NetState>();
            setTransportFault(*p, fault);
            if (fault == "rawAnswer")
                answerNth(*p, 1, [p](const sim::Bytes &rq) {
                    handled(*p, rq);
                    return sim::Answer::raw(sim::Bytes(12, 0x00));
                });
            else if (fault == "shortAnswer")
                answerNth(*p, 1, [p](const sim::Bytes &rq) {
                    handled(*p, rq);
                    return sim::Answer::raw({0xA5, 0x00});
                });
            else if (fault == "connTypeGarbage")
                answerNth(*p, 1, [](const sim::Bytes &) { return sim::Answer::legacy(sim::Bytes(40, 0x33)); });
            else if (fault == "truncated")
                answerNth(*p, 1, [p](const sim::Bytes &rq) {
                    // Applies the settings and answers normally, then cuts the first transfer to
                    // 20 bytes.
                    sim::Answer a = handled(*p, rq);
                    a.transfers.front().resize(20);
                    return a;
                });
            else if (fault == "ret1")
                s.writeReturnValue = 1;
            else if (fault == "ret1A")
                s.writeReturnValue = 0x1A;
            else if (fault == "mode3")
                s.connectModeByte = 3;
            else if (fault == "modeDropped")
                s.answerConnectMode = false;
        }
        const flow::NetWriteResult r = flow::writeNetwork(input);
        QCOMPARE(r.outcome.status, flow::Status::Failed);
        QCOMPARE(r.outcome.message, text);
        // A failed write must never carry the success text.
        QVERIFY(r.outcome.message != c_setDone);
        // The machine code: a printer that is not there, an answer that never came, the printer's own refusal;
        // every other failure (also one hidden behind a failed connect-mode query) is plain "failed".
        const char *code = fault == "unplugged"                       ? "not_connected"
                           : !known                                   ? "failed"
                           : fault == "replyFail" || fault == "never" ? "no_answer"
                           : fault.startsWith("ret")                  ? "refused"
                                                                      : "failed";
        QCOMPARE(flow::codeName(r.outcome.machineCode()), code);
        if (p) {
            // writes counts the settings the simulated printer took: 1 only for the applied rows,
            // 0 otherwise.
            QCOMPARE(p->state<sim::NetState>().writes, applied ? 1 : 0);
            if (!known)
                QCOMPARE(requestKinds(*p).size(), 1); // nothing is written to an unknown interface
        }
        m_tb.unplugAll();
    }

    // Rows a write does not use are not checked: in DHCP mode none, on LX printers the WINS rows. Such a row
    // without a valid address is sent as 0.0.0.0; a used row without one stops the write before anything is sent.
    void writeAddressCheck_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("ipMode");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("invalidRow");
        QTest::addColumn<QStringList>("written");
        const QString z = "0.0.0.0";
        QTest::newRow("legacy, DHCP, empty rows")
            << "legacy" << 0 << QStringList{"", "1.2.3", "10.0.0.1", "", "999.1.1.1", "", "5.6.7.8"} << 0
            << QStringList{z, z, "10.0.0.1", z, z, z, "5.6.7.8"};
        QTest::newRow("LX, DHCP, empty rows")
            << "lx172" << 0 << QStringList{"", "", "", "", "", "", ""} << 0 << QStringList{z, z, z, z, z, z, z};
        // LX in static mode: WINS rows 6 and 7 are not checked, so the empty row and "x" are both
        // sent as 0.0.0.0.
        QTest::newRow("LX, static, empty WINS rows") << "lx172" << 1 << c_newAddrs.mid(0, 5) + QStringList{"", "x"} << 0
                                                     << c_newAddrs.mid(0, 5) + QStringList{z, z};
        // invalidRow is the 1-based position of the first invalid row that is used; 0 means every
        // used row is valid.
        QTest::newRow("legacy, static, empty IP")
            << "legacy" << 1 << QStringList{""} + c_newAddrs.mid(1) << 1 << QStringList();
        QTest::newRow("legacy, static, empty secondary WINS")
            << "legacy" << 1 << c_newAddrs.mid(0, 6) + QStringList{""} << 7 << QStringList();
        QTest::newRow("LX, static, three-part DNS 2")
            << "lx172" << 1 << c_newAddrs.mid(0, 4) + QStringList{"1.2.3"} + c_newAddrs.mid(5) << 5 << QStringList();
        // An octet above 255 makes the IP invalid, so row 1 stops the write.
        QTest::newRow("legacy, static, octet 256")
            << "legacy" << 1 << QStringList{"10.0.0.256"} + c_newAddrs.mid(1) << 1 << QStringList();
    }
    void writeAddressCheck()
    {
        QFETCH(QString, kind);
        QFETCH(int, ipMode);
        QFETCH(QStringList, rows);
        QFETCH(int, invalidRow);
        QFETCH(QStringList, written);
        // Attached on Ethernet and known as Ethernet (0), so the write goes to Ethernet and no
        // query is sent first.
        sim::Printer &p = attach(kind, "AC1", false);
        flow::NetWriteInput input;
        input.printer = usbPrinter(kind, "AC1");
        input.settings = ipInfo(ipMode, rows);
        input.known = {input.printer.Port, 0};
        // The standalone check and the write must report the same row; the second argument selects
        // the LX rules that skip WINS.
        QCOMPARE(flow::firstInvalidNetAddress(input.settings, kind != "legacy"), invalidRow);
        const flow::NetWriteResult r = flow::writeNetwork(input);
        QCOMPARE(r.invalidRow, invalidRow);
        if (invalidRow) {
            QCOMPARE(r.outcome.status, flow::Status::Invalid);
            QCOMPARE(r.outcome.message, c_badAddress);
            QVERIFY(p.requests().empty());
            return;
        }
        QCOMPARE(r.outcome.message, c_setDone);
        const sim::NetState &s = p.state<sim::NetState>();
        QCOMPARE(s.writes, 1);
        QCOMPARE(QString::fromStdString(s.ethernet.source), QString(ipMode ? "Static" : "DHCP"));
        QCOMPARE(addresses(s.ethernet), written);
        if (kind != "legacy")
            QCOMPARE(bytes(p.lastRequest()).mid(28).size(), 62); // every address with its four octets
    }

    // IP mode 2 is neither DHCP nor static. The write is refused as invalid with the address
    // message before any request, even with no known mode.
    void writeRejectsUnknownSource()
    {
        sim::Printer &p = attach("legacy", "SRC1", false);
        flow::NetWriteInput input;
        input.printer = usbPrinter("legacy", "SRC1");
        input.settings = ipInfo(2, c_newAddrs);
        const flow::NetWriteResult r = flow::writeNetwork(input);
        QCOMPARE(r.outcome.status, flow::Status::Invalid);
        QCOMPARE(r.outcome.message, c_badAddress);
        QVERIFY(p.requests().empty());
    }

    // Settings that cannot work are refused with the field named before anything is sent; the edges of each
    // rule that can work are written. The rows of a static write: IP, mask, gateway (DNS and WINS as usual).
    void writeRefusesSettingsThatCannotWork_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("message");
        using P = flow::NetProblem;
        const QString network = QStringLiteral("IP地址不能为所在子网的网络地址！");
        const QString broadcast = QStringLiteral("IP地址不能为所在子网的广播地址！");
        const QString unusable = QStringLiteral("IP地址不能为0.0.0.0或255.255.255.255！");
        const QString loopback = QStringLiteral("IP地址不能为回环地址（127.x.x.x）！");
        const QString multicast = QStringLiteral("IP地址不能为组播地址（224.x.x.x至239.x.x.x）！");
        const QString gaps = QStringLiteral("子网掩码不正确：网络位必须连续，如255.255.255.0！");
        const QString zeroMask = QStringLiteral("子网掩码不能为0.0.0.0！");
        const QString outside = QStringLiteral("网关地址必须与IP地址在同一子网内！");
        // Builds a row from IP, mask and gateway, followed by the DNS and WINS rows of c_newAddrs.
        // at is the 1-based row the check names, or 0 when the settings can work.
        const auto row = [](const char *tag, const QString &kind, const QString &ip, const QString &mask,
                            const QString &gateway, int at, P problem, const QString &text) {
            QTest::newRow(tag) << kind << QStringList{ip, mask, gateway} + c_newAddrs.mid(3) << at << int(problem)
                               << text;
        };
        row("mask with a gap", "legacy", "10.0.0.5", "255.0.255.0", "10.0.0.1", 2, P::MaskNotContiguous, gaps);
        row("mask with a gap, LX", "lx172", "10.0.0.5", "255.255.254.255", "10.0.0.1", 2, P::MaskNotContiguous, gaps);
        row("mask growing from the bottom", "legacy", "10.0.0.5", "0.0.0.255", "0.0.0.0", 2, P::MaskNotContiguous,
            gaps);
        // A zero mask has its own problem and message, separate from a mask with gaps.
        row("mask 0.0.0.0", "legacy", "10.0.0.5", "0.0.0.0", "0.0.0.0", 2, P::MaskZero, zeroMask);
        row("network address", "legacy", "10.0.0.0", "255.0.0.0", "10.0.0.1", 1, P::AddressIsNetwork, network);
        row("network address, /24", "lx172", "192.168.8.0", "255.255.255.0", "0.0.0.0", 1, P::AddressIsNetwork,
            network);
        row("broadcast address", "legacy", "192.168.8.255", "255.255.255.0", "192.168.8.1", 1, P::AddressIsBroadcast,
            broadcast);
        row("broadcast address, /30", "lx172", "10.9.9.7", "255.255.255.252", "10.9.9.5", 1, P::AddressIsBroadcast,
            broadcast);
        row("single-address mask", "legacy", "10.9.9.7", "255.255.255.255", "0.0.0.0", 1, P::AddressIsNetwork, network);
        row("IP 0.0.0.0", "legacy", "0.0.0.0", "255.255.255.0", "0.0.0.0", 1, P::AddressUnusable, unusable);
        row("IP 255.255.255.255", "lx172", "255.255.255.255", "255.255.255.0", "0.0.0.0", 1, P::AddressUnusable,
            unusable);
        row("loopback", "legacy", "127.0.0.5", "255.0.0.0", "0.0.0.0", 1, P::AddressLoopback, loopback);
        row("multicast", "legacy", "224.0.0.5", "255.255.255.0", "0.0.0.0", 1, P::AddressMulticast, multicast);
        row("multicast, top", "lx172", "239.255.255.1", "255.255.255.0", "0.0.0.0", 1, P::AddressMulticast, multicast);
        row("gateway outside the subnet", "legacy", "192.168.8.77", "255.255.255.0", "192.168.9.1", 3,
            P::GatewayOutside, outside);
        row("gateway outside, /30", "lx172", "10.9.9.5", "255.255.255.252", "10.9.9.9", 3, P::GatewayOutside, outside);
        // The IP is checked before the mask, the mask before the gateway.
        row("loopback and a gap in the mask", "legacy", "127.0.0.1", "255.0.255.0", "1.1.1.1", 1, P::AddressLoopback,
            loopback);
        row("a gap in the mask and the gateway outside", "legacy", "10.0.0.5", "255.0.255.0", "11.0.0.1", 2,
            P::MaskNotContiguous, gaps);
        // Edges that can work.
        row("no gateway", "legacy", "192.168.8.77", "255.255.255.0", "0.0.0.0", 0, P::None, QString());
        row("first host of a /30", "lx172", "10.9.9.5", "255.255.255.252", "10.9.9.6", 0, P::None, QString());
        row("last host of a /24", "legacy", "192.168.8.254", "255.255.255.0", "192.168.8.1", 0, P::None, QString());
        row("/8 with leading zeros", "legacy", "010.000.000.001", "255.0.0.0", "10.255.255.254", 0, P::None, QString());
        row("class E address", "legacy", "240.0.0.1", "255.255.255.0", "0.0.0.0", 0, P::None, QString());
        // In DHCP mode the printer takes every address from the server: nothing is checked.
        QTest::newRow("DHCP with an unusable sheet")
            << "legacy" << QStringList{"0.0.0.0", "255.0.255.0", "9.9.9.9"} + c_newAddrs.mid(3) << -1 << int(P::None)
            << QString();
    }
    void writeRefusesSettingsThatCannotWork()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, rows);
        QFETCH(int, row);
        QFETCH(int, problem);
        QFETCH(QString, message);
        const bool dhcp = row < 0;
        row = qMax(row, 0);
        sim::Printer &p = attach(kind, "CHK1", false);
        flow::NetWriteInput input;
        input.printer = usbPrinter(kind, "CHK1");
        input.settings = ipInfo(dhcp ? 0 : 1, rows);
        // Known as Ethernet, so a write that passes the check is sent straight to Ethernet.
        input.known = {input.printer.Port, 0};

        // The standalone check must agree with the write on the row, the problem and the message.
        const flow::NetSettingsCheck check = flow::checkNetSettings(input.settings, kind != "legacy");
        QCOMPARE(check.row, row);
        QCOMPARE(int(check.problem), problem);
        QCOMPARE(check.message, message);

        const flow::NetWriteResult r = flow::writeNetwork(input);
        QCOMPARE(r.invalidRow, row);
        QCOMPARE(int(r.problem), problem);
        if (row != 0) {
            QCOMPARE(r.outcome.status, flow::Status::Invalid);
            QCOMPARE(r.outcome.message, message);
            QCOMPARE(flow::codeName(r.outcome.machineCode()), "invalid_value");
            QVERIFY(p.requests().empty()); // nothing reached the printer
            QCOMPARE(p.state<sim::NetState>().writes, 0);
            return;
        }
        QCOMPARE(r.outcome.message, c_setDone);
        QCOMPARE(p.state<sim::NetState>().writes, 1);
        if (!dhcp) {
            QStringList octets;
            for (const QString &part : rows.at(0).split('.'))
                octets << QString::number(part.toInt());
            QCOMPARE(QString::fromStdString(p.state<sim::NetState>().ethernet.ip), octets.join('.'));
        }
    }

    // The DOV exchanges log their failures under the names of the page members they stand for.
    void lxExchangeLogs_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("modeResult");
        QTest::addColumn<QString>("modeLog");
        QTest::addColumn<int>("infoResult");
        QTest::addColumn<QString>("infoLog");
        using M = Net::LxConnectMode::Result;
        using I = Net::LxNetInfo::Result;
        // Transport failures log the send-and-receive failure with the USB code: -7 when there is
        // no answer, -5 when the claim is refused. An empty infoLog means no further
        // information-query line is checked.
        QTest::newRow("never answers") << "never" << int(M::Transport)
                                       << "Vovevi GetNetWorkCMode send and recv failed, ret = -7" << int(I::Transport)
                                       << "";
        QTest::newRow("claim refused") << "refuseClaim" << int(M::Transport)
                                       << "Vovevi GetNetWorkCMode send and recv failed, ret = -5" << int(I::Transport)
                                       << "";
        QTest::newRow("bad CRC") << "badCrc" << int(M::Rejected) << "Connect mode check result failed."
                                 << int(I::Rejected) << "CheckResult failed: Invalid response data.";
        QTest::newRow("bad serial") << "badSerial" << int(M::Rejected) << "Connect mode check result failed."
                                    << int(I::Rejected) << "CheckResult failed: Invalid response data.";
        QTest::newRow("no data") << "noData" << int(M::NoData) << "Connect mode prase data fail" << int(I::NoData)
                                 << "Failed to get data from the response.";
    }
    void lxExchangeLogs()
    {
        QFETCH(QString, fault);
        QFETCH(int, modeResult);
        QFETCH(QString, modeLog);
        QFETCH(int, infoResult);
        QFETCH(QString, infoLog);
        sim::Printer &p = attach("lx172", "LOG1", true);
        const QString port = usbPrinter("lx172", "LOG1").Port;
        setTransportFault(p, fault);
        // Every request is answered with dov(rq, 0), a DOV answer without data.
        if (fault == "noData")
            p.answerWith([](const sim::Bytes &rq) { return sim::Answer::dov(rq, 0); });
        // Logging is on only for the two queries. Reading from the file's earlier size keeps older
        // output out of the check.
        SetLogEnable(true);
        QFile log(CurrentLogFileName());
        const qint64 from = QFileInfo(log).size();
        // Called directly rather than through flow::readNetwork, with product ID 172 and the port
        // of the attached printer.
        const Net::LxConnectMode mode = Net::queryConnectMode_LX(c_vid, 172, port);
        const Net::LxNetInfo info = Net::queryNetInfo_LX(c_vid, 172, port);
        QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(from));
        const QString text = QString::fromUtf8(log.readAll());
        SetLogEnable(false);
        // The hook is cleared before any QCOMPARE can return early and leave it set on the
        // printer.
        p.answerWith(nullptr);
        QCOMPARE(int(mode.result), modeResult);
        // Whatever the failure, the mode stays -1 and no information data is handed out.
        QCOMPARE(mode.mode, -1);
        QCOMPARE(int(info.result), infoResult);
        QVERIFY(info.data.isEmpty());
        // Each log line carries a source location in parentheses and the member name before its
        // message.
        QVERIFY2(text.contains("(../netform@"), qPrintable(text));
        QVERIFY2(text.contains("GetNetWorkCMode_LX) " + modeLog + "\n"), qPrintable(text));
        QVERIFY2(text.contains("CheckPrinterIPStatusUSB_LX) Try to send and recv usb data."), qPrintable(text));
        if (!infoLog.isEmpty())
            QVERIFY2(text.contains("CheckPrinterIPStatusUSB_LX) " + infoLog), qPrintable(text));
    }
};

// QTEST_GUILESS_MAIN creates a core application without widgets before running the slots.
QTEST_GUILESS_MAIN(TestNetFlowUsb)
#include "tst_netflow_usb.moc"
