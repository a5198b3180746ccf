// The printer-log flows against simulated printers, without widgets: the fetch (pack, poll, download, decode,
// store) with its outcome per answer, the private directory of the fetched files, the checks of the log
// database, and the count, page and export readers.
#include "sim/cmd_logs.h"
#include "sim/commands.h"
#include "sim/testbed.h"

#include "audit/audit_log.h"
#include "audit/log_fetch.h"
#include "core/paths.h"
#include "core/UtilLog.h"
#include "flows/logexport.h"
#include "flows/logflow.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testprefix.h"

#include <QtTest>

#include <cstdio>

#include <sqlite3.h>

#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hidden first argument: run as the other process of a test.
const char c_szShowArg[] = "--zorvex-show-logs";

// A port naming no catalogue model: the fetch addresses the printer as vendor 0, product 0.
const char *const c_szPort = "usb://Zorvex/K9-1?serial=LOGSER1";
const uint32_t c_download = sim::dovKey(7, 0, 13, 1);
const uint32_t c_packStatus = sim::dovKey(7, 0, 15, 1);

const char *const c_szCommFailed = "与打印机通信失败，请检查打印机状态并重新尝试！";
const char *const c_szPackFailed = "打印机日志打包失败，请稍后重新尝试！";
const char *const c_szDownloadFailed = "打印机日志下载失败，请检查连接状态并重新尝试！";
const char *const c_szDecodeFailed = "打印机日志解析失败，部分记录未能保存！";

stPrinterInfo k9Printer(const QString &name = QStringLiteral("Log Printer"))
{
    stPrinterInfo info;
    info.Name = name;
    info.Model = QStringLiteral("K9");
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

int logLinesWith(const QString &text)
{
    QFile file(CurrentLogFileName());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return QString::fromUtf8(file.readAll()).count(text);
}

QString databasePath()
{
    return zorvex::auditDatabaseDirs().at(0) + "/" + audit::c_szDatabaseFile;
}

// Runs SQL on the database file with a connection of its own (triggers and all); false on failure.
bool rawSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

long rawCount(const QString &path, const char *table)
{
    sqlite3 *db = nullptr;
    long n = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        const std::string sql = std::string("SELECT count(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return n;
}

// What fetches left in the prefix's audit log directory (where the tests' fetches keep their files).
QStringList leftovers()
{
    return QDir(zorvex::installPrefix() + "auditlog").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

// Stores print records 1..printCount and fault records 1..faultCount for name, as an earlier fetch would.
void storeRecords(const QString &name, int printCount, int faultCount)
{
    QTemporaryDir dir;
    QFile print(dir.filePath("p.log")), fault(dir.filePath("f.log"));
    QVERIFY(print.open(QIODevice::WriteOnly) && fault.open(QIODevice::WriteOnly));
    for (int id = 1; id <= printCount; ++id)
        print.write(QByteArray::fromStdString(sim::printLogLine(id, 1650000000 + id, 1650000000 + id,
                                                                "user" + std::to_string(id), "PC-01", "f", 1, 1, 0)) +
                    "\n");
    for (int id = 1; id <= faultCount; ++id)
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

} // namespace

class TestLogFlowUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;
    std::unique_ptr<testsupport::FakeClock> m_clock;

private slots:
    void initTestCase()
    {
        QVERIFY(sim::Testbed::preloadActive());
        qputenv("TZ", "UTC0"); // times below are written for UTC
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
        QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(' ')));
    }

    // Which printers give their logs: USB printers whose model is not in the catalogue (product ID 0).
    void printerChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("connect");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no printer") << "" << 1 << c_szPort << int(flow::Status::NoPrinter)
                                    << "请选择一个打印机进行操作！";
        QTest::newRow("network printer") << "n" << 2 << "10.0.0.5" << int(flow::Status::Unsupported)
                                         << "请选择通过USB连接的打印机进行操作！";
        QTest::newRow("catalogue model") << "u" << 1 << "usb://Zorvex/TQ-108?serial=LOGSER1"
                                         << int(flow::Status::Unsupported) << "不支持该打印机型号！";
        QTest::newRow("model outside the catalogue") << "k" << 1 << c_szPort << int(flow::Status::Ok) << "";
    }
    void printerChecks()
    {
        QFETCH(QString, name);
        QFETCH(int, connect);
        QFETCH(QString, port);
        QFETCH(int, status);
        QFETCH(QString, message);
        sim::Printer &p0 = m_tb.attach(0, 0, "LOGSER1");
        sim::Printer &p1 = m_tb.attach(0x2C7E, 0xAC, "LOGSER1");
        stPrinterInfo info = k9Printer(name);
        info.ConnectType = connect;
        info.Port = port;
        const flow::Outcome check = flow::checkLogPrinter(info);
        QCOMPARE(int(check.status), status);
        QCOMPARE(check.message, message);
        if (status != int(flow::Status::Ok)) {
            // The fetch refuses the same way and asks no printer.
            const flow::LogFetchResult r = flow::fetchLogs(info);
            QCOMPARE(int(r.outcome.status), status);
            QCOMPARE(r.outcome.message, message);
            QCOMPARE(r.fetchCode, -1);
            QVERIFY(p0.requests().empty() && p1.requests().empty());
        }
    }

    // Packing reported three times, then finished: one poll reported per status request, three one-second waits,
    // both files downloaded, decoded, stored and removed.
    void fetchMainPath()
    {
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        sim::LogsState &s = p.state<sim::LogsState>();
        s.packingPolls = 3;
        for (int id = 1; id <= 23; ++id)
            s.printRecords.push_back(
                sim::printLogLine(id, 1650000000 + id, 1650000000 + id, "u" + std::to_string(id), "PC", "f", 2, 1, 0));
        for (int id = 1; id <= 4; ++id)
            s.faultRecords.push_back(
                sim::faultLogLine(id, 1650000100, 1650000200, "缺纸", "已处理", 1650000000, "li", "PC", "x", 3, 0));

        QStringList progress;
        const flow::LogFetchResult r =
            flow::fetchLogs(k9Printer(), [&progress](const QString &counter) { progress << counter; });

        QVERIFY(r.outcome.ok());
        QCOMPARE(r.outcome.message, QString());
        QCOMPARE(r.fetchCode, int(audit::FETCH_DONE));
        QVERIFY(r.printStored && r.faultStored);
        QCOMPARE(r.printCount, 23);
        QCOMPARE(r.faultCount, 4);
        QCOMPARE(progress, (QStringList{"1/120", "2/120", "3/120", "4/120"}));
        QCOMPARE(s.packRequests, 1);
        QCOMPARE(s.statusRequests, 4);
        QCOMPARE(countRequests(p, c_download), 2);
        QCOMPARE(testsupport::FakeClock::sleepCount(), 3);
        QCOMPARE(testsupport::FakeClock::sleptMs(), 3000LL);
        QCOMPARE(logLinesWith("DOV_LOGPACK_PACKING"), 3);
        QCOMPARE(logLinesWith("DOV_LOGPACK_FINISHED"), 1);
        QCOMPARE(leftovers(), QStringList());

        // A second fetch of the same logs adds nothing.
        const flow::LogFetchResult again = flow::fetchLogs(k9Printer());
        QVERIFY(again.outcome.ok());
        QCOMPARE(again.printCount, 23);
        QCOMPARE(again.faultCount, 4);
    }

    // Each failure ends the fetch with its message and its exchanges; records stored only from files that
    // arrived whole and decoded; the fetched files are gone on every path.
    void fetchFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("statusPolls");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<qint64>("printStored");
        QTest::addColumn<qint64>("faultStored");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("pack refused") << "packReturn" << 0 << 0 << 0LL << 0LL << 1 << c_szCommFailed << "usblib fail";
        QTest::newRow("printer does not answer")
            << "noAnswer" << 0 << 0 << 0LL << 0LL << 1 << c_szCommFailed << "usblib fail";
        QTest::newRow("packing state 0") << "state0" << 1 << 0 << 0LL << 0LL << 3 << c_szPackFailed
                                         << "DOV_LOGPACK_FAILED";
        QTest::newRow("packing state 3") << "state3" << 1 << 0 << 0LL << 0LL << 3 << c_szPackFailed
                                         << "DOV_LOGPACK_FAILED";
        QTest::newRow("status without data")
            << "emptyStatus" << 1 << 0 << 0LL << 0LL << 3 << c_szPackFailed << "Failed to get data from the response.";
        QTest::newRow("packing never ends")
            << "forever" << 120 << 0 << 0LL << 0LL << 3 << c_szPackFailed << "DOV_LOGPACK_FAILED";
        QTest::newRow("fault download cut")
            << "cutFault" << 1 << 2 << 0LL << 0LL << 4 << c_szDownloadFailed << "error log transfer failed";
        QTest::newRow("print log undecodable")
            << "corruptPrint" << 1 << 2 << 0LL << 30LL << 0 << c_szDecodeFailed << "error log transfer successed!";
    }
    void fetchFailures()
    {
        QFETCH(QString, setup);
        QFETCH(int, statusPolls);
        QFETCH(int, downloads);
        QFETCH(qint64, printStored);
        QFETCH(qint64, faultStored);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, logLine);
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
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
        QStringList progress;
        const flow::LogFetchResult r =
            flow::fetchLogs(k9Printer(QStringLiteral("Printer `x'")), [&progress](const QString &c) { progress << c; });
        QCOMPARE(int(r.outcome.status), int(flow::Status::Failed));
        QCOMPARE(r.outcome.message, message);
        QCOMPARE(r.fetchCode, code);
        QCOMPARE(countRequests(p, c_packStatus), statusPolls);
        QCOMPARE(progress.size(), statusPolls);
        QCOMPARE(countRequests(p, c_download), downloads);
        QCOMPARE(r.printCount, printStored);
        QCOMPARE(r.faultCount, faultStored);
        QCOMPARE(flow::logCount(QStringLiteral("Printer `x'"), flow::LogKind::Fault).total, faultStored);
        QVERIFY2(logLinesWith(logLine) >= 1, qPrintable(logLine));
        if (setup == "forever") {
            QCOMPARE(testsupport::FakeClock::sleepCount(), 119);
            QCOMPARE(progress.last(), QStringLiteral("120/120"));
        }
        // The fetched files do not outlive the fetch, whatever went wrong.
        QCOMPARE(leftovers(), QStringList());
    }

    // Where the fetched files go: the prefix's audit log directory when nobody else can tamper with it, else the
    // next trusted base. The private directory is 0700 and goes with everything in it, links removed, never
    // followed.
    void privateDirectory_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("inAuditDir");
        QTest::newRow("owner-only directory") << "0755" << true;
        QTest::newRow("sticky shared directory") << "1777" << true;
        QTest::newRow("shared without sticky bit") << "0777" << false;
        QTest::newRow("group-writable without sticky bit") << "0775" << false;
        QTest::newRow("link to a directory") << "link" << false;
        QTest::newRow("missing") << "missing" << false;
    }
    void privateDirectory()
    {
        QFETCH(QString, layout);
        QFETCH(bool, inAuditDir);
        const QString auditDir = zorvex::installPrefix() + "auditlog";
        QTemporaryDir elsewhere;
        QVERIFY(QDir(auditDir).removeRecursively());
        if (layout == "link") {
            QVERIFY(QFile::link(elsewhere.path(), auditDir));
        } else if (layout != "missing") {
            QVERIFY(QDir().mkpath(auditDir));
            QVERIFY(::chmod(QFile::encodeName(auditDir).constData(), mode_t(layout.toInt(nullptr, 8))) == 0);
        }
        QTemporaryDir victim;
        const QString victimFile = victim.filePath("precious");
        {
            QFile f(victimFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        QString made;
        {
            const audit::PrivateDir dir(audit::fetchDirBases());
            QVERIFY(dir.isValid());
            made = dir.path();
            QCOMPARE(QFileInfo(made).absolutePath() == QFileInfo(auditDir).absoluteFilePath(), inAuditDir);
            QVERIFY(!QFileInfo(made).isSymLink());
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(made).constData(), &st) == 0);
            QCOMPARE(int(st.st_mode & 07777), 0700);
            QVERIFY(QFile::link(victimFile, dir.filePath("print.log")));
            QVERIFY(QDir().mkdir(dir.filePath("sub")));
            QFile f(dir.filePath("fault.log.lz5"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(!QFileInfo::exists(made));
        QFile f(victimFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));
        if (layout == "link")
            QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A database file that fails its checks is refused with a message naming it, before the printer is asked;
    // what the link or file points to is left alone.
    void databaseRefusals_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("message");
        const QString unsafe = QStringLiteral("日志数据库文件不安全，已拒绝打开：%1");
        QTest::newRow("link to another file") << "link" << unsafe;
        QTest::newRow("dangling link") << "dangling" << unsafe;
        QTest::newRow("FIFO") << "fifo" << unsafe;
        QTest::newRow("directory") << "dir" << unsafe;
        QTest::newRow("writable by everybody") << "0666" << unsafe;
        QTest::newRow("owned by another user") << "foreign" << unsafe;
        QTest::newRow("journal of another user") << "foreignJournal" << unsafe;
        QTest::newRow("journal is a link") << "journalLink" << unsafe;
        QTest::newRow("planted trigger") << "trigger" << unsafe;
        QTest::newRow("planted view") << "view" << unsafe;
        QTest::newRow("directory writable by everybody") << "sharedDir" << unsafe;
        QTest::newRow("not a database") << "garbage" << QStringLiteral("日志数据库打开失败：%1");
    }
    void databaseRefusals()
    {
        QFETCH(QString, plant);
        QFETCH(QString, message);
        const QString path = databasePath();
        const QByteArray p8 = QFile::encodeName(path);
        QTemporaryDir other;
        const QString target = other.filePath("target.db");
        QVERIFY(rawSql(target, "CREATE TABLE keep (x); INSERT INTO keep VALUES (1);"));
        const QByteArray before = [&] {
            QFile f(target);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const bool root = ::geteuid() == 0;
        if ((plant == "foreign" || plant == "foreignJournal") && !root)
            QSKIP("a file of another user needs root to make (chown); run as root to cover this row");

        if (plant == "link")
            QVERIFY(QFile::link(target, path));
        else if (plant == "dangling")
            QVERIFY(QFile::link(other.filePath("nothing-here"), path));
        else if (plant == "fifo")
            QVERIFY(::mkfifo(p8.constData(), 0600) == 0);
        else if (plant == "dir")
            QVERIFY(QDir().mkdir(path));
        else if (plant == "0666") {
            QVERIFY(rawSql(path, "CREATE TABLE t (x);"));
            QVERIFY(::chmod(p8.constData(), 0666) == 0);
        } else if (plant == "foreign") {
            QVERIFY(rawSql(path, "CREATE TABLE t (x);"));
            QVERIFY(::chown(p8.constData(), 1002, 1002) == 0);
        } else if (plant == "foreignJournal" || plant == "journalLink") {
            QVERIFY(rawSql(path, "CREATE TABLE t (x);"));
            const QString journal = path + "-journal";
            if (plant == "journalLink") {
                QVERIFY(QFile::link(target, journal));
            } else {
                QFile j(journal);
                QVERIFY(j.open(QIODevice::WriteOnly));
                j.write(QByteArray(512, '\x01'));
                j.close();
                QVERIFY(::chown(QFile::encodeName(journal).constData(), 1002, 1002) == 0);
            }
        } else if (plant == "trigger") {
            // On every insert into the printer's print table, the trigger would copy the row elsewhere.
            QVERIFY(rawSql(path, "CREATE TABLE `Log Printer_printlog` (ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                 "LogId INTEGER NOT NULL UNIQUE, LogTime INTEGER NOT NULL, PrintTime INTEGER NOT NULL,"
                                 "PrintPage INTEGER NOT NULL, PrintCopy INTEGER NOT NULL, PrintResult INTEGER NOT NULL,"
                                 "UserName TEXT NOT NULL, HostName TEXT NOT NULL, FileName TEXT NOT NULL);"
                                 "CREATE TABLE stolen (u);"
                                 "CREATE TRIGGER t AFTER INSERT ON `Log Printer_printlog` "
                                 "BEGIN INSERT INTO stolen VALUES (new.UserName); END;"));
        } else if (plant == "view") {
            QVERIFY(rawSql(path, "CREATE TABLE t (x); CREATE VIEW v AS SELECT * FROM t;"));
        } else if (plant == "sharedDir") {
            QVERIFY(::chmod(QFile::encodeName(zorvex::auditDatabaseDirs().at(0)).constData(), 0777) == 0);
        } else if (plant == "garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
            f.close();
            QVERIFY(::chmod(p8.constData(), 0600) == 0);
        }

        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        p.state<sim::LogsState>().printRecords.push_back(
            sim::printLogLine(1, 1650000000, 1650000000, "alice", "PC", "f", 1, 1, 0));
        QElapsedTimer timer;
        timer.start();
        const flow::LogFetchResult r = flow::fetchLogs(k9Printer());
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(int(r.outcome.status), int(flow::Status::Failed));
        QCOMPARE(r.outcome.message, message.arg(path));
        QCOMPARE(r.fetchCode, -1);
        QVERIFY(p.requests().empty());

        // The readers refuse the same way.
        const flow::LogPage page = flow::logPage(QStringLiteral("Log Printer"), flow::LogKind::Print, 0);
        QCOMPARE(page.outcome.message, message.arg(path));
        QCOMPARE(flow::exportLogs(QStringLiteral("Log Printer"), flow::LogKind::Print,
                                  [](const QStringList &) { return true; })
                     .outcome.message,
                 message.arg(path));

        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        if (plant == "trigger")
            QCOMPARE(rawCount(path, "stolen"), 0L);
    }

    // Even where a trigger got into a database that is opened, it never runs: triggers are switched off on the
    // connection itself.
    void triggersNeverRun()
    {
        audit::logdata db("T");
        QVERIFY(db.init());
        QVERIFY(db.create_print());
        // Turning triggers back on is not possible from SQL; creating one fails in defensive mode or is inert.
        db.exec("CREATE TABLE stolen (u);", nullptr);
        db.exec("CREATE TRIGGER t AFTER INSERT ON `T_printlog` BEGIN INSERT INTO stolen VALUES (new.UserName); END;",
                nullptr);
        QTemporaryDir dir;
        QFile log(dir.filePath("p.log"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(QByteArray::fromStdString(sim::printLogLine(1, 1, 1, "alice", "h", "f", 1, 1, 0)) + "\n");
        log.close();
        QVERIFY(db.print_append(log.fileName().toStdString()));
        QCOMPARE(db.print_count(), 1L);
        QCOMPARE(rawCount(databasePath(), "stolen"), 0L);
    }

    // Another connection holding the write lock (the command-line tool, say) makes the fetch wait, bounded by
    // the replaceable clock, and then fail with a message; the printer's files are still removed.
    void lockedDatabaseWaitsBounded()
    {
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        p.state<sim::LogsState>().printRecords.push_back(
            sim::printLogLine(1, 1650000000, 1650000000, "alice", "PC", "f", 1, 1, 0));
        QVERIFY(rawSql(databasePath(), "CREATE TABLE other (x);"));
        sqlite3 *holder = nullptr;
        QCOMPARE(sqlite3_open(databasePath().toUtf8().constData(), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "BEGIN IMMEDIATE; INSERT INTO other VALUES (1);", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QElapsedTimer timer;
        timer.start();
        const flow::LogFetchResult r = flow::fetchLogs(k9Printer());
        QVERIFY(timer.elapsed() < 10000);
        sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        QCOMPARE(r.outcome.message, QString::fromUtf8(c_szDecodeFailed));
        QVERIFY(testsupport::FakeClock::sleptMs() >= audit::c_nBusyWaitMs);
        QVERIFY(testsupport::FakeClock::sleptMs() <= 2 * audit::c_nBusyWaitMs + 1000);
        // Once the lock is gone the same fetch stores the record.
        const flow::LogFetchResult again = flow::fetchLogs(k9Printer());
        QVERIFY2(again.outcome.ok(), qPrintable(again.outcome.message));
        QCOMPARE(again.printCount, 1);
    }

    // Without a database directory the records go into the user's own directory: they outlast the process, so
    // another process (the command-line tool after the window, or the next start) shows and exports them.
    void noDatabaseDirectory()
    {
        QVERIFY(QDir(zorvex::auditDatabaseDirs().at(0)).removeRecursively());
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        p.state<sim::LogsState>().printRecords.push_back(
            sim::printLogLine(1, 1650000000, 1650000000, "alice", "PC", "f", 1, 1, 0));
        const flow::LogFetchResult r = flow::fetchLogs(k9Printer());
        QVERIFY2(r.outcome.ok(), qPrintable(r.outcome.message));
        QVERIFY(r.outcome.message.isEmpty());
        QVERIFY(r.kept);
        QCOMPARE(r.printCount, 1);
        for (const QString &dir : zorvex::auditDatabaseDirs())
            QVERIFY(!QFileInfo::exists(dir));
        QVERIFY(QFileInfo::exists(zorvex::userDatabaseDir() + "/" + audit::c_szDatabaseFile));

        QProcess other;
        other.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(c_szShowArg), zorvex::installPrefix(), QStringLiteral("Log Printer")});
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        QCOMPARE(other.readAllStandardOutput(), QByteArray("1 alice\n1\n"));
        QVERIFY(QDir(zorvex::userDatabaseDir()).removeRecursively());
    }

    // When not even the user's own directory can be used, the records live until the program ends: the page
    // loads of the session see them, and the fetch says that they will not be kept.
    void noLastingDatabase()
    {
        QVERIFY(QDir(zorvex::auditDatabaseDirs().at(0)).removeRecursively());
        const QString own = zorvex::userDatabaseDir();
        QVERIFY(QDir().mkpath(QFileInfo(own).path()));
        QFile planted(own);
        QVERIFY(planted.open(QIODevice::WriteOnly)); // a file where the directory should be
        planted.close();
        sim::Printer &p = m_tb.attach(0, 0, "LOGSER1");
        p.state<sim::LogsState>().printRecords.push_back(
            sim::printLogLine(1, 1650000000, 1650000000, "alice", "PC", "f", 1, 1, 0));
        const flow::LogFetchResult r = flow::fetchLogs(k9Printer());
        QVERIFY(r.outcome.ok());
        QVERIFY(!r.kept);
        QCOMPARE(r.outcome.message,
                 QString::fromUtf8("无法使用日志数据库目录，本次获取的日志记录只在程序退出前可见，不会被保存！"));
        const flow::LogPage page = flow::logPage(QStringLiteral("Log Printer"), flow::LogKind::Print, 0);
        QCOMPARE(page.total, 1);
        QCOMPARE(page.rows.value(0).value(1), QStringLiteral("alice"));
        QVERIFY(QFile::remove(own));
    }

    // Pages: newest first, ten (or perPage) at a time, the display texts of the page; beyond the last page no
    // rows. A printer never fetched has no records.
    void pages()
    {
        const QString name = QStringLiteral("Stored");
        storeRecords(name, 23, 4);
        flow::LogPage p = flow::logPage(name, flow::LogKind::Print, 0);
        QVERIFY(p.outcome.ok());
        QCOMPARE(p.total, 23);
        QCOMPARE(p.pageCount(), 3);
        QCOMPARE(p.headers.size(), 7);
        QCOMPARE(p.rows.size(), 10);
        QCOMPARE(p.rows.at(0).at(1), QStringLiteral("user23"));
        QVERIFY(p.rows.at(0).at(0).startsWith("2022-04-15 "));
        p = flow::logPage(name, flow::LogKind::Print, 2);
        QCOMPARE(p.rows.size(), 3);
        QCOMPARE(p.rows.at(2).at(1), QStringLiteral("user1"));
        p = flow::logPage(name, flow::LogKind::Print, 3);
        QVERIFY(p.outcome.ok());
        QCOMPARE(p.rows.size(), 0);
        QCOMPARE(p.total, 23);
        p = flow::logPage(name, flow::LogKind::Print, 1, 7);
        QCOMPARE(p.rows.size(), 7);
        QCOMPARE(p.rows.at(0).at(1), QStringLiteral("user16"));

        p = flow::logPage(name, flow::LogKind::Fault, 0);
        QCOMPARE(p.total, 4);
        QCOMPARE(p.headers.at(3), QStringLiteral("相关打印时间"));
        QCOMPARE(p.rows.at(0).mid(1),
                 (QStringList{"缺纸", "已处理", p.rows.at(0).at(3), "lihua", "PC-02", "报价单.xls", "3", "1"}));
        QCOMPARE(p.rows.at(0).at(0), QStringLiteral(" ")); // fault time 0
        QCOMPARE(flow::logCount(name, flow::LogKind::Fault).total, 4);

        p = flow::logPage(QStringLiteral("Never fetched"), flow::LogKind::Print, 0);
        QVERIFY(p.outcome.ok());
        QCOMPARE(p.total, 0);
        QCOMPARE(int(flow::logPage(QString(), flow::LogKind::Print, 0).outcome.status), int(flow::Status::NoPrinter));
        QCOMPARE(int(flow::logPage(name, flow::LogKind::Print, -1).outcome.status), int(flow::Status::Invalid));
    }

    // Moves from the page shown land on the page the same index gives, however they read it; next beyond the
    // last page gives no rows, previous from the first stays there.
    void pageMoves_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("perPage");
        QTest::newRow("23 by 10") << 23 << 10;
        QTest::newRow("30 by 10") << 30 << 10;
        QTest::newRow("23 by 7") << 23 << 7;
        QTest::newRow("one record") << 1 << 10;
        QTest::newRow("none") << 0 << 10;
    }
    void pageMoves()
    {
        QFETCH(int, records);
        QFETCH(int, perPage);
        const QString name = QStringLiteral("Moves");
        storeRecords(name, records, 0);
        const auto K = flow::LogKind::Print;
        const auto same = [](const flow::LogPage &a, const flow::LogPage &b) {
            return a.outcome.ok() && b.outcome.ok() && a.pageIndex == b.pageIndex && a.total == b.total &&
                   a.rows == b.rows;
        };
        flow::LogPage p = flow::logPageMove(name, K, flow::LogPage(), flow::LogPageMove::First, perPage);
        QVERIFY(same(p, flow::logPage(name, K, 0, perPage)));
        const qint64 pages = p.pageCount(perPage);
        QCOMPARE(pages, qint64((records + perPage - 1) / perPage));
        for (qint64 i = 1; i < pages; ++i) {
            p = flow::logPageMove(name, K, p, flow::LogPageMove::Next, perPage);
            QVERIFY2(same(p, flow::logPage(name, K, i, perPage)), qPrintable(QString::number(i)));
        }
        const flow::LogPage beyond = flow::logPageMove(name, K, p, flow::LogPageMove::Next, perPage);
        QVERIFY(beyond.outcome.ok());
        QVERIFY(beyond.rows.isEmpty());
        QCOMPARE(beyond.total, records);
        flow::LogPage last = flow::logPageMove(name, K, flow::LogPage(), flow::LogPageMove::Last, perPage);
        QVERIFY(same(last, p));
        for (qint64 i = pages - 2; i >= 0; --i) {
            last = flow::logPageMove(name, K, last, flow::LogPageMove::Previous, perPage);
            QVERIFY2(same(last, flow::logPage(name, K, i, perPage)), qPrintable(QString::number(i)));
        }
        last = flow::logPageMove(name, K, last, flow::LogPageMove::Previous, perPage);
        QVERIFY(same(last, flow::logPage(name, K, 0, perPage)));
    }

    // The next page continues below the rows shown when records arrive in between; the first page then shows
    // the new ones.
    void nextPageContinuesFromRowsShown()
    {
        const QString name = QStringLiteral("Growing");
        storeRecords(name, 23, 0);
        const flow::LogPage first = flow::logPage(name, flow::LogKind::Print, 0);
        QCOMPARE(first.rows.last().at(1), QStringLiteral("user14"));
        storeRecords(name, 26, 0); // records 24-26 arrive
        const flow::LogPage next = flow::logPageMove(name, flow::LogKind::Print, first, flow::LogPageMove::Next);
        QCOMPARE(next.pageIndex, 1);
        QCOMPARE(next.total, 26);
        QCOMPARE(next.rows.first().at(1), QStringLiteral("user13"));
        QCOMPARE(next.rows.last().at(1), QStringLiteral("user4"));
        const flow::LogPage back = flow::logPageMove(name, flow::LogKind::Print, next, flow::LogPageMove::Previous);
        QCOMPARE(back.rows.first().at(1), QStringLiteral("user26"));
        // A page of another printer or kind is no edge to start from.
        storeRecords(QStringLiteral("Other"), 40, 0);
        const flow::LogPage other = flow::logPage(QStringLiteral("Other"), flow::LogKind::Print, 0);
        QCOMPARE(flow::logPage(name, flow::LogKind::Print, 1, flow::c_nLogPageSize, other).rows,
                 flow::logPage(name, flow::LogKind::Print, 1).rows);
    }

    // The texts of one print row: copies follow the pages when the copy count is 0, an unknown result shows as
    // done, a missing or zero time shows blank.
    void printRowTexts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("copies from pages, unknown result")
            << QString::fromStdString(sim::printLogLine(1, 1, 1650000000, "a", "h", "f.pdf", 5, 0, 7))
            << QStringList{"2022-04-15 05:20:00", "a", "h", "f.pdf", "5", "1", "完成"};
        QTest::newRow("no pages, cancelled, time 0")
            << QString::fromStdString(sim::printLogLine(1, 1, 0, "a", "h", "f", 0, 0, 1))
            << QStringList{" ", "a", "h", "f", "0", "0", "取消"};
        QTest::newRow("three copies, aborted")
            << QString::fromStdString(sim::printLogLine(1, 1, 1650000000, "a", "h", "f", 2, 3, 2))
            << QStringList{"2022-04-15 05:20:00", "a", "h", "f", "2", "3", "中止"};
        QTest::newRow("negative result") << QString::fromStdString(sim::printLogLine(1, 1, 0, "a", "h", "f", 2, 1, -1))
                                         << QStringList{" ", "a", "h", "f", "2", "1", "完成"};
        QTest::newRow("only a user") << "[0_24][3_nobody]" << QStringList{" ", "nobody", " ", " ", "0", "0", "完成"};
    }
    void printRowTexts()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, cells);
        QTemporaryDir dir;
        QFile log(dir.filePath("p.log"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(line.toUtf8() + "\n");
        log.close();
        {
            audit::logdata db("Rows");
            QVERIFY(db.init());
            QVERIFY(db.print_append(log.fileName().toStdString()));
        }
        const flow::LogPage p = flow::logPage(QStringLiteral("Rows"), flow::LogKind::Print, 0);
        QCOMPARE(p.rows.size(), 1);
        QCOMPARE(p.rows.at(0), cells);
    }

    // Export: every record, oldest first, the stored columns by name, placeholders empty; the sink may stop.
    void exportRecords()
    {
        const QString name = QStringLiteral("Export");
        storeRecords(name, 1200, 3);
        QList<QStringList> got;
        flow::LogExportResult r = flow::exportLogs(name, flow::LogKind::Print, [&got](const QStringList &values) {
            got << values;
            return true;
        });
        QVERIFY(r.outcome.ok());
        QCOMPARE(r.records, 1200);
        QCOMPARE(got.size(), 1200);
        QCOMPARE(flow::logExportColumns(flow::LogKind::Print).size(), 9);
        QCOMPARE(got.first(), (QStringList{"1", "1650000001", "1650000001", "1", "1", "0", "user1", "PC-01", "f"}));
        QCOMPARE(got.last().first(), QStringLiteral("1200"));

        got.clear();
        r = flow::exportLogs(name, flow::LogKind::Fault, [&got](const QStringList &values) {
            got << values;
            return got.size() < 2;
        });
        QVERIFY(r.outcome.ok());
        QCOMPARE(r.records, 2);
        QCOMPARE(flow::logExportColumns(flow::LogKind::Fault).at(3), QStringLiteral("FaultTime"));
        QCOMPARE(got.at(0).at(6), QStringLiteral("缺纸"));

        // A line that named only its number gives empty values, not the stored placeholder.
        {
            QTemporaryDir dir;
            QFile log(dir.filePath("p.log"));
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.write("[0_5000]\n");
            log.close();
            audit::logdata db(name.toStdString());
            QVERIFY(db.init());
            QVERIFY(db.print_append(log.fileName().toStdString()));
        }
        QStringList last;
        flow::exportLogs(name, flow::LogKind::Print, [&last](const QStringList &values) {
            last = values;
            return true;
        });
        QCOMPARE(last, (QStringList{"5000", "", "", "", "", "", "", "", ""}));

        r = flow::exportLogs(QStringLiteral("Never fetched"), flow::LogKind::Print,
                             [](const QStringList &) { return true; });
        QVERIFY(r.outcome.ok());
        QCOMPARE(r.records, 0);
    }

    // The file the page and the command-line tool write: CSV quoted where a value needs it and JSON that parses
    // back, both oldest record first; a writer that fails, or a file that cannot be made, fails the export and
    // leaves the name as it was.
    void exportFiles()
    {
        const QString name = QStringLiteral("Export file");
        {
            QTemporaryDir dir;
            QFile log(dir.filePath("p.log"));
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.write(QByteArray::fromStdString(
                          sim::printLogLine(1, 1650000001, 1650000001, "li,\"na\"", "PC-01", "a.txt", 2, 1, 0)) +
                      "\n");
            log.write(QByteArray::fromStdString(
                          sim::printLogLine(2, 1650000002, 1650000002, "王芳", "研发部", "b.doc", 1, 1, 1)) +
                      "\n");
            log.close();
            audit::logdata db(name.toStdString());
            QVERIFY(db.init());
            QVERIFY(db.print_append(log.fileName().toStdString()));
        }
        QTemporaryDir out;
        const QString csvPath = out.filePath("print.csv");
        flow::LogExportResult r =
            flow::exportLogsToFile(name, flow::LogKind::Print, flow::LogExportFormat::Csv, csvPath);
        QVERIFY2(r.outcome.ok(), qPrintable(r.outcome.message));
        QCOMPARE(r.records, 2);
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, two records, nothing after the last CRLF
        QCOMPARE(lines.at(0), flow::logExportColumns(flow::LogKind::Print).join(',').toUtf8() + "\r");
        QVERIFY2(lines.at(1).contains(",\"li,\"\"na\"\"\",PC-01,a.txt\r"), lines.at(1).constData());
        QVERIFY(lines.at(2).startsWith("2,") && lines.at(2).contains(QString("王芳,研发部,b.doc").toUtf8()));
        QVERIFY(lines.at(3).isEmpty());

        const QString jsonPath = out.filePath("print.json");
        r = flow::exportLogsToFile(name, flow::LogKind::Print, flow::LogExportFormat::Json, jsonPath);
        QVERIFY(r.outcome.ok());
        QFile json(jsonPath);
        QVERIFY(json.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonArray records = QJsonDocument::fromJson(json.readAll(), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).toObject().value("UserName").toString(), QStringLiteral("li,\"na\""));
        QCOMPARE(records.at(1).toObject().value("HostName").toString(), QStringLiteral("研发部"));

        // Nothing stored: a header line only, and an empty array.
        QByteArray bytes;
        const auto collect = [&bytes](const QByteArray &b) {
            bytes += b;
            return true;
        };
        r = flow::writeLogExport(QStringLiteral("Never fetched"), flow::LogKind::Fault, flow::LogExportFormat::Csv,
                                 collect);
        QVERIFY(r.outcome.ok());
        QCOMPARE(bytes, flow::logExportColumns(flow::LogKind::Fault).join(',').toUtf8() + "\r\n");
        bytes.clear();
        flow::writeLogExport(QStringLiteral("Never fetched"), flow::LogKind::Fault, flow::LogExportFormat::Json,
                             collect);
        QCOMPARE(bytes, QByteArray("[\n]\n"));

        // A writer that gives up after the header: failed, with no message of its own, and no record after it.
        int writes = 0;
        r = flow::writeLogExport(name, flow::LogKind::Print, flow::LogExportFormat::Csv,
                                 [&writes](const QByteArray &) { return ++writes < 2; });
        QCOMPARE(r.outcome.status, flow::Status::Failed);
        QVERIFY(r.outcome.message.isEmpty());
        QCOMPARE(writes, 2);

        // A file that cannot be made: the message names it.
        const QString missing = out.filePath("no-such-dir/print.csv");
        r = flow::exportLogsToFile(name, flow::LogKind::Print, flow::LogExportFormat::Csv, missing);
        QCOMPARE(r.outcome.status, flow::Status::Failed);
        QVERIFY2(r.outcome.message.contains(missing), qPrintable(r.outcome.message));
        QVERIFY(!QFile::exists(missing));

        // A link planted at the name is refused; the file it points to stays as it was.
        const QString victim = out.filePath("victim.txt");
        QFile victimFile(victim);
        QVERIFY(victimFile.open(QIODevice::WriteOnly) && victimFile.write("keep") == 4);
        victimFile.close();
        const QString link = out.filePath("link.csv");
        QVERIFY(QFile::link(victim, link));
        r = flow::exportLogsToFile(name, flow::LogKind::Print, flow::LogExportFormat::Csv, link);
        QCOMPARE(r.outcome.status, flow::Status::Failed);
        QVERIFY2(r.outcome.message.contains(link), qPrintable(r.outcome.message));
        QVERIFY(victimFile.open(QIODevice::ReadOnly));
        QCOMPARE(victimFile.readAll(), QByteArray("keep"));

        flow::LogExportFormat format;
        QVERIFY(flow::logExportFormatOf("json", format) && format == flow::LogExportFormat::Json);
        QVERIFY(!flow::logExportFormatOf("CSV", format));
    }
};

// The other process of noDatabaseDirectory: prints the first page's user and the export's record count.
int showInAnotherProcess(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testsupport::useInstallPrefix(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    const flow::LogPage page = flow::logPage(name, flow::LogKind::Print, 0);
    qint64 exported = 0;
    flow::exportLogs(name, flow::LogKind::Print, [&](const QStringList &) { return ++exported > 0; });
    std::printf("%lld %s\n%lld\n", static_cast<long long>(page.total), qPrintable(page.rows.value(0).value(1)),
                static_cast<long long>(exported));
    return page.outcome.ok() ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], c_szShowArg) == 0)
        return showInAnotherProcess(argc, argv);
    QApplication app(argc, argv);
    TestLogFlowUsb test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_logflow_usb.moc"
