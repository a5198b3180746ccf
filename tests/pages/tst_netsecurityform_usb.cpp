// Network security page: layout, refusal of catalogue printers by both buttons, and how a read's outcome is
// shown (the exchanges themselves are tested with the flows).
#include "sim/cmd_netsec.h"
#include "sim/testbed.h"

#include "core/models.h"
#include "flows/netsecflow.h"
#include "pages/netsecurityform.h"
#include "tests/support/printers.h"
#include "tests/support/fakeclock.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using sim::Bytes;

namespace {

constexpr int c_vid = 0x2C7E;
constexpr int c_pidK9 = 0; // the page's only product ID
const QString c_port = QStringLiteral("usb://Zorvex/K9?serial=SEC0");
const QString c_unsupported = QStringLiteral("不支持该打印机型号！");

QComboBox *netSecCombo(QWidget &page)
{
    return page.findChild<QComboBox *>(QStringLiteral("comboBoxNetSec"));
}

void click(QWidget &page, const char *name)
{
    page.findChild<QPushButton *>(QString::fromLatin1(name))->click();
}

// Command bytes 21-24 and the payload byte of a 29-byte request frame.
Bytes commandOf(const Bytes &rq)
{
    return rq.size() == 29 ? Bytes{rq[21], rq[22], rq[23], rq[24], rq[28]} : Bytes{};
}

} // namespace

class TestNetSecurityFormUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process
    testsupport::FakeClock m_clock;

private slots:
    void initTestCase() { testsupport::freshInstallPrefix(); }
    void cleanup() { m_tb.unplugAll(); }

    void layout()
    {
        NetSecurityForm page;
        QComboBox *combo = netSecCombo(page);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("关闭"));
        QCOMPARE(combo->itemText(1), QStringLiteral("开启"));
        QCOMPARE(combo->geometry(), QRect(150, 80, 120, 20));
        QCOMPARE(page.findChild<QPushButton *>("buttonGet")->geometry(), QRect(80, 110, 80, 26));
        QCOMPARE(page.findChild<QPushButton *>("buttonSet")->geometry(), QRect(240, 110, 80, 26));
        // No state is shown before one was read, and 设置 then sends nothing.
        QCOMPARE(combo->currentIndex(), -1);
        combo->setCurrentIndex(1);
        page.InitForm();
        QCOMPARE(combo->currentIndex(), -1);
    }

    // 设置 before a read sends nothing and asks for the read; once a read succeeded, 设置 goes on to the flow
    // (which refuses the catalogue model, as every printer of the catalogue is refused).
    void setAsksForARead()
    {
        testsupport::writePrinterList("[Main]\nCount=1\n[printer_0]\nName=K\nModel=QV TQ-101\nConnectType=1\n"
                                      "Port=\"usb://Zorvex/TQ-101?serial=SEC0\"\n");
        sim::Printer &p = m_tb.attach(c_vid, c_pidK9, "SEC0");
        p.state<sim::NetSecState>().state = 1;
        NetSecurityForm page;
        page.InitForm();
        testsupport::MessageBoxAnswerer boxes;
        click(page, "buttonSet");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请先读取网络安全防护状态！")});
        page.ShowReadResult(flow::readNetSecurityUsb(c_vid, c_pidK9, c_port));
        QCOMPARE(netSecCombo(page)->currentIndex(), 1);
        QCOMPARE(p.requests().size(), size_t(1)); // the read alone
        boxes.clear();
        click(page, "buttonSet");
        QCOMPARE(boxes.texts(), QStringList{c_unsupported});
    }

    // Every catalogue model is refused by both buttons before any exchange.
    void cataloguePrintersRefused()
    {
        QList<stPrinterInfo> printers;
        for (int i = 0; i < c_iModelCount; ++i) {
            const QString code = QString::fromLatin1(c_stModelInfoList[i].strModel);
            printers << testsupport::usbPrinter(QStringLiteral("P%1").arg(i), QString(),
                                                QStringLiteral("usb://Zorvex/%1?serial=S%2").arg(code).arg(i));
        }
        testsupport::writePrinterList(printers);
        sim::Printer &tq101 = m_tb.attach(c_vid, 0xA5, "S0");

        NetSecurityForm page;
        page.InitForm();
        testsupport::MessageBoxAnswerer boxes;
        for (int i = 0; i < c_iModelCount; ++i) {
            QComboBox *device = nullptr;
            for (QComboBox *c : page.findChildren<QComboBox *>())
                if (c != netSecCombo(page))
                    device = c;
            device->setCurrentIndex(i);
            boxes.clear();
            click(page, "buttonGet");
            netSecCombo(page)->setCurrentIndex(i % 2); // as if a state had been read
            click(page, "buttonSet");
            QCOMPARE(boxes.texts(), QStringList({c_unsupported, c_unsupported}));
        }
        QCOMPARE(tq101.requests().size(), size_t(0));
        QCOMPARE(tq101.claimCount(), 0);
    }

    void selectionChecks()
    {
        testsupport::writePrinterList({testsupport::netPrinter("N", "QV TQ-105", "127.0.0.1")});
        NetSecurityForm page;
        page.InitForm();
        testsupport::MessageBoxAnswerer boxes;
        click(page, "buttonGet");
        click(page, "buttonSet");
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("请选择通过USB连接的打印机进行操作！"),
                                             QStringLiteral("请选择通过USB连接的打印机进行操作！")}));

        testsupport::writePrinterList(QList<stPrinterInfo>());
        page.InitForm();
        boxes.clear();
        click(page, "buttonGet");
        click(page, "buttonSet");
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("请选择一个打印机进行操作！"),
                                             QStringLiteral("请选择一个打印机进行操作！")}));
    }

    // A read's outcome on the page: the state in the combo box, or one message and the combo box unchanged.
    void readResultShown_data()
    {
        QTest::addColumn<int>("stateByte");
        QTest::addColumn<bool>("badCrc");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("on") << 1 << false << 1 << QStringList();
        QTest::newRow("off") << 0 << false << 0 << QStringList();
        // Another value is not shown as "关闭": after a failed read the combo box shows no state.
        QTest::newRow("unknown state 5") << 5 << false << -1 << QStringList({"获取状态失败: 未知的防护状态0x05!"});
        QTest::newRow("wrong CRC") << 0 << true << -1 << QStringList({"获取状态失败: 返回消息格式校验不通过!"});
    }
    void readResultShown()
    {
        QFETCH(int, stateByte);
        QFETCH(bool, badCrc);
        QFETCH(int, index);
        QFETCH(QStringList, texts);
        sim::Printer &p = m_tb.attach(c_vid, c_pidK9, "SEC0");
        p.state<sim::NetSecState>().state = uint8_t(stateByte);
        p.faults().badCrc = badCrc;
        NetSecurityForm page;
        netSecCombo(page)->setCurrentIndex(1);
        testsupport::MessageBoxAnswerer boxes;
        page.ShowReadResult(flow::readNetSecurityUsb(c_vid, c_pidK9, c_port));
        QCOMPARE(netSecCombo(page)->currentIndex(), index);
        QCOMPARE(boxes.texts(), texts);
    }

    void writeFrameBuilder()
    {
        NetSecurityForm page;
        unsigned char out[64];
        int len = -1;
        stNetSec sec;
        sec.iNetSecStatus = 1;
        QCOMPARE(page.GenCmd_SetNetSec(sec, out, &len, sizeof(out)), 0); // switching on
        QCOMPARE(len, 29);
        QCOMPARE(commandOf(Bytes(out, out + len)), (Bytes{5, 0, 11, 2, 1}));
        sec.iNetSecStatus = 0;
        QCOMPARE(page.GenCmd_SetNetSec(sec, out, &len, sizeof(out)), 1); // switching off
        QCOMPARE(commandOf(Bytes(out, out + len)), (Bytes{5, 0, 11, 2, 0}));
        // A buffer too small for the frame is not written past.
        QCOMPARE(page.GenCmd_SetNetSec(sec, out, &len, 28), -1);
        QCOMPARE(len, 0);
    }
};

QTEST_MAIN(TestNetSecurityFormUsb)
#include "tst_netsecurityform_usb.moc"
