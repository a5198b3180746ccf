// Cleaning and alignment pages with USB printers: simulated printers through the real libusb.
#include "sim/cmd_cleanalign.h"
#include "sim/testbed.h"

#include "pages/alignmentform.h"
#include "pages/cleanform.h"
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

// Ids passed to Testbed::attach. The serials attached with them ("SERA", "SERB") match the serial
// parts of the first two ports in writeUsbPrinters.
constexpr int c_vid = 0x2C7E;
constexpr int c_pid101 = 0xA5; // TQ-101
constexpr int c_pid108 = 0xAC; // TQ-108

const QString c_cancel = QStringLiteral("取  消");
const QString c_cleanSent = QStringLiteral("清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。");
const QString c_alignSent = QStringLiteral("校准任务已发送，请查看打印机，在校准完成前，请勿执行其他动作。");

// The same frames as in the network tests, checked here against the requests each simulated USB
// printer logged.
const Bytes c_clean = testsupport::hexBytes("A5 00 07 50 E0 2E 02 01 01 01");
const Bytes c_reClean = testsupport::hexBytes("A5 00 08 50 E0 2E 02 01 01 12 02");
const Bytes c_alignPage = testsupport::hexBytes("A5 00 07 50 E0 2E 02 01 01 43");

// Two catalogue printers and one whose port names no catalogue model.
void writeUsbPrinters()
{
    using testsupport::usbPrinter;
    // Indexes 0 and 1 match the attached printers' ids and serials. Index 2's port names neither,
    // which gives the unsupported-model message in sendFailures.
    testsupport::writePrinterList({usbPrinter("A", "QV TQ-101", "usb://Zorvex/TQ-101?serial=SERA"),
                                   usbPrinter("B", "QV TQ-108", "usb://Zorvex/TQ-108?serial=SERB"),
                                   usbPrinter("C", "QV XX-900", "usb://Other/XX-900?serial=SERC")});
}

// With the default empty name, findChild matches any object name, so child<QComboBox>(page)
// returns a combo box of any name; these tests use it as the printer selector.
template <class T> T *child(QWidget &page, const QString &name = QString())
{
    T *w = page.findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

} // namespace

// Registers sim::Faults with Qt's metatype system so it can be held in a QVariant.
Q_DECLARE_METATYPE(sim::Faults)

class TestMaintPagesUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process
    testsupport::FakeClock m_clock;

private slots:
    // Runs once for the whole test case; each test attaches its own printers.
    void initTestCase()
    {
        testsupport::freshInstallPrefix();
        writeUsbPrinters();
    }
    // Unplugs every simulated printer after each test, so each attach() starts from an empty bus.
    void cleanup() { m_tb.unplugAll(); }

    void cleaningRepeatsUntilAnotherPrinterIsChosen()
    {
        // A and B match selector indexes 0 and 1 through their ids and serials.
        sim::Printer &a = m_tb.attach(c_vid, c_pid101, "SERA");
        sim::Printer &b = m_tb.attach(c_vid, c_pid108, "SERB");
        CleanForm page;
        page.InitForm();
        auto *button = child<QPushButton>(page, "buttonClean");
        testsupport::MessageBoxAnswerer boxes;

        button->click();
        button->click();
        // Two clicks on A give a first cleaning and then a re-cleaning, in that order.
        QCOMPARE(a.requests(), (std::vector<Bytes>{c_clean, c_reClean}));
        // Questions and notices alternate, so indexes 1 and 3 hold the two sent notices.
        QCOMPARE(boxes.texts().at(1), c_cleanSent);
        QCOMPARE(boxes.texts().at(3), c_cleanSent);
        QCOMPARE(button->text(), QStringLiteral("重新清洗"));

        // Switching to B resets the button. B then gets a first cleaning, and A's log stays at its
        // two requests.
        child<QComboBox>(page)->setCurrentIndex(1);
        QCOMPARE(button->text(), QStringLiteral("清洗"));
        button->click();
        QCOMPARE(b.requests(), std::vector<Bytes>{c_clean});
        QCOMPARE(b.state<sim::MaintState>().jobs, std::vector<Job>{Job::Clean});
        QCOMPARE(a.requests().size(), size_t(2));
    }

    // Cancelling the first box on either page sends nothing.
    void cancelSendsNothing()
    {
        sim::Printer &a = m_tb.attach(c_vid, c_pid101, "SERA");
        CleanForm page;
        page.InitForm();
        testsupport::MessageBoxAnswerer boxes;
        boxes.queueAnswer(c_cancel);
        child<QPushButton>(page, "buttonClean")->click();
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(a.requests().size(), size_t(0));
        // claimCount 0 shows that cancelling the question ends the action before the printer's
        // interface is claimed.
        QCOMPARE(a.claimCount(), 0);

        AlignmentForm align;
        align.InitForm();
        boxes.clear();
        boxes.queueAnswer(c_cancel);
        child<QPushButton>(align, "buttonPrint")->click();
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(a.requests().size(), size_t(0));
        QVERIFY(!child<QPushButton>(align, "buttonPrint")->isHidden());
    }

    void noPrinterSelected()
    {
        // The pages fill their selectors from an empty list. The full list is then written back
        // for later tests, but these pages already ran InitForm, so their selectors stay empty.
        testsupport::writePrinterList(QList<stPrinterInfo>());
        CleanForm page;
        page.InitForm();
        AlignmentForm align;
        align.InitForm();
        writeUsbPrinters();
        testsupport::MessageBoxAnswerer boxes;
        child<QPushButton>(page, "buttonClean")->click();
        child<QPushButton>(align, "buttonPrint")->click();
        // Both pages stop at the same message, and no question comes before it.
        QCOMPARE(boxes.texts(), (QStringList() << QStringLiteral("请选择一个打印机进行操作！")
                                               << QStringLiteral("请选择一个打印机进行操作！")));
    }

    // Failures show one message after the question and leave the page as it was; a job that reached the printer
    // moves the page on. (Each transport result's outcome is tested with the flows.)
    void sendFailures_data()
    {
        // printerIndex is the selector entry, attached says whether printer A is on the bus, fault
        // is a value of the enum below, and text is the expected second message, or empty when the
        // job counts as sent.
        QTest::addColumn<int>("printerIndex");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("text");
        // This local enum numbers None, WriteFail and ReplyFail 0, 1 and 2; sendFailures compares
        // the fetched int against 1 and 2.
        enum
        {
            None,
            WriteFail,
            ReplyFail
        };
        QTest::newRow("port names no model") << 2 << false << int(None) << "不支持该打印机型号！";
        // Index 0 is listed in the printer list, but nothing is attached for it.
        QTest::newRow("printer not on the bus") << 0 << false << int(None) << "打印机未连接，请检查USB线和打印机电源！";
        QTest::newRow("write fails: -6") << 0 << true << int(WriteFail)
                                         << "与打印机通信失败，请检查打印机状态并重新尝试！";
        // A reply fault still counts as sent: the empty text picks the sent-notice branch of every
        // check.
        QTest::newRow("read stalls: -7 counts as sent") << 0 << true << int(ReplyFail) << QString();
    }
    void sendFailures()
    {
        QFETCH(int, printerIndex);
        QFETCH(bool, attached);
        QFETCH(int, fault);
        QFETCH(QString, text);
        if (attached) {
            sim::Printer &p = m_tb.attach(c_vid, c_pid101, "SERA");
            p.faults().write = fault == 1 ? sim::Faults::Write::Fail : sim::Faults::Write::Ok;
            p.faults().reply = fault == 2 ? sim::Faults::Reply::Fail : sim::Faults::Reply::Ok;
        }
        // An empty expected text means the job was taken as sent: cleaning offers re-cleaning, and
        // alignment reaches step 2.
        const bool sent = text.isEmpty();
        testsupport::MessageBoxAnswerer boxes;

        CleanForm clean;
        clean.InitForm();
        child<QComboBox>(clean)->setCurrentIndex(printerIndex);
        child<QPushButton>(clean, "buttonClean")->click();
        // There are always two boxes: the question, then either the failure message or the sent
        // notice.
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(boxes.texts().last(), sent ? c_cleanSent : text);
        QCOMPARE(child<QPushButton>(clean, "buttonClean")->text(),
                 sent ? QStringLiteral("重新清洗") : QStringLiteral("清洗"));

        AlignmentForm align;
        align.InitForm();
        child<QComboBox>(align)->setCurrentIndex(printerIndex);
        boxes.clear();
        child<QPushButton>(align, "buttonPrint")->click();
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(boxes.texts().last(), sent ? c_alignSent : text);
        // Finish is shown only when the page went on to step 2; a hidden finish button means step
        // 1.
        QCOMPARE(child<QPushButton>(align, "buttonFinish")->isHidden(), !sent);
    }

    void alignmentFailureKeepsStepTwo()
    {
        sim::Printer &a = m_tb.attach(c_vid, c_pid101, "SERA");
        AlignmentForm page;
        page.InitForm();
        testsupport::MessageBoxAnswerer boxes;
        child<QPushButton>(page, "buttonPrint")->click();
        QVERIFY(!child<QPushButton>(page, "buttonFinish")->isHidden());
        for (int row = 1; row <= 7; ++row)
            QVERIFY(!child<QSpinBox>(page, QStringLiteral("spinBoxValue%1").arg(row))->isHidden());

        // Only the first and last rows are changed; the other five stay at 0.
        child<QSpinBox>(page, "spinBoxValue1")->setValue(-6);
        child<QSpinBox>(page, "spinBoxValue7")->setValue(6);
        // The fault is set after print has succeeded, so only the finishing write fails.
        a.faults().write = sim::Faults::Write::Fail;
        boxes.clear();
        child<QPushButton>(page, "buttonFinish")->click();
        // A failed finish shows one box with no question first. Step 2 is kept, along with the
        // typed values and the disabled selector.
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试！")}));
        QVERIFY(!child<QPushButton>(page, "buttonFinish")->isHidden());
        QCOMPARE(child<QSpinBox>(page, "spinBoxValue1")->value(), -6);
        QCOMPARE(child<QSpinBox>(page, "spinBoxValue7")->value(), 6);
        QVERIFY(!child<QComboBox>(page)->isEnabled());

        // Sending again once the printer works.
        a.clearFaults();
        // clear() lets the compare below see only the second finish.
        boxes.clear();
        child<QPushButton>(page, "buttonFinish")->click();
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("已完成校准。")}));
        // lastRequest is the finishing write that was just sent.
        const Bytes sent = a.lastRequest();
        QCOMPARE(sent.size(), size_t(39));
        // Bytes 11 to 14 and 35 to 38 of the 39-byte frame are compared with fixed bytes, for the
        // values -6 and 6 set in the first and last rows.
        QCOMPARE(Bytes(sent.begin() + 11, sent.begin() + 15), testsupport::hexBytes("FF FF FF D0"));
        QCOMPARE(Bytes(sent.begin() + 35, sent.end()), testsupport::hexBytes("00 00 0C 00"));
        // The simulator's view of the values: -6 in row 1, 6 in row 7 and 0 in every other row.
        QCOMPARE(a.state<sim::MaintState>().alignment, (std::array<int, 7>{-6, 0, 0, 0, 0, 0, 6}));
        // A successful finish returns to step 1 and enables the selector again.
        QVERIFY(child<QPushButton>(page, "buttonFinish")->isHidden());
        QVERIFY(child<QComboBox>(page)->isEnabled());
    }

    // Leaving the page in step 2 and coming back returns to step 1; the values start at 0 again.
    void reEnteringReturnsToStepOne()
    {
        // The attached printer lets print succeed, so the page really is in step 2 before
        // InitForm.
        m_tb.attach(c_vid, c_pid101, "SERA");
        AlignmentForm page;
        page.InitForm();
        testsupport::MessageBoxAnswerer boxes;
        child<QPushButton>(page, "buttonPrint")->click();
        child<QSpinBox>(page, "spinBoxValue3")->setValue(4);
        // InitForm while in step 2 brings the page back to step 1.
        page.InitForm();
        QVERIFY(!child<QPushButton>(page, "buttonPrint")->isHidden());
        QVERIFY(child<QSpinBox>(page, "spinBoxValue3")->isHidden());
        QVERIFY(child<QComboBox>(page)->isEnabled());
        child<QPushButton>(page, "buttonPrint")->click();
        // Printing again reaches step 2 with value 3 back at 0, not the 4 set before.
        QCOMPARE(child<QSpinBox>(page, "spinBoxValue3")->value(), 0);
    }
};

QTEST_MAIN(TestMaintPagesUsb)
#include "tst_maintpages_usb.moc"
