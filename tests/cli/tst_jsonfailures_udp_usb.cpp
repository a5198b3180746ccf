// Every command of the command-line tool with --json, through the ways it fails: a printer that is not on the
// bus, answers that break their frames, a log database refused or holding a table of another shape, a network
// printer that never answers, a printer name nobody installed, shared files planted as links. Whatever fails,
// standard output carries exactly one JSON document, one line, with the failure's machine code; nothing a
// library says reaches it. The tool runs in a child of this program (hidden first argument below) with the
// test's install prefix; the simulated printers are served from this process.
#include "sim/frames.h"
#include "sim/testbed.h"

#include "audit/audit_log.h"
#include "cli/app.h"
#include "cli/console.h"
#include "core/paths.h"
#include "tests/support/clitool.h"
#include "tests/support/testprefix.h"

#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

namespace {

const char c_szToolArg[] = "--zorvex-cli";
constexpr int c_iBoundMs = 60000;

// A legacy and an LX printer of the catalogue, a printer of product ID 0 (logs) and a network printer on an
// address where nothing listens.
const QByteArray c_printerList = "[Main]\nCount=4\n"
                                 "[printer_0]\nName=legacy\nModel=QV TQ-101\nConnectType=1\n"
                                 "Port=usb://Zorvex/TQ-101?serial=JF101\n"
                                 "[printer_1]\nName=lx\nModel=QV TQ-108\nConnectType=1\n"
                                 "Port=usb://Zorvex/TQ-108?serial=JF108\n"
                                 "[printer_2]\nName=k9\nModel=QV XX-900\nConnectType=1\n"
                                 "Port=usb://Other/XX-900?serial=JF900\n"
                                 "[printer_3]\nName=net\nModel=QV TQ-105\nConnectType=2\nPort=127.0.0.9\n";

// Runs statements on a database file of its own making.
bool runSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

class TestJsonFailures : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process, the child's included
    QString m_prefix;
    QTemporaryDir m_dir;

    using Run = testsupport::ToolRun;

    Run tool(const QStringList &args, const QByteArray &input = QByteArray())
    {
        QProcess process;
        return testsupport::runToolChild(process, c_szToolArg, m_prefix, args, input, c_iBoundMs);
    }

    // The printers on the bus and the files under the prefix for one row.
    void setUp(const QString &setup)
    {
        m_tb.unplugAll();
        const QString dbDir = zorvex::auditDatabaseDirs().at(0);
        QDir(dbDir).removeRecursively();
        QVERIFY(QDir().mkpath(dbDir));
        for (const char *file : {"watermark/list.ini", "userid/userid.dat"})
            QFile::remove(m_prefix + file);
        if (setup == "absent")
            return;
        sim::Printer &legacy = m_tb.attach(0x2C7E, 0xA5, "JF101");
        sim::Printer &lx = m_tb.attach(0x2C7E, 0xAC, "JF108");
        sim::Printer &k9 = m_tb.attach(0, 0, "JF900");
        if (setup == "broken frames") {
            for (sim::Printer *p : {&lx, &k9})
                p->faults().badCrc = true;
            // A legacy answer that is no packet at all.
            legacy.answerWith([](const sim::Bytes &) { return sim::Answer::raw(sim::Bytes(40, 0x33)); });
        } else if (setup == "database link") {
            QVERIFY(QFile::link(m_dir.filePath("elsewhere.db"), dbDir + "/" + audit::c_szDatabaseFile));
        } else if (setup == "database of another shape") {
            QVERIFY(runSql(dbDir + "/" + audit::c_szDatabaseFile,
                           "CREATE TABLE `k9_printlog` (x); CREATE TABLE `k9_faultlog` (y);"
                           "INSERT INTO `k9_printlog` VALUES (1);"));
        } else if (setup == "not a database") {
            QFile db(dbDir + "/" + audit::c_szDatabaseFile);
            QVERIFY(db.open(QIODevice::WriteOnly));
            QVERIFY(db.write(QByteArray(8192, 'x')) == 8192);
            db.close();
            QVERIFY(db.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        } else if (setup == "shared files linked") {
            const QString target = m_dir.filePath("planted");
            testsupport::writeAll(target, "[1]\nname=x\ntext=y\n");
            QVERIFY(QFile::link(target, m_prefix + "watermark/list.ini"));
            QVERIFY(QFile::link(target, m_prefix + "userid/userid.dat"));
        }
    }

private slots:
    void initTestCase()
    {
        if (!sim::Testbed::preloadActive())
            QSKIP("needs umockdev-wrapper");
        QVERIFY(m_dir.isValid());
        testsupport::makeToolPrefix(m_prefix, c_printerList);
    }
    void cleanupTestCase() { m_tb.unplugAll(); }

    void oneDocument_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("code");
        const QStringList staticAddress = {"--mode", "static",        "--ip",      "192.168.8.77",
                                           "--mask", "255.255.255.0", "--gateway", "192.168.8.1"};
        const QStringList values = {"0", "1", "-1", "2", "-2", "3", "-3"};
        const auto row = [](const char *tag, const char *setup, const QStringList &args, int exitCode, const char *code,
                            const QByteArray &input = QByteArray()) {
            QTest::newRow(tag) << setup << args << input << exitCode << code;
        };
        // The printer is not on the bus.
        row("network show, absent", "absent", {"network", "show", "-p", "legacy"}, 1, "not_connected");
        row("network show LX, absent", "absent", {"network", "show", "-p", "lx"}, 1, "not_connected");
        row("network set, absent", "absent", QStringList{"network", "set", "-p", "lx"} + staticAddress, 1,
            "not_connected");
        row("wifi scan, absent", "absent", {"wifi", "scan", "-p", "legacy"}, 1, "not_connected");
        row("wifi join, absent", "absent", {"wifi", "join", "-p", "legacy", "--ssid", "Cafe", "--password-stdin"}, 1,
            "not_connected", "password1\n");
        row("clean, absent", "absent", {"clean", "-p", "legacy"}, 1, "not_connected");
        row("align print, absent", "absent", {"align", "print", "-p", "lx"}, 1, "not_connected");
        row("align set, absent", "absent", QStringList{"align", "set", "-p", "lx"} + values, 1, "not_connected");
        row("logs fetch, absent", "absent", {"logs", "fetch", "-p", "k9"}, 1, "not_connected");
        // Answers whose frames are broken.
        row("network show, broken frames", "broken frames", {"network", "show", "-p", "legacy"}, 1, "failed");
        row("network show LX, broken frames", "broken frames", {"network", "show", "-p", "lx"}, 1, "failed");
        row("network set LX, broken frames", "broken frames", QStringList{"network", "set", "-p", "lx"} + staticAddress,
            1, "failed");
        row("wifi join, broken frames", "broken frames",
            {"wifi", "join", "-p", "legacy", "--ssid", "Cafe", "--password-stdin"}, 1, "failed", "password1\n");
        row("logs fetch, broken frames", "broken frames", {"logs", "fetch", "-p", "k9"}, 1, "failed");
        // The log database refused, or not the database it should be.
        row("logs show, database link", "database link", {"logs", "show", "-p", "k9", "--kind", "print"}, 1, "failed");
        row("logs export, database link", "database link",
            {"logs", "export", "-p", "k9", "--kind", "print", "--format", "json", "-o", "@/out.json"}, 1, "failed");
        row("logs fetch, database link", "database link", {"logs", "fetch", "-p", "k9"}, 1, "failed");
        row("logs show, not a database", "not a database", {"logs", "show", "-p", "k9", "--kind", "fault"}, 1,
            "failed");
        row("logs show, table of another shape", "database of another shape",
            {"logs", "show", "-p", "k9", "--kind", "print"}, 1, "failed");
        row("logs export, table of another shape", "database of another shape",
            {"logs", "export", "-p", "k9", "--kind", "print", "--format", "csv", "-o", "@/out.csv"}, 1, "failed");
        // A network printer that never answers.
        row("clean, silent network printer", "plain", {"clean", "-p", "net"}, 1, "no_answer");
        row("align print, silent network printer", "plain", {"align", "print", "-p", "net"}, 1, "no_answer");
        row("align set, silent network printer", "plain", QStringList{"align", "set", "-p", "net"} + values, 1,
            "no_answer");
        // Shared files planted as links.
        row("watermark list, planted link", "shared files linked", {"watermark", "list"}, 1, "failed");
        row("identity show, planted link", "shared files linked", {"identity", "show"}, 1, "failed");
        // No printer of that name.
        row("network show, unknown printer", "plain", {"network", "show", "-p", "Nope"}, 4, "no_such_printer");
        row("logs show, unknown printer", "plain", {"logs", "show", "-p", "Nope", "--kind", "print"}, 4,
            "no_such_printer");
    }
    void oneDocument()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, code);
        setUp(setup);
        if (QTest::currentTestFailed())
            return;
        args.replaceInStrings(QRegularExpression("^@"), m_dir.path());
        const Run run = tool(QStringList{"--json"} + args, input);
        QCOMPARE(run.exitCode, exitCode);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError && doc.isObject(), run.out.constData());
        QVERIFY2(run.out.endsWith("}\n") && run.out.count('\n') == 1, run.out.constData());
        const QJsonObject o = doc.object();
        QCOMPARE(o.value("ok").toBool(true), false);
        QCOMPARE(o.value("code").toString(), code);
        QVERIFY(!o.value("message").toString().isEmpty());
        QVERIFY2(!run.err.isEmpty(), "a failure is also said on standard error");
        if (code == "not_connected")
            QCOMPARE(o.value("message").toString(), QStringLiteral("打印机未连接，请检查USB线和打印机电源！"));
        if (code == "no_answer")
            QCOMPARE(o.value("message").toString(), QStringLiteral("打印机无应答，请检查打印机是否开机并已连接网络！"));
        if (code == "no_such_printer") {
            QCOMPARE(o.value("message").toString(), QStringLiteral("没有名为“Nope”的已安装打印机！"));
            QCOMPARE(o.value("installed").toArray(), QJsonArray({"legacy", "lx", "k9", "net"}));
        }
    }

    // Without --json the unknown printer's message is followed by the installed names; with none installed,
    // by the selector's text for an empty list.
    void unknownPrinterNamesTheInstalled()
    {
        setUp("plain");
        Run run = tool({"clean", "-p", "Nope"});
        QCOMPARE(run.exitCode, 4);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("printer-toolbox-cli: 没有名为“Nope”的已安装打印机！\n"
                                                            "已安装的打印机：“legacy”、“lx”、“k9”、“net”\n"));
        testsupport::writeAll(m_prefix + "cfg/printerlist.ini", "[Main]\nCount=0\n");
        run = tool({"clean", "-p", "Nope"});
        testsupport::writeAll(m_prefix + "cfg/printerlist.ini", c_printerList);
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("printer-toolbox-cli: 没有名为“Nope”的已安装打印机！\n未找到已安装的打印机\n"));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], c_szToolArg) == 0)
        return testsupport::runTool(argc, argv);
    QCoreApplication app(argc, argv);
    TestJsonFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jsonfailures_udp_usb.moc"
