// Faults of a printer during the exchanges of the network and wireless pages: a printer that vanishes in the
// middle of an exchange, answers with a wrong CRC, a wrong serial, a truncated frame, an oversized length field
// or random bytes. Every case ends within a bound with the page's message for it (or none), and the page keeps
// what it showed unless a well-framed answer was read.
#include "sim/cmd_net.h"
#include "sim/cmd_wifi.h"
#include "sim/commands.h"
#include "sim/frames.h"
#include "sim/testbed.h"

#include "pages/netform.h"
#include "core/ui/waitingbox.h"
#include "flows/wififlow.h"
#include "pages/wificonfform.h"
#include "tests/support/printers.h"
#include "tests/support/fakeclock.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

namespace {

constexpr uint16_t c_vid = 0x2C7E;
constexpr uint16_t c_pidLegacy = 0xA5; // TQ-101
constexpr uint16_t c_pidLx = 0xAC;     // TQ-108
constexpr qint64 c_boundMs = 5000;     // no case may come near a real time-out

const QString c_lxPort = QStringLiteral("usb://Zorvex/TQ-108?serial=FLX");
const QList<stPrinterInfo> c_printers = {
    testsupport::usbPrinter("legacy", "QV TQ-101", "usb://Zorvex/TQ-101?serial=FLEG"),
    testsupport::usbPrinter("lx", "QV TQ-108", c_lxPort)};

const QString c_commFailed = QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试！");
const QString c_connectFailed = QStringLiteral("连接打印机失败，请检查连接状态！");
const QString c_lxInfoFailed = QStringLiteral("获取打印机网络信息失败！");
const QString c_connTypeFailed = QStringLiteral("获取打印机联网方式失败！");
const QString c_dataFailed = QStringLiteral("获取数据失败，请稍后重试！");
const QString c_noNetwork = QStringLiteral("未找到WiFi网络");

// What the printer would answer without a fault.
sim::Answer handled(sim::Printer &p, const sim::Bytes &rq)
{
    if (sim::isDovRequest(rq)) {
        if (sim::Handler h = sim::findDovHandler(sim::dovCommand(rq)))
            return h(p, rq);
    } else if (sim::isLegacyRequest(rq)) {
        if (sim::Handler h = sim::findLegacyHandler(rq[sim::c_legacyServiceOffset]))
            return h(p, rq);
    }
    return sim::Answer::none();
}

sim::Bytes randomBytes(quint32 seed, size_t n)
{
    QRandomGenerator gen(seed);
    sim::Bytes b(n);
    for (uint8_t &x : b)
        x = uint8_t(gen.generate());
    return b;
}

// Faults made by answering a chosen request (the nth one, from 1) in a way of its own; the other requests get
// the printer's usual answers.
void spoilRequest(sim::Printer &p, int nth, const QString &fault)
{
    auto count = std::make_shared<int>(0);
    p.answerWith([&p, nth, fault, count](const sim::Bytes &rq) {
        sim::Answer a = handled(p, rq);
        if (++*count != nth)
            return a;
        if (fault == "vanish") {
            // The request was taken; the printer is gone before it answers (the adapter thread runs this).
            p.faults().vanish = sim::Faults::Vanish::OnIn;
        } else if (fault == "truncated" && !a.transfers.empty()) {
            sim::Bytes &t = a.transfers.front();
            t.resize(std::min<size_t>(t.size(), 20));
            a.transfers.resize(1);
        } else if (fault == "random") {
            return sim::Answer::raw(randomBytes(0x5EED0000u + quint32(nth), 600));
        }
        return a;
    });
}

void setFault(sim::Printer &p, int nth, const QString &fault)
{
    sim::Faults &f = p.faults();
    f.badCrc = fault == "badCrc";
    f.badSerial = fault == "badSerial";
    f.oversizedLength = fault == "oversized";
    if (fault == "vanish" || fault == "truncated" || fault == "random")
        spoilRequest(p, nth, fault);
}

class NetPage : public NetForm
{
public:
    QComboBox *device() const { return m_pComboBoxDevice; }
    QPushButton *getButton() const { return findChild<QPushButton *>("pushButtonGet"); }
    QString firstRow() const
    {
        QStringList parts;
        for (int i = 0; i < 4; ++i)
            parts << findChild<QLineEdit *>(QString("editOctet_0_%1").arg(i))->text();
        return parts.join('.');
    }
};

class WifiPage : public WifiConfForm
{
public:
    using WifiConfForm::m_pComboBoxDevice;
    QStringList items() const
    {
        QStringList out;
        auto *box = findChild<QComboBox *>(QStringLiteral("comboBoxWifi"));
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    void list(const QVector<WifiInfo> &networks)
    {
        m_vecWifiList = networks;
        UpdateWifiComboBox();
    }
};

} // namespace

class TestPageFaultsUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;

    sim::Printer &attach(bool lx)
    {
        sim::Printer &p = m_tb.attach(c_vid, lx ? c_pidLx : c_pidLegacy, lx ? "FLX" : "FLEG");
        sim::NetState &s = p.state<sim::NetState>();
        s.onWifi = true;
        s.wifi.source = "Static";
        s.ethernet.source = "Static";
        for (int pos = 1; pos <= 7; ++pos) {
            *s.wifi.address(pos) = "10.0.0." + std::to_string(pos);
            *s.ethernet.address(pos) = "10.1.0." + std::to_string(pos);
        }
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sim::Testbed::preloadActive());
        testsupport::freshInstallPrefix();
        testsupport::writePrinterList(c_printers);
    }
    void cleanup() { m_tb.unplugAll(); }

    // The read button of the network page. Legacy: connection type, then the settings query (request 2). LX:
    // the network information (request 1), then the connect mode. One message box per failed read.
    void networkRead_data()
    {
        QTest::addColumn<bool>("lx");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("mode"); // connect mode the page remembers afterwards (-1: none)
        QTest::newRow("legacy: vanishes mid-exchange") << false << "vanish" << 2 << QStringList{c_commFailed} << 1;
        QTest::newRow("legacy: truncated frame") << false << "truncated" << 2 << QStringList{c_dataFailed} << 1;
        QTest::newRow("legacy: random bytes") << false << "random" << 2 << QStringList{c_dataFailed} << 1;
        // A connection type that does not parse is a failure, not Ethernet.
        QTest::newRow("legacy: random connection type")
            << false << "random" << 1 << QStringList{c_connTypeFailed} << -1;
        QTest::newRow("LX: vanishes mid-exchange") << true << "vanish" << 1 << QStringList{c_commFailed} << -1;
        QTest::newRow("LX: wrong CRC") << true << "badCrc" << 0 << QStringList{c_lxInfoFailed} << -1;
        QTest::newRow("LX: wrong serial") << true << "badSerial" << 0 << QStringList{c_lxInfoFailed} << -1;
        QTest::newRow("LX: truncated frame") << true << "truncated" << 1 << QStringList{c_lxInfoFailed} << -1;
        QTest::newRow("LX: oversized length field") << true << "oversized" << 0 << QStringList{c_lxInfoFailed} << -1;
        QTest::newRow("LX: random bytes") << true << "random" << 1 << QStringList{c_lxInfoFailed} << -1;
        QTest::newRow("LX: random connect mode") << true << "random" << 2 << QStringList{c_connTypeFailed} << -1;
        QTest::newRow("LX: connect mode vanishes") << true << "vanish" << 2 << QStringList{c_connTypeFailed} << -1;
    }
    void networkRead()
    {
        QFETCH(bool, lx);
        QFETCH(QString, fault);
        QFETCH(int, nth);
        QFETCH(QStringList, texts);
        QFETCH(int, mode);
        sim::Printer &p = attach(lx);
        testsupport::FakeClock clock;
        NetPage page;
        page.InitForm();
        page.device()->setCurrentIndex(lx ? 1 : 0);
        setFault(p, nth, fault);
        testsupport::MessageBoxAnswerer answerer;
        QElapsedTimer timer;
        timer.start();
        page.getButton()->click();
        QVERIFY(timer.elapsed() < c_boundMs);
        QCOMPARE(answerer.texts(), texts);
        QCOMPARE(page.firstRow(), QStringLiteral("0.0.0.0")); // nothing of a faulty answer is shown
        QCOMPARE(page.connectMode(), mode);
        p.answerWith(nullptr);
    }

    // A wireless scan whose listing is random bytes: the legacy listing is shown as far as it parses (here:
    // nothing), the LX answer fails its check or its records do not parse; never a crash or a hang.
    void wifiScanRandomBytes_data()
    {
        QTest::addColumn<bool>("lx");
        QTest::addColumn<bool>("framed"); // LX: random data inside a well-formed answer
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("listCleared");
        QTest::newRow("legacy") << false << false << 4000 << QStringList() << true;
        QTest::newRow("legacy, larger than the buffer")
            << false << false << 9000 << QStringList{"获取wifi列表失败，请重试!(错误码: -7)"} << false;
        // Its length field (random) claims more blocks than come: the block loop's read fails.
        QTest::newRow("LX, unframed") << true << false << 4000 << QStringList{"获取wifi列表失败，请重试!(错误码: -7)"}
                                      << false;
        QTest::newRow("LX, framed") << true << true << 4000 << QStringList() << true;
    }
    void wifiScanRandomBytes()
    {
        QFETCH(bool, lx);
        QFETCH(bool, framed);
        QFETCH(int, size);
        QFETCH(QStringList, texts);
        QFETCH(bool, listCleared);
        sim::Printer &p = attach(lx);
        testsupport::FakeClock clock;
        WifiPage page;
        page.InitForm();
        const QStringList before = page.items();
        const sim::Bytes scan = lx ? sim::Bytes(wifi::c_szDovScanResult, wifi::c_szDovScanResult + 4)
                                   : sim::Bytes(wifi::c_szScanRequest, wifi::c_szScanRequest + 18);
        p.answerWith([&p, lx, framed, size, scan](const sim::Bytes &rq) {
            const bool isScan =
                lx ? sim::isDovRequest(rq) && std::equal(scan.begin(), scan.end(), rq.begin() + 21) : rq == scan;
            if (!isScan)
                return handled(p, rq);
            const sim::Bytes noise = randomBytes(0xF00Du + quint32(size), size_t(size));
            return framed ? sim::Answer::dov(rq, 0, noise) : sim::Answer::raw(noise);
        });
        testsupport::MessageBoxAnswerer answerer;
        QElapsedTimer timer;
        timer.start();
        if (lx) {
            // The catalogue's LX models have no wireless interface, so the page refuses them: the LX scan runs
            // on its own, and its result goes to the page as a scan's would.
            const flow::WifiScanResult r = flow::wifiusb::scanLx({c_vid, c_pidLx, c_lxPort});
            QCOMPARE(r.listed, framed);
            if (!r.outcome.message.isEmpty())
                WifiConfForm::ShowMessageBoxOk(r.outcome.message);
            if (r.listed)
                page.list(r.networks);
        } else {
            page.m_pComboBoxDevice->setCurrentIndex(0);
            page.OnButtonGetClicked();
        }
        QVERIFY(timer.elapsed() < c_boundMs);
        QCOMPARE(answerer.texts(), texts);
        if (listCleared)
            QVERIFY(page.items() == QStringList{c_noNetwork} || page.items().isEmpty());
        else
            QCOMPARE(page.items(), before);
        QVERIFY(page.findChildren<WaitingBox *>().isEmpty());
        p.answerWith(nullptr);
    }
};

QTEST_MAIN(TestPageFaultsUsb)
#include "tst_pages_usb.moc"
