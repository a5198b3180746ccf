// Network security page: refusal of catalogue printers, and the read and write exchanges with a simulated
// printer of product ID 0 (the only product ID the page serves).
#include "sim/cmd_netsec.h"
#include "sim/testbed.h"

#include "core/models.h"
#include "pages/netsecurityform.h"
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
        combo->setCurrentIndex(1);
        page.InitForm();
        QCOMPARE(combo->currentIndex(), 0);
    }

    // Every catalogue model, and a port that names none, is refused by both buttons before any exchange.
    void catalogueAndUnknownPrintersRefused()
    {
        QByteArray ini = "[Main]\nCount=" + QByteArray::number(c_iModelCount + 1) + "\n";
        for (int i = 0; i <= c_iModelCount; ++i) {
            const QByteArray code = i < c_iModelCount ? QByteArray(c_stModelInfoList[i].strModel) : "XX-900";
            ini += "[printer_" + QByteArray::number(i) + "]\nName=P" + QByteArray::number(i) +
                   "\nConnectType=1\nPort=\"usb://Zorvex/" + code + "?serial=S" + QByteArray::number(i) + "\"\n";
        }
        testsupport::writePrinterList(ini);
        sim::Printer &tq101 = m_tb.attach(c_vid, 0xA5, "S0");

        NetSecurityForm page;
        page.InitForm();
        testsupport::MessageBoxAnswerer boxes;
        for (int i = 0; i <= c_iModelCount; ++i) {
            QComboBox *device = nullptr;
            for (QComboBox *c : page.findChildren<QComboBox *>())
                if (c != netSecCombo(page))
                    device = c;
            device->setCurrentIndex(i);
            netSecCombo(page)->setCurrentIndex(i % 2);
            boxes.clear();
            click(page, "buttonGet");
            click(page, "buttonSet");
            QCOMPARE(boxes.texts(), QStringList({c_unsupported, c_unsupported}));
        }
        QCOMPARE(tq101.requests().size(), size_t(0));
        QCOMPARE(tq101.claimCount(), 0);
    }

    void selectionChecks()
    {
        testsupport::writePrinterList("[Main]\nCount=1\n[printer_0]\nName=N\nModel=QV TQ-105\nConnectType=2\n"
                                      "Port=127.0.0.1\n");
        NetSecurityForm page;
        page.InitForm();
        testsupport::MessageBoxAnswerer boxes;
        click(page, "buttonGet");
        click(page, "buttonSet");
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("请选择通过USB连接的打印机进行操作！"),
                                             QStringLiteral("请选择通过USB连接的打印机进行操作！")}));

        testsupport::writePrinterList("[Main]\nCount=0\n");
        page.InitForm();
        boxes.clear();
        click(page, "buttonGet");
        click(page, "buttonSet");
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("请选择一个打印机进行操作！"),
                                             QStringLiteral("请选择一个打印机进行操作！")}));
    }

    void readState_data()
    {
        QTest::addColumn<int>("stateByte");
        QTest::addColumn<int>("index");
        QTest::newRow("on") << 1 << 1;
        QTest::newRow("off") << 0 << 0;
        QTest::newRow("5 shows off") << 5 << 0;
    }
    void readState()
    {
        QFETCH(int, stateByte);
        QFETCH(int, index);
        sim::Printer &p = m_tb.attach(c_vid, c_pidK9, "SEC0");
        p.state<sim::NetSecState>().state = uint8_t(stateByte);
        NetSecurityForm page;
        testsupport::MessageBoxAnswerer boxes;

        unsigned char out[16] = {};
        int outLen = 0;
        QCOMPARE(page.CheckNetSecStatusUSB(c_vid, c_pidK9, c_port, out, &outLen, sizeof(out)), 0);
        QCOMPARE(outLen, 1);
        QCOMPARE(int(out[0]), stateByte);
        QCOMPARE(commandOf(p.lastRequest()), (Bytes{5, 0, 11, 1, 0}));

        netSecCombo(page)->setCurrentIndex(1 - index);
        page.GetNetSecUSB(c_vid, c_pidK9, c_port);
        QCOMPARE(netSecCombo(page)->currentIndex(), index);
        QCOMPARE(netSecCombo(page)->currentText(), index ? QStringLiteral("开启") : QStringLiteral("关闭"));
        QCOMPARE(boxes.texts(), QStringList());
    }

    void readFailures_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("no printer: -2") << 0 << 1 << "连接打印机失败，请检查连接状态！";
        QTest::newRow("read fails: -7") << 1 << 1 << "与打印机通信失败，请检查打印机状态并重新尝试！";
        QTest::newRow("wrong CRC") << 2 << 2 << "获取状态失败: 返回消息格式校验不通过!";
        QTest::newRow("wrong serial") << 3 << 2 << "获取状态失败: 返回消息格式校验不通过!";
        QTest::newRow("return value 3") << 4 << 2 << "获取状态失败: 返回消息格式校验不通过!";
        QTest::newRow("no data part") << 5 << 3 << "获取状态失败: DOV指令返回消息数据获取失败!";
    }
    void readFailures()
    {
        QFETCH(int, failure);
        QFETCH(int, result);
        QFETCH(QString, text);
        if (failure > 0) {
            sim::Printer &p = m_tb.attach(c_vid, c_pidK9, "SEC0");
            auto &s = p.state<sim::NetSecState>();
            s.state = 1;
            p.faults().reply = failure == 1 ? sim::Faults::Reply::Fail : sim::Faults::Reply::Ok;
            p.faults().badCrc = failure == 2;
            p.faults().badSerial = failure == 3;
            s.readResult = failure == 4 ? 3 : 0;
            s.readWithoutData = failure == 5;
        }
        NetSecurityForm page;
        testsupport::MessageBoxAnswerer boxes;
        unsigned char out[16] = {};
        int outLen = -1;
        QCOMPARE(page.CheckNetSecStatusUSB(c_vid, c_pidK9, c_port, out, &outLen, sizeof(out)), result);
        QCOMPARE(outLen, -1);
        // Only a transport failure shows its message inside the read.
        QCOMPARE(boxes.texts(), result == 1 ? QStringList({text}) : QStringList());

        // The flow shows exactly one message and leaves the combo box alone.
        boxes.clear();
        netSecCombo(page)->setCurrentIndex(0);
        page.GetNetSecUSB(c_vid, c_pidK9, c_port);
        QCOMPARE(boxes.texts(), QStringList({text}));
        QCOMPARE(netSecCombo(page)->currentIndex(), 0);
    }

    void write_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("writeResult");
        QTest::addColumn<QByteArray>("rawAnswer");
        QTest::addColumn<bool>("badCrc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stateAfter");
        const QByteArray none;
        QTest::newRow("switch on") << 1 << 0 << none << false << "网络安全防护开启成功，打印机网络已关闭!" << 1;
        QTest::newRow("switch off") << 0 << 0 << none << false << "网络安全防护关闭,打印机网络可开启!" << 0;
        QTest::newRow("refused 0x05") << 1 << 5 << none << false << "设置失败！返回数据：0X5" << 0;
        QTest::newRow("refused 0x1a") << 0 << 0x1A << none << false << "设置失败！返回数据：0X1A" << 1;
        QTest::newRow("answer of 28 bytes")
            << 1 << 0 << QByteArray("KWFR").leftJustified(28, '\0') << false << "返回消息长度错误!" << 1;
        QTest::newRow("wrong magic") << 1 << 0 << QByteArray("KWFX").leftJustified(29, '\0') << false
                                     << "返回消息格式校验不通过!" << 1;
        QTest::newRow("wrong CRC accepted") << 1 << 0 << none << true << "网络安全防护开启成功，打印机网络已关闭!" << 1;
    }
    void write()
    {
        QFETCH(int, index);
        QFETCH(int, writeResult);
        QFETCH(QByteArray, rawAnswer);
        QFETCH(bool, badCrc);
        QFETCH(QString, text);
        QFETCH(int, stateAfter);
        sim::Printer &p = m_tb.attach(c_vid, c_pidK9, "SEC0");
        auto &s = p.state<sim::NetSecState>();
        s.state = uint8_t(1 - index); // the printer starts in the other state
        s.writeResult = uint8_t(writeResult);
        s.writeAnswerRaw = Bytes(rawAnswer.begin(), rawAnswer.end());
        p.faults().badCrc = badCrc;

        NetSecurityForm page;
        netSecCombo(page)->setCurrentIndex(index);
        stNetSec sec;
        QVERIFY(page.GetSheetInfo(&sec));
        testsupport::MessageBoxAnswerer boxes;
        page.SetNetSecUSB(c_vid, c_pidK9, c_port, sec);
        QCOMPARE(boxes.texts(), QStringList({text}));
        QCOMPARE(commandOf(p.lastRequest()), (Bytes{5, 0, 11, 2, uint8_t(index)}));
        QCOMPARE(int(s.state), stateAfter);
    }

    void writeTransportFailure()
    {
        sim::Printer &p = m_tb.attach(c_vid, c_pidK9, "SEC0");
        p.faults().write = sim::Faults::Write::Fail;
        NetSecurityForm page;
        testsupport::MessageBoxAnswerer boxes;
        stNetSec sec;
        sec.iNetSecStatus = 1;
        page.SetNetSecUSB(c_vid, c_pidK9, c_port, sec);
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试！")}));
        QCOMPARE(p.state<sim::NetSecState>().writes, 0);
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
