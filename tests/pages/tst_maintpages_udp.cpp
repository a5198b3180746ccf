// Cleaning and alignment pages with a network printer: the simulated printer on 127.0.0.1:9300.
#include "pages/alignmentform.h"
#include "pages/cleanform.h"
#include "sim/cmd_cleanalign.h"
#include "sim/udp_printer.h"
#include "tests/support/printers.h"
#include "tests/support/fakeclock.h"
#include "tests/support/hexbytes.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using sim::Bytes;
using Job = sim::MaintState::Job;

namespace {

// Dialog button texts, inner spaces included, compared exactly with the button texts the answerer
// records.
const QString c_ok = QStringLiteral("确  定");
const QString c_cancel = QStringLiteral("取  消");
const QString c_connectFailed = QStringLiteral("连接打印机失败，请检查连接状态！");

// Frames the pages are expected to send, compared byte for byte with what the simulated printer
// logged.
const Bytes c_clean = testsupport::hexBytes("A5 00 07 50 E0 2E 02 01 01 01");
const Bytes c_reClean = testsupport::hexBytes("A5 00 08 50 E0 2E 02 01 01 12 02");
const Bytes c_alignPage = testsupport::hexBytes("A5 00 07 50 E0 2E 02 01 01 43");

// Two network printers at the simulated printer's address and one with an address no socket accepts.
void writeNetworkPrinters()
{
    using testsupport::netPrinter;
    // Selector indexes follow this order. Indexes 0 and 1 both reach the simulator on 127.0.0.1.
    // Index 2 has 300 as its first octet, which is above 255, so no socket can connect to it.
    testsupport::writePrinterList({netPrinter("Net-A", "QV TQ-105", "127.0.0.1"),
                                   netPrinter("Net-B", "QV TQ-101", "127.0.0.1"),
                                   netPrinter("Net-Bad", "QV TQ-101", "300.1.1.1")});
}

// The same child lookup as in the other page tests, here taking a Latin-1 name; qFatal ends the
// run if the widget is missing.
template <class T> T *child(QWidget &page, const char *name)
{
    T *w = page.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

} // namespace

class TestMaintPagesUdp : public QObject
{
    Q_OBJECT

    sim::UdpPrinter m_net;
    testsupport::FakeClock m_clock;

private slots:
    // Runs once. The printer list and the simulator's socket serve every test, so start() has to
    // succeed here before any click.
    void initTestCase()
    {
        testsupport::freshInstallPrefix();
        writeNetworkPrinters();
        QVERIFY(m_net.start());
    }
    // Runs before each test: answers are turned back on, the received log is emptied and the
    // maintenance state is reset, so each test's received() and jobs begin empty.
    void init()
    {
        m_net.setSilent(false);
        m_net.clearReceived();
        m_net.printer().state<sim::MaintState>() = sim::MaintState();
    }

    // Job trace: clean, re-clean, re-clean, then another printer gives clean, re-clean, then
    // InitForm gives clean. That is the six jobs checked at the end.
    void cleaningRepeatsUntilAnotherPrinterIsChosen()
    {
        CleanForm page;
        page.InitForm();
        auto *button = child<QPushButton>(page, "buttonClean");
        testsupport::MessageBoxAnswerer boxes;

        button->click();
        // Each accepted click brings up two boxes: the question first, then the notice that the
        // job was sent.
        QCOMPARE(boxes.texts(),
                 QStringList({QStringLiteral("清洁前请确认打印机电源已打开并与计算机已连接，在纸盒放入A4或"
                                             "Letter尺寸的普通纸"),
                              QStringLiteral("清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。")}));
        QCOMPARE(boxes.seen().first().buttons, QStringList({c_ok, c_cancel}));
        QCOMPARE(m_net.received(), std::vector<Bytes>{c_clean});
        // After one cleaning has been sent, the button switches to re-cleaning, and the next
        // clicks send the longer re-clean frame.
        QCOMPARE(button->text(), QStringLiteral("重新清洗"));

        button->click();
        button->click();
        QCOMPARE(m_net.received(), (std::vector<Bytes>{c_clean, c_reClean, c_reClean}));

        // Another printer: first cleaning again.
        child<QComboBox>(page, "comboBoxDevice")->setCurrentIndex(1);
        // Index 1 has the same address but is another selector entry, and choosing it resets the
        // button even though frames still reach the same simulator.
        QCOMPARE(button->text(), QStringLiteral("清洗"));
        button->click();
        QCOMPARE(m_net.lastReceived(), c_clean);

        // Coming back to the page starts over too.
        button->click();
        QCOMPARE(m_net.lastReceived(), c_reClean);
        page.InitForm();
        QCOMPARE(button->text(), QStringLiteral("清洗"));
        button->click();
        QCOMPARE(m_net.lastReceived(), c_clean);
        QCOMPARE(m_net.printer().state<sim::MaintState>().jobs,
                 (std::vector<Job>{Job::Clean, Job::ReClean, Job::ReClean, Job::Clean, Job::ReClean, Job::Clean}));
    }

    // Cancel is queued for the first box, so the click ends at the question: nothing is sent and
    // the button keeps its first text.
    void cancelSendsNothing()
    {
        CleanForm page;
        page.InitForm();
        testsupport::MessageBoxAnswerer boxes;
        boxes.queueAnswer(c_cancel);
        child<QPushButton>(page, "buttonClean")->click();
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(m_net.received().size(), size_t(0));
        QCOMPARE(child<QPushButton>(page, "buttonClean")->text(), QStringLiteral("清洗"));
    }

    void unreachableAddressFails()
    {
        CleanForm page;
        page.InitForm();
        // Index 2 is the entry whose address no socket accepts.
        child<QComboBox>(page, "comboBoxDevice")->setCurrentIndex(2);
        testsupport::MessageBoxAnswerer boxes;
        child<QPushButton>(page, "buttonClean")->click();
        // The question and then the connection failure; no sent notice follows.
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(boxes.texts().last(), c_connectFailed);
        QCOMPARE(child<QPushButton>(page, "buttonClean")->text(), QStringLiteral("清洗"));

        AlignmentForm align;
        align.InitForm();
        child<QComboBox>(align, "comboBoxDevice")->setCurrentIndex(2);
        // clear() empties what was seen, so last() below is the alignment page's own box.
        boxes.clear();
        child<QPushButton>(align, "buttonPrint")->click();
        QCOMPARE(boxes.texts().last(), c_connectFailed);
        // The print button still shown means the page stayed in step 1.
        QVERIFY(!child<QPushButton>(align, "buttonPrint")->isHidden());
        QCOMPARE(m_net.received().size(), size_t(0));
    }

    // The product waits its 2 s for the answer; a printer that sends none may never have got the command: the
    // page says so and stays as it was.
    void silentPrinterIsNoAnswer()
    {
        // setSilent keeps the simulator receiving but stops its answers; init() turns answers back
        // on for the next test.
        m_net.setSilent(true);
        const QString noAnswer = QStringLiteral("打印机无应答，请检查打印机是否开机并已连接网络！");
        CleanForm page;
        page.InitForm();
        testsupport::MessageBoxAnswerer boxes;
        child<QPushButton>(page, "buttonClean")->click();
        QCOMPARE(boxes.texts().last(), noAnswer);
        // The frame did arrive, so the no-answer message comes from the missing reply and not from
        // a failed send.
        QCOMPARE(m_net.received(), std::vector<Bytes>{c_clean});
        QCOMPARE(m_net.answersSent(), 0);
        // The button keeps its first text, so the next click sends a first cleaning again.
        QCOMPARE(child<QPushButton>(page, "buttonClean")->text(), QStringLiteral("清洗"));

        AlignmentForm align;
        align.InitForm();
        boxes.clear();
        child<QPushButton>(align, "buttonPrint")->click();
        QCOMPARE(boxes.texts().last(), noAnswer);
        QVERIFY(!child<QPushButton>(align, "buttonPrint")->isHidden());
    }

    // Print sends the page request and moves to step 2; finish sends the seven values and returns
    // to step 1.
    void alignmentInTwoSteps()
    {
        AlignmentForm page;
        page.InitForm();
        auto *print = child<QPushButton>(page, "buttonPrint");
        auto *finish = child<QPushButton>(page, "buttonFinish");
        testsupport::MessageBoxAnswerer boxes;

        print->click();
        QCOMPARE(boxes.texts(),
                 QStringList(
                     {QStringLiteral("校准前请确认打印机电源已打开并与计算机已连接，在纸盒放入A4或Letter尺寸的普通纸"),
                      QStringLiteral("校准任务已发送，请查看打印机，在校准完成前，请勿执行其他动作。")}));
        QCOMPARE(m_net.received(), std::vector<Bytes>{c_alignPage});
        QVERIFY(print->isHidden());
        QVERIFY(!finish->isHidden());
        // Step 2 disables the printer selector until finishing enables it again below.
        QVERIFY(!child<QComboBox>(page, "comboBoxDevice")->isEnabled());

        // One value per row, covering both ends of the -6..6 range as well as 0.
        const int values[7] = {-6, 6, -1, 0, 3, -2, 5};
        for (int row = 0; row < 7; ++row) {
            auto *spin = child<QSpinBox>(page, qPrintable(QStringLiteral("spinBoxValue%1").arg(row + 1)));
            // Every spin box starts at 0 when step 2 begins.
            QCOMPARE(spin->value(), 0);
            spin->setValue(values[row]);
        }
        boxes.clear();
        finish->click();
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("已完成校准。")})); // no question asked
        const sim::MaintState &s = m_net.printer().state<sim::MaintState>();
        // The simulator counted exactly one alignment and read the seven values back in row order.
        QCOMPARE(s.alignmentCount, 1);
        QCOMPARE(s.alignment, (std::array<int, 7>{-6, 6, -1, 0, 3, -2, 5}));
        // The finishing frame is 39 bytes long, against 10 bytes for the page request checked
        // earlier.
        QCOMPARE(m_net.lastReceived().size(), size_t(39));
        // Back in step 1: print shown, finish hidden, selector enabled.
        QVERIFY(!print->isHidden());
        QVERIFY(finish->isHidden());
        QVERIFY(child<QComboBox>(page, "comboBoxDevice")->isEnabled());
    }
};

QTEST_MAIN(TestMaintPagesUdp)
#include "tst_maintpages_udp.moc"
