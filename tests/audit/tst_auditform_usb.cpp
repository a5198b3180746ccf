#include "sim/cmd_logs.h"
#include "sim/commands.h"
#include "sim/testbed.h"

#include "audit/audit_log.h"
#include "core/paths.h"
#include "device/UtilLog.h"
#include "pages/auditform.h"
#include "tests/support/fakeclock.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"

#include <QtConcurrent>
#include <QtTest>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <ctime>
#include <memory>

namespace {

const char *const c_szPort = "usb://Zorvex/TQ-108?serial=LOGSER1";
constexpr uint16_t c_vid = 0x2C7E;
constexpr uint16_t c_pidTQ108 = 0xAC;
const uint32_t c_download = sim::dovKey(7, 0, 13, 1);
const uint32_t c_packStatus = sim::dovKey(7, 0, 15, 1);

stPrinterInfo usbPrinter(const QString &name = QStringLiteral("Log Printer"))
{
    stPrinterInfo info;
    info.Name = name;
    info.Model = QStringLiteral("QV TQ-108");
    info.ConnectType = 1;
    info.Port = QString::fromLatin1(c_szPort);
    return info;
}

int countRequests(const sim::Printer &p, uint32_t command)
{
    int n = 0;
    for (const sim::Bytes &rq : p.requests())
        if (sim::isDovRequest(rq) && sim::dovCommand(rq) == command)
            ++n;
    return n;
}

QStringList localFiles()
{
    return QDir(zorvex::installPrefix() + "auditlog").entryList(QDir::Files);
}

int logLinesWith(const QString &text)
{
    QFile file(CurrentLogFileName());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return QString::fromUtf8(file.readAll()).count(text);
}

// Counts in the printer's tables, read through a connection of its own.
long storedCount(const QString &name, bool print)
{
    audit::logdata db(name.toStdString());
    if (!db.init())
        return -1;
    return print ? db.print_count() : db.fault_count();
}

} // namespace

class TestAuditFormUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;
    std::unique_ptr<testsupport::FakeClock> m_clock;

    QTableWidget *table(AuditForm &f) { return f.findChild<QTableWidget *>(); }
    QLabel *pageLabel(AuditForm &f)
    {
        // The page label is the one placed right of the next-page button.
        for (QLabel *l : f.findChildren<QLabel *>())
            if (l->geometry().y() == button(f, "下一页")->y() && l != nullptr)
                return l;
        return nullptr;
    }
    QPushButton *button(AuditForm &f, const char *text)
    {
        for (QPushButton *b : f.findChildren<QPushButton *>())
            if (b->text() == QString::fromUtf8(text))
                return b;
        return nullptr;
    }
    QRadioButton *radio(AuditForm &f, const char *text)
    {
        for (QRadioButton *b : f.findChildren<QRadioButton *>())
            if (b->text() == QString::fromUtf8(text))
                return b;
        return nullptr;
    }
    QStringList rowTexts(AuditForm &f, int row)
    {
        QStringList cells;
        for (int c = 0; c < table(f)->columnCount(); ++c)
            cells << (table(f)->item(row, c) ? table(f)->item(row, c)->text() : QStringLiteral("<none>"));
        return cells;
    }
    // Runs the fetch on a worker of the global pool, as the read button does, and lets the page settle.
    void fetch(AuditForm &f, const stPrinterInfo &info)
    {
        // Counted on this thread: the signal comes from the worker and is queued here, as it is to the page.
        int closed = 0;
        QMetaObject::Connection c = connect(&f, &AuditForm::SgnCloseWaitingBox, this, [&closed]() { ++closed; });
        QFuture<void> worker = QtConcurrent::run([&f, info]() { f.GetLogdata(info); });
        while (!worker.isFinished())
            QTest::qWait(5);
        QTRY_COMPARE(closed, 1);
        disconnect(c);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

private slots:
    // Times below are written for UTC.
    void initTestCase()
    {
        qputenv("TZ", "UTC0");
        tzset();
    }
    void init()
    {
        testsupport::freshInstallPrefix();
        QDir().mkpath(zorvex::installPrefix() + "auditlog");
        QDir().mkpath(zorvex::auditDatabaseDirs().at(0));
        SetLogEnable(true);
        m_clock = std::make_unique<testsupport::FakeClock>();
    }
    void cleanup()
    {
        m_clock.reset();
        SetLogEnable(false);
        m_tb.unplugAll();
    }

    // The read button checks the selection, the connection and the model; every catalogue printer is refused.
    void readButtonRefusals_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("message");
        QTest::newRow("no printer") << QByteArray("[Main]\nCount=0\n") << "请选择一个打印机进行操作！";
        QTest::newRow("network printer") << QByteArray("[Main]\nCount=1\n[printer_0]\nName=n\nConnectType=2\n"
                                                       "Port=10.0.0.5\n")
                                         << "请选择通过USB连接的打印机进行操作！";
        QTest::newRow("catalogue USB printer")
            << QByteArray("[Main]\nCount=1\n[printer_0]\nName=u\nConnectType=1\nPort=") + c_szPort + "\n"
            << "不支持该打印机型号！";
        QTest::newRow("unknown model") << QByteArray("[Main]\nCount=1\n[printer_0]\nName=x\nConnectType=1\n"
                                                     "Port=usb://Other/ZZ-1?serial=LOGSER1\n")
                                       << "不支持该打印机型号！";
    }
    void readButtonRefusals()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, message);
        sim::Printer &p = m_tb.attach(c_vid, c_pidTQ108, "LOGSER1");
        testsupport::writePrinterList(list);
        AuditForm form;
        form.InitForm();
        testsupport::MessageBoxAnswerer answerer;
        QTest::mouseClick(button(form, "读取/刷新"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), message);
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(p.requests().empty());
    }

    // The waiting box: modal, no visible button, closed by the fetch's signal (queued from a worker).
    void waitingBox()
    {
        AuditForm form;
        QString title, text;
        int visibleButtons = -1;
        bool closeHint = true;
        QTimer::singleShot(50, &form, [&]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box) {
                title = box->windowTitle();
                text = box->text();
                visibleButtons = 0;
                for (QAbstractButton *b : box->buttons())
                    visibleButtons += b->isVisible() ? 1 : 0;
                closeHint = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            }
            QtConcurrent::run([&form]() { emit form.SgnCloseWaitingBox(); });
        });
        QElapsedTimer timer;
        timer.start();
        form.StartWaitingBox();
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(title, QStringLiteral("Zorvex激光打印工具"));
        QCOMPARE(text, QStringLiteral("打印机日志读取中......"));
        QCOMPARE(visibleButtons, 0);
        QVERIFY(!closeHint);
        QThreadPool::globalInstance()->waitForDone();
    }

    // Packing reported three times, then finished: three one-second waits, both files downloaded, decoded,
    // stored and removed; the page then shows the newest ten print records.
    void fetchAndPage()
    {
        sim::Printer &p = m_tb.attach(c_vid, c_pidTQ108, "LOGSER1");
        sim::LogsState &s = p.state<sim::LogsState>();
        s.packingPolls = 3;
        for (int id = 1; id <= 23; ++id) {
            int copies = 1, pages = 2, result = 0;
            long printTime = 1650000000 + id;
            if (id == 23)
                copies = 0, pages = 5, result = 7; // copies follow the pages; unknown result shows done
            if (id == 22)
                copies = 0, pages = 0, result = 1, printTime = 0;
            if (id == 21)
                copies = 3, result = 2;
            if (id == 20)
                result = -1;
            s.printRecords.push_back(sim::printLogLine(id, 1650000000 + id, printTime, "user" + std::to_string(id),
                                                       "PC-01", "文件" + std::to_string(id) + ".pdf", pages, copies,
                                                       result));
        }
        s.printRecords.push_back("[0_24][3_nobody]"); // no times, no counts
        for (int id = 1; id <= 4; ++id)
            s.faultRecords.push_back(sim::faultLogLine(id, 1650000100 + id, id == 4 ? 0 : 1650000200 + id, "缺纸",
                                                       "已处理", 1650000000 + id, "lihua", "PC-02", "报价单.xls", 3,
                                                       0));

        AuditForm form;
        QCOMPARE(table(form)->columnCount(), 7);
        fetch(form, usbPrinter());

        QCOMPARE(s.packRequests, 1);
        QCOMPARE(s.statusRequests, 4);
        QCOMPARE(countRequests(p, c_download), 2);
        QCOMPARE(testsupport::FakeClock::sleepCount(), 3);
        QCOMPARE(testsupport::FakeClock::sleptMs(), 3000LL);
        QCOMPARE(logLinesWith("DOV_LOGPACK_PACKING"), 3);
        QCOMPARE(logLinesWith("DOV_LOGPACK_FINISHED"), 1);
        QCOMPARE(logLinesWith("error log transfer successed!"), 1);
        QCOMPARE(localFiles(), QStringList());
        QCOMPARE(storedCount("Log Printer", true), 24L);
        QCOMPARE(storedCount("Log Printer", false), 4L);

        // First page: newest first.
        QTRY_COMPARE(pageLabel(form)->text(), QStringLiteral("(1-10/24)"));
        QCOMPARE(form.recordTotal(), 24);
        QCOMPARE(table(form)->rowCount(), 10);
        QCOMPARE(rowTexts(form, 0), (QStringList{" ", "nobody", " ", " ", "0", "0", "完成"}));
        QCOMPARE(rowTexts(form, 1).mid(1), (QStringList{"user23", "PC-01", "文件23.pdf", "5", "1", "完成"}));
        QCOMPARE(rowTexts(form, 2).mid(1), (QStringList{"user22", "PC-01", "文件22.pdf", "0", "0", "取消"}));
        QCOMPARE(rowTexts(form, 2).at(0), QStringLiteral(" ")); // print time 0
        QCOMPARE(rowTexts(form, 3).mid(4), (QStringList{"2", "3", "中止"}));
        QCOMPARE(rowTexts(form, 4).mid(4), (QStringList{"2", "1", "完成"}));
        QVERIFY(rowTexts(form, 1).at(0).startsWith("2022-04-15 "));
    }

    // A fetch that fails shows what the database already holds: 23 print records page as (1-10/23),
    // (11-20/23), (21-23/23); the fault log has its own total and columns.
    void pagingStoredRecords()
    {
        const QString name = QStringLiteral("Stored");
        {
            QTemporaryDir dir;
            QFile print(dir.filePath("p.log")), fault(dir.filePath("f.log"));
            QVERIFY(print.open(QIODevice::WriteOnly) && fault.open(QIODevice::WriteOnly));
            for (int id = 1; id <= 23; ++id)
                print.write(
                    QByteArray::fromStdString(sim::printLogLine(id, 1650000000 + id, 1650000000 + id,
                                                                "user" + std::to_string(id), "PC-01", "f", 1, 1, 0)) +
                    "\n");
            for (int id = 1; id <= 4; ++id)
                fault.write(QByteArray::fromStdString(
                                sim::faultLogLine(id, 1650000100 + id, id == 4 ? 0 : 1650000200 + id, "缺纸", "已处理",
                                                  1650000000 + id, "lihua", "PC-02", "报价单.xls", 3, 0)) +
                            "\n");
            print.close();
            fault.close();
            audit::logdata db(name.toStdString());
            QVERIFY(db.init());
            QVERIFY(db.print_append(print.fileName().toStdString()));
            QVERIFY(db.fault_append(fault.fileName().toStdString()));
        }
        sim::Printer &p = m_tb.attach(c_vid, c_pidTQ108, "LOGSER1");
        p.state<sim::LogsState>().packReturn = 1;
        AuditForm form;
        fetch(form, usbPrinter(name));
        QTRY_COMPARE(pageLabel(form)->text(), QStringLiteral("(1-10/23)"));
        QCOMPARE(rowTexts(form, 0).at(1), QStringLiteral("user23"));

        testsupport::MessageBoxAnswerer answerer;
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QTRY_COMPARE(pageLabel(form)->text(), QStringLiteral("(11-20/23)"));
        QCOMPARE(rowTexts(form, 0).at(1), QStringLiteral("user13"));
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QTRY_COMPARE(pageLabel(form)->text(), QStringLiteral("(21-23/23)"));
        QCOMPARE(table(form)->rowCount(), 3);
        QCOMPARE(rowTexts(form, 2).at(1), QStringLiteral("user1"));
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("已经在最后一页！"));
        QCOMPARE(form.pageIndex(), 2);
        QTest::mouseClick(button(form, "上一页"), Qt::LeftButton);
        QTRY_COMPARE(pageLabel(form)->text(), QStringLiteral("(11-20/23)"));
        QTest::mouseClick(button(form, "上一页"), Qt::LeftButton);
        QTRY_COMPARE(pageLabel(form)->text(), QStringLiteral("(1-10/23)"));
        answerer.clear();
        QTest::mouseClick(button(form, "上一页"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("已经在第一页！"));

        // Quick clicks: only the page asked for last is shown.
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QThreadPool::globalInstance()->waitForDone();
        QTRY_COMPARE(pageLabel(form)->text(), QStringLiteral("(21-23/23)"));
        QCOMPARE(table(form)->rowCount(), 3);

        // Fault log: nine columns, its own total.
        QTest::mouseClick(radio(form, "故障日志"), Qt::LeftButton);
        QTRY_COMPARE(pageLabel(form)->text(), QStringLiteral("(1-4/4)"));
        QCOMPARE(table(form)->columnCount(), 9);
        QCOMPARE(table(form)->horizontalHeaderItem(3)->text(), QStringLiteral("相关打印时间"));
        QCOMPARE(table(form)->rowCount(), 4);
        QCOMPARE(rowTexts(form, 0).mid(1),
                 (QStringList{"缺纸", "已处理", rowTexts(form, 0).at(3), "lihua", "PC-02", "报价单.xls", "3", "1"}));
        QCOMPARE(rowTexts(form, 0).at(0), QStringLiteral(" ")); // fault time 0
        QVERIFY(rowTexts(form, 0).at(3).startsWith("2022-04-15 "));
        QVERIFY(rowTexts(form, 1).at(0).startsWith("2022-04-15 "));

        // Showing the page again drops the database and goes back to the print headers with empty cells.
        form.InitForm();
        QVERIFY(radio(form, "打印日志")->isChecked());
        QCOMPARE(table(form)->columnCount(), 7);
        QCOMPARE(table(form)->horizontalHeaderItem(0)->text(), QStringLiteral("打印时间"));
        QVERIFY(!table(form)->item(0, 0));
        QCOMPARE(form.recordTotal(), 0);
        answerer.clear();
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("已经在最后一页！"));
    }

    // Failures end the fetch without downloads or without storing; the waiting box is closed all the same.
    void fetchFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("statusPolls");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<long>("printStored");
        QTest::addColumn<long>("faultStored");
        QTest::addColumn<QStringList>("filesLeft");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("pack refused") << "packReturn" << 0 << 0 << 0L << 0L << QStringList() << "usblib fail";
        QTest::newRow("packing state 0") << "state0" << 1 << 0 << 0L << 0L << QStringList() << "DOV_LOGPACK_FAILED";
        QTest::newRow("packing state 3") << "state3" << 1 << 0 << 0L << 0L << QStringList() << "DOV_LOGPACK_FAILED";
        QTest::newRow("empty status") << "emptyStatus" << 1 << 0 << 0L << 0L << QStringList()
                                      << "Failed to get data from the response.";
        QTest::newRow("packing never ends")
            << "forever" << 120 << 0 << 0L << 0L << QStringList() << "DOV_LOGPACK_FAILED";
        QTest::newRow("printer does not answer") << "noAnswer" << 0 << 0 << 0L << 0L << QStringList() << "usblib fail";
        QTest::newRow("fault download cut")
            << "cutFault" << 1 << 2 << 0L << 0L << QStringList{"fault.log.lz5", "print.log.lz5"}
            << "error log transfer failed";
        QTest::newRow("print log undecodable")
            << "corruptPrint" << 1 << 2 << 0L << 30L << QStringList() << "error log transfer successed!";
    }
    void fetchFailures()
    {
        QFETCH(QString, setup);
        QFETCH(int, statusPolls);
        QFETCH(int, downloads);
        QFETCH(long, printStored);
        QFETCH(long, faultStored);
        QFETCH(QStringList, filesLeft);
        QFETCH(QString, logLine);
        sim::Printer &p = m_tb.attach(c_vid, c_pidTQ108, "LOGSER1");
        sim::LogsState &s = p.state<sim::LogsState>();
        for (int id = 1; id <= 5; ++id)
            s.printRecords.push_back(sim::printLogLine(id, 1650000000, 1650000000, "u", "h", "f", 1, 1, 0));
        for (int id = 1; id <= 30; ++id)
            s.faultRecords.push_back(sim::faultLogLine(
                id, 1650000000 + id * 977, 1650000000 + id * 31, "卡纸", "未处理", 1650000000 + id * 53,
                "user" + std::to_string(id * 7919), "HOST-" + std::to_string(id * 104729), "f", id, 1));
        if (setup == "packReturn")
            s.packReturn = 1;
        else if (setup == "state0")
            s.finalState = 0;
        else if (setup == "state3")
            s.finalState = 3;
        else if (setup == "emptyStatus")
            s.emptyStatus = true;
        else if (setup == "forever")
            s.packingPolls = 1000000;
        else if (setup == "corruptPrint")
            s.corruptPrint = true;
        else if (setup == "cutFault") {
            // Small packets: the print log fits in one, the fault log needs several; every answer stops after
            // its first transfer.
            p.setDownloadChunk(1000);
            p.faults().cutAfterTransfers = 1;
        } else if (setup == "noAnswer") {
            p.faults().reply = sim::Faults::Reply::Never;
        }
        AuditForm form;
        fetch(form, usbPrinter(QStringLiteral("Printer `x'")));
        QCOMPARE(countRequests(p, c_packStatus), statusPolls);
        QCOMPARE(countRequests(p, c_download), downloads);
        QCOMPARE(storedCount("Printer `x'", true), printStored);
        QCOMPARE(storedCount("Printer `x'", false), faultStored);
        if (setup == "cutFault") {
            // The downloaded print file stays (and whatever the cut download wrote); nothing was decompressed.
            QVERIFY(localFiles().contains("print.log.lz5"));
            QVERIFY(!localFiles().contains("print.log"));
            QVERIFY(!localFiles().contains("fault.log"));
        } else {
            QCOMPARE(localFiles(), filesLeft);
        }
        QVERIFY2(logLinesWith(logLine) >= 1, qPrintable(logLine));
        if (setup == "forever")
            QCOMPARE(testsupport::FakeClock::sleepCount(), 119);
        // The page shows what the database holds.
        QCOMPARE(form.recordTotal(), printStored);
    }
};

QTEST_MAIN(TestAuditFormUsb)
#include "tst_auditform_usb.moc"
