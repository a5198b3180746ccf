// The printer-log page as a view: its refusals, the fetch behind the waiting box (Escape and a second click
// change nothing while it runs; leaving the page during the fetch is safe), the message it shows, and the
// table, label and paging it owns. The fetch's exchanges and outcomes are tested in the flow tests.
#include "sim/cmd_logs.h"
#include "sim/commands.h"
#include "sim/testbed.h"

#include "audit/audit_log.h"
#include "core/clock.h"
#include "core/paths.h"
#include "core/ui/waitingbox.h"
#include "pages/auditform.h"
#include "tests/support/printers.h"
#include "tests/support/fakeclock.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/stallmeter.h"
#include "tests/support/testprefix.h"
#include "tests/support/waitingboxfinder.h"

#include <QtTest>

#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace {

// A port naming no catalogue model: a printer of the log-keeping kind, addressed as vendor 0, product 0.
const char *const c_szK9Port = "usb://Zorvex/K9-1?serial=LOGSER1";
const char *const c_szCatalogPort = "usb://Zorvex/TQ-108?serial=LOGSER1";
const uint32_t c_pack = sim::dovKey(7, 0, 15, 2);

QByteArray printerList(const QString &name = QStringLiteral("Log Printer"))
{
    return testsupport::printerListIni({testsupport::usbPrinter(name, QString(), c_szK9Port)});
}

int countRequests(const sim::Printer &p, uint32_t command)
{
    int n = 0;
    for (const sim::Bytes &rq : p.requests())
        if (sim::isDovRequest(rq) && sim::dovCommand(rq) == command)
            ++n;
    return n;
}

// Holds every wait of the system until released, so that a fetch stays in its packing poll while the test
// looks at the page; gives up by itself after 20 s so that a failing test cannot hang.
std::atomic<bool> s_bReleased{true};
void gatedSleep(int)
{
    for (int i = 0; i < 2000 && !s_bReleased; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

struct SleepGate
{
    SleepGate() : previous(zorvex::setSleepFunction(&gatedSleep)) { s_bReleased = false; }
    ~SleepGate()
    {
        s_bReleased = true;
        zorvex::setSleepFunction(previous);
    }
    void release() { s_bReleased = true; }
    zorvex::SleepFunction previous;
};

WaitingBox *activeWaitingBox()
{
    return testsupport::openWaitingBox();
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
            if (l->geometry().y() == button(f, "下一页")->y())
                return l;
        return nullptr;
    }
    // The page counter and, after it, the range of records the page holds (its tool tip).
    QString pageShown(AuditForm &f)
    {
        QLabel *label = pageLabel(f);
        return label ? label->text() + QLatin1Char(' ') + label->toolTip() : QString();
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
    // Stores print records 1..23 and fault records 1..4 for name, as an earlier fetch would.
    // Presses 导出 and answers the save dialog with file (typed into its name field), or cancels it when file is
    // empty.
    void exportThroughDialogTo(AuditForm &form, testsupport::MessageBoxAnswerer &answerer, const QString &file)
    {
        answerer.clear();
        bool asked = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&]() {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || asked)
                return;
            asked = true;
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                // Typed into the name field, as a user would (selectFile() can be undone by the directory
                // listing that is still loading).
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(file);
                // Replacing a file: taken as the user's yes to the dialog's own question.
                dialog->setOption(QFileDialog::DontConfirmOverwrite);
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, as the Save button does
            }
        });
        timer.start(20);
        QTest::mouseClick(button(form, "导出"), Qt::LeftButton);
        QVERIFY(asked);
    }

    void storeRecords(const QString &name)
    {
        QTemporaryDir dir;
        QFile print(dir.filePath("p.log")), fault(dir.filePath("f.log"));
        QVERIFY(print.open(QIODevice::WriteOnly) && fault.open(QIODevice::WriteOnly));
        for (int id = 1; id <= 23; ++id)
            print.write(QByteArray::fromStdString(sim::printLogLine(
                            id, 1650000000 + id, 1650000000 + id, "user" + std::to_string(id), "PC-01", "f", 1, 1, 0)) +
                        "\n");
        for (int id = 1; id <= 4; ++id)
            fault.write(QByteArray::fromStdString(sim::faultLogLine(id, 1650000100 + id, id == 4 ? 0 : 1650000200 + id,
                                                                    "缺纸", "已处理", 1650000000 + id, "lihua", "PC-02",
                                                                    "报价单.xls", 3, 0)) +
                        "\n");
        print.close();
        fault.close();
        audit::logdata db(name.toStdString());
        QVERIFY(db.init());
        QVERIFY(db.print_append(print.fileName().toStdString()));
        QVERIFY(db.fault_append(fault.fileName().toStdString()));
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
        m_clock = std::make_unique<testsupport::FakeClock>();
    }
    void cleanup()
    {
        m_clock.reset();
        m_tb.unplugAll();
        QThreadPool::globalInstance()->waitForDone();
    }

    // The read button refuses without a printer, a network printer and every catalogue model; nothing is sent.
    void readButtonRefusals_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("message");
        QTest::newRow("no printer") << testsupport::printerListIni({}) << "请选择一个打印机进行操作！";
        QTest::newRow("network printer") << testsupport::printerListIni(
                                                {testsupport::netPrinter("n", QString(), "10.0.0.5")})
                                         << "请选择通过USB连接的打印机进行操作！";
        QTest::newRow("catalogue USB printer")
            << testsupport::printerListIni({testsupport::usbPrinter("u", QString(), c_szCatalogPort)})
            << "不支持该打印机型号！";
    }
    void readButtonRefusals()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, message);
        sim::Printer &p = m_tb.attach(0x2C7E, 0xAC, "LOGSER1");
        testsupport::writePrinterList(list);
        AuditForm form;
        form.InitForm();
        testsupport::MessageBoxAnswerer answerer;
        QTest::mouseClick(button(form, "读取/刷新"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), message);
        QVERIFY(p.requests().empty());
        QVERIFY(!form.isFetching());
    }

    // While the fetch runs: the waiting box shows its text and the poll counter, and further clicks start no
    // second fetch. Afterwards the first page is shown and no
    // message (the fetch succeeded).
    void fetchBehindWaitingBox()
    {
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        sim::LogsState &s = p.state<sim::LogsState>();
        s.packingPolls = 1;
        for (int id = 1; id <= 23; ++id)
            s.printRecords.push_back(sim::printLogLine(id, 1650000000 + id, 1650000000 + id,
                                                       "user" + std::to_string(id), "PC-01",
                                                       "文件" + std::to_string(id) + ".pdf", 2, id == 23 ? 0 : 1, 0));
        s.printRecords.push_back("[0_24][3_nobody]");
        testsupport::writePrinterList(printerList());
        AuditForm form;
        form.InitForm();
        form.show();
        SleepGate gate;
        testsupport::MessageBoxAnswerer answerer;

        QString shownText;
        bool stayedOpen = false, fetchingMeanwhile = false, buttonEnabled = true;
        QTimer::singleShot(100, &form, [&]() {
            WaitingBox *box = activeWaitingBox();
            QVERIFY(box);
            QTRY_VERIFY(box->text().contains("1/120"));
            shownText = box->text();
            QCoreApplication::processEvents();
            stayedOpen = activeWaitingBox() == box && box->isVisible();
            fetchingMeanwhile = form.isFetching();
            buttonEnabled = button(form, "读取/刷新")->isEnabled();
            // A click that reaches the page anyway starts nothing.
            QTest::mouseClick(button(form, "读取/刷新"), Qt::LeftButton);
            form.OnButtonGetClicked();
            gate.release();
        });
        QTest::mouseClick(button(form, "读取/刷新"), Qt::LeftButton);

        QCOMPARE(shownText, QStringLiteral("打印机日志读取中......  1/120"));
        QVERIFY(stayedOpen);
        QVERIFY(fetchingMeanwhile);
        QVERIFY(!buttonEnabled);
        QCOMPARE(s.packRequests, 1);
        QCOMPARE(countRequests(p, c_pack), 1);
        QVERIFY(!form.isFetching());
        QVERIFY(button(form, "读取/刷新")->isEnabled());
        QVERIFY(!activeWaitingBox());

        QTRY_COMPARE(pageShown(form), QStringLiteral("第 1/3 页 (1-10/24)"));
        QCOMPARE(form.recordTotal(), 24);
        QCOMPARE(table(form)->rowCount(), 10);
        QCOMPARE(rowTexts(form, 0), (QStringList{" ", "nobody", " ", " ", "0", "0", "完成"}));
        QCOMPARE(rowTexts(form, 1).mid(1), (QStringList{"user23", "PC-01", "文件23.pdf", "2", "1", "完成"}));
        QVERIFY(rowTexts(form, 1).at(0).startsWith("2022-04-15 "));
        QCOMPARE(answerer.texts(), QStringList());
    }

    // The window keeps answering during the fetch: with every printer answer 250 ms late, no gap of the GUI
    // thread's 20 ms timer reaches 250 ms between the click and the end of the fetch.
    void guiAnswersDuringFetch()
    {
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        sim::LogsState &s = p.state<sim::LogsState>();
        s.packingPolls = 2;
        // Fields that differ from line to line: a log that packs more than eightfold cannot be decoded.
        for (int id = 1; id <= 30; ++id)
            s.printRecords.push_back(sim::printLogLine(id, 1650000000 + id * 977, 1650000000 + id * 31,
                                                       "user" + std::to_string(id * 7919),
                                                       "HOST-" + std::to_string(id * 104729), "f", id, 1, 0));
        p.answerWith([&p](const sim::Bytes &rq) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            sim::Handler h = sim::isDovRequest(rq) ? sim::findDovHandler(sim::dovCommand(rq)) : sim::Handler();
            return h ? h(p, rq) : sim::Answer::none();
        });
        testsupport::writePrinterList(printerList());
        AuditForm form;
        form.InitForm();
        form.show();
        testsupport::MessageBoxAnswerer answerer;
        QElapsedTimer timer;
        timer.start();
        testsupport::StallMeter meter;
        QTest::mouseClick(button(form, "读取/刷新"), Qt::LeftButton);
        const qint64 gap = meter.largestGapMs();
        qInfo("fetch took %lld ms, largest GUI gap %lld ms", timer.elapsed(), gap);
        QVERIFY(timer.elapsed() >= 5 * 250); // pack, three status answers, two downloads
        QVERIFY2(gap < 250, qPrintable(QString::number(gap)));
        QCOMPARE(answerer.texts().join(' '), QString());
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 1/3 页 (1-10/30)"));
    }

    // Leaving the page while the fetch runs: the page goes, the fetch is cancelled (nobody waits for it: no
    // download follows), the printer is given back, nothing touches freed memory (run under AddressSanitizer).
    void pageDestroyedDuringFetch()
    {
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        p.state<sim::LogsState>().packingPolls = 1;
        testsupport::writePrinterList(printerList());
        QPointer<AuditForm> form = new AuditForm;
        form->InitForm();
        form->show();
        SleepGate gate;
        QTimer::singleShot(100, [&]() {
            QVERIFY(activeWaitingBox());
            delete form.data();
            gate.release();
        });
        QTest::mouseClick(button(*form, "读取/刷新"), Qt::LeftButton);
        QVERIFY(form.isNull());
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(p.state<sim::LogsState>().packRequests <= 1);
        QVERIFY(p.state<sim::LogsState>().statusRequests <= 1);
        QCOMPARE(countRequests(p, sim::dovKey(7, 0, 13, 1)), 0);
        QVERIFY(!p.claimed());
    }

    // A failed fetch says so, and the page shows what the database already holds: 23 print records page as
    // (1-10/23), (11-20/23), (21-23/23); the fault log has its own total and columns.
    void pagingStoredRecords()
    {
        const QString name = QStringLiteral("Stored");
        storeRecords(name);
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        p.state<sim::LogsState>().packReturn = 1;
        testsupport::writePrinterList(printerList(name));
        AuditForm form;
        form.InitForm();
        QCOMPARE(table(form)->columnCount(), 7);

        testsupport::MessageBoxAnswerer answerer;
        QTest::mouseClick(button(form, "读取/刷新"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试！"));
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 1/3 页 (1-10/23)"));
        QCOMPARE(rowTexts(form, 0).at(1), QStringLiteral("user23"));

        answerer.clear();
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 2/3 页 (11-20/23)"));
        QCOMPARE(rowTexts(form, 0).at(1), QStringLiteral("user13"));
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 3/3 页 (21-23/23)"));
        QCOMPARE(table(form)->rowCount(), 3);
        QCOMPARE(rowTexts(form, 2).at(1), QStringLiteral("user1"));
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("已经在最后一页！"));
        QCOMPARE(form.pageIndex(), 2);
        QTest::mouseClick(button(form, "上一页"), Qt::LeftButton);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 2/3 页 (11-20/23)"));
        QTest::mouseClick(button(form, "上一页"), Qt::LeftButton);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 1/3 页 (1-10/23)"));
        answerer.clear();
        QTest::mouseClick(button(form, "上一页"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("已经在第一页！"));

        // Quick clicks: only the page asked for last is shown.
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QThreadPool::globalInstance()->waitForDone();
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 3/3 页 (21-23/23)"));
        QCOMPARE(table(form)->rowCount(), 3);

        // The first and the last page; Page Up and Page Down page from wherever the focus is on the page.
        QTest::mouseClick(button(form, "首页"), Qt::LeftButton);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 1/3 页 (1-10/23)"));
        answerer.clear();
        QTest::mouseClick(button(form, "首页"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("已经在第一页！"));
        QTest::mouseClick(button(form, "末页"), Qt::LeftButton);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 3/3 页 (21-23/23)"));
        answerer.clear();
        QTest::mouseClick(button(form, "末页"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("已经在最后一页！"));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        table(form)->setFocus();
        QTest::keyClick(table(form), Qt::Key_PageUp);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 2/3 页 (11-20/23)"));
        QTest::keyClick(button(form, "导出"), Qt::Key_PageUp);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 1/3 页 (1-10/23)"));
        QTest::keyClick(table(form), Qt::Key_PageDown);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 2/3 页 (11-20/23)"));

        // Fault log: nine columns, its own total.
        QTest::mouseClick(radio(form, "故障日志"), Qt::LeftButton);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 1/1 页 (1-4/4)"));
        QCOMPARE(table(form)->columnCount(), 9);
        QCOMPARE(table(form)->horizontalHeaderItem(3)->text(), QStringLiteral("相关打印时间"));
        QCOMPARE(table(form)->rowCount(), 4);
        QCOMPARE(rowTexts(form, 0).mid(1),
                 (QStringList{"缺纸", "已处理", rowTexts(form, 0).at(3), "lihua", "PC-02", "报价单.xls", "3", "1"}));
        QCOMPARE(rowTexts(form, 0).at(0), QStringLiteral(" ")); // fault time 0

        // Showing the page again forgets the printer and goes back to the print headers with empty cells.
        form.InitForm();
        QVERIFY(radio(form, "打印日志")->isChecked());
        QCOMPARE(table(form)->columnCount(), 7);
        QCOMPARE(table(form)->horizontalHeaderItem(0)->text(), QStringLiteral("打印时间"));
        QVERIFY(!table(form)->item(0, 0));
        QCOMPARE(form.recordTotal(), 0);
        answerer.clear();
        QTest::mouseClick(button(form, "下一页"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("已经在最后一页！"));
        QCOMPARE(p.state<sim::LogsState>().packRequests, 1);
    }

    // Export: the records of the kind shown go to the file picked in the dialog, as CSV or JSON by its name,
    // through the same writer as the command-line tool; the message tells how many and where. Before a fetch
    // there is nothing to export; a cancelled dialog writes nothing; a file that cannot be written is named.
    void exportThroughDialog()
    {
        const QString name = QStringLiteral("Exported");
        storeRecords(name);
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        p.state<sim::LogsState>().packReturn = 1; // the fetch fails: the page shows what is stored
        testsupport::writePrinterList(printerList(name));
        AuditForm form;
        form.InitForm();
        testsupport::MessageBoxAnswerer answerer;
        QTest::mouseClick(button(form, "导出"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("请先读取打印机日志！"));

        QTest::mouseClick(button(form, "读取/刷新"), Qt::LeftButton);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 1/3 页 (1-10/23)"));
        QTemporaryDir out;
        const auto exportTo = [&](const QString &file) { exportThroughDialogTo(form, answerer, file); };

        const QString csv = out.filePath("print.csv");
        exportTo(csv);
        QCOMPARE(answerer.onlyText(), QStringLiteral("已导出 23 条记录到 %1").arg(csv));
        QFile csvFile(csv);
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csvFile.readAll().split('\n');
        QCOMPARE(lines.size(), 25); // the header, 23 records, nothing after the last line end
        QVERIFY(lines.at(0).startsWith("LogId,"));
        QVERIFY(lines.at(1).startsWith("1,") && lines.at(23).startsWith("23,"));

        QTest::mouseClick(radio(form, "故障日志"), Qt::LeftButton);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 1/1 页 (1-4/4)"));
        const QString json = out.filePath("faults.json");
        exportTo(json);
        QCOMPARE(answerer.onlyText(), QStringLiteral("已导出 4 条记录到 %1").arg(json));
        QFile jsonFile(json);
        QVERIFY(jsonFile.open(QIODevice::ReadOnly));
        const QJsonArray records = QJsonDocument::fromJson(jsonFile.readAll()).array();
        QCOMPARE(records.size(), 4);
        QCOMPARE(records.at(0).toObject().value("FaultName").toString(), QStringLiteral("缺纸"));

        exportTo(QString()); // cancelled
        QVERIFY(answerer.texts().isEmpty());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 2);

        const QString missing = out.filePath("gone/faults.csv");
        exportTo(missing);
        QVERIFY2(answerer.onlyText().contains(missing), qPrintable(answerer.onlyText()));
        QVERIFY(!QFile::exists(missing));
    }

    // An export onto a full file system: the failure names the file, the old file stays whole and nothing of
    // the new one is left beside it.
    void exportOnFullDisk()
    {
        testsupport::SmallTmpfs fs;
        if (!fs.isMounted())
            QSKIP(qPrintable(fs.why()));
        const QString name = QStringLiteral("Exported");
        storeRecords(name);
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        p.state<sim::LogsState>().packReturn = 1; // the fetch fails: the page shows what is stored
        testsupport::writePrinterList(printerList(name));
        AuditForm form;
        form.InitForm();
        testsupport::MessageBoxAnswerer answerer;
        QTest::mouseClick(button(form, "读取/刷新"), Qt::LeftButton);
        QTRY_COMPARE(pageShown(form), QStringLiteral("第 1/3 页 (1-10/23)"));

        const QString csv = fs.path() + "/print.csv";
        QFile old(csv);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write("the old export\n"), qint64(15));
        old.close();
        QVERIFY(fs.fill());
        exportThroughDialogTo(form, answerer, csv);
        QCOMPARE(answerer.onlyText(), QStringLiteral("文件写入失败（磁盘空间不足）：%1").arg(csv));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the old export\n"));
        QCOMPARE(QDir(fs.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({".filler", "print.csv"}));
    }

    // A database that fails its checks: the page says so, asks no printer and shows no records.
    void refusedDatabase()
    {
        const QString db = zorvex::auditDatabaseDirs().at(0) + "/" + audit::c_szDatabaseFile;
        QTemporaryDir other;
        QVERIFY(QFile::link(other.filePath("elsewhere.db"), db));
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        testsupport::writePrinterList(printerList());
        AuditForm form;
        form.InitForm();
        testsupport::MessageBoxAnswerer answerer;
        QTest::mouseClick(button(form, "读取/刷新"), Qt::LeftButton);
        QCOMPARE(answerer.onlyText(), QStringLiteral("日志数据库文件不安全，已拒绝打开：%1").arg(db));
        QVERIFY(p.requests().empty());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(form.recordTotal(), 0);
        QVERIFY(!QFileInfo::exists(other.filePath("elsewhere.db")));
    }
};

QTEST_MAIN(TestAuditFormUsb)
#include "tst_auditform_usb.moc"
