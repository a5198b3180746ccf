// The network settings page against simulated USB printers: layout, enabling and typing, what a read shows,
// which printer's interface a write addresses, which rows it checks and how it marks a bad one, and which
// message box (and waiting box) appears. The exchanges and the outcome of each answer are tested on the flows
// (tests/flows/tst_netflow_usb.cpp).
#include "sim/cmd_net.h"
#include "sim/commands.h"
#include "sim/testbed.h"

#include "core/ui/waitingbox.h"
#include "pages/netform.h"
#include "tests/support/printers.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/stallmeter.h"
#include "tests/support/testprefix.h"
#include "tests/support/waitingboxfinder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <chrono>
#include <thread>

namespace {

// c_pidNoNet is attached in every selectionMessages row, so its request count can be read
// whichever entry is chosen.
constexpr uint16_t c_vid = 0x2C7E;
constexpr uint16_t c_pidLegacy = 0xA5; // TQ-101
constexpr uint16_t c_pidNoNet = 0xA6;  // TQ-102, listed under a model name without network capability

// Expected box texts and title, compared exactly; c_ok keeps its inner spaces.
const QString c_ok = QStringLiteral("确  定");
const QString c_title = QStringLiteral("Zorvex激光打印工具");
const QString c_setDone = QStringLiteral("设置成功，请等待打印机完成重连！");
const QString c_commFailed = QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试！");
const QString c_connectFailed = QStringLiteral("连接打印机失败，请检查连接状态！");
const QString c_notConnected = QStringLiteral("打印机未连接，请检查USB线和打印机电源！");
const QString c_badAddress = QStringLiteral("不正确的地址格式！");

// Selector indexes of the installed printers below.
enum PrinterIndex
{
    // The values must follow the order of c_printers and c_ports. PrinterCount is the size of
    // c_lxPids.
    Legacy,
    Lx172,
    Lx203,
    Lx204,
    Network,
    UnknownModel,
    NoNetworkModel,
    Legacy2,
    PrinterCount
};

// Entry k is selector index k of PrinterIndex. legacy and legacy2 share a model but differ in
// serial, which lets connectModeBelongsToItsPrinter keep two printers of one kind apart.
const QList<stPrinterInfo> c_printers = {
    testsupport::usbPrinter("legacy", "QV TQ-101", "usb://Zorvex/TQ-101?serial=LEG1"),
    testsupport::usbPrinter("lx172", "QV TQ-108", "usb://Zorvex/TQ-108?serial=LX172"),
    testsupport::usbPrinter("lx203", "QV TQ-113", "usb://Zorvex/TQ-113?serial=LX203"),
    testsupport::usbPrinter("lx204", "QV TQ-114", "usb://Zorvex/TQ-114?serial=LX204"),
    testsupport::netPrinter("network", "QV TQ-105", "127.0.0.1"),
    testsupport::usbPrinter("unknown", "QV XX-900", "usb://Other/XX-900?serial=X1"),
    testsupport::usbPrinter("nonet", "QV OTHER", "usb://Zorvex/TQ-102?serial=NONET"),
    testsupport::usbPrinter("legacy2", "QV TQ-101", "usb://Zorvex/TQ-101?serial=LEG2")};
// Ports in the same order as the printers. Tests compare connectModePort() with the entry chosen,
// e.g. c_ports[Legacy2] for the second legacy printer.
const QStringList c_ports = {"usb://Zorvex/TQ-101?serial=LEG1",
                             "usb://Zorvex/TQ-108?serial=LX172",
                             "usb://Zorvex/TQ-113?serial=LX203",
                             "usb://Zorvex/TQ-114?serial=LX204",
                             "127.0.0.1",
                             "usb://Other/XX-900?serial=X1",
                             "usb://Zorvex/TQ-102?serial=NONET",
                             "usb://Zorvex/TQ-101?serial=LEG2"};
// The pid that attachLx uses for each LX index, and 0 for the rest. For example, c_lxPids[Lx203]
// is 203, which attaches serial "LX203" to match the lx203 port.
const uint16_t c_lxPids[PrinterCount] = {0, 172, 203, 204, 0, 0, 0, 0};

// The page with its protected parts reachable.
class Page : public NetForm
{
public:
    // The three m_p members are protected in NetForm, so this subclass returns them. The other
    // getters find widgets by object name and return null if no widget has that name.
    QComboBox *device() const { return m_pComboBoxDevice; }
    QPushButton *back() const { return m_pButtonBack; }
    QLabel *nameLabel() const { return m_pLabelPrinterName; }
    QComboBox *source() const { return findChild<QComboBox *>("comboBoxSource"); }
    // Row 0 is the IP address, then mask, gateway, the two DNS rows and the two WINS rows; i runs
    // from 0 to 3 across the four octets.
    QLineEdit *octet(int row, int i) const
    {
        return findChild<QLineEdit *>(QString("editOctet_%1_%2").arg(row).arg(i));
    }
    QPushButton *getButton() const { return findChild<QPushButton *>("pushButtonGet"); }
    QPushButton *setButton() const { return findChild<QPushButton *>("pushButtonSet"); }

    // The seven rows as dotted text, e.g. "10.0.0.1".
    QStringList rows() const
    {
        QStringList out;
        for (int row = 0; row < 7; ++row) {
            QStringList parts;
            for (int i = 0; i < 4; ++i)
                parts << octet(row, i)->text();
            // Empty edits still give the dots, so an all-empty row reads "...".
            out << parts.join('.');
        }
        return out;
    }
    // addresses must hold at least seven entries. value(i) gives an empty string for a missing
    // part, so "10.0" fills the edits with "10", "0", "", "".
    void setRows(const QStringList &addresses)
    {
        for (int row = 0; row < 7; ++row) {
            const QStringList parts = addresses.at(row).split('.');
            for (int i = 0; i < 4; ++i)
                octet(row, i)->setText(parts.value(i));
        }
    }
    // Per row: "1" when all four edits are enabled, "0" when all are disabled, "mixed" otherwise.
    QStringList enabledRows() const
    {
        QStringList out;
        for (int row = 0; row < 7; ++row) {
            int on = 0;
            for (int i = 0; i < 4; ++i)
                on += octet(row, i)->isEnabled() ? 1 : 0;
            out << (on == 4 ? "1" : on == 0 ? "0" : "mixed");
        }
        return out;
    }
    // Index -1 leaves nothing selected; selectionMessages uses this for its "none chosen" rows.
    void select(int index) { device()->setCurrentIndex(index); }
};

// Builds a simulator settings block: address positions 1 to 7 take addresses[0] to addresses[6].
sim::NetSettings settings(const char *source, const QStringList &addresses)
{
    sim::NetSettings s;
    s.source = source;
    for (int pos = 1; pos <= 7; ++pos)
        *s.address(pos) = addresses.at(pos - 1).toStdString();
    return s;
}

// The reverse of settings(): the seven addresses in position order, ready to compare with the
// lists below.
QStringList addresses(const sim::NetSettings &s)
{
    QStringList out;
    for (int pos = 1; pos <= 7; ++pos)
        out << QString::fromStdString(*const_cast<sim::NetSettings &>(s).address(pos));
    return out;
}

// Three distinct address sets, so each check shows which block a read or write used: Wi-Fi,
// Ethernet, or the values typed on the page.
const QStringList c_wifiAddrs = {"192.168.5.10", "255.255.255.0", "192.168.5.1", "8.8.8.8",
                                 "8.8.4.4",      "192.168.5.2",   "192.168.5.3"};
const QStringList c_ethAddrs = {"10.1.1.5", "255.0.0.0", "10.1.1.1", "10.1.1.53", "1.1.1.1", "10.1.1.6", "10.1.1.7"};
const QStringList c_newAddrs = {"172.16.0.9",      "255.255.0.0", "172.16.0.1", "9.9.9.9",
                                "149.112.112.112", "172.16.0.4",  "172.16.0.5"};
// What a cleared page shows in its seven rows.
const QStringList c_zeros = {"0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0"};

QStringList allRows(const QString &state)
{
    return QStringList{state, state, state, state, state, state, state};
}

// What the printer would answer without a hook.
sim::Answer handled(sim::Printer &p, const sim::Bytes &rq)
{
    // Dispatches on the kind of request: a DOV request by its command, a legacy one by the byte at
    // c_legacyServiceOffset. Anything else, or a command with no handler, gets no answer.
    // waitingBoxWhileWorking's hook calls this after its delay.
    if (sim::isDovRequest(rq)) {
        if (sim::Handler h = sim::findDovHandler(sim::dovCommand(rq)))
            return h(p, rq);
    } else if (sim::isLegacyRequest(rq)) {
        if (sim::Handler h = sim::findLegacyHandler(rq[sim::c_legacyServiceOffset]))
            return h(p, rq);
    }
    return sim::Answer::none();
}

} // namespace

class TestNetFormUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;

    // Serial "LEG1" matches the Legacy entry. Wi-Fi holds static settings and Ethernet DHCP, so a
    // read shows source 1 on Wi-Fi and 0 on Ethernet.
    sim::Printer &attachLegacy(bool onWifi)
    {
        sim::Printer &p = m_tb.attach(c_vid, c_pidLegacy, "LEG1");
        sim::NetState &s = p.state<sim::NetState>();
        s.onWifi = onWifi;
        s.wifi = settings("Static", c_wifiAddrs);
        s.ethernet = settings("DHCP", c_ethAddrs);
        return p;
    }
    // The serial is "LX" followed by the pid, e.g. "LX172", which must match the port of the entry
    // the test selects.
    sim::Printer &attachLx(uint16_t pid, bool onWifi)
    {
        sim::Printer &p = m_tb.attach(c_vid, pid, "LX" + std::to_string(pid));
        sim::NetState &s = p.state<sim::NetState>();
        s.onWifi = onWifi;
        s.wifi = settings("Static", c_wifiAddrs);
        s.ethernet = settings("DHCP", c_ethAddrs);
        return p;
    }

private slots:
    // Stops the whole run if the testbed reports its preload inactive, since every test goes
    // through it. The printer list is written once for all tests.
    void initTestCase()
    {
        QVERIFY(sim::Testbed::preloadActive());
        testsupport::freshInstallPrefix();
        testsupport::writePrinterList(c_printers);
    }
    // Unplugs all simulated printers after each test, so the next test's attach calls start from
    // an empty bus.
    void cleanup() { m_tb.unplugAll(); }

    void layoutAndTabOrder()
    {
        Page page;
        page.InitForm();
        // The page is 400 x 300.
        QCOMPARE(page.size(), QSize(400, 300));
        const QRect name = page.nameLabel()->geometry();
        QCOMPARE(name, QRect(35, 50, 115, 18));
        // Label k sits at y = 50 + 30 * (k + 1): the source label at 80, the IP label at 110, and
        // the last WINS label at 290.
        const QStringList labels = {"IP获取方式",  "IP地址",        "子网掩码",     "网关地址",
                                    "主DNS服务器", "辅助DNS服务器", "主WINS服务器", "辅助WINS服务器"};
        for (int k = 0; k < labels.size(); ++k) {
            QLabel *label = nullptr;
            for (QLabel *l : page.findChildren<QLabel *>())
                if (l->text() == labels.at(k))
                    label = l;
            QVERIFY2(label, qPrintable(labels.at(k)));
            QCOMPARE(label->geometry(), QRect(35, 50 + 30 * (k + 1), 115, 18));
        }
        QCOMPARE(page.source()->geometry(), QRect(150, 80, 120, 20));
        QCOMPARE(page.source()->itemText(0), QStringLiteral("DHCP"));
        QCOMPARE(page.source()->itemText(1), QStringLiteral("静态"));
        // Row r of octets sits at y = 50 + 30 * (r + 2), so row 0 is at 110 beside the IP label.
        // The columns start at x 150, 210, 270 and 330, each 50 wide, leaving 10-pixel gaps for
        // the dots.
        for (int row = 0; row < 7; ++row)
            for (int i = 0; i < 4; ++i)
                QCOMPARE(page.octet(row, i)->geometry(), QRect(150 + 60 * i, 50 + 30 * (row + 2), 50, 20));
        int dots = 0;
        for (QLabel *l : page.findChildren<QLabel *>())
            if (l->text() == ".") {
                ++dots;
                QCOMPARE(l->size(), QSize(10, 18));
                QVERIFY(l->alignment() & Qt::AlignHCenter);
            }
        // Three dots per row across seven rows gives 21.
        QCOMPARE(dots, 21);
        QCOMPARE(page.getButton()->text(), QStringLiteral("读取"));
        QCOMPARE(page.setButton()->text(), QStringLiteral("设置"));
        QCOMPARE(page.getButton()->geometry(), QRect(80, 320, 80, 26));
        QCOMPARE(page.setButton()->geometry(), QRect(240, 320, 80, 26));

        // Octet edits take decimal numbers up to 255 only.
        QLineEdit *edit = page.octet(0, 0);
        // validate() may change pos, so pos is declared once and reused for both calls.
        int pos = 0;
        QString text = "256";
        QVERIFY(edit->validator()->validate(text, pos) != QValidator::Acceptable);
        text = "255";
        QCOMPARE(edit->validator()->validate(text, pos), QValidator::Acceptable);

        // The expected tab order: selector, source, the 28 octets row by row, then get, set and
        // back.
        QList<QWidget *> expected = {page.device(), page.source()};
        for (int row = 0; row < 7; ++row)
            for (int i = 0; i < 4; ++i)
                expected << page.octet(row, i);
        expected << page.getButton() << page.setButton() << page.back();
        QList<QWidget *> chain;
        QWidget *w = page.device();
        // Follows the focus chain from the selector and keeps only the expected widgets, in the
        // order they are met. The 500-step cap ends the walk if one is never reached, and the
        // compare then fails.
        for (int steps = 0; chain.size() < expected.size() && steps < 500; ++steps) {
            if (expected.contains(w))
                chain << w;
            w = w->nextInFocusChain();
        }
        QCOMPARE(chain, expected);
    }

    void enabling()
    {
        Page page;
        page.InitForm();
        // Legacy selected with no read: zeros everywhere, DHCP, and all rows disabled. Switching
        // to static enables all seven rows.
        page.select(Legacy);
        QCOMPARE(page.rows(), c_zeros);
        QCOMPARE(page.source()->currentIndex(), 0);
        QCOMPARE(page.enabledRows(), allRows("0"));
        page.source()->setCurrentIndex(1);
        QCOMPARE(page.enabledRows(), allRows("1"));

        // LX printers: the WINS rows stay disabled whatever the source.
        for (int lx : {Lx172, Lx203, Lx204}) {
            // Each LX selection resets the source to DHCP, which disables every row. Static then
            // enables rows 0 to 4 only.
            page.select(lx);
            QCOMPARE(page.enabledRows(), allRows("0"));
            page.source()->setCurrentIndex(1);
            QCOMPARE(page.enabledRows(), (QStringList{"1", "1", "1", "1", "1", "0", "0"}));
        }

        // Choosing another printer clears the page.
        page.setRows(c_newAddrs);
        // Rows filled by hand, then another selection: back to zeros, DHCP and all rows disabled.
        page.select(Legacy);
        QCOMPARE(page.rows(), c_zeros);
        QCOMPARE(page.source()->currentIndex(), 0);
        QCOMPARE(page.enabledRows(), allRows("0"));
    }

    // A read fills the page with what the printer reports; the exchanges themselves are the flow tests' business.
    void readFillsPage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("onWifi");
        QTest::addColumn<QStringList>("enabled");
        // For LX printers the two WINS rows, rows 5 and 6, stay disabled even with static
        // settings.
        const QStringList lxRows = {"1", "1", "1", "1", "1", "0", "0"};
        QTest::newRow("legacy, Wi-Fi") << int(Legacy) << true << allRows("1");
        // The Ethernet block holds DHCP, so after the read every row is disabled.
        QTest::newRow("legacy, Ethernet") << int(Legacy) << false << allRows("0");
        QTest::newRow("LX 172, Wi-Fi") << int(Lx172) << true << lxRows;
        QTest::newRow("LX 203, Ethernet") << int(Lx203) << false << allRows("0");
        QTest::newRow("LX 204, Wi-Fi") << int(Lx204) << true << lxRows;
    }
    void readFillsPage()
    {
        QFETCH(int, index);
        QFETCH(bool, onWifi);
        QFETCH(QStringList, enabled);
        // Attaches the printer that matches the selected entry; the LX pid comes from c_lxPids.
        sim::Printer &p = index == Legacy ? attachLegacy(onWifi) : attachLx(c_lxPids[index], onWifi);
        Page page;
        page.InitForm();
        page.select(index);
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        // A successful read shows no box at all.
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(page.rows(), onWifi ? c_wifiAddrs : c_ethAddrs);
        QCOMPARE(page.source()->currentIndex(), onWifi ? 1 : 0);
        QCOMPARE(page.enabledRows(), enabled);
        // The read stores connect mode 1 for Wi-Fi and 0 for Ethernet, together with the port of
        // the printer it read.
        QCOMPARE(page.connectMode(), onWifi ? 1 : 0);
        QCOMPARE(page.connectModePort(), c_ports[index]);
        // Each read costs exactly two requests on the printer.
        QCOMPARE(int(p.requests().size()), 2);
    }

    // Read, switch to static, edit, write, and read back what was written.
    void writeThenRead_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("onWifi");
        QTest::newRow("legacy, Wi-Fi") << int(Legacy) << true;
        QTest::newRow("legacy, Ethernet") << int(Legacy) << false;
        QTest::newRow("LX, Wi-Fi") << int(Lx172) << true;
        QTest::newRow("LX, Ethernet") << int(Lx172) << false;
    }
    void writeThenRead()
    {
        QFETCH(int, index);
        QFETCH(bool, onWifi);
        // attachLx(172) gives serial "LX172", which matches Lx172, the only LX entry in these
        // rows.
        sim::Printer &p = index == Legacy ? attachLegacy(onWifi) : attachLx(172, onWifi);
        Page page;
        page.InitForm();
        page.select(index);
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        page.source()->setCurrentIndex(1);
        page.setRows(c_newAddrs);
        // The log is emptied so the count below covers the write alone.
        p.clearRequests();
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{c_setDone});
        const testsupport::SeenMessageBox box = answerer.seen().first();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, c_title);
        QCOMPARE(box.buttons, QStringList{c_ok});
        QCOMPARE(int(p.requests().size()), 1); // the interface of the read is used

        const sim::NetState &s = p.state<sim::NetState>();
        QCOMPARE(s.writes, 1);
        // Only the block of the interface the read found is written; the other block keeps its
        // values.
        const sim::NetSettings &written = onWifi ? s.wifi : s.ethernet;
        QCOMPARE(QString::fromStdString(written.source), QStringLiteral("Static"));
        QCOMPARE(addresses(written), c_newAddrs);
        QCOMPARE(addresses(onWifi ? s.ethernet : s.wifi), onWifi ? c_ethAddrs : c_wifiAddrs);

        answerer.clear();
        // InitForm and select clear the page, so the following read shows what the printer kept
        // from the write.
        page.InitForm();
        page.select(index);
        QCOMPARE(page.rows(), c_zeros);
        page.getButton()->click();
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(page.rows(), c_newAddrs);
        QCOMPARE(page.source()->currentIndex(), 1);
    }

    // The connect mode of a read belongs to the printer read: printer A is on Wi-Fi, printer B on Ethernet; a
    // write to B after reading A asks B first and writes B's Ethernet settings. Without any read the write asks
    // too.
    void connectModeBelongsToItsPrinter_data()
    {
        QTest::addColumn<bool>("readFirst");
        QTest::newRow("after reading another printer") << true;
        QTest::newRow("without a read") << false;
    }
    void connectModeBelongsToItsPrinter()
    {
        QFETCH(bool, readFirst);
        // A is LEG1 on Wi-Fi. B is LEG2 on Ethernet, with a DHCP Wi-Fi block that the write must
        // leave alone.
        sim::Printer &a = attachLegacy(true);
        sim::Printer &b = m_tb.attach(c_vid, c_pidLegacy, "LEG2");
        b.state<sim::NetState>().onWifi = false;
        b.state<sim::NetState>().wifi = settings("DHCP", c_wifiAddrs);
        Page page;
        page.InitForm();
        testsupport::MessageBoxAnswerer answerer;
        if (readFirst) {
            page.select(Legacy);
            page.getButton()->click();
            // After reading A the page holds connect mode 1; B's write must not reuse it.
            QCOMPARE(page.connectMode(), 1);
        }
        page.select(Legacy2);
        page.source()->setCurrentIndex(1);
        page.setRows(c_newAddrs);
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{c_setDone});
        const sim::NetState &s = b.state<sim::NetState>();
        QCOMPARE(s.writes, 1);
        // B's Ethernet block took the new rows, its Wi-Fi block kept its values and A saw no
        // write. The stored mode and port are now B's.
        QCOMPARE(addresses(s.ethernet), c_newAddrs);
        QCOMPARE(addresses(s.wifi), c_wifiAddrs);
        QCOMPARE(a.state<sim::NetState>().writes, 0);
        QCOMPARE(page.connectMode(), 0);
        QCOMPARE(page.connectModePort(), c_ports[Legacy2]);

        // Back to A: its own interface is asked again and its Wi-Fi settings are written.
        page.select(Legacy);
        // Writing A again asks A's interface, finds Wi-Fi, and puts the stored mode back to 1.
        page.source()->setCurrentIndex(1);
        page.setRows(c_newAddrs);
        page.setButton()->click();
        QCOMPARE(addresses(a.state<sim::NetState>().wifi), c_newAddrs);
        QCOMPARE(page.connectMode(), 1);
    }

    void selectionMessages_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("requests");
        const QString select = "请选择一个打印机进行操作！";
        const QString usb = "请选择通过USB连接的打印机进行操作！";
        const QString model = "不支持该打印机型号！";
        // Index -1 means nothing is selected; no request reaches any printer.
        QTest::newRow("read, none chosen") << -1 << true << select << 0;
        QTest::newRow("write, none chosen") << -1 << false << select << 0;
        QTest::newRow("read, network printer") << int(Network) << true << usb << 0;
        QTest::newRow("write, network printer") << int(Network) << false << usb << 0;
        QTest::newRow("read, unknown model") << int(UnknownModel) << true << model << 0;
        QTest::newRow("write, unknown model") << int(UnknownModel) << false << model << 0;
        // Only the read checks the model's network ability.
        QTest::newRow("read, model without network") << int(NoNetworkModel) << true << "该机型不支持网络设置！" << 0;
        // The write does not test the model's network capability: it asks the interface, then writes.
        QTest::newRow("write, model without network") << int(NoNetworkModel) << false << c_setDone << 2;
    }
    void selectionMessages()
    {
        QFETCH(int, index);
        QFETCH(bool, read);
        QFETCH(QString, text);
        QFETCH(int, requests);
        // The no-network printer is attached for every row. Only the last row reaches it, with the
        // two requests of a write.
        sim::Printer &p = m_tb.attach(c_vid, c_pidNoNet, "NONET");
        Page page;
        page.InitForm();
        page.select(index);
        testsupport::MessageBoxAnswerer answerer;
        (read ? page.getButton() : page.setButton())->click();
        QCOMPARE(answerer.texts(), QStringList{text});
        // Every message box here carries the application title.
        QCOMPARE(answerer.seen().first().title, c_title);
        QCOMPARE(int(p.requests().size()), requests);
    }

    // Octet edits take only numbers 0-255 while typing.
    void typingRejectsOctetsAbove255_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // A typed character that would make the text invalid is dropped: "256" loses its 6 because
        // 256 is above 255, leaving "25"; "1000" stops at "100"; the sign and letters of "-1a2"
        // go; leading zeros stay, as in "007".
        QTest::newRow("999") << "999"
                             << "99";
        QTest::newRow("256") << "256"
                             << "25";
        QTest::newRow("255") << "255"
                             << "255";
        QTest::newRow("1000") << "1000"
                              << "100";
        QTest::newRow("letters and sign") << "-1a2"
                                          << "12";
        QTest::newRow("leading zero") << "007"
                                      << "007";
    }
    void typingRejectsOctetsAbove255()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Page page;
        page.InitForm();
        page.select(Legacy);
        // Static settings enable the edit; key clicks on a disabled edit would leave it unchanged.
        page.source()->setCurrentIndex(1);
        QLineEdit *edit = page.octet(0, 3);
        // Removes the 0 the cleared page shows, so the result reflects only the typed text.
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
    }

    // A row the write uses that holds no address is marked (focused, its empty octet selected) and nothing is
    // sent. Rows the write does not use (all in DHCP mode, the greyed WINS rows of LX printers) are not checked:
    // such an empty row is sent as 0.0.0.0.
    void writeChecksUsedRows_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("octet");
        QTest::addColumn<bool>("rejected");
        // source 1 is static and 0 is DHCP. row and octet name the edit that is emptied. rejected
        // says whether the write must stop.
        QTest::newRow("legacy, static, IP") << int(Legacy) << 1 << 0 << 2 << true;
        QTest::newRow("legacy, static, WINS 2") << int(Legacy) << 1 << 6 << 0 << true;
        QTest::newRow("LX, static, DNS 2") << int(Lx172) << 1 << 4 << 3 << true;
        QTest::newRow("legacy, DHCP, IP") << int(Legacy) << 0 << 0 << 2 << false;
        QTest::newRow("LX, DHCP, mask") << int(Lx172) << 0 << 1 << 1 << false;
        // Row 5 is the first WINS row, disabled on LX printers, so an empty octet there is not
        // checked.
        QTest::newRow("LX, static, greyed WINS 1") << int(Lx172) << 1 << 5 << 2 << false;
    }
    void writeChecksUsedRows()
    {
        QFETCH(int, index);
        QFETCH(int, source);
        QFETCH(int, row);
        QFETCH(int, octet);
        QFETCH(bool, rejected);
        sim::Printer &p = index == Legacy ? attachLegacy(false) : attachLx(172, false);
        Page page;
        // The page is shown and made active so that focus changes take effect and focusWidget()
        // can be compared.
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.InitForm();
        page.select(index);
        page.getButton()->click();
        page.source()->setCurrentIndex(source);
        page.setRows(c_newAddrs);
        // Empties one octet; the rest of the row keeps the value from c_newAddrs.
        page.octet(row, octet)->setText("");
        // Focus is moved away first, so the compare below proves the write moved it to the empty
        // octet.
        page.back()->setFocus();
        p.clearRequests();
        testsupport::MessageBoxAnswerer answerer;
        page.setButton()->click();
        if (rejected) {
            QCOMPARE(answerer.texts(), QStringList{c_badAddress});
            QVERIFY(p.requests().empty());
            QCOMPARE(page.focusWidget(), page.octet(row, octet));
            // The empty octet is the one marked, even when an earlier one of the row is fine.
            QVERIFY(page.octet(row, octet)->text().isEmpty());
            // In an empty edit the mark is a cursor at 0, since there is no text to select.
            QCOMPARE(page.octet(row, octet)->cursorPosition(), 0);
            return;
        }
        QCOMPARE(answerer.texts(), QStringList{c_setDone});
        const sim::NetSettings &written = p.state<sim::NetState>().ethernet;
        QCOMPARE(QString::fromStdString(written.source), source ? QStringLiteral("Static") : QStringLiteral("DHCP"));
        QStringList expected = c_newAddrs;
        expected[row] = "0.0.0.0";
        QCOMPARE(addresses(written), expected);
    }

    // A row holding an address is marked with all its text selected when an octet is out of range (set by a
    // program; typing cannot produce it).
    void markedRowSelectsOffendingOctet()
    {
        attachLegacy(false);
        Page page;
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.InitForm();
        page.source()->setCurrentIndex(1);
        page.setRows(c_newAddrs);
        // Row 3 is the first DNS row; its second octet gets 300.
        page.octet(3, 1)->setText("300");
        testsupport::MessageBoxAnswerer answerer;
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{c_badAddress});
        QCOMPARE(page.focusWidget(), page.octet(3, 1));
        // The whole text of the octet that is out of range is selected.
        QCOMPARE(page.octet(3, 1)->selectedText(), QStringLiteral("300"));
    }

    // Settings that cannot work mark the field at fault as a malformed address does (focused, its text
    // selected), with the field's own message, and nothing reaches the printer.
    void unworkableSettingsMarkTheField_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("rows"); // IP, mask, gateway
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("legacy, mask with a gap") << int(Legacy) << QStringList{"10.0.0.5", "255.0.255.0", "10.0.0.1"}
                                                 << 1 << "子网掩码不正确：网络位必须连续，如255.255.255.0！";
        QTest::newRow("LX, network address") << int(Lx172) << QStringList{"10.0.0.0", "255.0.0.0", "10.0.0.1"} << 0
                                             << "IP地址不能为所在子网的网络地址！";
        QTest::newRow("legacy, gateway outside the subnet")
            << int(Legacy) << QStringList{"192.168.8.77", "255.255.255.0", "192.168.9.1"} << 2
            << "网关地址必须与IP地址在同一子网内！";
        QTest::newRow("LX, loopback") << int(Lx172) << QStringList{"127.0.0.5", "255.0.0.0", "0.0.0.0"} << 0
                                      << "IP地址不能为回环地址（127.x.x.x）！";
    }
    void unworkableSettingsMarkTheField()
    {
        QFETCH(int, index);
        QFETCH(QStringList, rows);
        QFETCH(int, row);
        QFETCH(QString, message);
        sim::Printer &p = index == Legacy ? attachLegacy(false) : attachLx(172, false);
        Page page;
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.InitForm();
        page.select(index);
        page.source()->setCurrentIndex(1);
        // Three rows under test followed by c_newAddrs from index 3 on gives the seven rows: the
        // DNS and WINS rows come from c_newAddrs.
        page.setRows(rows + c_newAddrs.mid(3));
        page.back()->setFocus();
        testsupport::MessageBoxAnswerer answerer;
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{message});
        QVERIFY(p.requests().empty());
        QCOMPARE(p.state<sim::NetState>().writes, 0);
        QCOMPARE(page.focusWidget(), page.octet(row, 0));
        // The selection expected is the row's first octet, e.g. "255" for the mask row
        // 255.0.255.0.
        QCOMPARE(page.octet(row, 0)->selectedText(), rows.at(row).section('.', 0, 0));
    }

    // A failed read shows one message box and leaves the page as it was; nothing of the answer is shown.
    void readFailureKeepsPage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        // "unplugged" attaches nothing, so the read finds no printer.
        QTest::newRow("legacy, not attached") << int(Legacy) << "unplugged" << c_notConnected;
        QTest::newRow("legacy, source in lower case") << int(Legacy) << "lowercase"
                                                      << "获取数据失败，请稍后重试！";
        QTest::newRow("LX, not attached") << int(Lx172) << "unplugged" << c_notConnected;
        // The printer never answers the read.
        QTest::newRow("LX, never answers") << int(Lx172) << "never" << c_commFailed;
        QTest::newRow("LX, bad CRC") << int(Lx172) << "badCrc"
                                     << "获取打印机网络信息失败！";
        QTest::newRow("LX, connect mode 3") << int(Lx172) << "mode3"
                                            << "获取打印机联网方式失败！";
        QTest::newRow("LX, invalid secondary WINS") << int(Lx172) << "wins2"
                                                    << "获取数据失败，请稍后重试！";
    }
    void readFailureKeepsPage()
    {
        QFETCH(int, index);
        QFETCH(QString, fault);
        QFETCH(QString, text);
        Page page;
        page.InitForm();
        page.select(index);
        // The page is filled with static settings and the new rows first, so any part of a failed
        // answer that got applied would show in the checks.
        page.source()->setCurrentIndex(1);
        page.setRows(c_newAddrs);
        // The printer is attached only after the page is set up; "unplugged" leaves the bus empty.
        if (fault != "unplugged") {
            sim::Printer &p = index == Legacy ? attachLegacy(true) : attachLx(172, true);
            sim::NetState &s = p.state<sim::NetState>();
            p.faults().reply = fault == "never" ? sim::Faults::Reply::Never : sim::Faults::Reply::Ok;
            p.faults().badCrc = fault == "badCrc";
            if (fault == "lowercase")
                s.wifi.source = "dhcp";
            else if (fault == "mode3")
                s.connectModeByte = 3;
            else if (fault == "wins2")
                s.wifi.wins2 = "";
        }
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        QCOMPARE(answerer.texts(), QStringList{text});
        // Rows and source are exactly as they were before the click.
        QCOMPARE(page.rows(), c_newAddrs);
        QCOMPARE(page.source()->currentIndex(), 1);
    }

    // The write's outcome as the printer answered it: only a sound answer shows the success text.
    void writeOutcomeShown_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        // Each row sets one fault for the write; the text is the single box expected.
        QTest::newRow("legacy, never answers") << int(Legacy) << "never" << c_commFailed;
        QTest::newRow("LX, claim refused") << int(Lx172) << "refuseClaim" << c_connectFailed;
        QTest::newRow("LX, bad CRC") << int(Lx172) << "badCrc"
                                     << "设置失败：返回消息格式校验不通过！";
        QTest::newRow("LX, return value 1") << int(Lx172) << "ret1"
                                            << "设置失败！返回数据：0X1";
    }
    void writeOutcomeShown()
    {
        QFETCH(int, index);
        QFETCH(QString, fault);
        QFETCH(QString, text);
        sim::Printer &p = index == Legacy ? attachLegacy(true) : attachLx(172, true);
        Page page;
        page.InitForm();
        page.select(index);
        testsupport::MessageBoxAnswerer answerer;
        // The read happens before the faults are set, so it succeeds and only the write meets the
        // fault.
        page.getButton()->click();
        page.setRows(c_newAddrs);
        p.faults().reply = fault == "never" ? sim::Faults::Reply::Never : sim::Faults::Reply::Ok;
        p.faults().refuseClaim = fault == "refuseClaim";
        p.faults().badCrc = fault == "badCrc";
        // A write return value of 1 shows up in the message as "0X1".
        p.state<sim::NetState>().writeReturnValue = fault == "ret1" ? 1 : 0;
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{text});
        // The success text must not appear alongside the failure.
        QVERIFY(!answerer.texts().contains(c_setDone));
    }

    // While the printer takes its time the page shows the waiting box with the Parts' texts, and the window
    // keeps answering.
    void waitingBoxWhileWorking_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("text");
        QTest::newRow("read") << true << "读取中 ......";
        QTest::newRow("write") << false << "设置中 ......";
    }
    void waitingBoxWhileWorking()
    {
        QFETCH(bool, read);
        QFETCH(QString, text);
        // A Wi-Fi legacy printer with no read first, so the write asks the interface itself.
        sim::Printer &p = attachLegacy(true);
        Page page;
        page.show();
        page.InitForm();
        page.select(Legacy);
        page.setRows(c_newAddrs);
        // The hook delays each answer by 150 ms, then answers as the printer would through
        // handled().
        p.answerWith([&p](const sim::Bytes &rq) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return handled(p, rq);
        });
        QStringList boxes;
        // Every 10 ms, records the text of any waiting box that is open, each distinct text once.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&boxes]() {
            if (auto *box = testsupport::openWaitingBox())
                if (!boxes.contains(box->text()))
                    boxes << box->text();
        });
        poll.start(10);
        // Worked: the two requests of a read, or of a write with no read before it, take about 2 *
        // 150 = 300 ms, which is more than the 250 ms bound on the largest gap checked below.
        testsupport::StallMeter meter;
        testsupport::MessageBoxAnswerer answerer;
        (read ? page.getButton() : page.setButton())->click();
        poll.stop();
        // Removes the hook while p still exists.
        p.answerWith(nullptr);
        QCOMPARE(boxes, QStringList{text});
        QCOMPARE(answerer.texts(), read ? QStringList() : QStringList{c_setDone});
        QVERIFY2(meter.largestGapMs() < 250, qPrintable(QString::number(meter.largestGapMs())));
        // No modal widget is left open once the click returns.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void showErrorMsg_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Each code maps to one message; the same texts are used for these failures by the read
        // and write tests.
        QTest::newRow("-1") << -1 << "设备接口初始化失败！";
        // No printer found (-2), or gone by the time it was opened (-4), is not connected (no device was refused
        // on this thread).
        QTest::newRow("-2") << -2 << c_notConnected;
        QTest::newRow("-3") << -3 << c_connectFailed;
        QTest::newRow("-4") << -4 << c_notConnected;
        QTest::newRow("-5") << -5 << c_connectFailed;
        QTest::newRow("-6") << -6 << c_commFailed;
        QTest::newRow("-7") << -7 << c_commFailed;
        // -9 and 0 both fall into the unknown-error case.
        QTest::newRow("-9") << -9 << "未知错误！";
        QTest::newRow("0") << 0 << "未知错误！";
    }
    void showErrorMsg()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        Page page;
        testsupport::MessageBoxAnswerer answerer;
        // Called directly on a page that was never initialised; each code shows exactly one box,
        // with a single OK button.
        page.showErrorMsg(code);
        QCOMPARE(answerer.texts(), QStringList{text});
        QCOMPARE(answerer.seen().first().buttons, QStringList{c_ok});
    }
};

QTEST_MAIN(TestNetFormUsb)
#include "tst_netform_usb.moc"
