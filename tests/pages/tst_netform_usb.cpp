// The network settings page against simulated USB printers: layout and enabling, read and write flows for
// legacy (Wi-Fi and Ethernet) and LX printers, validation messages and transport failures.
#include "sim/cmd_net.h"
#include "sim/testbed.h"

#include "device/UtilLog.h"
#include "pages/netform.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr uint16_t c_vid = 0x2C7E;
constexpr uint16_t c_pidLegacy = 0xA5; // TQ-101
constexpr uint16_t c_pidNoNet = 0xA6;  // TQ-102, listed under a model name without network capability

const QString c_ok = QStringLiteral("确  定");
const QString c_title = QStringLiteral("Zorvex激光打印工具");
const QString c_setDone = QStringLiteral("设置成功，请等待打印机完成重连！");
const QString c_commFailed = QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试！");
const QString c_connectFailed = QStringLiteral("连接打印机失败，请检查连接状态！");
const QString c_badAddress = QStringLiteral("不正确的地址格式！");

// Selector indexes of the installed printers below.
enum PrinterIndex
{
    Legacy,
    Lx172,
    Lx203,
    Lx204,
    Network,
    UnknownModel,
    NoNetworkModel,
    PrinterCount
};

const QByteArray c_printerList = "[Main]\nCount=7\n"
                                 "[printer_0]\nName=legacy\nModel=QV TQ-101\nConnectType=1\n"
                                 "Port=usb://Zorvex/TQ-101?serial=LEG1\n"
                                 "[printer_1]\nName=lx172\nModel=QV TQ-108\nConnectType=1\n"
                                 "Port=usb://Zorvex/TQ-108?serial=LX172\n"
                                 "[printer_2]\nName=lx203\nModel=QV TQ-113\nConnectType=1\n"
                                 "Port=usb://Zorvex/TQ-113?serial=LX203\n"
                                 "[printer_3]\nName=lx204\nModel=QV TQ-114\nConnectType=1\n"
                                 "Port=usb://Zorvex/TQ-114?serial=LX204\n"
                                 "[printer_4]\nName=network\nModel=QV TQ-105\nConnectType=2\nPort=127.0.0.1\n"
                                 "[printer_5]\nName=unknown\nModel=QV XX-900\nConnectType=1\n"
                                 "Port=usb://Other/XX-900?serial=X1\n"
                                 "[printer_6]\nName=nonet\nModel=QV OTHER\nConnectType=1\n"
                                 "Port=usb://Zorvex/TQ-102?serial=NONET\n";

// The page with its protected parts reachable.
class Page : public NetForm
{
public:
    QComboBox *device() const { return m_pComboBoxDevice; }
    QPushButton *back() const { return m_pButtonBack; }
    QLabel *nameLabel() const { return m_pLabelPrinterName; }
    QComboBox *source() const { return findChild<QComboBox *>("comboBoxSource"); }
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
            out << parts.join('.');
        }
        return out;
    }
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
    void select(int index) { device()->setCurrentIndex(index); }
};

sim::NetSettings settings(const char *source, const QStringList &addresses)
{
    sim::NetSettings s;
    s.source = source;
    for (int pos = 1; pos <= 7; ++pos)
        *s.address(pos) = addresses.at(pos - 1).toStdString();
    return s;
}

QStringList addresses(const sim::NetSettings &s)
{
    QStringList out;
    for (int pos = 1; pos <= 7; ++pos)
        out << QString::fromStdString(*const_cast<sim::NetSettings &>(s).address(pos));
    return out;
}

const QStringList c_wifiAddrs = {"192.168.5.10", "255.255.255.0", "192.168.5.1", "8.8.8.8",
                                 "8.8.4.4",      "192.168.5.2",   "192.168.5.3"};
const QStringList c_ethAddrs = {"10.1.1.5", "255.0.0.0", "10.1.1.1", "10.1.1.53", "1.1.1.1", "10.1.1.6", "10.1.1.7"};
const QStringList c_newAddrs = {"172.16.0.9",      "255.255.0.0", "172.16.0.1", "9.9.9.9",
                                "149.112.112.112", "172.16.0.4",  "172.16.0.5"};
const QStringList c_zeros = {"0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0"};

QStringList allRows(const QString &state)
{
    return QStringList{state, state, state, state, state, state, state};
}

QByteArray bytes(const sim::Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

// Command bytes 21-24 of each DOV request, as hex.
QStringList dovCommands(const sim::Printer &p)
{
    QStringList out;
    for (const sim::Bytes &rq : const_cast<sim::Printer &>(p).requests())
        out << bytes(rq).mid(21, 4).toHex();
    return out;
}

} // namespace

class TestNetFormUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;

    sim::Printer &attachLegacy(bool onWifi)
    {
        sim::Printer &p = m_tb.attach(c_vid, c_pidLegacy, "LEG1");
        sim::NetState &s = p.state<sim::NetState>();
        s.onWifi = onWifi;
        s.wifi = settings("Static", c_wifiAddrs);
        s.ethernet = settings("DHCP", c_ethAddrs);
        return p;
    }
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
    void initTestCase()
    {
        QVERIFY(sim::Testbed::preloadActive());
        testsupport::freshInstallPrefix();
        testsupport::writePrinterList(c_printerList);
    }
    void cleanup() { m_tb.unplugAll(); }

    void layoutAndTabOrder()
    {
        Page page;
        page.InitForm();
        QCOMPARE(page.size(), QSize(400, 300));
        const QRect name = page.nameLabel()->geometry();
        QCOMPARE(name, QRect(35, 50, 115, 18));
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
        QCOMPARE(dots, 21);
        QCOMPARE(page.getButton()->text(), QStringLiteral("读取"));
        QCOMPARE(page.setButton()->text(), QStringLiteral("设置"));
        QCOMPARE(page.getButton()->geometry(), QRect(80, 320, 80, 26));
        QCOMPARE(page.setButton()->geometry(), QRect(240, 320, 80, 26));

        // Octet edits take decimal numbers up to 255 only.
        QLineEdit *edit = page.octet(0, 0);
        int pos = 0;
        QString text = "256";
        QVERIFY(edit->validator()->validate(text, pos) != QValidator::Acceptable);
        text = "255";
        QCOMPARE(edit->validator()->validate(text, pos), QValidator::Acceptable);

        QList<QWidget *> expected = {page.device(), page.source()};
        for (int row = 0; row < 7; ++row)
            for (int i = 0; i < 4; ++i)
                expected << page.octet(row, i);
        expected << page.getButton() << page.setButton() << page.back();
        QList<QWidget *> chain;
        QWidget *w = page.device();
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
        page.select(Legacy);
        QCOMPARE(page.rows(), c_zeros);
        QCOMPARE(page.source()->currentIndex(), 0);
        QCOMPARE(page.enabledRows(), allRows("0"));
        page.source()->setCurrentIndex(1);
        QCOMPARE(page.enabledRows(), allRows("1"));

        // LX printers: the WINS rows stay disabled whatever the source.
        for (int lx : {Lx172, Lx203, Lx204}) {
            page.select(lx);
            QCOMPARE(page.enabledRows(), allRows("0"));
            page.source()->setCurrentIndex(1);
            QCOMPARE(page.enabledRows(), (QStringList{"1", "1", "1", "1", "1", "0", "0"}));
        }

        // Choosing another printer clears the page.
        page.setRows(c_newAddrs);
        page.select(Legacy);
        QCOMPARE(page.rows(), c_zeros);
        QCOMPARE(page.source()->currentIndex(), 0);
        QCOMPARE(page.enabledRows(), allRows("0"));
    }

    void legacyRead_data()
    {
        QTest::addColumn<bool>("onWifi");
        QTest::addColumn<QByteArray>("settingsQuery");
        QTest::addColumn<int>("source");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("wifi") << true << QByteArray::fromHex("A5001950E0B202000001000840004001400240034004400540064007")
                              << 1 << c_wifiAddrs;
        QTest::newRow("ethernet") << false
                                  << QByteArray::fromHex("A5001950E0B202000001000840104011401240134014401540164017")
                                  << 0 << c_ethAddrs;
    }
    void legacyRead()
    {
        QFETCH(bool, onWifi);
        QFETCH(QByteArray, settingsQuery);
        QFETCH(int, source);
        QFETCH(QStringList, rows);
        sim::Printer &p = attachLegacy(onWifi);
        Page page;
        page.InitForm();
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(page.rows(), rows);
        QCOMPARE(page.source()->currentIndex(), source);
        QCOMPARE(page.enabledRows(), allRows(source ? "1" : "0"));
        QCOMPARE(page.connectMode(), onWifi ? 1 : 0);
        const std::vector<sim::Bytes> rq = p.requests();
        QCOMPARE(int(rq.size()), 2);
        QCOMPARE(bytes(rq[0]).toHex(), QByteArray("a5000b50e0b20200000100016374"));
        QCOMPARE(bytes(rq[1]).toHex(), settingsQuery.toHex());
        QVERIFY(p.driverBound());
    }

    // Writes follow the interface of the last read, and a later read shows what was written.
    void legacyWriteThenRead_data()
    {
        QTest::addColumn<bool>("onWifi");
        QTest::newRow("wifi") << true;
        QTest::newRow("ethernet") << false;
    }
    void legacyWriteThenRead()
    {
        QFETCH(bool, onWifi);
        sim::Printer &p = attachLegacy(onWifi);
        Page page;
        page.InitForm();
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        page.source()->setCurrentIndex(1);
        page.setRows(c_newAddrs);
        p.clearRequests();
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{c_setDone});
        const testsupport::SeenMessageBox box = answerer.seen().first();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, c_title);
        QCOMPARE(box.buttons, QStringList{c_ok});

        const QByteArray rq = bytes(p.lastRequest());
        QCOMPARE(rq.size(), 75);
        const char low = onWifi ? 0x00 : 0x10;
        QCOMPARE(rq.mid(9, 5), QByteArray("\x40") + low + QByteArray::fromHex("000101"));
        QCOMPARE(rq.mid(70, 5), QByteArray("\x40") + char(low | 0x0F) + QByteArray::fromHex("000100"));
        QCOMPARE(rq.mid(18, 4).toHex(), QByteArray("ac100009"));

        const sim::NetState &s = p.state<sim::NetState>();
        QCOMPARE(s.writes, 1);
        const sim::NetSettings &written = onWifi ? s.wifi : s.ethernet;
        const sim::NetSettings &other = onWifi ? s.ethernet : s.wifi;
        QCOMPARE(QString::fromStdString(written.source), QStringLiteral("Static"));
        QCOMPARE(addresses(written), c_newAddrs);
        QCOMPARE(addresses(other), onWifi ? c_ethAddrs : c_wifiAddrs);

        answerer.clear();
        page.InitForm();
        QCOMPARE(page.rows(), c_zeros);
        page.getButton()->click();
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(page.rows(), c_newAddrs);
        QCOMPARE(page.source()->currentIndex(), 1);
    }

    // Before any read the page writes the Ethernet settings.
    void writeWithoutReadUsesEthernet()
    {
        sim::Printer &p = attachLegacy(true);
        Page page;
        page.InitForm();
        QCOMPARE(page.connectMode(), 0);
        page.setRows(c_newAddrs);
        testsupport::MessageBoxAnswerer answerer;
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{c_setDone});
        const sim::NetState &s = p.state<sim::NetState>();
        QCOMPARE(QString::fromStdString(s.ethernet.source), QStringLiteral("DHCP"));
        QCOMPARE(addresses(s.ethernet), c_newAddrs);
        QCOMPARE(addresses(s.wifi), c_wifiAddrs);
    }

    void lxRead_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("pid");
        QTest::addColumn<bool>("onWifi");
        QTest::newRow("172 wifi") << int(Lx172) << 172 << true;
        QTest::newRow("203 ethernet") << int(Lx203) << 203 << false;
        QTest::newRow("204 wifi") << int(Lx204) << 204 << true;
    }
    void lxRead()
    {
        QFETCH(int, index);
        QFETCH(int, pid);
        QFETCH(bool, onWifi);
        sim::Printer &p = attachLx(uint16_t(pid), onWifi);
        Page page;
        page.InitForm();
        page.select(index);
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(page.rows(), onWifi ? c_wifiAddrs : c_ethAddrs);
        QCOMPARE(page.source()->currentIndex(), onWifi ? 1 : 0);
        QCOMPARE(page.connectMode(), onWifi ? 1 : 0);
        const QStringList enabled = onWifi ? QStringList{"1", "1", "1", "1", "1", "0", "0"} : allRows("0");
        QCOMPARE(page.enabledRows(), enabled);
        QCOMPARE(dovCommands(p), (QStringList{"05000301", "01000501"}));
        QCOMPARE(bytes(p.lastRequest()).mid(28).toHex(), QByteArray("01000e"));
    }

    void lxWriteThenRead_data()
    {
        QTest::addColumn<bool>("onWifi");
        QTest::newRow("wifi") << true;
        QTest::newRow("ethernet") << false;
    }
    void lxWriteThenRead()
    {
        QFETCH(bool, onWifi);
        sim::Printer &p = attachLx(172, onWifi);
        Page page;
        page.InitForm();
        page.select(Lx172);
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        page.source()->setCurrentIndex(1);
        page.setRows(c_newAddrs);
        p.clearRequests();
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{c_setDone});
        QCOMPARE(dovCommands(p), QStringList{"05000402"});
        const QByteArray payload = bytes(p.lastRequest()).mid(28);
        QCOMPARE(payload.size(), 62);
        QCOMPARE(payload.left(10).toHex(), QByteArray(onWifi ? "01" : "02") + "400000010140010004");

        const sim::NetState &s = p.state<sim::NetState>();
        QCOMPARE(s.writes, 1);
        const sim::NetSettings &written = onWifi ? s.wifi : s.ethernet;
        QCOMPARE(QString::fromStdString(written.source), QStringLiteral("Static"));
        QCOMPARE(addresses(written), c_newAddrs);
        QCOMPARE(addresses(onWifi ? s.ethernet : s.wifi), onWifi ? c_ethAddrs : c_wifiAddrs);

        page.InitForm();
        page.select(Lx172);
        page.getButton()->click();
        QCOMPARE(answerer.texts(), QStringList{c_setDone});
        QCOMPARE(page.rows(), c_newAddrs);
        QCOMPARE(page.source()->currentIndex(), 1);
    }

    // An address the printer reports badly is skipped; the other fields still fill the page.
    void lxReadKeepsRowOfInvalidAddress()
    {
        sim::Printer &p = attachLx(172, true);
        Page page;
        page.InitForm();
        page.select(Lx172);
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        QCOMPARE(page.rows(), c_wifiAddrs);

        sim::NetState &s = p.state<sim::NetState>();
        s.wifi = settings("DHCP", c_newAddrs);
        s.wifi.wins2 = "";
        page.getButton()->click();
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(page.rows(), c_newAddrs.mid(0, 6) + c_wifiAddrs.mid(6));
        QCOMPARE(page.source()->currentIndex(), 0);
    }

    // A connect mode answer other than 1 counts as Ethernet, so the next write goes to Ethernet.
    void lxConnectModeOtherValue()
    {
        sim::Printer &p = attachLx(172, true);
        p.state<sim::NetState>().connectModeByte = 3;
        Page page;
        page.InitForm();
        page.select(Lx172);
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        QCOMPARE(page.rows(), c_wifiAddrs);
        QCOMPARE(page.connectMode(), 0);
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{c_setDone});
        QCOMPARE(bytes(p.lastRequest()).at(28), char(2));
        QCOMPARE(addresses(p.state<sim::NetState>().ethernet), c_wifiAddrs);
    }

    void selectionMessages_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("text");
        const QString select = "请选择一个打印机进行操作！";
        const QString usb = "请选择通过USB连接的打印机进行操作！";
        const QString model = "不支持该打印机型号！";
        QTest::newRow("read, none chosen") << -1 << true << select;
        QTest::newRow("write, none chosen") << -1 << false << select;
        QTest::newRow("read, network printer") << int(Network) << true << usb;
        QTest::newRow("write, network printer") << int(Network) << false << usb;
        QTest::newRow("read, unknown model") << int(UnknownModel) << true << model;
        QTest::newRow("write, unknown model") << int(UnknownModel) << false << model;
        QTest::newRow("read, model without network") << int(NoNetworkModel) << true << "该机型不支持网络设置！";
        QTest::newRow("write, model without network") << int(NoNetworkModel) << false << c_setDone;
    }
    void selectionMessages()
    {
        QFETCH(int, index);
        QFETCH(bool, read);
        QFETCH(QString, text);
        sim::Printer &p = m_tb.attach(c_vid, c_pidNoNet, "NONET");
        Page page;
        page.InitForm();
        page.select(index);
        testsupport::MessageBoxAnswerer answerer;
        (read ? page.getButton() : page.setButton())->click();
        QCOMPARE(answerer.texts(), QStringList{text});
        QCOMPARE(answerer.seen().first().title, c_title);
        QCOMPARE(int(p.requests().size()), text == c_setDone ? 1 : 0);
    }

    // Every row is validated, whatever the source; nothing is sent.
    void writeRejectsEmptyOctet_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("row");
        QTest::newRow("legacy, IP") << int(Legacy) << 0;
        QTest::newRow("legacy, WINS 2") << int(Legacy) << 6;
        QTest::newRow("LX, disabled WINS 1") << int(Lx172) << 5;
    }
    void writeRejectsEmptyOctet()
    {
        QFETCH(int, index);
        QFETCH(int, row);
        sim::Printer &legacy = attachLegacy(true);
        sim::Printer &lx = attachLx(172, true);
        Page page;
        page.InitForm();
        page.select(index);
        page.octet(row, 2)->setText("");
        testsupport::MessageBoxAnswerer answerer;
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{c_badAddress});
        QVERIFY(legacy.requests().empty());
        QVERIFY(lx.requests().empty());
    }

    void legacyReadFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("texts");
        const QString connType = "获取打印机联网方式失败！";
        QTest::newRow("not attached") << "unplugged" << QStringList{connType};
        QTest::newRow("claim refused") << "refuseClaim" << QStringList{connType};
        QTest::newRow("never answers") << "never" << QStringList{connType};
        QTest::newRow("settings source in lower case") << "lowercase" << QStringList{"获取数据失败，请稍后重试！"};
        QTest::newRow("settings query unanswered") << "dropQuery" << QStringList{c_commFailed};
    }
    void legacyReadFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, texts);
        Page page;
        page.InitForm();
        page.source()->setCurrentIndex(1);
        page.setRows(c_newAddrs);
        if (fault != "unplugged") {
            sim::Printer &p = attachLegacy(true);
            sim::NetState &s = p.state<sim::NetState>();
            if (fault == "refuseClaim")
                p.faults().refuseClaim = true;
            else if (fault == "never")
                p.faults().reply = sim::Faults::Reply::Never;
            else if (fault == "lowercase")
                s.wifi.source = "dhcp";
            else if (fault == "dropQuery")
                s.answerSettingsQuery = false;
        }
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        QCOMPARE(answerer.texts(), texts);
        // The page keeps what it showed.
        QCOMPARE(page.rows(), c_newAddrs);
        QCOMPARE(page.source()->currentIndex(), 1);
        QCOMPARE(page.connectMode(), 0);
    }

    void lxReadFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("texts");
        const QString info = "获取打印机网络信息失败！";
        QTest::newRow("not attached") << "unplugged" << QStringList{c_connectFailed, info};
        QTest::newRow("claim refused") << "refuseClaim" << QStringList{c_connectFailed, info};
        QTest::newRow("write stalls") << "writeFail" << QStringList{c_commFailed, info};
        QTest::newRow("never answers") << "never" << QStringList{c_commFailed, info};
        QTest::newRow("bad CRC") << "badCrc" << QStringList{info};
        QTest::newRow("bad serial") << "badSerial" << QStringList{info};
    }
    void lxReadFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, texts);
        Page page;
        page.InitForm();
        page.select(Lx172);
        page.source()->setCurrentIndex(1);
        page.setRows(c_newAddrs);
        if (fault != "unplugged") {
            sim::Printer &p = attachLx(172, true);
            sim::Faults &f = p.faults();
            f.refuseClaim = fault == "refuseClaim";
            f.write = fault == "writeFail" ? sim::Faults::Write::Fail : sim::Faults::Write::Ok;
            f.reply = fault == "never" ? sim::Faults::Reply::Never : sim::Faults::Reply::Ok;
            f.badCrc = fault == "badCrc";
            f.badSerial = fault == "badSerial";
        }
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        QCOMPARE(answerer.texts(), texts);
        QCOMPARE(page.rows(), c_newAddrs);
        QCOMPARE(page.connectMode(), 0);
    }

    void writeFailures_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        for (int index : {int(Legacy), int(Lx172)}) {
            const QByteArray kind = index == Legacy ? "legacy, " : "LX, ";
            QTest::newRow(kind + "not attached") << index << "unplugged" << c_connectFailed;
            QTest::newRow(kind + "claim refused") << index << "refuseClaim" << c_connectFailed;
            QTest::newRow(kind + "detach refused") << index << "refuseDetach" << c_connectFailed;
            QTest::newRow(kind + "write stalls") << index << "writeFail" << c_commFailed;
            QTest::newRow(kind + "short write") << index << "writeShort" << c_commFailed;
            QTest::newRow(kind + "answer stalls") << index << "replyFail" << c_commFailed;
            QTest::newRow(kind + "never answers") << index << "never" << c_commFailed;
            // The answer to a write is not examined.
            QTest::newRow(kind + "bad CRC") << index << "badCrc" << c_setDone;
        }
    }
    void writeFailures()
    {
        QFETCH(int, index);
        QFETCH(QString, fault);
        QFETCH(QString, text);
        Page page;
        page.InitForm();
        page.select(index);
        if (fault != "unplugged") {
            sim::Printer &p = index == Legacy ? attachLegacy(true) : attachLx(172, true);
            sim::Faults &f = p.faults();
            f.refuseClaim = fault == "refuseClaim";
            f.refuseDetach = fault == "refuseDetach";
            f.write = fault == "writeFail"    ? sim::Faults::Write::Fail
                      : fault == "writeShort" ? sim::Faults::Write::Short
                                              : sim::Faults::Write::Ok;
            f.reply = fault == "replyFail" ? sim::Faults::Reply::Fail
                      : fault == "never"   ? sim::Faults::Reply::Never
                                           : sim::Faults::Reply::Ok;
            f.badCrc = fault == "badCrc";
        }
        testsupport::MessageBoxAnswerer answerer;
        page.setButton()->click();
        QCOMPARE(answerer.texts(), QStringList{text});
    }

    // The DOV exchanges log their failures; a failed connect mode query counts as Ethernet.
    void lxExchangeLogs_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("modeResult");
        QTest::addColumn<QString>("modeLog");
        QTest::addColumn<QString>("infoLog");
        QTest::newRow("never answers") << "never" << true << "Vovevi GetNetWorkCMode send and recv failed, ret = -7"
                                       << "";
        QTest::newRow("claim refused") << "refuseClaim" << true
                                       << "Vovevi GetNetWorkCMode send and recv failed, ret = -5"
                                       << "";
        QTest::newRow("bad CRC") << "badCrc" << false << "Connect mode check result failed."
                                 << "CheckResult failed: Invalid response data.";
        QTest::newRow("bad serial") << "badSerial" << false << "Connect mode check result failed."
                                    << "CheckResult failed: Invalid response data.";
    }
    void lxExchangeLogs()
    {
        QFETCH(QString, fault);
        QFETCH(bool, modeResult);
        QFETCH(QString, modeLog);
        QFETCH(QString, infoLog);
        sim::Printer &p = attachLx(172, true);
        const QString port = "usb://Zorvex/TQ-108?serial=LX172";
        Page page;
        page.InitForm();
        page.select(Lx172);
        testsupport::MessageBoxAnswerer answerer;
        page.getButton()->click();
        QCOMPARE(page.connectMode(), 1);

        p.faults().refuseClaim = fault == "refuseClaim";
        p.faults().reply = fault == "never" ? sim::Faults::Reply::Never : sim::Faults::Reply::Ok;
        p.faults().badCrc = fault == "badCrc";
        p.faults().badSerial = fault == "badSerial";
        SetLogEnable(true);
        QFile log(CurrentLogFileName());
        const qint64 from = QFileInfo(log).size();
        stIPInfo info;
        info.iConnectMode = 1;
        QCOMPARE(page.GetNetWorkCMode_LX(0x2C7E, 172, port, &info), modeResult);
        QCOMPARE(info.iConnectMode, 0);
        QCOMPARE(page.connectMode(), 0);
        unsigned char out[1024];
        int outLen = -1;
        QVERIFY(!page.CheckPrinterIPStatusUSB_LX(0x2C7E, 172, port, out, sizeof(out), &outLen));
        QCOMPARE(outLen, -1);
        QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(from));
        const QString text = QString::fromUtf8(log.readAll());
        SetLogEnable(false);
        QVERIFY2(text.contains("(../netform@"), qPrintable(text));
        QVERIFY2(text.contains("GetNetWorkCMode_LX) " + modeLog + "\n"), qPrintable(text));
        QVERIFY2(text.contains("CheckPrinterIPStatusUSB_LX) Try to send and recv usb data."), qPrintable(text));
        if (!infoLog.isEmpty())
            QVERIFY2(text.contains("CheckPrinterIPStatusUSB_LX) " + infoLog), qPrintable(text));
        // A transport failure of the information query is shown at once; a rejected answer only logged.
        QCOMPARE(answerer.texts().size(), infoLog.isEmpty() ? 1 : 0);
    }

    void showErrorMsg_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("-1") << -1 << "设备接口初始化失败！";
        for (int code = -5; code <= -2; ++code)
            QTest::newRow(qPrintable(QString::number(code))) << code << c_connectFailed;
        QTest::newRow("-6") << -6 << c_commFailed;
        QTest::newRow("-7") << -7 << c_commFailed;
        QTest::newRow("-9") << -9 << "未知错误！";
        QTest::newRow("0") << 0 << "未知错误！";
    }
    void showErrorMsg()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        Page page;
        testsupport::MessageBoxAnswerer answerer;
        page.showErrorMsg(static_cast<enLibUSBError>(code));
        QCOMPARE(answerer.texts(), QStringList{text});
        QCOMPARE(answerer.seen().first().buttons, QStringList{c_ok});
    }
};

QTEST_MAIN(TestNetFormUsb)
#include "tst_netform_usb.moc"
