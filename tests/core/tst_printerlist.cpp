/*
 * Tests of reading the driver's printer list through BaseForm::GetPrinterInfo, and of the BaseForm
 * page around it: the printer selector, message boxes, the back button and the IP check. init
 * gives each test a fresh install prefix, so a test starts with no list unless it writes one with
 * writePrinterList. ProbeForm subclasses BaseForm and records the index and list size at each
 * selector change. Those records show the order in which the list and the combo box are refilled.
 */
#include "core/ui/baseform.h"
#include "core/netutil.h"
#include "core/printerinfo.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

namespace {
// A page that records what the selector reports while it is refilled.
class ProbeForm : public BaseForm
{
public:
    // Each call refills the selector from the list file currently on disk.
    void InitForm() override { RefreshDeviceCombobox(); }
    QList<int> indexes;
    QList<int> listSizes;
    QComboBox *combo() const { return m_pComboBoxDevice; }
    bool selected(stPrinterInfo &info) { return GetSelectedPrinter(info); }

protected:
    // Runs at every selector change. Recording m_listPrinterInfo's size at that moment shows
    // whether the list had already been replaced when the combo box changed.
    void OnComboBoxDeviceChanged(int index) override
    {
        indexes << index;
        listSizes << m_listPrinterInfo.size();
    }
};
} // namespace

// Reading the driver's installed-printer list and the page base around it.
class TestPrinterList : public QObject
{
    Q_OBJECT

private slots:
    void init() { testsupport::freshInstallPrefix(); }

    // With no list file under the fresh prefix, the result is an empty list.
    void missingFile() { QVERIFY(BaseForm::GetPrinterInfo().isEmpty()); }

    void readsGroupsUpToCount_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("types");
        // There are three groups, but the Count key in [Main] decides how many are read, not the
        // number of groups present.
        const QByteArray groups = "[printer_0]\nName=a\nConnectType=1\nPort=usb://x/TQ-101?serial=1\n"
                                  "[printer_1]\nName=b\nConnectType=2\nPort=10.0.0.1\n"
                                  "[printer_2]\nName=c\nConnectType=1\n";
        QTest::newRow("count 2 ignores printer_2")
            << "[Main]\nCount=2\n" + groups << QStringList{"a", "b"} << QList<int>{1, 2};
        // Count 4 reads printer_0 through printer_3. printer_3 is absent, so its record has an
        // empty name and ConnectType 0. printer_2's missing Port does not stop it being read.
        QTest::newRow("count past the groups gives empty records")
            << "[Main]\nCount=4\n" + groups << QStringList{"a", "b", "c", ""} << QList<int>{1, 2, 1, 0};
        QTest::newRow("count 0") << "[Main]\nCount=0\n" + groups << QStringList{} << QList<int>{};
        // A count of zero, a negative count, a non-numeric count or a missing [Main] group all
        // give an empty list.
        QTest::newRow("negative count") << "[Main]\nCount=-3\n" + groups << QStringList{} << QList<int>{};
        QTest::newRow("count not a number") << "[Main]\nCount=two\n" + groups << QStringList{} << QList<int>{};
        QTest::newRow("no Main group") << groups << QStringList{} << QList<int>{};
        QTest::newRow("ConnectType not a number")
            << QByteArray("[Main]\nCount=1\n[printer_0]\nName=x\nConnectType=usb\n") << QStringList{"x"}
            << QList<int>{0};
        QTest::newRow("UTF-8 name") << QByteArray("[Main]\nCount=1\n[printer_0]\nName=打印机一\nConnectType=1\n")
                                    << QStringList{"打印机一"} << QList<int>{1};
        // A serialised value is never decoded (nested variant lists once overflowed the stack): it reads as
        // missing, the rest of the list reads.
        QByteArray nested = "@Variant(";
        // Repeats the same fragment until the value passes 1,000,000 bytes.
        while (nested.size() < 1000 * 1000)
            nested += "\\0\\0\\0\\t\\0\\0\\0\\0\\x1";
        QTest::newRow("nested variant name")
            << "[Main]\nCount=2\n[printer_0]\nName=" + nested + ")\nConnectType=1\n[printer_1]\nName=b\n"
            << QStringList{"", "b"} << QList<int>{1, 0};
        // A Count stored as a serialised value is treated like a non-number, so nothing is listed.
        QTest::newRow("variant count") << QByteArray("[Main]\nCount=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n") + groups
                                       << QStringList{} << QList<int>{};
    }
    void readsGroupsUpToCount()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, types);
        testsupport::writePrinterList(ini);
        const QList<stPrinterInfo> list = BaseForm::GetPrinterInfo();
        QStringList gotNames;
        QList<int> gotTypes;
        for (const stPrinterInfo &info : list) {
            gotNames << info.Name;
            gotTypes << info.ConnectType;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotTypes, types);
    }

    void hugeCountIsBounded()
    {
        // A Count of 2,000,000,000 must finish within 5 seconds and yield between 1 and 99
        // records, the first being printer_0's.
        testsupport::writePrinterList("[Main]\nCount=2000000000\n[printer_0]\nName=a\n");
        QElapsedTimer timer;
        timer.start();
        const QList<stPrinterInfo> list = BaseForm::GetPrinterInfo();
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(list.size() >= 1 && list.size() < 100);
        QCOMPARE(list.first().Name, QStringLiteral("a"));
    }

    // The list lies in the shared prefix: whatever is planted at its name lists nothing, at once, and a link's
    // target is never read.
    void plantedListIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link") << "link";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("writable by others") << "0666";
    }
    void plantedListIsRefused()
    {
        QFETCH(QString, kind);
        testsupport::writePrinterList("[Main]\nCount=1\n[printer_0]\nName=a\n");
        const QString path = zorvex::printerListPath();
        // 0x6666 in QFileDevice::Permissions is read and write for owner, user, group and others,
        // which makes the list writable by others.
        if (kind == "0666") {
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
        } else {
            // The real list is moved aside and its name reused for the plant, so a link would
            // point at a valid list that must still not be read.
            const QString elsewhere = path + ".elsewhere";
            QVERIFY(QFile::rename(path, elsewhere));
            if (kind == "link")
                QVERIFY(QFile::link(elsewhere, path));
            else
                QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0644), 0);
        }
        QElapsedTimer timer;
        timer.start();
        QVERIFY(BaseForm::GetPrinterInfo().isEmpty());
        // Opening a FIFO for reading with no writer blocks. The 5-second bound checks that the
        // refusal happens without waiting.
        QVERIFY(timer.elapsed() < 5000);
    }

    void refreshReplacesListBeforeSelector()
    {
        testsupport::writePrinterList("[Main]\nCount=2\n[printer_0]\nName=a\n[printer_1]\nName=b\n");
        ProbeForm form;
        form.InitForm();
        QCOMPARE(form.combo()->count(), 2);
        QCOMPARE(form.combo()->currentIndex(), 0);
        // On the first fill, one change to index 0 is reported, with the two-entry list already
        // loaded.
        QCOMPARE(form.indexes, QList<int>{0});
        QCOMPARE(form.listSizes, QList<int>{2});

        testsupport::writePrinterList("[Main]\nCount=1\n[printer_0]\nName=c\n");
        form.indexes.clear();
        form.listSizes.clear();
        form.InitForm();
        QCOMPARE(form.combo()->itemText(0), QStringLiteral("c"));
        // On a refill, the selector first reports -1 as it is cleared, then 0. Both calls see the
        // new one-entry list, so the list is replaced before the combo box is touched.
        QCOMPARE(form.indexes, (QList<int>{-1, 0}));
        QCOMPARE(form.listSizes, (QList<int>{1, 1}));
    }

    void noSelectionShowsMessage()
    {
        ProbeForm form;
        form.InitForm();
        // The answerer collects each box shown (see seen()) and clicks one of its buttons, so the
        // modal call returns.
        testsupport::MessageBoxAnswerer answerer;
        stPrinterInfo info;
        // No list file was written, so nothing is selected: GetSelectedPrinter fails and shows
        // exactly one information box.
        QVERIFY(!form.selected(info));
        QCOMPARE(answerer.seen().size(), 1);
        const testsupport::SeenMessageBox box = answerer.seen().first();
        QCOMPARE(box.text, QStringLiteral("请选择一个打印机进行操作！"));
        QCOMPARE(box.title, QStringLiteral("Zorvex激光打印工具"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QStringList{"确  定"});
    }

    void okCancelBox()
    {
        testsupport::MessageBoxAnswerer answerer;
        // Answers are queued before each call and chosen by button text. The call returns the
        // standard button that was clicked.
        answerer.queueAnswer(QStringLiteral("取  消"));
        QCOMPARE(BaseForm::ShowMessageBoxOkCancel("x"), int(QMessageBox::Cancel));
        answerer.queueAnswer(QStringLiteral("确  定"));
        QCOMPARE(BaseForm::ShowMessageBoxOkCancel("y"), int(QMessageBox::Ok));
        QCOMPARE(answerer.texts(), (QStringList{"x", "y"}));
        const QStringList buttons = answerer.seen().first().buttons;
        // The buttons are compared as a set, so their order is not checked.
        QCOMPARE(QSet<QString>(buttons.begin(), buttons.end()), (QSet<QString>{"确  定", "取  消"}));
    }

    void backButtonReturnsHome()
    {
        ProbeForm form;
        QSignalSpy spy(&form, &BaseForm::SgnChangeForm);
        const auto buttons = form.findChildren<QPushButton *>();
        // The page has exactly one push button, the back button. Clicking it must emit
        // SgnChangeForm once with 0.
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QStringLiteral("返回"));
        buttons.first()->click();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toInt(), 0);
    }

    void ipValid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "192.168.1.10" << true;
        // Leading zeros are accepted up to three digits per part. A fourth digit fails even though
        // "0004" has the value 4.
        QTest::newRow("leading zeros") << "192.168.001.010" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("max") << "255.255.255.255" << true;
        QTest::newRow("256") << "256.1.1.1" << false;
        QTest::newRow("three parts") << "1.2.3" << false;
        QTest::newRow("trailing space") << "1.2.3.4 " << false;
        QTest::newRow("four digits") << "1.2.3.0004" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters") << "a.b.c.d" << false;
        // Only ASCII digits count, so Arabic-Indic digits are refused.
        QTest::newRow("digits of another script") << QString::fromUtf8("١٩٢.١٦٨.١.١") << false;
        // Trailing whitespace of any kind makes the address invalid.
        QTest::newRow("trailing newline") << "1.2.3.4\n" << false;
    }
    void ipValid()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(BaseForm::IsIPValid(text), valid);
    }
};

QTEST_MAIN(TestPrinterList)
#include "tst_printerlist.moc"
