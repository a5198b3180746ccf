// The wireless page driven against simulated printers through the real libusb: scan, selection and joining
// for legacy and LX printers, refusals, transport failures and the diagnostic log.
#include "sim/cmd_net.h"
#include "sim/cmd_wifi.h"
#include "sim/testbed.h"

#include "core/paths.h"
#include "device/UtilLog.h"
#include "pages/wificonfform.h"
#include "tests/support/fakeclock.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>
#include <vector>

using sim::Bytes;

namespace {

constexpr int c_vid = 0x2C7E;
constexpr int c_pidLegacy = 0xA5; // TQ-101
constexpr int c_pidLx = 0xAC;     // TQ-108

// Selector rows of the printer list below.
enum Row
{
    LegacyRow,
    LxRow,
    NetworkRow,
    UnknownModelRow
};

const QByteArray c_printerList = R"([Main]
Count=4

[printer_0]
Name=Office-101
Model=QV TQ-101
ConnectType=1
Port=usb://Zorvex/TQ-101?serial=WIFI101
URI=usb://Zorvex/TQ-101?serial=WIFI101

[printer_1]
Name=Lab-108
Model=QV TQ-108
ConnectType=1
Port=usb://Zorvex/TQ-108?serial=WIFI108
URI=usb://Zorvex/TQ-108?serial=WIFI108

[printer_2]
Name=Net-105
Model=QV TQ-105
ConnectType=2
Port=127.0.0.1
URI=socket://127.0.0.1

[printer_3]
Name=Other
Model=QV XX-900
ConnectType=1
Port=usb://Other/XX-900?serial=X1
URI=usb://Other/XX-900?serial=X1
)";

const QString c_connected = QStringLiteral("无线网络连接成功!");
const QString c_failed = QStringLiteral("无线网络连接失败，请检查后重新连接!");

// Exposes the printer selector of the page base.
class Page : public WifiConfForm
{
public:
    using WifiConfForm::m_pComboBoxDevice;

    QComboBox *wifiBox() const { return findChild<QComboBox *>(QStringLiteral("comboBoxWifi")); }
    QLineEdit *password() const { return findChild<QLineEdit *>(QStringLiteral("lineEditPassword")); }
    QStringList wifiItems() const
    {
        QStringList items;
        for (int i = 0; i < wifiBox()->count(); ++i)
            items << wifiBox()->itemText(i);
        return items;
    }
    void choosePrinter(int row) { m_pComboBoxDevice->setCurrentIndex(row); }
    void chooseNetwork(const QString &ssid)
    {
        const int index = wifiItems().indexOf(ssid);
        QVERIFY2(index >= 0, qPrintable(ssid));
        wifiBox()->setCurrentIndex(index);
        QCOMPARE(QString::fromUtf8(selection().ssid), ssid);
    }
};

// Names of the sample networks, strongest first.
QStringList sampleNamesBySignal()
{
    std::vector<sim::SimNetwork> list = sim::WifiState::sampleNetworks();
    std::stable_sort(list.begin(), list.end(),
                     [](const sim::SimNetwork &a, const sim::SimNetwork &b) { return a.signal > b.signal; });
    QStringList names;
    for (const sim::SimNetwork &n : list)
        names << QString::fromStdString(n.ssid);
    return names;
}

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

// Request counts by kind, from the requests a printer took.
int countRequests(const sim::Printer &p, const Bytes &prefix, size_t offset = 0)
{
    int n = 0;
    for (const Bytes &rq : p.requests()) {
        if (rq.size() >= offset + prefix.size() && std::equal(prefix.begin(), prefix.end(), rq.begin() + offset))
            ++n;
    }
    return n;
}

const Bytes c_statusQuery(wifi::c_szStatusQuery, wifi::c_szStatusQuery + sizeof(wifi::c_szStatusQuery));
const Bytes c_dovStatus(wifi::c_szDovNetStatus, wifi::c_szDovNetStatus + 4);
const Bytes c_dovScanState(wifi::c_szDovScanState, wifi::c_szDovScanState + 4);

} // namespace

class TestWifiConfFormUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process

    // Every exchange gave the printer back: interface released, kernel driver re-attached.
    static void checkGivenBack(const sim::Printer &p)
    {
        QVERIFY(!p.claimed());
        QVERIFY(p.driverBound());
        QCOMPARE(p.attachCount(), p.detachCount());
    }

    // A legacy printer on Wi-Fi (so that it may scan).
    sim::Printer &legacyPrinter()
    {
        sim::Printer &p = m_tb.attach(c_vid, c_pidLegacy, "WIFI101");
        p.state<sim::NetState>().onWifi = true;
        return p;
    }
    sim::Printer &lxPrinter()
    {
        sim::Printer &p = m_tb.attach(c_vid, c_pidLx, "WIFI108");
        p.state<sim::NetState>().onWifi = true;
        return p;
    }

    // Runs a legacy scan on the page and checks it listed every sample network.
    static void scan(Page &page)
    {
        page.choosePrinter(LegacyRow);
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonGetClicked();
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(page.wifiItems(), sampleNamesBySignal());
    }

    // Runs the LX scan exchanges and the LX parser on the page (the scan button refuses LX models).
    static void scanLx(Page &page)
    {
        std::vector<unsigned char> buf(wifi::c_iScanBufferSize, 0);
        int len = 0;
        QVERIFY(page.get_WifiInfo_USB_LX(c_vid, c_pidLx, "usb://Zorvex/TQ-108?serial=WIFI108", buf.data(),
                                         int(buf.size()), &len));
        page.ParseRecvWifiBuf_LX(buf.data(), len);
        QCOMPARE(page.wifiItems(), sampleNamesBySignal());
        page.choosePrinter(LxRow);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sim::Testbed::preloadActive());
        testsupport::freshInstallPrefix();
        testsupport::writePrinterList(c_printerList);
    }
    void cleanup()
    {
        m_tb.unplugAll();
        SetLogEnable(false);
    }

    void layout()
    {
        Page page;
        page.InitForm();
        QCOMPARE(page.size(), QSize(400, 300));
        QCOMPARE(page.wifiItems(), QStringList{"刷新WiFi列表"});
        QCOMPARE(page.wifiBox()->geometry(), QRect(150, 90, 170, 26));
        QCOMPARE(page.password()->geometry(), QRect(150, 130, 220, 26));
        QCOMPARE(page.password()->maxLength(), 32);
        QCOMPARE(page.password()->echoMode(), QLineEdit::Password);
        QVERIFY(page.wifiBox()->lineEdit()->isReadOnly());
        QCOMPARE(page.m_pComboBoxDevice->count(), 4);
    }

    void waitingBox()
    {
        testsupport::freshInstallPrefix();
        testsupport::writePrinterList(c_printerList);
        SetLogEnable(true);
        Page page;
        page.show();
        page.ShowWaitingBox("first");
        QPointer<QMessageBox> box = page.waitingBox();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QCOMPARE(box->windowTitle(), QString("请稍候"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        QVERIFY(box->buttons().isEmpty());
        QCOMPARE(box->parentWidget(), &page);
        page.ShowWaitingBox("second"); // the same box, new text
        QCOMPARE(page.waitingBox(), box.data());
        QCOMPARE(box->text(), QString("second"));
        page.CloseWaitingBox();
        QVERIFY(!page.waitingBox());
        QVERIFY(!box->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!box); // deleted
        page.CloseWaitingBox();
        QVERIFY(allLogText().contains("CloseWaitingBox called but m_pWaitingBox is nullptr"));
    }

    void legacyScanAndJoin()
    {
        sim::Printer &p = legacyPrinter();
        p.state<sim::WifiState>().joinAtQuery = 3;
        testsupport::FakeClock clock;
        Page page;
        page.show();
        page.InitForm();
        scan(page);
        QCOMPARE(clock.sleptMs(), 1000);
        // The strongest network is selected; it is encrypted, so the password field is shown and empty.
        QCOMPARE(QString::fromUtf8(page.selection().ssid), QString("Lab-5G"));
        QVERIFY(page.password()->isVisible());
        QCOMPARE(page.wifiList().at(0).encryption, QByteArray("wpa_ie=dd1600 wpa_ie=301401"));

        page.chooseNetwork("办公室网络");
        page.password()->setText("office2024");
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), c_connected);
        QVERIFY(!page.waitingBox());

        const auto &s = p.state<sim::WifiState>();
        QCOMPARE(QString::fromStdString(s.configuredSsid), QString("办公室网络"));
        QCOMPARE(QString::fromStdString(s.configuredPassword), QString("office2024"));
        QCOMPARE(s.configuredSecurity, 2u); // "wpa_ie=dd..."
        const QByteArray expected = wifi::buildLegacyConfig("办公室网络", "office2024", 2);
        QVERIFY(countRequests(p, Bytes(expected.begin(), expected.end())) == 1);
        QCOMPARE(countRequests(p, c_statusQuery), 3);
        // 1 s before the scan, 4 s after the configuration, 1 s after each of the two unsuccessful queries.
        QCOMPARE(clock.sleptMs(), 1000 + 4000 + 2 * 1000);
        checkGivenBack(p);
    }

    void legacyWrongPasswordFailsAfterFiftyQueries()
    {
        sim::Printer &p = legacyPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        page.password()->setText("not-the-password");
        testsupport::MessageBoxAnswerer answerer;
        QElapsedTimer timer;
        timer.start();
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), c_failed);
        QCOMPARE(countRequests(p, c_statusQuery), 50);
        QCOMPARE(clock.sleptMs(), 1000 + 4000 + 50 * 1000);
        QVERIFY(!page.waitingBox());
        qInfo("50 status queries took %lld ms", timer.elapsed());
    }

    void legacyEthernetPrinterRefused()
    {
        sim::Printer &p = m_tb.attach(c_vid, c_pidLegacy, "WIFI101"); // NetState: on Ethernet
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        page.choosePrinter(LegacyRow);
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonGetClicked();
        QCOMPARE(answerer.onlyText(), QString("打印机已连接以太网！"));
        QCOMPARE(int(p.requests().size()), 1); // only the connection-type query
        QCOMPARE(page.wifiItems(), QStringList{"刷新WiFi列表"});
        QCOMPARE(clock.sleepCount(), 0);
    }

    void openNetworkWithoutPasswordBuildsNothing()
    {
        sim::Printer &p = legacyPrinter();
        testsupport::FakeClock clock;
        testsupport::freshInstallPrefix();
        testsupport::writePrinterList(c_printerList);
        SetLogEnable(true);
        Page page;
        page.show();
        page.InitForm();
        scan(page);
        page.chooseNetwork("CoffeeShop");
        QVERIFY(!page.password()->isVisible());
        const size_t before = p.requests().size();
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(p.requests().size(), before);
        QVERIFY(!page.waitingBox());
        QVERIFY(allLogText().contains("Failed to build WiFi config data"));
    }

    void legacyUnexpectedConfigAnswer()
    {
        // An answer that is not a printer message: the user is told it failed and no status is polled.
        sim::Printer &p = legacyPrinter();
        p.state<sim::WifiState>().legacyConfigAnswer = Bytes{0x5A, 0x00, 0x10, 0x50, 0xE0, 0, 0, 0, 0, 0};
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        page.password()->setText("homepass1");
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), c_failed);
        QCOMPARE(countRequests(p, c_statusQuery), 0);
        QVERIFY(!page.waitingBox());
    }

    void lxScanAndJoin()
    {
        sim::Printer &p = lxPrinter();
        auto &s = p.state<sim::WifiState>();
        s.scanDoneAtQuery = 4;
        s.joinAtQuery = 3;
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scanLx(page);
        QCOMPARE(countRequests(p, c_dovScanState, 21), 4);
        QCOMPARE(clock.sleptMs(), 4 * 1000);
        QCOMPARE(page.wifiList().at(0).encryption, QByteArray("0x30"));

        page.chooseNetwork("办公室网络");
        QCOMPARE(page.selection().encryption, QByteArray("0xdd"));
        page.password()->setText("office2024");
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), c_connected);
        QVERIFY(!page.waitingBox());
        QCOMPARE(QString::fromStdString(s.configuredSsid), QString("办公室网络"));
        QCOMPARE(QString::fromStdString(s.configuredPassword), QString("office2024"));
        QCOMPARE(s.configuredSecurity, 0xDDu);
        QCOMPARE(countRequests(p, c_dovStatus, 21), 3);
        QCOMPARE(clock.sleptMs(), 4 * 1000 + 3 * 1000);
        checkGivenBack(p);
    }

    void lxJoinFails_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("joinAt");
        QTest::addColumn<int>("queries");
        QTest::newRow("stuck connecting") << "labsecret" << 0 << 15;
        QTest::newRow("wrong password") << "wrong" << 2 << 2;
    }

    void lxJoinFails()
    {
        QFETCH(QString, password);
        QFETCH(int, joinAt);
        QFETCH(int, queries);
        sim::Printer &p = lxPrinter();
        p.state<sim::WifiState>().joinAtQuery = joinAt;
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scanLx(page);
        page.chooseNetwork("Lab-5G");
        page.password()->setText(password);
        const long long beforeJoin = clock.sleptMs();
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), c_failed);
        QCOMPARE(countRequests(p, c_dovStatus, 21), queries);
        QCOMPARE(clock.sleptMs() - beforeJoin, queries * 1000LL);
        QVERIFY(!page.waitingBox());
    }

    void lxScanNeverFinishes()
    {
        sim::Printer &p = lxPrinter();
        p.state<sim::WifiState>().scanDoneAtQuery = 0;
        testsupport::FakeClock clock;
        Page page;
        std::vector<unsigned char> buf(wifi::c_iScanBufferSize, 0);
        int len = 0;
        testsupport::MessageBoxAnswerer answerer;
        QVERIFY(!page.get_WifiInfo_USB_LX(c_vid, c_pidLx, "usb://Zorvex/TQ-108?serial=WIFI108", buf.data(),
                                          int(buf.size()), &len));
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(countRequests(p, c_dovScanState, 21), 20);
        QCOMPARE(clock.sleptMs(), 20 * 1000);
    }

    void lxEthernetTest()
    {
        sim::Printer &p = m_tb.attach(c_vid, c_pidLx, "WIFI108");
        Page page;
        const unsigned char payload[wifi::c_iEthernetPayloadSize] = {wifi::c_ucIfaceEthernet};
        const QString port = "usb://Zorvex/TQ-108?serial=WIFI108";
        QVERIFY(page.GetNetConnectStatus_LX(c_vid, c_pidLx, port, payload));
        p.state<sim::NetState>().onWifi = true;
        QVERIFY(!page.GetNetConnectStatus_LX(c_vid, c_pidLx, port, payload));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("connect"); // the connect button, else the refresh button
        QTest::addColumn<QString>("text");
        QTest::newRow("scan: network printer") << int(NetworkRow) << false << "请选择通过USB连接的打印机进行操作！";
        QTest::newRow("scan: unknown model") << int(UnknownModelRow) << false << "不支持该打印机型号！";
        QTest::newRow("scan: LX model without wireless flag") << int(LxRow) << false << "该机型不支持WIFI！";
        QTest::newRow("connect: network printer") << int(NetworkRow) << true << "请选择通过USB连接的打印机进行操作！";
        QTest::newRow("connect: nothing selected") << int(LegacyRow) << true << "请先选择一个WiFi网络";
    }

    void refusals()
    {
        QFETCH(int, row);
        QFETCH(bool, connect);
        QFETCH(QString, text);
        sim::Printer &legacy = legacyPrinter();
        sim::Printer &lx = lxPrinter();
        Page page;
        page.InitForm();
        page.choosePrinter(row);
        testsupport::MessageBoxAnswerer answerer;
        connect ? page.OnButtonSetClicked() : page.OnButtonGetClicked();
        QCOMPARE(answerer.onlyText(), text);
        QCOMPARE(int(legacy.requests().size() + lx.requests().size()), 0);
    }

    void noPrinterInTheList()
    {
        testsupport::freshInstallPrefix();
        Page page;
        page.InitForm();
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonGetClicked();
        page.OnButtonSetClicked();
        QCOMPARE(answerer.texts(), (QStringList{"请选择一个打印机进行操作！", "请选择一个打印机进行操作！"}));
        testsupport::writePrinterList(c_printerList);
    }

    void encryptedNeedsPassword()
    {
        sim::Printer &p = legacyPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scan(page);
        const size_t before = p.requests().size();
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked(); // Lab-5G, encrypted, empty password
        QCOMPARE(answerer.onlyText(), QString("请输入WiFi密码"));
        QCOMPARE(p.requests().size(), before);
    }

    void scanTransportFailures_data()
    {
        QTest::addColumn<bool>("lx");
        QTest::addColumn<int>("write");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("legacy: answer fails") << false << int(sim::Faults::Write::Ok) << int(sim::Faults::Reply::Fail)
                                              << "获取wifi列表失败，请重试!(错误码: -7)";
        QTest::newRow("LX start: write fails") << true << int(sim::Faults::Write::Fail) << int(sim::Faults::Reply::Ok)
                                               << "获取wifi列表失败，请重试!(错误码: -6)";
    }

    void scanTransportFailures()
    {
        // A failed scan keeps the list and the selection of the last good one.
        QFETCH(bool, lx);
        QFETCH(int, write);
        QFETCH(int, reply);
        QFETCH(QString, text);
        sim::Printer &p = legacyPrinter();
        sim::Printer &lxp = lxPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        sim::Printer &target = lx ? lxp : p;
        target.faults().write = sim::Faults::Write(write);
        target.faults().reply = sim::Faults::Reply(reply);
        testsupport::MessageBoxAnswerer answerer;
        if (lx) {
            std::vector<unsigned char> buf(wifi::c_iScanBufferSize, 0);
            int len = 0;
            QVERIFY(!page.get_WifiInfo_USB_LX(c_vid, c_pidLx, "usb://Zorvex/TQ-108?serial=WIFI108", buf.data(),
                                              int(buf.size()), &len));
        } else {
            // The connection-type query fails too (so the printer is not taken for an Ethernet one); the scan
            // then fails with the transport's code.
            page.choosePrinter(LegacyRow);
            page.OnButtonGetClicked();
            QVERIFY(!page.waitingBox());
        }
        QCOMPARE(answerer.onlyText(), text);
        QCOMPARE(page.wifiItems(), sampleNamesBySignal());
        QCOMPARE(QString::fromUtf8(page.selection().ssid), QString("HomeNet"));
    }

    void connectTransportFailures_data()
    {
        QTest::addColumn<bool>("lx");
        QTest::addColumn<QString>("text");
        QTest::newRow("legacy") << false << "发送WIFI信息失败，请重试!(错误码: -6)";
        QTest::newRow("LX") << true << c_failed;
    }

    void connectTransportFailures()
    {
        QFETCH(bool, lx);
        QFETCH(QString, text);
        sim::Printer &p = legacyPrinter();
        sim::Printer &lxp = lxPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        page.password()->setText("homepass1");
        page.choosePrinter(lx ? LxRow : LegacyRow);
        (lx ? lxp : p).faults().write = sim::Faults::Write::Fail;
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), text);
        QVERIFY(!page.waitingBox());
        QCOMPARE((lx ? lxp : p).state<sim::WifiState>().configurations, 0);
    }

    void lxRejectedConfigIsAFailure()
    {
        // The printer answers the configuration with a non-zero return value: reported as a failure, no polling.
        sim::Printer &p = lxPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scanLx(page);
        page.chooseNetwork("Lab-5G");
        page.password()->setText("labsecret");
        p.faults().badCrc = true;
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), c_failed);
        QCOMPARE(countRequests(p, c_dovStatus, 21), 0);
    }

    void passwordNeverLogged()
    {
        // Logging on, both families join with a recognisable password: neither the text nor its hexadecimal
        // form (either case) reaches the log.
        const QByteArray password = "Zq7!secretPW";
        sim::Printer &legacy = legacyPrinter();
        sim::Printer &lx = lxPrinter();
        auto addNetwork = [&](sim::Printer &p) {
            p.state<sim::WifiState>().networks.push_back(
                {"Secure", -30, true, password.toStdString(), "wpa_ie=30140100", 0x30, {}});
        };
        addNetwork(legacy);
        addNetwork(lx);
        testsupport::FakeClock clock;
        testsupport::freshInstallPrefix();
        testsupport::writePrinterList(c_printerList);
        SetLogEnable(true);
        Page page;
        page.InitForm();
        page.choosePrinter(LegacyRow);
        {
            testsupport::MessageBoxAnswerer answerer;
            page.OnButtonGetClicked();
            QCOMPARE(QString::fromUtf8(page.selection().ssid), QString("Secure"));
            page.password()->setText(QString::fromUtf8(password));
            page.OnButtonSetClicked();
            page.choosePrinter(LxRow);
            page.password()->setText(QString::fromUtf8(password));
            page.OnButtonSetClicked();
            QCOMPARE(answerer.texts(), (QStringList{c_connected, c_connected}));
        }
        const QByteArray log = allLogText();
        QVERIFY(log.contains("Connecting to WiFi: SSID=Secure"));
        QVERIFY(log.contains("<<< Send Data (Hex, len="));
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(password.toHex()));
        QVERIFY(!log.contains(password.toHex().toUpper()));
        QCOMPARE(legacy.state<sim::WifiState>().configuredPassword, password.toStdString());
        QCOMPARE(lx.state<sim::WifiState>().configuredPassword, password.toStdString());
    }

    void initFormKeepsTheList()
    {
        legacyPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        page.InitForm(); // back to index 0: the strongest network becomes the selection again
        QCOMPARE(page.wifiItems(), sampleNamesBySignal());
        QCOMPARE(QString::fromUtf8(page.selection().ssid), QString("Lab-5G"));
    }

    void scanFindsNothing()
    {
        sim::Printer &p = legacyPrinter();
        p.state<sim::WifiState>().networks.clear();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        page.choosePrinter(LegacyRow);
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonGetClicked();
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(page.wifiItems(), QStringList{"未找到WiFi网络"});
        QVERIFY(page.wifiList().isEmpty());
    }
};

QTEST_MAIN(TestWifiConfFormUsb)
#include "tst_wificonfform_usb.moc"
