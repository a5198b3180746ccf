// The command-line tool in each language: under en_US every command, its help, its successes and its failures
// carry no Chinese character; under C the messages are the Chinese texts as written and the help English; under
// zh_CN the messages are the same as under C and the help is Chinese; and --json is the same to the byte in
// every locale. The tool runs in a child of this program (hidden first argument below) with the test's install
// prefix; the simulated printers are served from this process.
#include "sim/testbed.h"

#include "cli/app.h"
#include "cli/command.h"
#include "cli/console.h"
#include "core/paths.h"
#include "tests/support/clitool.h"
#include "tests/support/testprefix.h"

#include <QProcess>
#include <QtTest>

namespace {

const char c_szToolArg[] = "--zorvex-cli";
constexpr int c_iBoundMs = 60000;

// A legacy and an LX printer of the catalogue, and a printer of product ID 0 (logs, network security,
// watermarks, identity).
const QByteArray c_printerList = "[Main]\nCount=3\n"
                                 "[printer_0]\nName=legacy\nModel=QV TQ-101\nConnectType=1\n"
                                 "Port=usb://Zorvex/TQ-101?serial=JF101\n"
                                 "[printer_1]\nName=lx\nModel=QV TQ-108\nConnectType=1\n"
                                 "Port=usb://Zorvex/TQ-108?serial=JF108\n"
                                 "[printer_2]\nName=k9\nModel=QV XX-900\nConnectType=1\n"
                                 "Port=usb://Other/XX-900?serial=JF900\n";

bool hasCjk(const QString &text)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return cjk.match(text).hasMatch();
}

using Run = testsupport::ToolRun;

} // namespace

class TestCliLocale : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process, the child's included
    QString m_prefix;
    QTemporaryDir m_dir;

    // Runs the tool under a locale, from the same printers and files each time: the printers plugged in afresh
    // (or not at all), no watermark list, identity or log database, then the commands of before run first.
    Run tool(const QByteArray &lang, const QStringList &args, bool plugged, const QList<QStringList> &before = {},
             const QByteArray &input = QByteArray())
    {
        m_tb.unplugAll();
        const QString dbDir = zorvex::auditDatabaseDirs().at(0);
        QDir(dbDir).removeRecursively();
        QDir().mkpath(dbDir);
        for (const char *file : {"watermark/list.ini", "watermark/printer_cfg.ini", "userid/userid.dat"})
            QFile::remove(m_prefix + file);
        if (plugged) {
            m_tb.attach(0x2C7E, 0xA5, "JF101");
            m_tb.attach(0x2C7E, 0xAC, "JF108");
            m_tb.attach(0, 0, "JF900");
        }
        for (const QStringList &b : before)
            run("C", b, "password1\n");
        return run(lang, args, input);
    }

    Run run(const QByteArray &lang, QStringList args, const QByteArray &input)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
        process.setProcessEnvironment(env);
        args.replaceInStrings(QRegularExpression("^@"), m_dir.path());
        return testsupport::runToolChild(process, c_szToolArg, m_prefix, args, input, c_iBoundMs);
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

    // Every help text: English under C and en_US, Chinese under zh_CN.
    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("the tool") << QStringList{"--help"};
        QStringList groups;
        for (const cli::Command &c : cli::commands()) {
            QTest::newRow(qPrintable(c.words)) << (c.words.split(' ') << "--help");
            const QString group = c.words.section(' ', 0, 0);
            if (c.words.contains(' ') && !groups.contains(group)) {
                groups << group;
                QTest::newRow(qPrintable(group + " (group)")) << QStringList{group, "--help"};
            }
        }
    }
    void help()
    {
        QFETCH(QStringList, args);
        const Run c = tool("C", args, false);
        QCOMPARE(c.exitCode, 0);
        QVERIFY2(c.out.startsWith("Usage:") && !hasCjk(c.all()), c.out.constData());
        const Run en = tool("en_US.UTF-8", args, false);
        QCOMPARE(en.exitCode, 0);
        QCOMPARE(en.out, c.out);
        const Run zh = tool("zh_CN.UTF-8", args, false);
        QCOMPARE(zh.exitCode, 0);
        QVERIFY2(zh.out.startsWith("用法："), zh.out.constData());
        // Only the names of commands and options, the placeholders and the program's name stay English.
        QVERIFY2(!zh.out.contains("Usage") && !zh.out.contains("Options") && !zh.out.contains(" the "),
                 zh.out.constData());
    }

    // Successes and failures: under en_US no Chinese character and the English text; under C the Chinese text;
    // under zh_CN what C shows.
    void command_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("plugged");
        QTest::addColumn<QList<QStringList>>("before");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        const QStringList values = {"0", "1", "-1", "2", "-2", "3", "-3"};
        const auto row = [](const char *tag, const QStringList &args, bool plugged, const char *chinese,
                            const char *english, const QList<QStringList> &before = {}) {
            QTest::newRow(tag) << args << plugged << before << QString::fromUtf8(chinese) << QString::fromUtf8(english);
        };
        row("list", {"list"}, true, "", "");
        row("facts", {"facts"}, true, "", "");
        row("network show", {"network", "show", "-p", "legacy"}, true, "", "");
        row("network show, not connected", {"network", "show", "-p", "legacy"}, false,
            "打印机未连接，请检查USB线和打印机电源！", "The printer is not connected.");
        row("wifi scan", {"wifi", "scan", "-p", "legacy"}, true, "", "");
        row("wifi scan, unsupported model", {"wifi", "scan", "-p", "lx"}, true, "该机型不支持WIFI！",
            "This printer model has no Wi-Fi.");
        row("wifi join, printer on Ethernet", {"wifi", "join", "-p", "legacy", "--ssid", "Nowhere", "--password-stdin"},
            true, "打印机已连接以太网！", "The printer is connected by Ethernet.");
        row("clean", {"clean", "-p", "legacy"}, true, "清洁任务已发送", "The cleaning job was sent.");
        row("align print", {"align", "print", "-p", "lx"}, true, "校准任务已发送", "The alignment job was sent.");
        row("align set", QStringList{"align", "set", "-p", "lx"} + values, true, "已完成校准。", "Alignment finished.");
        row("netsec show", {"netsec", "show", "-p", "k9"}, true, "", "");
        row("netsec show, unsupported model", {"netsec", "show", "-p", "legacy"}, true, "不支持该打印机型号！",
            "This printer model is not supported.");
        row("logs fetch", {"logs", "fetch", "-p", "k9"}, true, "", "");
        row("logs show", {"logs", "show", "-p", "k9", "--kind", "fault"}, true, "故障时间", "Fault time",
            {{"logs", "fetch", "-p", "k9"}});
        row("logs export", {"logs", "export", "-p", "k9", "--kind", "print", "--format", "csv", "-o", "@/out.csv"},
            true, "", "", {{"logs", "fetch", "-p", "k9"}});
        row("watermark add, then list", {"watermark", "list", "-p", "k9"}, true, "无", "None",
            {{"watermark", "add", "--name", "Draft", "--text", "DRAFT"}});
        row("watermark remove, unknown", {"watermark", "remove", "Nowhere"}, true, "该水印方案不存在",
            "This watermark no longer exists.");
        row("identity show", {"identity", "show"}, true, "30分钟", "30 minutes",
            {{"identity", "set", "-p", "k9", "--user", "alice"}});
        row("unknown printer", {"clean", "-p", "Nope"}, true, "没有名为“Nope”的已安装打印机！",
            "No installed printer is named “Nope”.");
    }
    void command()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, plugged);
        QFETCH(QList<QStringList>, before);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        const Run c = tool("C", args, plugged, before, "password1\n");
        const Run en = tool("en_US.UTF-8", args, plugged, before, "password1\n");
        const Run zh = tool("zh_CN.UTF-8", args, plugged, before, "password1\n");
        QVERIFY2(c.exitCode >= 0, c.err.constData());
        QCOMPARE(en.exitCode, c.exitCode);
        QCOMPARE(zh.exitCode, c.exitCode);
        QVERIFY2(!hasCjk(en.all()), qPrintable(en.all()));
        QVERIFY2(c.all().contains(chinese), qPrintable(c.all()));
        QVERIFY2(en.all().contains(english), qPrintable(en.all()));
        QCOMPARE(zh.out, c.out);
        QCOMPARE(zh.err, c.err);
    }

    // JSON is for programs: the same bytes in every locale, messages and data included.
    void json_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("plugged");
        QTest::newRow("list") << QStringList{"list"} << true;
        QTest::newRow("wifi scan") << QStringList{"wifi", "scan", "-p", "legacy"} << true;
        QTest::newRow("clean") << QStringList{"clean", "-p", "legacy"} << true;
        QTest::newRow("not connected") << QStringList{"network", "show", "-p", "legacy"} << false;
        QTest::newRow("unknown printer") << QStringList{"clean", "-p", "Nope"} << true;
        QTest::newRow("usage") << QStringList{"align", "set", "-p", "lx", "1"} << true;
    }
    void json()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, plugged);
        args.prepend("--json");
        const Run c = tool("C", args, plugged);
        QVERIFY2(c.out.startsWith("{") && c.out.contains("\"code\""), c.out.constData());
        for (const QByteArray lang : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
            const Run other = tool(lang, args, plugged);
            QCOMPARE(other.exitCode, c.exitCode);
            QCOMPARE(other.out, c.out);
        }
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], c_szToolArg) == 0)
        return testsupport::runTool(argc, argv);
    QCoreApplication app(argc, argv);
    TestCliLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_locale_usb.moc"
