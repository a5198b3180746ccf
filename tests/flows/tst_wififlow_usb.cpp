// The wireless scan and join flows without widgets, against simulated printers through the real libusb: the
// checks, the exchanges of both families, the outcome for each answer, the progress counters and the waits.
#include "sim/cmd_net.h"
#include "sim/cmd_wifi.h"
#include "sim/commands.h"
#include "sim/frames.h"
#include "sim/testbed.h"

#include "core/messages.h"
#include "core/paths.h"
#include "device/UtilLibusb.h"
#include "device/UtilLibusb_p.h"
#include "core/UtilLog.h"
#include "flows/wififlow.h"
#include "tests/support/printers.h"
#include "tests/support/fakeclock.h"
#include "tests/support/filemodes.h"
#include "tests/support/testprefix.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QtTest>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using flow::Status;
using flow::wifiusb::Target;
using sim::Bytes;

namespace {

// Vendor ID shared by both simulated printer families; attach() and the two Targets pair it with
// one of the product IDs below.
constexpr int c_vid = 0x2C7E;
constexpr int c_pidLegacy = 0xA5; // TQ-101, wireless
constexpr int c_pidLx = 0xAC;     // TQ-108, LX without a wireless interface in the catalogue

// Each target's port URI carries the same serial that attach() gives the simulated device, WIFI101
// or WIFI108, so the flow opens that device.
const Target c_legacy{c_vid, c_pidLegacy, QStringLiteral("usb://Zorvex/TQ-101?serial=WIFI101")};
const Target c_lx{c_vid, c_pidLx, QStringLiteral("usb://Zorvex/TQ-108?serial=WIFI108")};

// DOV command words as the simulated printer's handler table knows them.
uint32_t commandWord(const unsigned char (&c)[4])
{
    // Packs the four bytes big-endian with the first byte highest: bytes 0x12 0x34 0x56 0x78 give
    // 0x12345678, the form sim::dovCommand returns for a request.
    return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
}
// Computed once, then compared in the answerWith hooks with sim::dovCommand of each request to
// single out the scan-results request and the network-status request.
const uint32_t c_scanResult = commandWord(wifi::c_szDovScanResult);
const uint32_t c_netStatus = commandWord(wifi::c_szDovNetStatus);

// Expected outcome texts of a successful and a failed join; several join tests compare against
// them, and the failure tests also check that the success text is absent.
const QString c_connected = QStringLiteral("无线网络连接成功!");
const QString c_failed = QStringLiteral("无线网络连接失败，请检查后重新连接!");

// Passes the model twice to testsupport::printer, then the connection type and port; the tests use
// type 1 for USB entries and 2 for the network-printer row.
stPrinterInfo printer(const QString &model, int connectType, const QString &port)
{
    return testsupport::printer(model, model, connectType, port);
}

// Entry handed to the top-level flows wifiScan and wifiJoin; its port is the legacy target's URI,
// so it reaches the printer attach(false) creates.
const stPrinterInfo c_legacyInfo = printer("QV TQ-101", 1, c_legacy.port);

// A network as the page would hand it over after a scan.
WifiInfo network(const QByteArray &ssid, bool encrypted, const QByteArray &encryption)
{
    // Only ssid, encrypted and encryption are set; every other WifiInfo field keeps its default.
    WifiInfo w;
    w.ssid = ssid;
    w.encrypted = encrypted;
    w.encryption = encryption;
    return w;
}

// Joins the contents of every file in the install prefix's "tool" directory that opens, skipping
// files that fail to open; gives an empty array when nothing is there. Tests call
// freshInstallPrefix before enabling logging, so the text comes from that test only.
QByteArray allLogText()
{
    QByteArray text;
    const QDir dir(zorvex::installPrefix() + QStringLiteral("tool"));
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += f.readAll();
    }
    return text;
}

// Counts requests whose n bytes from offset equal prefix; a request shorter than offset + n is
// skipped rather than read past its end, so a 10-byte request never matches a 4-byte prefix at
// offset 21.
int countRequests(const sim::Printer &p, const unsigned char *prefix, size_t n, size_t offset = 0)
{
    int count = 0;
    for (const Bytes &rq : p.requests()) {
        if (rq.size() >= offset + n && std::equal(prefix, prefix + n, rq.begin() + offset))
            ++count;
    }
    return count;
}
// Legacy status queries, matched on the whole c_szStatusQuery from the first byte.
int statusQueries(const sim::Printer &p)
{
    return countRequests(p, wifi::c_szStatusQuery, sizeof(wifi::c_szStatusQuery));
}
// LX DOV requests, matched on the four command bytes that sit at offset 21 of each request.
int dovQueries(const sim::Printer &p, const unsigned char (&command)[4])
{
    return countRequests(p, command, 4, 21);
}

// Keeps the flow's order, so comparing with sampleNamesBySignal also checks the sort.
QStringList names(const QVector<WifiInfo> &list)
{
    QStringList out;
    for (const WifiInfo &w : list)
        out << wifi::displayName(w.ssid);
    return out;
}

// Names of the sample networks, strongest first.
QStringList sampleNamesBySignal()
{
    // stable_sort on descending signal keeps sample order among equal signals; the flow's list is
    // compared against this order, so it must break ties the same way.
    std::vector<sim::SimNetwork> list = sim::WifiState::sampleNetworks();
    std::stable_sort(list.begin(), list.end(),
                     [](const sim::SimNetwork &a, const sim::SimNetwork &b) { return a.signal > b.signal; });
    QStringList out;
    for (const sim::SimNetwork &n : list)
        out << QString::fromStdString(n.ssid);
    return out;
}

// Collects the progress counters a flow reports.
struct Counters
{
    QStringList seen;
    // The callback captures this, so the Counters must outlive the flow call that receives it;
    // each test keeps it as a local across that call.
    flow::Progress progress()
    {
        return [this](const QString &c) { seen << c; };
    }
};

// Builds "i/total" for each i from `from` to `to` inclusive: countUp(1, 4, 20) gives 1/20, 2/20,
// 3/20, 4/20; empty when from > to.
QStringList countUp(int from, int to, int total)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1/%2").arg(i).arg(total);
    return out;
}

} // namespace

// Each slot attaches simulated printers to m_tb, runs one flow or check, and inspects both the
// outcome and what the printer received; cleanup empties the bus and turns logging off after every
// row.
class TestWifiFlowUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process

    // After any flow the printer must be handed back: interface not claimed, kernel driver bound
    // again, and every detach of the driver matched by an attach.
    static void checkGivenBack(const sim::Printer &p)
    {
        QVERIFY(!p.claimed());
        QVERIFY(p.driverBound());
        QCOMPARE(p.attachCount(), p.detachCount());
    }
    // A printer on Wi-Fi, so that it may scan.
    sim::Printer &attach(bool lx)
    {
        // onWifi is set so that the Ethernet probe lets the scan go on; tests that need the
        // Ethernet case clear it afterwards.
        sim::Printer &p = m_tb.attach(c_vid, lx ? c_pidLx : c_pidLegacy, lx ? "WIFI108" : "WIFI101");
        p.state<sim::NetState>().onWifi = true;
        return p;
    }

private slots:
    void initTestCase()
    {
        // Fails rather than skips when the preload is missing, since every slot here needs the
        // simulated bus.
        QVERIFY(sim::Testbed::preloadActive());
        // Gives a fresh install prefix before any slot runs, so log and data files start empty.
        testsupport::freshInstallPrefix();
    }
    void cleanup()
    {
        // Unplugging every printer makes the next row start on an empty bus; logging is switched
        // off again because two tests switch it on.
        m_tb.unplugAll();
        SetLogEnable(false);
    }

    // The refusals before any exchange, shared by scan and join.
    void printerChecks_data()
    {
        // Each row: the printer entry's model, connection type and port, then the status and
        // message checkWifiPrinter must give.
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("connectType");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The only row that passes the checks; its message is empty, and no flow is run for it.
        QTest::newRow("wireless USB printer") << "QV TQ-101" << 1 << c_legacy.port << int(Status::Ok) << "";
        QTest::newRow("network printer") << "QV TQ-101" << 2 << "127.0.0.1" << int(Status::Unsupported)
                                         << "请选择通过USB连接的打印机进行操作！";
        QTest::newRow("unknown model") << "QV XX-900" << 1 << "usb://Other/XX-900?serial=X1" << int(Status::Unsupported)
                                       << "不支持该打印机型号！";
        QTest::newRow("model without wireless")
            << "QV TQ-108" << 1 << c_lx.port << int(Status::Unsupported) << "该机型不支持WIFI！";
    }
    void printerChecks()
    {
        QFETCH(QString, model);
        QFETCH(int, connectType);
        QFETCH(QString, port);
        QFETCH(int, status);
        QFETCH(QString, text);
        // Both families are attached so that a refusal which still opened any device would leave
        // requests on one of them.
        sim::Printer &legacy = attach(false);
        sim::Printer &lx = attach(true);
        const stPrinterInfo info = printer(model, connectType, port);
        // The check alone sends nothing; for refusals both flows are then run with the same entry
        // and must give the identical status and text.
        const flow::Outcome checked = flow::checkWifiPrinter(info);
        QCOMPARE(int(checked.status), status);
        QCOMPARE(checked.message, text);
        if (status != int(Status::Ok)) {
            // Both flows refuse the same way and send nothing.
            const flow::WifiScanResult scan = flow::wifiScan(info);
            QCOMPARE(int(scan.outcome.status), status);
            QCOMPARE(scan.outcome.message, text);
            QVERIFY(!scan.listed);
            const flow::WifiJoinResult join =
                flow::wifiJoin(info, network("HomeNet", true, "wpa_ie=30"), QStringLiteral("homepass1"));
            QCOMPARE(int(join.outcome.status), status);
            QCOMPARE(join.outcome.message, text);
            // Sum over both printers: neither flow may reach any device when the entry is refused.
            QCOMPARE(int(legacy.requests().size() + lx.requests().size()), 0);
        }
    }

    void joinRequestChecks_data()
    {
        // Rows where the join data itself is wrong, independent of the network's security.
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::newRow("no network chosen") << QByteArray() << false << ""
                                           << "请先选择一个WiFi网络";
        QTest::newRow("encrypted, no password") << QByteArray("HomeNet") << true << ""
                                                << "请输入WiFi密码";
    }
    void joinRequestChecks()
    {
        QFETCH(QByteArray, ssid);
        QFETCH(bool, encrypted);
        QFETCH(QString, password);
        QFETCH(QString, text);
        sim::Printer &p = attach(false);
        // Invalid join data is refused before the printer is opened, so its request list stays
        // empty.
        const flow::WifiJoinResult r = flow::wifiJoin(c_legacyInfo, network(ssid, encrypted, "wpa_ie=30"), password);
        QCOMPARE(r.outcome.status, Status::Invalid);
        QCOMPARE(r.outcome.message, text);
        QVERIFY(p.requests().empty());
    }

    // A password the network's security cannot take is refused at once, with the rule, before any exchange; one
    // it can take goes on. The security comes from the scan record (legacy element text, LX element type).
    void passwordFitsSecurity_data()
    {
        // The encryption field as a scan would fill it: legacy element text or an LX element type.
        QTest::addColumn<QByteArray>("encryption");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        const QString wpa = QStringLiteral("WPA/WPA2网络的密码应为8到63个字符，或64位十六进制数！");
        const QString wep = QStringLiteral("WEP网络的密码应为5或13个字符，或10或26位十六进制数！");
        const QString any =
            QStringLiteral("WiFi密码应为8到63个字符（WPA/WPA2），或5、13个字符（WEP），或相应位数的十六进制数！");
        // WPA rows: 8 to 63 characters pass, 64 only when all hex digits; 3 and 7 characters and
        // 64 'x' are refused.
        QTest::newRow("WPA2, 3 characters") << QByteArray("wpa_ie=30140100") << "abc" << wpa;
        QTest::newRow("WPA2, 7 characters") << QByteArray("wpa_ie=30140100") << "abcdefg" << wpa;
        QTest::newRow("WPA2, 8 characters") << QByteArray("wpa_ie=30140100") << "abcdefgh"
                                            << "";
        QTest::newRow("WPA2, 63 characters") << QByteArray("wpa_ie=30140100") << QString(63, 'x') << "";
        QTest::newRow("WPA2, 64 characters not hex") << QByteArray("wpa_ie=30140100") << QString(64, 'x') << wpa;
        QTest::newRow("WPA2, 64 hex digits") << QByteArray("wpa_ie=30140100") << QString(64, 'a') << "";
        // The WPA marker is recognised in upper case too, so "short" fails the WPA length rule.
        QTest::newRow("WPA, upper-case marker") << QByteArray("WPA_IE=DD1600") << "short" << wpa;
        // LX element types 0x30 and 0xdd take the WPA rule: 5 characters are refused, 9 pass.
        QTest::newRow("LX 0x30, 5 characters") << QByteArray("0x30") << "abcde" << wpa;
        QTest::newRow("LX 0xdd, 9 characters") << QByteArray("0xdd") << "abcdefghi"
                                               << "";
        // With no WPA marker, as with bcn_int text or an empty field, the WEP rule holds: 5 or 13
        // characters, or 10 or 26 hex digits.
        QTest::newRow("WEP, 5 characters") << QByteArray("bcn_int=100") << "abcde"
                                           << "";
        QTest::newRow("WEP, 13 characters") << QByteArray() << "abcdefghijklm"
                                            << "";
        QTest::newRow("WEP, 10 hex digits") << QByteArray() << "0123456789"
                                            << "";
        QTest::newRow("WEP, 26 hex digits") << QByteArray() << QString(26, 'F') << "";
        QTest::newRow("WEP, 8 characters") << QByteArray("bcn_int=100") << "abcdefgh" << wep;
        QTest::newRow("WEP, 10 characters not hex") << QByteArray() << "abcdefghij" << wep;
        // An LX element other than 0x30 or 0xdd gets the combined rule: 4 characters are refused,
        // 5 and 8 pass.
        QTest::newRow("LX other element, 4 characters") << QByteArray("0x41") << "abcd" << any;
        QTest::newRow("LX other element, 5 characters") << QByteArray("0x41") << "abcde"
                                                        << "";
        QTest::newRow("LX other element, 8 characters") << QByteArray("0x41") << "abcdefgh"
                                                        << "";
    }
    void passwordFitsSecurity()
    {
        QFETCH(QByteArray, encryption);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        const flow::Outcome checked = flow::checkWifiJoin(network("Net", true, encryption), password);
        // ok() must agree with an empty refusal, and the message is compared in both cases, so an
        // accepted password carries an empty message.
        QCOMPARE(checked.ok(), refusal.isEmpty());
        QCOMPARE(checked.message, refusal);
        if (!refusal.isEmpty())
            QCOMPARE(checked.status, Status::Invalid);
        // An open network takes any password field (it is not sent).
        QVERIFY(flow::checkWifiJoin(network("Open", false, encryption), password).ok());
    }

    // Same refusal as the check, but through wifiJoin: a 3-character WPA password stops the flow
    // before any request reaches the printer.
    void joinRefusedBeforeExchange()
    {
        sim::Printer &p = attach(false);
        const flow::WifiJoinResult r =
            flow::wifiJoin(c_legacyInfo, network("HomeNet", true, "wpa_ie=30"), QStringLiteral("abc"));
        QCOMPARE(r.outcome.status, Status::Invalid);
        QCOMPARE(r.outcome.message, QStringLiteral("WPA/WPA2网络的密码应为8到63个字符，或64位十六进制数！"));
        QVERIFY(p.requests().empty());
    }

    void legacyScan()
    {
        sim::Printer &p = attach(false);
        testsupport::FakeClock clock;
        const flow::WifiScanResult r = flow::wifiScan(c_legacyInfo);
        QVERIFY(r.ok());
        QVERIFY(r.outcome.message.isEmpty());
        QVERIFY(r.listed);
        QCOMPARE(names(r.networks), sampleNamesBySignal());
        // The strongest network keeps both of its record's elements, separated by a space.
        QCOMPARE(r.networks.at(0).encryption, QByteArray("wpa_ie=dd1600 wpa_ie=301401"));
        // The fake clock records one 1000 ms wait during the legacy scan without really sleeping.
        QCOMPARE(clock.sleptMs(), 1000);
        // The connection-type query, then the scan request.
        QCOMPARE(int(p.requests().size()), 2);
        // Exact bytes: the 14-byte connection-type query, then the 18-byte scan request, and
        // nothing else.
        QCOMPARE(p.requests().at(0), Bytes(wifi::c_szConnectTypeQuery, wifi::c_szConnectTypeQuery + 14));
        QCOMPARE(p.requests().at(1), Bytes(wifi::c_szScanRequest, wifi::c_szScanRequest + 18));
        checkGivenBack(p);
    }

    void ethernetPrinterRefused_data()
    {
        QTest::addColumn<bool>("lx");
        QTest::newRow("legacy") << false;
        QTest::newRow("LX") << true;
    }
    // The Ethernet probe reads the printer's live state on each call, so toggling onWifi flips its
    // answer both ways.
    void ethernetPrinterRefused()
    {
        QFETCH(bool, lx);
        sim::Printer &p = attach(lx);
        p.state<sim::NetState>().onWifi = false;
        QVERIFY(lx ? flow::wifiusb::isOnEthernetLx(c_lx) : flow::wifiusb::isOnEthernet(c_legacy));
        p.state<sim::NetState>().onWifi = true;
        QVERIFY(!(lx ? flow::wifiusb::isOnEthernetLx(c_lx) : flow::wifiusb::isOnEthernet(c_legacy)));
        // Only the legacy family goes through wifiScan: the TQ-108 entry is refused as a model
        // without wireless in printerChecks before this probe.
        if (!lx) {
            p.state<sim::NetState>().onWifi = false;
            testsupport::FakeClock clock;
            const flow::WifiScanResult r = flow::wifiScan(c_legacyInfo);
            QCOMPARE(r.outcome.status, Status::Unsupported);
            QCOMPARE(r.outcome.message, QString("打印机已连接以太网！"));
            QVERIFY(!r.listed);
            // The refusal comes before any wait.
            QCOMPARE(clock.sleepCount(), 0);
        }
    }

    void lxScan()
    {
        sim::Printer &p = attach(true);
        // The simulated printer reports the scan finished at its fourth state query.
        p.state<sim::WifiState>().scanDoneAtQuery = 4;
        testsupport::FakeClock clock;
        Counters counters;
        const flow::WifiScanResult r = flow::wifiusb::scanLx(c_lx, counters.progress());
        QVERIFY(r.ok());
        QVERIFY(r.listed);
        QCOMPARE(names(r.networks), sampleNamesBySignal());
        // An LX record's encryption is its element type as text.
        QCOMPARE(r.networks.at(0).encryption, QByteArray("0x30"));
        // Four state queries with one second waited for each: 4000 ms on the fake clock.
        QCOMPARE(dovQueries(p, wifi::c_szDovScanState), 4);
        QCOMPARE(clock.sleptMs(), 4 * 1000);
        // Counters 1/20 to 4/20; 20 is the query limit the "never" row in scanAnswers runs out.
        QCOMPARE(counters.seen, countUp(1, 4, 20));
        checkGivenBack(p);
    }

    // Each answer of a scan and the outcome it gives; a failed scan lists nothing (the list shown stays).
    void scanAnswers_data()
    {
        // Each row: family, fault injected, expected status, message, and whether the result
        // counts as a listing.
        QTest::addColumn<bool>("lx");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("listed");
        const QString failed = QStringLiteral("获取wifi列表失败，请重试!(错误码: %1)");
        // The code in the message differs per fault; the test only pins each fault to its code.
        QTest::newRow("legacy: answer fails") << false << "reply" << int(Status::Failed) << failed.arg(-7) << false;
        QTest::newRow("legacy: write fails") << false << "write" << int(Status::Failed) << failed.arg(-6) << false;
        QTest::newRow("legacy: printer gone") << false << "gone" << int(Status::Failed) << failed.arg(-2) << false;
        // An empty scan is Ok and listed with no networks, unlike a failure, which is not listed.
        QTest::newRow("legacy: nothing found") << false << "empty" << int(Status::Ok) << "" << true;
        QTest::newRow("LX: start write fails") << true << "write" << int(Status::Failed) << failed.arg(-6) << false;
        // Both rows fail with an empty message, unlike the transport faults.
        QTest::newRow("LX: scan never finishes") << true << "never" << int(Status::Failed) << "" << false;
        QTest::newRow("LX: results with a bad CRC") << true << "crc" << int(Status::Failed) << "" << false;
        QTest::newRow("LX: results cut after a block")
            << true << "cut" << int(Status::Failed) << failed.arg(-7) << false;
        QTest::newRow("LX: nothing found") << true << "empty" << int(Status::Ok) << "" << true;
    }
    void scanAnswers()
    {
        QFETCH(bool, lx);
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(bool, listed);
        sim::Printer &p = attach(lx);
        auto &s = p.state<sim::WifiState>();
        sim::Faults &f = p.faults();
        // The fault is set before the flow runs; "gone" unplugs the printer so the flow finds no
        // device at all.
        if (fault == "reply")
            f.reply = sim::Faults::Reply::Fail;
        else if (fault == "write")
            f.write = sim::Faults::Write::Fail;
        else if (fault == "gone")
            m_tb.unplugAll();
        else if (fault == "empty")
            s.networks.clear();
        else if (fault == "never")
            s.scanDoneAtQuery = 0;
        testsupport::FakeClock clock;
        if (fault == "crc") {
            // Only the results answer is spoiled: the start and state answers stay good.
            p.answerWith([&p](const Bytes &rq) {
                if (sim::dovCommand(rq) == c_scanResult)
                    p.faults().badCrc = true;
                return sim::findDovHandler(sim::dovCommand(rq))(p, rq);
            });
        }
        if (fault == "cut")
            f.cutAfterTransfers = 1; // only the results come in more than one transfer; then a bus error
        const flow::WifiScanResult r = lx ? flow::wifiusb::scanLx(c_lx) : flow::wifiusb::scanLegacy(c_legacy);
        // The hook is removed as soon as the scan returns, before the checks.
        if (fault == "crc")
            p.answerWith(nullptr);
        QCOMPARE(int(r.outcome.status), status);
        QCOMPARE(r.outcome.message, text);
        QCOMPARE(r.listed, listed);
        // Every row expects an empty network list, whether or not it counts as listed.
        QVERIFY(r.networks.isEmpty());
        // With the scan never done, all 20 state queries are sent with one second each, and the
        // results are never asked for.
        if (fault == "never") {
            QCOMPARE(dovQueries(p, wifi::c_szDovScanState), 20);
            QCOMPARE(clock.sleptMs(), 20 * 1000);
            QCOMPARE(dovQueries(p, wifi::c_szDovScanResult), 0);
        }
        // After "gone" there is no printer left to inspect.
        if (fault != "gone")
            checkGivenBack(p);
    }

    // An LX printer that sends one full 255-byte block of the scan results and then falls silent: the block
    // read's time-out ends the scan with the transport failure instead of holding it for ever.
    void silentLxPrinterEndsWithinTheDeadline_data()
    {
        // Each row shrinks one limit to 300 ms and leaves the other at 5000 ms; either limit alone
        // must end the read.
        QTest::addColumn<unsigned>("blockMs");
        QTest::addColumn<unsigned>("totalMs");
        QTest::newRow("block time-out") << 300u << 5000u;
        QTest::newRow("answer deadline") << 5000u << 300u;
    }
    void silentLxPrinterEndsWithinTheDeadline()
    {
        QFETCH(unsigned, blockMs);
        QFETCH(unsigned, totalMs);
        // The defaults are checked first: 60 s per block and 120 s in all.
        QCOMPARE(usbdetail::blockLoopLimits().blockMs, 60000u);
        QCOMPARE(usbdetail::blockLoopLimits().totalMs, 120000u);
        // setBlockLoopLimits returns the previous limits; they are restored before the first
        // QCOMPARE, which would return early on failure and leave the short limits for later
        // tests.
        const usbdetail::BlockLoopLimits saved = usbdetail::setBlockLoopLimits({blockMs, totalMs});
        sim::Printer &p = attach(true);
        testsupport::FakeClock clock;
        // Fresh prefix, then logging on, so the log text read below comes from this scan only.
        testsupport::freshInstallPrefix();
        SetLogEnable(true);
        p.faults().reply = sim::Faults::Reply::Silent;
        p.faults().cutAfterTransfers = 1;
        QElapsedTimer timer;
        timer.start();
        const flow::WifiScanResult r = flow::wifiusb::scanLx(c_lx);
        // Real time, not the fake clock, because the time-out is a real wait on the USB read.
        const qint64 ms = timer.elapsed();
        usbdetail::setBlockLoopLimits(saved);
        QCOMPARE(r.outcome.status, Status::Failed);
        QCOMPARE(r.outcome.message, QString("获取wifi列表失败，请重试!(错误码: -7)"));
        QVERIFY(!r.listed);
        // The results come in more than one block; the first one (full) was taken, then the read ran out.
        QVERIFY(sim::lxRecordList(sim::WifiState::sampleNetworks()).size() > 255);
        const QByteArray log = allLogText();
        // The log shows a full 255-byte block received, then the time-out error on the next read.
        QVERIFY(log.contains("*** iRecvSize = 255 \n"));
        QVERIFY(log.contains("*** error=LIBUSB_ERROR_TIMEOUT \n"));
        // The 300 ms limit bounds the wait: at least 250 ms and under 3000 ms, far below the other
        // 5000 ms limit and the defaults.
        QVERIFY2(ms >= 250 && ms < 3000, qPrintable(QString::number(ms)));
        checkGivenBack(p);
    }

    // A printer this user may not open: the failure's text is followed by the cause and the fix.
    void accessDeniedNamesTheFix_data()
    {
        QTest::addColumn<bool>("lx");
        QTest::addColumn<bool>("join");
        QTest::addColumn<QString>("text");
        QTest::newRow("legacy scan") << false << false << "获取wifi列表失败，请重试!(错误码: -2)";
        QTest::newRow("legacy join") << false << true << "发送WIFI信息失败，请重试!(错误码: -2)";
        QTest::newRow("LX scan") << true << false << "获取wifi列表失败，请重试!(错误码: -2)";
        // The LX join reports its usual failure text, not a text with an error code.
        QTest::newRow("LX join") << true << true << c_failed;
    }
    void accessDeniedNamesTheFix()
    {
        QFETCH(bool, lx);
        QFETCH(bool, join);
        QFETCH(QString, text);
        // Only one printer is attached, so the first node under the bus directory is its device
        // node.
        attach(lx);
        QDirIterator nodes(qEnvironmentVariable("UMOCKDEV_DIR") + "/dev/bus/usb", QDir::Files | QDir::System,
                           QDirIterator::Subdirectories);
        QVERIFY(nodes.hasNext());
        const QByteArray node = QFile::encodeName(nodes.next());
        // Mode 0 removes every permission on the node.
        QCOMPARE(::chmod(node.constData(), 0), 0);
        const Target t = lx ? c_lx : c_legacy;
        const WifiInfo chosen = network("HomeNet", true, lx ? "0x30" : "wpa_ie=30");
        testsupport::FakeClock clock;
        flow::Outcome r;
        {
            // The flow runs only inside the FileModesApply scope, after it reports ok(); the
            // outcome is copied out before the scope ends.
            testsupport::FileModesApply modes;
            QVERIFY(modes.ok());
            if (join)
                r = (lx ? flow::wifiusb::joinLx(t, chosen, "homepass1")
                        : flow::wifiusb::joinLegacy(t, chosen, "homepass1"))
                        .outcome;
            else
                r = (lx ? flow::wifiusb::scanLx(t) : flow::wifiusb::scanLegacy(t)).outcome;
        }
        QCOMPARE(r.status, Status::Failed);
        // The access-denied text follows the flow's failure text on its own line.
        QCOMPARE(r.message, text + "\n" + QString::fromUtf8(msg::c_szUsbAccessDenied));

        // The printer reachable again: no hint with a plain failure.
        QCOMPARE(::chmod(node.constData(), 0666), 0);
        m_tb.unplugAll();
        r = (lx ? flow::wifiusb::scanLx(t) : flow::wifiusb::scanLegacy(t)).outcome;
        QCOMPARE(r.message, QString("获取wifi列表失败，请重试!(错误码: -2)"));
    }

    void legacyJoin()
    {
        sim::Printer &p = attach(false);
        // The join succeeds at the third status query.
        p.state<sim::WifiState>().joinAtQuery = 3;
        testsupport::FakeClock clock;
        Counters counters;
        const flow::WifiJoinResult r = flow::wifiJoin(c_legacyInfo, network("办公室网络", true, "wpa_ie=dd160050f2"),
                                                      QStringLiteral("office2024"), counters.progress());
        QCOMPARE(r.outcome.status, Status::Ok);
        QCOMPARE(r.outcome.message, c_connected);
        const auto &s = p.state<sim::WifiState>();
        QCOMPARE(QString::fromStdString(s.configuredSsid), QString("办公室网络"));
        QCOMPARE(QString::fromStdString(s.configuredPassword), QString("office2024"));
        // The test ties this WPA element text to the legacy security value 2.
        QCOMPARE(s.configuredSecurity, 2u);
        const QByteArray expected = wifi::buildLegacyConfig("办公室网络", "office2024", 2);
        // The first request is exactly the buildLegacyConfig message for this name, password and
        // security.
        QCOMPARE(p.requests().at(0), Bytes(expected.begin(), expected.end()));
        QCOMPARE(statusQueries(p), 3);
        // 4 s after the configuration, 1 s after each of the two unsuccessful queries.
        QCOMPARE(clock.sleptMs(), 4000 + 2 * 1000);
        // Legacy counters start at 0/50 and go up to the 50-query limit that the wrong-password
        // and never-joins rows run out.
        QCOMPARE(counters.seen, countUp(0, 3, 50));
        checkGivenBack(p);
    }

    // Each answer of a legacy join and the outcome it gives.
    void legacyJoinAnswers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("queries");
        QTest::addColumn<long long>("slept");
        // Both rows send all 50 status queries: the 4000 ms wait after the configuration plus one
        // second per query.
        QTest::newRow("wrong password") << "password" << c_failed << 50 << 4000LL + 50 * 1000;
        QTest::newRow("never joins") << "never" << c_failed << 50 << 4000LL + 50 * 1000;
        // Failures at the configuration answer stop before any status query or wait.
        QTest::newRow("configuration not taken (write fails)") << "write"
                                                               << "发送WIFI信息失败，请重试!(错误码: -6)" << 0 << 0LL;
        QTest::newRow("no answer") << "reply"
                                   << "发送WIFI信息失败，请重试!(错误码: -7)" << 0 << 0LL;
        // An answer with another first byte gives the plain failure text; a short one gives code
        // 0.
        QTest::newRow("answer not a printer message") << "mark" << c_failed << 0 << 0LL;
        QTest::newRow("answer too short") << "short"
                                          << "发送WIFI信息失败，请重试!(错误码: 0)" << 0 << 0LL;
    }
    void legacyJoinAnswers()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        QFETCH(int, queries);
        QFETCH(long long, slept);
        sim::Printer &p = attach(false);
        auto &s = p.state<sim::WifiState>();
        QString password = QStringLiteral("homepass1");
        if (fault == "password")
            password = QStringLiteral("not-the-password");
        else if (fault == "never")
            s.joinAtQuery = 0;
        else if (fault == "write")
            p.faults().write = sim::Faults::Write::Fail;
        else if (fault == "reply")
            p.faults().reply = sim::Faults::Reply::Fail;
        else if (fault == "mark")
            s.legacyConfigAnswer = Bytes{0x5A, 0x00, 0x10, 0x50, 0xE0, 0, 0, 0, 0, 0};
        else if (fault == "short")
            s.legacyConfigAnswer = Bytes{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x63, 0x02, 0x00};
        testsupport::FakeClock clock;
        const flow::WifiJoinResult r =
            flow::wifiusb::joinLegacy(c_legacy, network("HomeNet", true, "wpa_ie=30140100"), password);
        QCOMPARE(r.outcome.status, Status::Failed);
        QCOMPARE(r.outcome.message, text);
        // A failure must not carry the success text anywhere in its message.
        QVERIFY(!r.outcome.message.contains(c_connected));
        QCOMPARE(statusQueries(p), queries);
        QCOMPARE(clock.sleptMs(), slept);
        checkGivenBack(p);
    }

    // A legacy open network (no "Extra:" text, no password) is joined: the message carries an empty password
    // record and the open security value.
    void legacyOpenNetworkJoins()
    {
        sim::Printer &p = attach(false);
        testsupport::FakeClock clock;
        const flow::WifiJoinResult r = flow::wifiJoin(c_legacyInfo, network("CoffeeShop", false, {}), QString());
        QCOMPARE(r.outcome.status, Status::Ok);
        QCOMPARE(r.outcome.message, c_connected);
        const auto &s = p.state<sim::WifiState>();
        // Exactly one configuration is sent, with an empty password and security 0.
        QCOMPARE(s.configurations, 1);
        QCOMPARE(s.configuredSsid, std::string("CoffeeShop"));
        QCOMPARE(s.configuredPassword, std::string());
        QCOMPARE(s.configuredSecurity, 0u);
        QVERIFY(s.joined);
    }

    // A name in another encoding than UTF-8 travels from the scan answer to the join request byte for byte.
    void nonUtf8NameKeptToTheJoin_data()
    {
        QTest::addColumn<bool>("lx");
        QTest::newRow("legacy") << false;
        QTest::newRow("LX") << true;
    }
    void nonUtf8NameKeptToTheJoin()
    {
        QFETCH(bool, lx);
        const std::string gbk = "\xB0\xEC\xB9\xAB\xCA\xD2"; // 办公室 in GBK
        sim::Printer &p = attach(lx);
        auto &s = p.state<sim::WifiState>();
        // The only network; its password matches the one sent below, so the join succeeds.
        s.networks = {{gbk, -40, true, "gbkpass1", "wpa_ie=30140100", 0x30, {}}};
        testsupport::FakeClock clock;
        const flow::WifiScanResult scan = lx ? flow::wifiusb::scanLx(c_lx) : flow::wifiusb::scanLegacy(c_legacy);
        QVERIFY(scan.ok());
        // The SSID bytes reach the result unchanged; only displayName decodes them for display.
        QCOMPARE(scan.networks.size(), 1);
        QCOMPARE(scan.networks.at(0).ssid, QByteArray::fromStdString(gbk));
        QCOMPARE(wifi::displayName(scan.networks.at(0).ssid), QString("办公室"));
        const WifiInfo chosen = scan.networks.at(0);
        const flow::WifiJoinResult r = lx ? flow::wifiusb::joinLx(c_lx, chosen, QStringLiteral("gbkpass1"))
                                          : flow::wifiusb::joinLegacy(c_legacy, chosen, QStringLiteral("gbkpass1"));
        QCOMPARE(r.outcome.message, c_connected);
        // The printer is configured with the original bytes, not a re-encoded name.
        QCOMPARE(s.configuredSsid, gbk);
        QVERIFY(s.joined);
    }

    void lxJoin()
    {
        sim::Printer &p = attach(true);
        p.state<sim::WifiState>().joinAtQuery = 3;
        testsupport::FakeClock clock;
        Counters counters;
        const flow::WifiJoinResult r = flow::wifiusb::joinLx(c_lx, network("办公室网络", true, "0xdd"),
                                                             QStringLiteral("office2024"), counters.progress());
        QCOMPARE(r.outcome.status, Status::Ok);
        QCOMPARE(r.outcome.message, c_connected);
        const auto &s = p.state<sim::WifiState>();
        QCOMPARE(QString::fromStdString(s.configuredSsid), QString("办公室网络"));
        QCOMPARE(QString::fromStdString(s.configuredPassword), QString("office2024"));
        // The LX security value is the element type given in the encryption field, 0xdd here.
        QCOMPARE(s.configuredSecurity, 0xDDu);
        QCOMPARE(dovQueries(p, wifi::c_szDovNetStatus), 3);
        // Three status queries at one second each; unlike the legacy join there is no 4000 ms wait
        // after the configuration.
        QCOMPARE(clock.sleptMs(), 3 * 1000);
        // LX counters run 1/15 to 3/15; 15 is the query limit the stuck and status-failure rows
        // exhaust.
        QCOMPARE(counters.seen, countUp(1, 3, 15));
        checkGivenBack(p);
    }

    // Each answer of an LX join and the outcome it gives.
    void lxJoinAnswers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("queries");
        QTest::newRow("stuck connecting") << "never" << 15;
        // A wrong password ends the polling after two queries.
        QTest::newRow("wrong password") << "password" << 2;
        QTest::newRow("configuration write fails") << "write" << 0;
        QTest::newRow("configuration answer with a bad CRC") << "crc" << 0;
        // Bad status answers are treated like no answer: all 15 queries are sent.
        QTest::newRow("status answers fail") << "status" << 15;
    }
    void lxJoinAnswers()
    {
        QFETCH(QString, fault);
        QFETCH(int, queries);
        sim::Printer &p = attach(true);
        auto &s = p.state<sim::WifiState>();
        QString password = QStringLiteral("labsecret");
        if (fault == "never")
            s.joinAtQuery = 0;
        else if (fault == "password")
            password = QStringLiteral("wrong");
        else if (fault == "write")
            p.faults().write = sim::Faults::Write::Fail;
        else if (fault == "crc")
            p.faults().badCrc = true;
        else if (fault == "status") {
            // The configuration is taken; every status answer carries a bad CRC.
            p.answerWith([&p](const Bytes &rq) {
                // badCrc is set for each request, true only for status requests, so the
                // configuration answer stays good.
                p.faults().badCrc = sim::dovCommand(rq) == c_netStatus;
                return sim::findDovHandler(sim::dovCommand(rq))(p, rq);
            });
        }
        testsupport::FakeClock clock;
        const flow::WifiJoinResult r = flow::wifiusb::joinLx(c_lx, network("Lab-5G", true, "0x30"), password);
        // The hook is removed once the join returns, before the checks.
        p.answerWith(nullptr);
        QCOMPARE(r.outcome.status, Status::Failed);
        QCOMPARE(r.outcome.message, c_failed);
        QVERIFY(!r.outcome.message.contains(c_connected));
        QCOMPARE(dovQueries(p, wifi::c_szDovNetStatus), queries);
        // One second is waited per status query and nowhere else.
        QCOMPARE(clock.sleptMs(), queries * 1000LL);
        checkGivenBack(p);
    }

    // Logging on, both families join with a recognisable password: neither the text nor its hexadecimal form
    // (either case) reaches the log.
    void passwordNeverLogged()
    {
        // A distinctive password, so any copy of it in the log is found.
        const QByteArray password = "Zq7!secretPW";
        sim::Printer &legacy = attach(false);
        sim::Printer &lx = attach(true);
        // Both printers get a "Secure" network with this password, so both joins succeed.
        for (sim::Printer *p : {&legacy, &lx})
            p->state<sim::WifiState>().networks.push_back(
                {"Secure", -30, true, password.toStdString(), "wpa_ie=30140100", 0x30, {}});
        testsupport::FakeClock clock;
        // Fresh prefix, then logging on, so the log holds only these two joins.
        testsupport::freshInstallPrefix();
        SetLogEnable(true);
        const WifiInfo secure = network("Secure", true, "wpa_ie=30140100");
        QCOMPARE(flow::wifiJoin(c_legacyInfo, secure, QString::fromUtf8(password)).outcome.message, c_connected);
        QCOMPARE(
            flow::wifiusb::joinLx(c_lx, network("Secure", true, "0x30"), QString::fromUtf8(password)).outcome.message,
            c_connected);
        const QByteArray log = allLogText();
        // The log must show the join and the sent data, so the absence checks below are not
        // passing only because nothing was logged.
        QVERIFY(log.contains("Connecting to WiFi: SSID=Secure"));
        QVERIFY(log.contains("<<< Send Data (Hex, len="));
        // Raw text, lower-case hex and upper-case hex are all absent.
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(password.toHex()));
        QVERIFY(!log.contains(password.toHex().toUpper()));
        // The password still reached both printers unchanged.
        QCOMPARE(legacy.state<sim::WifiState>().configuredPassword, password.toStdString());
        QCOMPARE(lx.state<sim::WifiState>().configuredPassword, password.toStdString());
    }
};

QTEST_MAIN(TestWifiFlowUsb)
#include "tst_wififlow_usb.moc"
