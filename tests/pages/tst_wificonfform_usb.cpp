// The wireless page driven against simulated printers through the real libusb: what it shows and sends for a
// scan and a join, refusals, the list that belongs to one printer, and the waiting box. The flows' outcome for
// each printer answer is tested without widgets in tests/flows/tst_wififlow_usb.cpp.
#include "sim/cmd_net.h"
#include "sim/cmd_wifi.h"
#include "sim/testbed.h"

#include "core/UtilLog.h"
#include "core/ui/waitingbox.h"
#include "pages/wificonfform.h"
#include "tests/support/printers.h"
#include "tests/support/fakeclock.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

stPrinterInfo withUri(stPrinterInfo printer, const QString &uri)
{
    printer.URI = uri;
    return printer;
}

const QList<stPrinterInfo> c_printers = {
    withUri(testsupport::usbPrinter("Office-101", "QV TQ-101", "usb://Zorvex/TQ-101?serial=WIFI101"),
            "usb://Zorvex/TQ-101?serial=WIFI101"),
    withUri(testsupport::usbPrinter("Lab-108", "QV TQ-108", "usb://Zorvex/TQ-108?serial=WIFI108"),
            "usb://Zorvex/TQ-108?serial=WIFI108"),
    withUri(testsupport::netPrinter("Net-105", "QV TQ-105", "127.0.0.1"), "socket://127.0.0.1"),
    withUri(testsupport::usbPrinter("Other", "QV XX-900", "usb://Other/XX-900?serial=X1"),
            "usb://Other/XX-900?serial=X1")};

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
        // A network's row carries its name as data; the hint rows only a text.
        for (int i = 0; i < wifiBox()->count(); ++i) {
            const QVariant name = wifiBox()->itemData(i);
            items << (name.isValid() ? name.toString() : wifiBox()->itemText(i));
        }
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

bool noWaitingBox(const QWidget &page)
{
    return page.findChildren<WaitingBox *>().isEmpty();
}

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
        // Each row tells the signal and the security: the strongest sample network is Lab-5G at -38 dBm.
        QCOMPARE(page.wifiBox()->itemText(0), QStringLiteral("Lab-5G  100%  WPA2"));
        QCOMPARE(page.wifiBox()->currentText(), page.wifiBox()->itemText(0));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sim::Testbed::preloadActive());
        testsupport::freshInstallPrefix();
        testsupport::writePrinterList(c_printers);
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
        QVERIFY(!page.wifiBox()->isEditable()); // a plain list, not greyed like a disabled field
        QCOMPARE(page.m_pComboBoxDevice->count(), 4);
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
        QVERIFY(noWaitingBox(page));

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

    void legacyWrongPasswordFails()
    {
        sim::Printer &p = legacyPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        page.password()->setText("not-the-password");
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), c_failed);
        QCOMPARE(countRequests(p, c_statusQuery), 50);
        QVERIFY(noWaitingBox(page));
    }

    // While the join polls, the waiting box shows its text and the query count beside it; it is gone before
    // the outcome is shown. Waits here really last a twentieth of what the flow asks for, so the box ticks.
    void waitingBoxShowsTheCount()
    {
        sim::Printer &p = legacyPrinter();
        p.state<sim::WifiState>().joinAtQuery = 4;
        Page page;
        page.show();
        page.InitForm();
        {
            testsupport::FakeClock clock;
            scan(page);
        }
        page.chooseNetwork("HomeNet");
        page.password()->setText("homepass1");
        const zorvex::SleepFunction previous =
            zorvex::setSleepFunction([](int ms) { QThread::msleep(static_cast<unsigned long>(ms / 20)); });
        QStringList shown;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&page, &shown]() {
            for (WaitingBox *box : page.findChildren<WaitingBox *>()) {
                if (box->isVisible() && (shown.isEmpty() || shown.last() != box->text()))
                    shown << box->text();
            }
        });
        watch.start(10);
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        watch.stop();
        zorvex::setSleepFunction(previous);
        QCOMPARE(answerer.onlyText(), c_connected);
        QVERIFY(noWaitingBox(page));
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.first().startsWith("连接WIFI中  ......"), qPrintable(shown.join('|')));
        const QRegularExpression counted("^连接WIFI中  ......  [0-4]/50$");
        QVERIFY2(std::any_of(shown.begin(), shown.end(), [&](const QString &t) { return counted.match(t).hasMatch(); }),
                 qPrintable(shown.join('|')));
    }

    // The page goes away while a join polls: its slot returns without touching it, the flow (which nobody waits
    // for any more) is cancelled, its polls stop, it gives the printer back, and its outcome is shown nowhere.
    void pageDestroyedDuringAJoin()
    {
        sim::Printer &p = legacyPrinter();
        p.state<sim::WifiState>().joinAtQuery = 4;
        auto *page = new Page;
        page->show();
        page->InitForm();
        {
            testsupport::FakeClock clock;
            scan(*page);
        }
        page->chooseNetwork("HomeNet");
        page->password()->setText("homepass1");
        const zorvex::SleepFunction previous =
            zorvex::setSleepFunction([](int ms) { QThread::msleep(static_cast<unsigned long>(ms / 20)); });
        QPointer<Page> guard(page);
        QTimer::singleShot(100, page, [page]() { delete page; });
        testsupport::MessageBoxAnswerer answerer;
        page->OnButtonSetClicked();
        QVERIFY(guard.isNull());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        zorvex::setSleepFunction(previous);
        QCoreApplication::processEvents();
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(p.state<sim::WifiState>().configurations, 1);
        QVERIFY(p.state<sim::WifiState>().statusQueries < 4); // the polls stopped at the cancel
        checkGivenBack(p);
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

    // An open network of a legacy printer: its password field is hidden, and 连接 joins it even when the
    // hidden field still holds an earlier password (that is not sent).
    void legacyOpenNetworkJoins()
    {
        sim::Printer &p = legacyPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.show();
        page.InitForm();
        scan(page);
        page.password()->setText("left-over");
        page.chooseNetwork("CoffeeShop");
        QVERIFY(!page.password()->isVisible());
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), c_connected);
        const auto &s = p.state<sim::WifiState>();
        QCOMPARE(s.configuredSsid, std::string("CoffeeShop"));
        QCOMPARE(s.configuredPassword, std::string());
        QCOMPARE(s.configuredSecurity, 0u);
    }

    // Enter in the password field presses 连接, the page's default button.
    void enterInThePasswordJoins()
    {
        sim::Printer &p = legacyPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.show();
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("buttonSet"))->isDefault());
        QTest::keyClicks(page.password(), "homepass1");
        testsupport::MessageBoxAnswerer answerer;
        QTest::keyClick(page.password(), Qt::Key_Return);
        QCOMPARE(answerer.onlyText(), c_connected);
        QCOMPARE(p.state<sim::WifiState>().configuredSsid, std::string("HomeNet"));
    }

    // A network of unknown signal is listed last and not preselected.
    void unknownSignalSortsLast()
    {
        sim::Printer &p = legacyPrinter();
        auto &networks = p.state<sim::WifiState>().networks;
        networks = {{"Far", -80, true, "x", "wpa_ie=30", 0x30, {}},
                    {"Unknown", 0, false, {}, {}, 0, {}},
                    {"Near", -40, true, "y", "wpa_ie=30", 0x30, {}}};
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        page.choosePrinter(LegacyRow);
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonGetClicked();
        QCOMPARE(page.wifiItems(), (QStringList{"Near", "Far", "Unknown"}));
        QCOMPARE(page.selection().ssid, QByteArray("Near"));
    }

    // A name in GBK is shown decoded and joined with its own bytes.
    void nonUtf8NameShownAndJoined()
    {
        const std::string gbk = "\xCB\xC4\xC2\xA5"; // 四楼 in GBK
        sim::Printer &p = legacyPrinter();
        p.state<sim::WifiState>().networks = {{gbk, -40, true, "gbkpass1", "wpa_ie=30140100", 0x30, {}}};
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        page.choosePrinter(LegacyRow);
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonGetClicked();
        QCOMPARE(page.wifiItems(), QStringList{"四楼"});
        page.password()->setText("gbkpass1");
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), c_connected);
        QCOMPARE(p.state<sim::WifiState>().configuredSsid, gbk);
    }

    // The list belongs to the printer that scanned it: choosing another printer clears it, and a printer
    // without a wireless interface is refused by 连接 before anything is sent.
    void otherPrinterClearsTheList_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("LX model without wireless") << int(LxRow) << "该机型不支持WIFI！";
        QTest::newRow("network printer") << int(NetworkRow) << "请选择通过USB连接的打印机进行操作！";
    }
    void otherPrinterClearsTheList()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        legacyPrinter();
        sim::Printer &lx = lxPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.show();
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        page.password()->setText("homepass1");
        page.choosePrinter(row);
        QCOMPARE(page.wifiItems(), QStringList{"刷新WiFi列表"});
        QVERIFY(page.wifiList().isEmpty());
        QVERIFY(page.selection().ssid.isEmpty());
        QVERIFY(page.password()->text().isEmpty());
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), text);
        QVERIFY(!answerer.texts().contains(c_connected));
        QVERIFY(lx.requests().empty());
        // Back on the first printer, its list is gone too: a new scan is needed.
        page.choosePrinter(LegacyRow);
        QCOMPARE(page.wifiItems(), QStringList{"刷新WiFi列表"});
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
        QTest::newRow("connect: LX model without wireless flag") << int(LxRow) << true << "该机型不支持WIFI！";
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
        testsupport::writePrinterList(c_printers);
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

    // A failed scan shows its message after the waiting box has closed and keeps the list and the selection
    // of the last good one.
    void failedScanKeepsTheList()
    {
        sim::Printer &p = legacyPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        p.faults().reply = sim::Faults::Reply::Fail;
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonGetClicked();
        QCOMPARE(answerer.onlyText(), QString("获取wifi列表失败，请重试!(错误码: -7)"));
        QVERIFY(noWaitingBox(page));
        QCOMPARE(page.wifiItems(), sampleNamesBySignal());
        QCOMPARE(QString::fromUtf8(page.selection().ssid), QString("HomeNet"));
    }

    // The printer unplugged after a scan: a scan and a join both say it is not connected, and the list stays.
    void unpluggedPrinterIsNotConnected()
    {
        sim::Printer &p = legacyPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        page.password()->setText("homepass1");
        m_tb.unplug(p);
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonGetClicked();
        page.OnButtonSetClicked();
        const QString notConnected = QStringLiteral("打印机未连接，请检查USB线和打印机电源！");
        QCOMPARE(answerer.texts(), QStringList({notConnected, notConnected}));
        QVERIFY(noWaitingBox(page));
        QCOMPARE(page.wifiItems(), sampleNamesBySignal());
    }

    void joinTransportFailure()
    {
        sim::Printer &p = legacyPrinter();
        testsupport::FakeClock clock;
        Page page;
        page.InitForm();
        scan(page);
        page.chooseNetwork("HomeNet");
        page.password()->setText("homepass1");
        p.faults().write = sim::Faults::Write::Fail;
        testsupport::MessageBoxAnswerer answerer;
        page.OnButtonSetClicked();
        QCOMPARE(answerer.onlyText(), QString("发送WIFI信息失败，请重试!(错误码: -6)"));
        QVERIFY(noWaitingBox(page));
        QCOMPARE(p.state<sim::WifiState>().configurations, 0);
        // The selection and the password stay for another try.
        QCOMPARE(page.password()->text(), QString("homepass1"));
        QCOMPARE(QString::fromUtf8(page.selection().ssid), QString("HomeNet"));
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
