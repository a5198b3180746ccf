// The command-line tool end to end: one launcher session with the demo's simulated printers (two USB printers
// and the network printer) runs a script of tool calls in order, so the printers keep their state from call to
// call; the checks then read what each call printed and returned.
#include "audit/audit_log.h"
#include "core/paths.h"
#include "flows/logflow.h"
#include "sim/cmd_logs.h"
#include "tests/support/logseed.h"
#include "tests/support/shellquote.h"

#include <QtTest>

namespace {

using testsupport::shellQuoted;

// One call of the tool in the session.
struct Call
{
    // Used as the key of m_results, as the data tag of jsonCall and as the key into
    // c_changingOrInvalid, so it has to be unique across jsonCalls and humanCalls; a repeated tag
    // would make the later call's result replace the earlier one in m_results.
    const char *tag;
    // Written into the session script one shell-quoted word per element; an element beginning with
    // "@/" has its "@" replaced by the temporary directory, so "@/print.csv" becomes that
    // directory's print.csv. For jsonCalls, initTestCase puts "--json" in front of these.
    QStringList args;
    // Compared with the number read back from the call's .rc file; it also picks the allowed
    // "code" values in jsonCall, and 0 means "ok" must be true and standard error empty.
    int exitCode;        // expected exit status
    // Always written to the call's numbered .in file, even when empty, because both script
    // functions read from that file; an empty value gives the tool an immediate end of input, as
    // "wifi join empty input" relies on.
    QByteArray input;    // standard input
    // An empty string is not the same as nullptr: "" is still compared, so those calls must answer
    // with an empty "message".
    const char *message; // expected "message" (nullptr: not checked)
    // Only presence is checked, through QJsonObject::contains; what the keys hold is checked by
    // the dedicated slots further down.
    QStringList keys;    // data the JSON object must hold besides "ok" and "message"
    // Human calls only: run on a terminal (under script), the input typed once this prompt was shown.
    const char *prompt = nullptr;
};

// Calls that change a printer or a file, and calls whose values the flow itself refused (all other calls ending
// with 2 have a malformed command line).
const QMap<QString, QString> c_changingOrInvalid = {
    {"network set", "changed"},
    {"network set LX", "changed"},
    {"logs export csv", "changed"},
    {"logs export json", "changed"},
    {"watermark add", "changed"},
    {"watermark edit", "changed"},
    {"watermark use", "changed"},
    {"watermark preview", "changed"},
    {"watermark use none", "changed"},
    {"watermark remove", "changed"},
    {"identity set", "changed"},
    {"netsec off lab unit", "changed"},
    {"clean", "changed"},
    {"clean repeat", "changed"},
    {"clean network printer", "changed"},
    {"align print", "changed"},
    {"align set", "changed"},
    {"wifi join", "changed"},
    {"network set bad address", "invalid"},
    {"network set mask with a gap", "invalid"},
    {"network set network address", "invalid"},
    {"network set gateway outside the subnet", "invalid"},
    {"watermark add duplicate", "invalid"},
    {"watermark add empty text", "invalid"},
    {"watermark remove in use", "invalid"},
    {"identity set bad validity", "invalid"},
    {"identity set control character", "invalid"},
    {"wifi join no password", "invalid"},
    {"align set out of range", "invalid"},
};

// Every call runs with --json (put first); its object is checked against the row.
const QList<Call> &jsonCalls()
{
    // The script runs these in list order against printers and files that keep their state, so
    // order is part of the test: "network show after set" must follow "network set", "watermark
    // remove in use" must sit between "watermark use" and "watermark use none", and "watermark
    // remove missing" must follow "watermark remove". None of these rows sets a prompt, so every
    // one goes through the script's run function.
    static const QList<Call> calls = {
        {"list", {"list"}, 0, {}, "", {"printers"}},
        {"list one printer", {"list", "-p", "TQ-108-USB"}, 0, {}, "", {"printers"}},
        {"list unknown printer", {"list", "-p", "Nope"}, 4, {}, "没有名为“Nope”的已安装打印机！", {"installed"}},
        {"options after the command words", {"list", "--json", "--printer=TQ-101-USB"}, 0, {}, "", {"printers"}},
        {"unknown command", {"frobnicate"}, 2, {}, nullptr, {}},
        {"unknown option", {"list", "--frob"}, 2, {}, nullptr, {}},
        {"no command", {}, 2, {}, nullptr, {}},
        {"printer without a name", {"list", "-p"}, 2, {}, nullptr, {}},
        {"network show", {"network", "show", "-p", "TQ-101-USB"}, 0, {}, "", {"settings"}},
        {"network set",
         {"network", "set", "-p", "TQ-101-USB", "--mode", "static", "--ip", "192.168.8.77", "--mask", "255.255.255.0",
          "--gateway", "192.168.8.1", "--dns1", "114.114.114.114"},
         0,
         {},
         "设置成功，请等待打印机完成重连！",
         {}},
        {"network show after set", {"network", "show", "-p", "TQ-101-USB"}, 0, {}, "", {"settings"}},
        {"network show LX", {"network", "show", "-p", "TQ-108-USB"}, 0, {}, "", {"settings"}},
        {"network set LX",
         {"network", "set", "-p", "TQ-108-USB", "--mode", "static", "--ip", "10.1.2.3", "--mask", "255.0.0.0",
          "--gateway", "10.0.0.1"},
         0,
         {},
         "设置成功，请等待打印机完成重连！",
         {}},
        {"network show LX after set", {"network", "show", "-p", "TQ-108-USB"}, 0, {}, "", {"settings"}},
        {"network set bad address",
         {"network", "set", "-p", "TQ-101-USB", "--mode", "static", "--ip", "300.1.1.1", "--mask", "255.255.255.0",
          "--gateway", "192.168.8.1"},
         2,
         {},
         "不正确的地址格式！",
         {"detail"}},
        {"network set mask with a gap",
         {"network", "set", "-p", "TQ-101-USB", "--mode", "static", "--ip", "10.0.0.5", "--mask", "255.0.255.0",
          "--gateway", "10.0.0.1"},
         2,
         {},
         "子网掩码不正确：网络位必须连续，如255.255.255.0！",
         {"detail"}},
        {"network set network address",
         {"network", "set", "-p", "TQ-108-USB", "--mode", "static", "--ip", "10.0.0.0", "--mask", "255.0.0.0",
          "--gateway", "10.0.0.1"},
         2,
         {},
         "IP地址不能为所在子网的网络地址！",
         {"detail"}},
        {"network set gateway outside the subnet",
         {"network", "set", "-p", "TQ-101-USB", "--mode", "static", "--ip", "192.168.8.77", "--mask", "255.255.255.0",
          "--gateway", "192.168.9.1"},
         2,
         {},
         "网关地址必须与IP地址在同一子网内！",
         {"detail"}},
        {"network set dhcp with an address",
         {"network", "set", "-p", "TQ-101-USB", "--mode", "dhcp", "--ip", "1.2.3.4"},
         2,
         {},
         "--mode dhcp takes no address; --ip is given",
         {}},
        {"network set static without address",
         {"network", "set", "-p", "TQ-101-USB", "--mode", "static"},
         2,
         {},
         nullptr,
         {}},
        {"network set bad mode", {"network", "set", "-p", "TQ-101-USB", "--mode", "auto"}, 2, {}, nullptr, {}},
        {"network show model outside the catalogue",
         {"network", "show", "-p", "Lab-Unit-USB"},
         3,
         {},
         "不支持该打印机型号！",
         {}},
        {"network show network printer",
         {"network", "show", "-p", "TQ-105-Net"},
         3,
         {},
         "请选择通过USB连接的打印机进行操作！",
         {}},
        {"network show unknown printer",
         {"network", "show", "-p", "Nope"},
         4,
         {},
         "没有名为“Nope”的已安装打印机！",
         {"installed"}},
        {"network show without printer", {"network", "show"}, 2, {}, nullptr, {}},
        {"network without subcommand", {"network"}, 2, {}, nullptr, {}},
        {"logs show",
         {"logs", "show", "-p", "TQ-101-USB", "--kind", "print"},
         0,
         {},
         "",
         {"columns", "records", "total", "pages"}},
        {"logs show last page",
         {"logs", "show", "-p", "TQ-101-USB", "--kind", "print", "--page", "3"},
         0,
         {},
         "",
         {"records"}},
        {"logs show fault",
         {"logs", "show", "-p", "TQ-101-USB", "--kind", "fault", "--per-page", "2"},
         0,
         {},
         "",
         {"records"}},
        {"logs show bad kind", {"logs", "show", "-p", "TQ-101-USB", "--kind", "jobs"}, 2, {}, nullptr, {}},
        {"logs show bad page",
         {"logs", "show", "-p", "TQ-101-USB", "--kind", "print", "--page", "0"},
         2,
         {},
         nullptr,
         {}},
        {"logs export csv",
         {"logs", "export", "-p", "TQ-101-USB", "--kind", "print", "--format", "csv", "-o", "@/print.csv"},
         0,
         {},
         "",
         {"records", "file"}},
        {"logs export json",
         {"logs", "export", "-p", "TQ-101-USB", "--kind", "fault", "--format", "json", "-o", "@/fault.json"},
         0,
         {},
         "",
         {"records", "file"}},
        {"logs export json without file",
         {"logs", "export", "-p", "TQ-101-USB", "--kind", "fault", "--format", "json"},
         2,
         {},
         nullptr,
         {}},
        {"logs export bad format",
         {"logs", "export", "-p", "TQ-101-USB", "--kind", "fault", "--format", "xml", "-o", "@/x"},
         2,
         {},
         nullptr,
         {}},
        {"logs fetch catalogue model", {"logs", "fetch", "-p", "TQ-101-USB"}, 3, {}, "不支持该打印机型号！", {}},
        {"logs fetch network printer",
         {"logs", "fetch", "-p", "TQ-105-Net"},
         3,
         {},
         "请选择通过USB连接的打印机进行操作！",
         {}},
        {"watermark list empty", {"watermark", "list"}, 0, {}, "", {"definitions"}},
        {"watermark add",
         {"watermark", "add", "--name", "机密", "--text", "内部资料", "--size", "60"},
         0,
         {},
         "",
         {"definitions"}},
        {"watermark add duplicate", {"watermark", "add", "--name", "机密", "--text", "x"}, 2, {}, "名称重复", {}},
        {"watermark add empty text", {"watermark", "add", "--name", "B", "--text", ""}, 2, {}, "数据无效", {}},
        {"watermark add bad size",
         {"watermark", "add", "--name", "B", "--text", "b", "--size", "300"},
         2,
         {},
         nullptr,
         {}},
        {"watermark edit", {"watermark", "edit", "机密", "--size", "80"}, 0, {}, "", {"definitions"}},
        {"watermark use", {"watermark", "use", "-p", "Lab-Unit-USB", "机密"}, 0, {}, "设置成功！", {}},
        {"watermark use catalogue model",
         {"watermark", "use", "-p", "TQ-101-USB", "机密"},
         3,
         {},
         "不支持该打印机型号！",
         {}},
        {"watermark use without name", {"watermark", "use", "-p", "Lab-Unit-USB"}, 2, {}, nullptr, {}},
        {"watermark list with choice",
         {"watermark", "list", "-p", "Lab-Unit-USB"},
         0,
         {},
         "",
         {"definitions", "choice"}},
        {"watermark remove in use",
         {"watermark", "remove", "机密"},
         2,
         {},
         "一台或多台打印机正在使用该水印方案，无法删除",
         {}},
        {"watermark preview", {"watermark", "preview", "机密", "-o", "@/preview.png"}, 0, {}, "", {"file"}},
        {"watermark use none", {"watermark", "use", "-p", "Lab-Unit-USB", "--none"}, 0, {}, "设置成功！", {}},
        {"watermark remove", {"watermark", "remove", "机密"}, 0, {}, "", {"definitions"}},
        {"watermark remove missing",
         {"watermark", "remove", "机密"},
         1,
         {},
         "该水印方案不存在，请刷新列表后重试！",
         {}},
        {"identity show none", {"identity", "show"}, 0, {}, "", {"identity"}},
        {"identity set",
         {"identity", "set", "-p", "Lab-Unit-USB", "--user", "alice", "--validity", "60"},
         0,
         "s3cret\n",
         "添加成功！",
         {}},
        {"identity set catalogue model",
         {"identity", "set", "-p", "TQ-101-USB", "--user", "bob"},
         3,
         "x\n",
         "不支持该打印机型号！",
         {}},
        {"identity set bad validity",
         {"identity", "set", "-p", "Lab-Unit-USB", "--user", "a", "--validity", "45"},
         2,
         "x\n",
         "请选择有效时间！",
         {}},
        {"identity set no password", {"identity", "set", "-p", "Lab-Unit-USB", "--user", "a"}, 2, {}, nullptr, {}},
        {"identity set control character",
         {"identity", "set", "-p", "Lab-Unit-USB", "--user", "a\x1b]0;title\x07b"},
         2,
         "x\n",
         "用户名不能包含换行等控制字符！",
         {}},
        {"identity show", {"identity", "show"}, 0, {}, "", {"identity"}},
        {"clean",
         {"clean", "-p", "TQ-101-USB"},
         0,
         {},
         "清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。",
         {}},
        {"clean repeat",
         {"clean", "--repeat", "-p", "TQ-101-USB"},
         0,
         {},
         "清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。",
         {}},
        {"clean network printer",
         {"clean", "-p", "TQ-105-Net"},
         0,
         {},
         "清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。",
         {}},
        {"clean model outside the catalogue", {"clean", "-p", "Lab-Unit-USB"}, 3, {}, "不支持该打印机型号！", {}},
        {"align print",
         {"align", "print", "-p", "TQ-108-USB"},
         0,
         {},
         "校准任务已发送，请查看打印机，在校准完成前，请勿执行其他动作。",
         {}},
        {"align set",
         {"align", "set", "-p", "TQ-108-USB", "-6", "0", "1", "2", "3", "4", "6"},
         0,
         {},
         "已完成校准。",
         {"values"}},
        {"align set out of range",
         {"align", "set", "-p", "TQ-108-USB", "7", "0", "0", "0", "0", "0", "0"},
         2,
         {},
         nullptr,
         {}},
        {"align set not a number",
         {"align", "set", "-p", "TQ-108-USB", "x", "0", "0", "0", "0", "0", "0"},
         2,
         {},
         nullptr,
         {}},
        {"align set too few values", {"align", "set", "-p", "TQ-108-USB", "1", "2", "3"}, 2, {}, nullptr, {}},
        {"netsec show", {"netsec", "show", "-p", "TQ-101-USB"}, 3, {}, "不支持该打印机型号！", {}},
        {"netsec on", {"netsec", "on", "-p", "TQ-108-USB"}, 3, {}, "不支持该打印机型号！", {}},
        // The laboratory unit, outside the catalogue, is served; the demo starts it with the protection on.
        {"netsec show lab unit", {"netsec", "show", "-p", "Lab-Unit-USB"}, 0, {}, "", {"protection"}},
        {"netsec off lab unit",
         {"netsec", "off", "-p", "Lab-Unit-USB"},
         0,
         {},
         "网络安全防护关闭,打印机网络可开启!",
         {}},
        {"netsec off network printer",
         {"netsec", "off", "-p", "TQ-105-Net"},
         3,
         {},
         "请选择通过USB连接的打印机进行操作！",
         {}},
        {"wifi scan", {"wifi", "scan", "-p", "TQ-101-USB"}, 0, {}, "", {"networks"}},
        {"wifi scan LX model", {"wifi", "scan", "-p", "TQ-108-USB"}, 3, {}, "该机型不支持WIFI！", {}},
        {"wifi scan network printer",
         {"wifi", "scan", "-p", "TQ-105-Net"},
         3,
         {},
         "请选择通过USB连接的打印机进行操作！",
         {}},
        {"wifi scan unknown printer", {"wifi", "scan", "-p", "Nope"}, 4, {}, "没有名为“Nope”的已安装打印机！", {}},
        {"wifi scan without printer", {"wifi", "scan"}, 2, {}, nullptr, {}},
        {"wifi join",
         {"wifi", "join", "-p", "TQ-101-USB", "--ssid", "HomeNet", "--password-stdin"},
         0,
         "homepass1\n",
         "无线网络连接成功!",
         {"network"}},
        {"wifi join no password",
         {"wifi", "join", "-p", "TQ-101-USB", "--ssid", "Printer-Room"},
         2,
         {},
         "请输入WiFi密码",
         {}},
        {"wifi join empty input",
         {"wifi", "join", "-p", "TQ-101-USB", "--ssid", "Printer-Room", "--password-stdin"},
         2,
         {},
         nullptr,
         {}},
        {"wifi join unknown network",
         {"wifi", "join", "-p", "TQ-101-USB", "--ssid", "Nowhere"},
         1,
         {},
         "请先选择一个WiFi网络",
         {"detail"}},
        {"wifi join without network", {"wifi", "join", "-p", "TQ-101-USB"}, 2, {}, nullptr, {}},
    };
    // Returns the same function-local static every time, so the row index that jsonCall_data
    // stores still points at the same Call when jsonCall looks it up.
    return calls;
}

// Calls in human form, checked one by one below.
const QList<Call> &humanCalls()
{
    // Appended after every JSON call in initTestCase, so these calls see the state the JSON calls
    // left behind: "human network show" reads TQ-108-USB after "network set LX", and "human
    // identity show" sees the identity stored by "identity set".
    static const QList<Call> calls = {
        {"human list", {"list"}, 0, {}, nullptr, {}},
        {"human unknown printer", {"list", "-p", "Nope"}, 4, {}, nullptr, {}},
        {"human bad usage", {"frobnicate"}, 2, {}, nullptr, {}},
        {"program help", {"--help"}, 0, {}, nullptr, {}},
        {"command help", {"list", "--help"}, 0, {}, nullptr, {}},
        {"human network show", {"network", "show", "-p", "TQ-108-USB"}, 0, {}, nullptr, {}},
        {"human logs export",
         {"logs", "export", "-p", "TQ-101-USB", "--kind", "print", "--format", "csv"},
         0,
         {},
         nullptr,
         {}},
        {"human identity show", {"identity", "show"}, 0, {}, nullptr, {}},
        {"human wifi scan", {"wifi", "scan", "-p", "TQ-101-USB"}, 0, {}, nullptr, {}},
        // On a terminal the password is asked for without echo, and the join shows its status queries.
        {"terminal wifi join",
         {"wifi", "join", "-p", "TQ-101-USB", "--ssid", "办公室网络"},
         0,
         "office2024\n",
         nullptr,
         {},
         "Password for"},
    };
    // Same function-local static on every call, like jsonCalls.
    return calls;
}

// Filled from each call's .rc, .out and .err files once the session has ended; every check slot
// reads only these copies.
struct Result
{
    // -1 stays when nothing was read: the shared empty Result that result() returns for an unknown
    // tag carries it, so a comparison fails instead of reading past the map.
    int exitCode = -1;
    // Raw bytes, not decoded: logsExportCsvParsedBack compares the human export's standard output
    // with the CSV file byte for byte.
    QByteArray out;
    // Empty for every successful JSON call, which jsonCall requires; human calls put their errors
    // here together with the program's name.
    QByteArray err;
};

} // namespace

// initTestCase runs the whole script once in a single launcher session and stores every call's
// result; the other slots only read those results and the journal, except hostileNamesStayText,
// which rewrites files under the prefix, runs the tool directly and then lays the prefix out
// again.
class TestCliSession : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Canonical parent of the test binary's directory; the tool, the launcher, the demo prefix and
    // the packaged completion script are all found below it.
    QString m_build;
    // Ends in a slash because every use appends a relative path directly, as in m_prefix +
    // "cfg/printerlist.ini".
    QString m_prefix;
    // Keyed by Call::tag; a JSON call is stored under its tag without the "--json" that was put in
    // front of its arguments.
    QMap<QString, Result> m_results;

    // The built demo tool that the session script runs and that hostileNamesStayText starts
    // directly.
    QString cli() const { return m_build + "/cli/printer-toolbox-demo-cli"; }

    // Returns a reference, so an unknown tag needs the function-local static below to have
    // something to point at.
    const Result &result(const QString &tag) const
    {
        // Default Result with exit code -1 and empty output, shared by every lookup that misses.
        static const Result none;
        auto it = m_results.find(tag);
        // QMap::find leaves the map as it is, whereas operator[] on a non-const map would add an
        // empty entry.
        return it == m_results.end() ? none : *it;
    }

    // The requests the printer with this serial received, in hexadecimal, one per line.
    QStringList journal(const QString &serial) const
    {
        // Each line of the journal that the launcher writes (given with --journal) holds a serial,
        // a space and one request in hexadecimal.
        QStringList requests;
        // A missing journal reads as empty bytes, which gives one empty line and so no requests at
        // all.
        for (const QByteArray &line : readAll(m_dir.filePath("journal.txt")).split('\n')) {
            // Matching the serial together with the following space keeps "SIM101A" from also
            // taking lines of a longer serial that starts the same way; the network printer's
            // requests are filed under "udp".
            if (line.startsWith(serial.toUtf8() + ' '))
                requests << QString::fromLatin1(line.mid(serial.size() + 1));
        }
        // Requests come back in the order the journal holds them, with the serial and the space
        // cut off: "SIM101A a5…" gives "a5…".
        return requests;
    }

    // Output that is empty or is not a JSON object parses to an empty object, so the values the
    // caller reads turn out undefined and its comparisons fail.
    QJsonObject jsonOf(const QString &tag) const { return QJsonDocument::fromJson(result(tag).out).object(); }

    // A fresh demo prefix, as the installation and the driver would leave it.
    void preparePrefix()
    {
        // Removing the whole prefix first matters because QFile::copy below and in seedLogs fails
        // when the destination file already exists.
        QDir(m_prefix).removeRecursively();
        // The same directories the installation lays out; "auditlog" is where seedLogs puts the
        // database.
        for (const char *dir : {"cfg", "watermark", "userid", "tool", "auditlog"})
            QVERIFY(QDir().mkpath(m_prefix + dir));
        // The demo's printer list from the source tree becomes the prefix's installed list, giving
        // the four printers that "list" must report.
        QVERIFY(QFile::copy(QStringLiteral(ZORVEX_SOURCE_DIR) + "/packaging/demo-printerlist.ini",
                            m_prefix + "cfg/printerlist.ini"));
    }

    // The log database of the demo holds 23 print and 3 fault records of TQ-101-USB (stored here through the
    // log database of the test's own prefix, then put in the demo's database directory).
    void seedLogs()
    {
        // The test's own audit database directory, through which storeLogRecords stores the
        // records before the database file is copied into the demo prefix.
        QVERIFY(QDir().mkpath(zorvex::auditDatabaseDirs().at(0)));
        // Base time in seconds: print record i ends up at start + 60·i, with the second time 5 s
        // earlier, so record 3 gets 1700000180 and 1700000175.
        const long start = 1700000000;
        QByteArray print;
        // 23 records, so with 10 per page "logs show" reports 3 pages and its third page holds 3
        // records, as logsShowPages checks.
        for (int i = 1; i <= 23; ++i) {
            // Record 5 has a file name that CSV must quote, record 7 one that a spreadsheet would run.
            const std::string file = i == 5   ? "报告, \"终稿\".pdf"
                                     : i == 7 ? "=HYPERLINK(\"http://x.invalid/\",\"a\")"
                                              : "file" + std::to_string(i) + ".pdf";
            // Odd records belong to 李娜 and even ones to admin; the seventh argument is i, which
            // the checks later expect back as each record's PrintPage.
            print += QByteArray::fromStdString(sim::printLogLine(i, start + i * 60, start + i * 60 - 5,
                                                                 i % 2 ? "李娜" : "admin", "PC-7", file, i, 1, 0)) +
                     '\n';
        }
        // Three fault records 600 s apart, all with the fault name 卡纸 that logsShowPages and the
        // JSON export check read back.
        QByteArray fault;
        for (int i = 1; i <= 3; ++i)
            fault += QByteArray::fromStdString(sim::faultLogLine(i, start + i * 600, start + i * 600 - 2, "卡纸",
                                                                 "已处理", start, "admin", "PC-7", "a.pdf", 1, 1)) +
                     '\n';
        // The records are stored under the name TQ-101-USB, the demo printer whose logs the
        // session shows and exports.
        const testsupport::StoredLogs stored = testsupport::storeLogRecords(QStringLiteral("TQ-101-USB"), print, fault);
        // An empty path means the store failed, and there would then be no database for the demo
        // to read.
        QVERIFY(!stored.path.isEmpty());
        // All 23 print lines must have been taken in; a line the store rejected would shift every
        // count checked later.
        QCOMPARE(stored.printCount, 23L);
        // The stored file goes into the demo prefix's auditlog directory under the name the audit
        // code uses for its database.
        QVERIFY(QFile::copy(stored.path, m_prefix + "auditlog/" + audit::c_szDatabaseFile));
    }

    // Reads RFC 4180 CSV (quoted fields may hold commas, quotes and line ends).
    static QList<QStringList> parseCsv(const QByteArray &bytes)
    {
        // The whole input is decoded as UTF-8 first, so the Chinese names in the rows come back as
        // characters.
        const QString text = QString::fromUtf8(bytes);
        QList<QStringList> rows;
        QStringList row;
        QString field;
        // True between a field's opening quote and its closing quote; commas and line ends met
        // while it is set belong to the field.
        bool quoted = false;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (quoted) {
                // Inside quotes a doubled quote stands for one quote character: "a""b" reads as
                // a"b.
                if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"')
                    field += text.at(++i);
                else if (c == '"')
                    quoted = false;
                else
                    field += c;
            } else if (c == '"') {
                // A quote outside quotes adds nothing to the field and only starts quoted mode,
                // even in the middle of a field.
                quoted = true;
            } else if (c == ',') {
                // A comma outside quotes ends the field, so a,b gives two fields and a trailing
                // comma gives an empty last field.
                row << field;
                field.clear();
            } else if (c == '\r' || c == '\n') {
                // CR LF counts as one line end; a lone CR or LF also ends the row.
                if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
                    ++i;
                row << field;
                rows << row;
                row.clear();
                field.clear();
            } else {
                field += c;
            }
        }
        // Input ending with a line end leaves nothing here, so a file of a header and 23 records
        // gives exactly 24 rows and no empty last row; text without a final line end still yields
        // its last row.
        if (!row.isEmpty() || !field.isEmpty())
            rows << (row << field);
        // Rows keep whatever number of fields they had; the caller checks the count against the
        // columns.
        return rows;
    }

    // Writes the session script: each call's input, output, error output and exit status go to numbered files.
    QString writeScript(const QList<QPair<QString, Call>> &calls)
    {
        // set -u stops the script on an unset variable; the tool's path and the output directory
        // are shell-quoted, so spaces in them stay inside one word.
        QString script = QStringLiteral("set -u\ncli=%1\nout=%2\n").arg(shellQuoted(cli()), shellQuoted(m_dir.path()));
        // Call n takes its input from n.in and leaves n.out, n.err and n.rc; the tool's status
        // goes only into n.rc, and the function's own status is that of the echo, so a failing
        // call does not end the session.
        script += QStringLiteral("run() { n=$1; shift; \"$cli\" \"$@\" <\"$out/$n.in\" >\"$out/$n.out\" "
                                 "2>\"$out/$n.err\"; echo $? >\"$out/$n.rc\"; }\n");
        // On a terminal: script(1) gives the tool a terminal; the input is typed once the prompt $2 was shown
        // (waiting at most 30 s for it).
        script += QStringLiteral(
            "term() { n=$1; prompt=$2; shift 2; mkfifo \"$out/$n.fifo\"; "
            "( exec 3>\"$out/$n.fifo\"; for i in $(seq 300); do grep -q \"$prompt\" \"$out/$n.out\" 2>/dev/null "
            "&& break; sleep 0.1; done; cat \"$out/$n.in\" >&3 ) & "
            "script -qec \"$(printf '%q ' \"$cli\" \"$@\")\" /dev/null <\"$out/$n.fifo\" >\"$out/$n.out\" "
            "2>\"$out/$n.err\"; echo $? >\"$out/$n.rc\"; wait; }\n");
        // n is both the call's position in the script and the number of its files, and
        // initTestCase reads the results back with the same n.
        for (int n = 0; n < calls.size(); ++n) {
            // The input file is written even when the input is empty, because the redirection in
            // run and term fails on a missing file.
            QFile in(m_dir.filePath(QString::number(n) + ".in"));
            if (!in.open(QIODevice::WriteOnly))
                return QString();
            // Both script functions read this file: run hands it to the tool as standard input,
            // and term types it once the prompt has been shown.
            in.write(calls.at(n).second.input);
            const char *prompt = calls.at(n).second.prompt;
            // Only a call with a prompt goes through term, which needs the prompt as its second
            // word; every other call goes through run.
            script += prompt ? QStringLiteral("term %1 %2").arg(n).arg(shellQuoted(QString::fromUtf8(prompt)))
                             : QStringLiteral("run %1").arg(n);
            // Taken by value so the replacement below leaves the call list untouched.
            for (QString arg : calls.at(n).second.args) {
                if (arg.startsWith("@/"))
                    arg.replace(0, 1, m_dir.path());
                // Each argument is quoted on its own, so spaces, Chinese text and control
                // characters such as those in "identity set control character" reach the tool as
                // one unchanged word.
                script += QLatin1Char(' ') + shellQuoted(arg);
            }
            script += QLatin1Char('\n');
        }
        // The script lives in the temporary directory, next to the numbered files it writes.
        const QString path = m_dir.filePath("session.sh");
        QFile file(path);
        // An empty return value, checked by initTestCase, signals that a file could not be
        // written.
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(script.toUtf8());
        // The path is handed to bash as the launcher's command.
        return path;
    }

    // A missing file reads as empty, so a missing .rc file fails the toInt check in initTestCase
    // rather than passing as 0.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The test binary sits one directory below the build directory, which holds the tool, the
        // launcher and the packaging files.
        m_build = QDir(QCoreApplication::applicationDirPath() + "/..").canonicalPath();
        // Ends in a slash because every use appends a relative path directly.
        m_prefix = m_build + "/demo-prefix/";
        const QString launcher = m_build + "/sim/zorvex-sim-run";
        // Both programs must have been built; without them the session could not start.
        QVERIFY2(QFileInfo(launcher).isExecutable(), qPrintable(launcher));
        QVERIFY2(QFileInfo(cli()).isExecutable(), qPrintable(cli()));
        // Must come before seedLogs, which copies the database into the auditlog directory that
        // preparePrefix creates.
        preparePrefix();
        seedLogs();

        // Pairs of tag and call, so the tag stays unchanged after "--json" has been put in front
        // of the arguments.
        QList<QPair<QString, Call>> calls;
        for (const Call &c : jsonCalls()) {
            Call withJson = c;
            // "--json" comes first, before the command words; "options after the command words"
            // also repeats it after "list".
            withJson.args.prepend("--json");
            calls.append({c.tag, withJson});
        }
        // Human calls follow every JSON call, so their numbers come after the JSON calls' numbers
        // and they see the state the JSON calls left.
        for (const Call &c : humanCalls())
            calls.append({c.tag, c});
        // An empty result means an input file or the script could not be written.
        const QString script = writeScript(calls);
        QVERIFY(!script.isEmpty());

        QProcess session;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The launcher provides the simulated printers itself, so no library preloaded into this
        // test's own environment is passed on to the launcher or to the tool it starts.
        env.remove("LD_PRELOAD");
        session.setProcessEnvironment(env);
        // The launcher's own output goes straight to the test's output; the results are read from
        // the numbered files instead.
        session.setProcessChannelMode(QProcess::ForwardedChannels);
        // "--demo" starts the demo's simulated printers, the journal records every request they
        // receive, and the command after "--" is the session script run by bash.
        session.start(launcher, {"--demo", "--journal", m_dir.filePath("journal.txt"), "--", "bash", script});
        // 240000 ms, that is 4 minutes for every call of the script together.
        QVERIFY2(session.waitForFinished(240000), "the session did not end within 4 minutes");
        // A crash of the launcher would leave some calls' files unwritten; this reports it before
        // any result is read.
        QCOMPARE(session.exitStatus(), QProcess::NormalExit);
        QCOMPARE(session.exitCode(), 0);

        // Same numbering as writeScript: call n left n.rc, n.out and n.err.
        for (int n = 0; n < calls.size(); ++n) {
            Result r;
            const QString base = m_dir.filePath(QString::number(n));
            bool ok = false;
            // trimmed() drops the newline that echo wrote; a missing or empty file makes ok false
            // and names the call in the failure.
            r.exitCode = readAll(base + ".rc").trimmed().toInt(&ok);
            QVERIFY2(ok, qPrintable(calls.at(n).first));
            r.out = readAll(base + ".out");
            r.err = readAll(base + ".err");
            // Stored under the tag without "--json", as the check slots look it up.
            m_results.insert(calls.at(n).first, r);
        }
    }

    // Every call: its exit status, one JSON object on standard output that agrees with it, the message, the
    // data; errors (and only errors) on standard error.
    void jsonCall_data()
    {
        QTest::addColumn<int>("index");
        // One row per JSON call, named by its tag and carrying its index into jsonCalls.
        for (int i = 0; i < jsonCalls().size(); ++i)
            QTest::newRow(jsonCalls().at(i).tag) << i;
    }
    void jsonCall()
    {
        QFETCH(int, index);
        // The same static list as in jsonCall_data, so the index names the same call.
        const Call &call = jsonCalls().at(index);
        const Result &r = result(call.tag);
        // A call the script never reached keeps -1 and fails here.
        QCOMPARE(r.exitCode, call.exitCode);

        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        // The whole standard output must parse as a single JSON object; text before or after it
        // makes the parse fail.
        QVERIFY2(error.error == QJsonParseError::NoError && doc.isObject(), r.out.constData());
        // Exactly one newline, at the end: a pretty-printed object or a second line of output
        // would fail.
        QCOMPARE(r.out.count('\n'), 1); // one object, one line
        const QJsonObject o = doc.object();
        QVERIFY(o.value("ok").isBool());
        // "ok" must be a boolean that matches the exit status: true only for 0.
        QCOMPARE(o.value("ok").toBool(), call.exitCode == 0);
        // "message" is always present as a string, even when the row does not check its text.
        QVERIFY(o.value("message").isString());
        // Only nullptr skips the text check; "" requires an empty message.
        if (call.message)
            QCOMPARE(o.value("message").toString(), QString::fromUtf8(call.message));
        for (const QString &key : call.keys)
            QVERIFY2(o.contains(key), qPrintable(key));
        // Standard error carries something exactly when the call failed: a success that printed to
        // it fails, and so does a failure that did not.
        QCOMPARE(r.err.isEmpty(), call.exitCode == 0);

        // The machine code agrees with the exit status; a wrong command line is "usage", a value the flow refused
        // before sending anything "invalid_value".
        const QString code = o.value("code").toString();
        // Each exit status with the "code" values allowed for it; every failure that is not a
        // usage, model or printer-name failure exits 1.
        static const QMap<int, QStringList> codesOfExit = {
            {0, {"ok"}},
            {1, {"failed", "refused", "no_answer", "not_connected", "permission", "write_failed"}},
            {2, {"usage", "invalid_value"}},
            {3, {"unsupported"}},
            {4, {"no_such_printer"}}};
        // An exit status missing from the map gives an empty list, so no code at all passes for
        // it.
        QVERIFY2(codesOfExit.value(call.exitCode).contains(code), qPrintable(code));
        // Among the calls ending with 2, those listed as "invalid" must say "invalid_value" and
        // every other one "usage"; a tag missing from c_changingOrInvalid counts as neither.
        if (call.exitCode == 2)
            QCOMPARE(code == "invalid_value", c_changingOrInvalid.value(call.tag) == "invalid");

        // "changed" only where the call changed a printer or a file, and only when it succeeded.
        QVERIFY(o.value("changed").isBool());
        // true only for the tags listed as "changed"; calls listed as "invalid" and calls not
        // listed at all must report false, and writing an output file, as in "logs export csv" or
        // "watermark preview", counts as a change.
        QCOMPARE(o.value("changed").toBool(), c_changingOrInvalid.value(call.tag) == "changed");
    }

    void listShowsModelFeatures_data()
    {
        // Each row is one printer of the demo's list, found in "list" by its name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("port");
        // Compared as an ordered list, so the features must also come in this order.
        QTest::addColumn<QStringList>("features");
        QTest::newRow("legacy USB") << "TQ-101-USB"
                                    << "QV TQ-101"
                                    << "usb"
                                    << "usb://Zorvex/TQ-101?serial=SIM101A"
                                    << QStringList{"network", "wifi", "clean", "align"};
        // The LX model has no wireless interface.
        QTest::newRow("LX USB") << "TQ-108-USB"
                                << "QV TQ-108"
                                << "usb"
                                << "usb://Zorvex/TQ-108?serial=SIM108A" << QStringList{"network", "clean", "align"};
        // A model outside the catalogue counts as product ID 0, the kind with logs and network security.
        QTest::newRow("model outside the catalogue")
            << "Lab-Unit-USB"
            << "QV Lab-Unit"
            << "usb"
            << "usb://Zorvex/Lab-Unit?serial=SIMLAB1" << QStringList{"netsec", "logs", "watermark", "identity"};
        // The network printer is reached on the local address where the demo serves it, and has
        // only cleaning and alignment.
        QTest::newRow("network printer") << "TQ-105-Net"
                                         << "QV TQ-105"
                                         << "network"
                                         << "127.0.0.1" << QStringList{"clean", "align"};
    }
    void listShowsModelFeatures()
    {
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, connection);
        QFETCH(QString, port);
        QFETCH(QStringList, features);
        // Read from the session's "list" call; nothing is run again here.
        const QJsonArray printers = jsonOf("list").value("printers").toArray();
        // The demo's list holds two USB printers of the catalogue, the laboratory unit and the
        // network printer, four in all.
        QCOMPARE(printers.size(), 4);
        // Stays empty when no printer has the name, so the comparisons below fail rather than read
        // a missing entry.
        QJsonObject found;
        for (const QJsonValue &v : printers) {
            if (v.toObject().value("name").toString() == name)
                found = v.toObject();
        }
        QCOMPARE(found.value("model").toString(), model);
        QCOMPARE(found.value("connection").toString(), connection);
        QCOMPARE(found.value("port").toString(), port);
        QStringList got;
        for (const QJsonValue &f : found.value("features").toArray())
            got << f.toString();
        // QStringList comparison: the same features in the same order.
        QCOMPARE(got, features);

        // The human table has the same row.
        const QString human = QString::fromUtf8(result("human list").out);
        // The name, model and port are escaped because they hold '.', '?' and '/'; the connection
        // is a plain word. For the LX printer the line must read "TQ-108-USB", "QV TQ-108", "usb"
        // and the port, separated by whitespace, and end in "network,clean,align"; MultilineOption
        // makes ^ and $ match at every line.
        const QRegularExpression row("^" + QRegularExpression::escape(name) + "\\s+" +
                                         QRegularExpression::escape(model) + "\\s+" + connection + "\\s+" +
                                         QRegularExpression::escape(port) + "\\s*" + features.join(',') + "$",
                                     QRegularExpression::MultilineOption);
        // The human table is printed from the same data as the JSON list, so every JSON row must
        // also appear as a line of it.
        QVERIFY2(row.match(human).hasMatch(), qPrintable(human));
    }

    void listNarrowedToOnePrinter()
    {
        // "-p TQ-108-USB" must narrow the list down to that single printer.
        const QJsonArray printers = jsonOf("list one printer").value("printers").toArray();
        QCOMPARE(printers.size(), 1);
        QCOMPARE(printers.at(0).toObject().value("name").toString(), QString("TQ-108-USB"));
    }

    // Human form: results on standard output, errors on standard error with the program's name.
    void humanOutput()
    {
        // An unknown printer exits 4 and prints nothing on standard output.
        const Result &unknown = result("human unknown printer");
        QCOMPARE(unknown.exitCode, 4);
        QVERIFY(unknown.out.isEmpty());
        // The name asked for, then the names installed, in the list's order.
        QStringList installed;
        // The installed names come from the JSON list, so the expected text follows the list's
        // order.
        for (const QJsonValue &p : jsonOf("list").value("printers").toArray())
            installed << "“" + p.toObject().value("name").toString() + "”";
        // Guards against an empty list, with which the expected text below would be built from
        // nothing.
        QVERIFY(installed.contains("“TQ-101-USB”"));
        // The program's name, a colon and the message, then a second line that lists every
        // installed name in “” quotes, separated by 、.
        QCOMPARE(QString::fromUtf8(unknown.err), "printer-toolbox-demo-cli: 没有名为“Nope”的已安装打印机！\n"
                                                 "已安装的打印机：" +
                                                     installed.join("、") + "\n");

        // An unknown command exits 2 without output, and its error names the word and points to
        // --help.
        const Result &usage = result("human bad usage");
        QCOMPARE(usage.exitCode, 2);
        QVERIFY(usage.out.isEmpty());
        QVERIFY(usage.err.contains("frobnicate"));
        QVERIFY(usage.err.contains("--help"));
    }

    // What "network set" wrote, "network show" reads back (the printers keep it within the session).
    void networkSetReadBack_data()
    {
        // The JSON call made before the write, which must still show DHCP.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Only these keys are compared, each as a string; keys absent from the map go unchecked.
        QTest::addColumn<QVariantMap>("expected");
        // The demo's legacy printer is on Wi-Fi with an address from DHCP; unset servers are written as 0.0.0.0.
        QTest::newRow("legacy") << "network show"
                                << "network show after set"
                                << QVariantMap{{"interface", "wifi"},      {"mode", "static"},
                                               {"ip", "192.168.8.77"},     {"mask", "255.255.255.0"},
                                               {"gateway", "192.168.8.1"}, {"dns1", "114.114.114.114"},
                                               {"dns2", "0.0.0.0"}};
        // The interface goes unchecked for the LX printer; the other four keys must read back as
        // written.
        QTest::newRow("LX") << "network show LX"
                            << "network show LX after set"
                            << QVariantMap{{"mode", "static"},
                                           {"ip", "10.1.2.3"},
                                           {"mask", "255.0.0.0"},
                                           {"gateway", "10.0.0.1"}};
    }
    void networkSetReadBack()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QVariantMap, expected);
        // The earlier state must be DHCP with a different address, so the read-back can only match
        // because the write took effect.
        const QJsonObject old = jsonOf(before).value("settings").toObject();
        QCOMPARE(old.value("mode").toString(), QString("dhcp"));
        QVERIFY(old.value("ip").toString() != expected.value("ip").toString());
        const QJsonObject settings = jsonOf(after).value("settings").toObject();
        // A key missing from the settings reads as an empty string and fails its comparison.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(settings.value(it.key()).toString(), it.value().toString());

        // The human "network show" ran after every JSON call, "network set LX" included, so it
        // must show the LX printer's new static settings.
        if (before == "network show LX") {
            const QString human = QString::fromUtf8(result("human network show").out);
            // The labels are padded to the same width; the mode line is followed directly by the
            // ip line.
            QVERIFY2(human.contains("mode       static\nip         10.1.2.3\n"), qPrintable(human));
        }
    }

    // The laboratory unit's protection as the demo starts it, then switched off by the command before it.
    void netsecLabUnit()
    {
        // "netsec show lab unit" ran before "netsec off lab unit", so it still sees the protection
        // the demo starts with.
        QCOMPARE(jsonOf("netsec show lab unit").value("protection").toString(), QStringLiteral("on"));
        // Exactly two requests: the other calls naming Lab-Unit-USB, which only touch files or are
        // refused, must send nothing to this printer.
        QCOMPARE(journal("SIMLAB1").size(), 2); // the read and the write
    }

    void logsShowPages()
    {
        // 23 records with 10 per page make 3 pages.
        const QJsonObject first = jsonOf("logs show");
        QCOMPARE(first.value("total").toInt(), 23);
        QCOMPARE(first.value("pages").toInt(), 3);
        // A print record is shown in 7 columns.
        QCOMPARE(first.value("columns").toArray().size(), 7);
        QCOMPARE(first.value("records").toArray().size(), 10);
        // Newest first: record 23 printed 23 pages.
        QCOMPARE(first.value("records").toArray().at(0).toArray().at(4).toString(), QString("23"));
        // Page 3 holds 23 - 20 = 3 records, and newest first its last one is record 1, with 1
        // page.
        const QJsonArray last = jsonOf("logs show last page").value("records").toArray();
        QCOMPARE(last.size(), 3);
        QCOMPARE(last.at(2).toArray().at(4).toString(), QString("1"));
        // With "--per-page 2" only 2 of the 3 fault records fit on the first page.
        const QJsonObject fault = jsonOf("logs show fault");
        QCOMPARE(fault.value("total").toInt(), 3);
        QCOMPARE(fault.value("records").toArray().size(), 2);
        // Column 1 holds the fault name that seedLogs stored.
        QCOMPARE(fault.value("records").toArray().at(0).toArray().at(1).toString(), QString("卡纸"));
    }

    // Every record comes back from the CSV file, oldest first, with the stored values; standard output gets the
    // same text as the file.
    void logsExportCsvParsedBack()
    {
        // The JSON result counts every record, not one page's worth.
        QCOMPARE(jsonOf("logs export csv").value("records").toInt(), 23);
        const QByteArray bytes = readAll(m_dir.filePath("print.csv"));
        const QList<QStringList> rows = parseCsv(bytes);
        // One header row and 23 record rows; parseCsv adds no empty row for the final line end.
        QCOMPARE(rows.size(), 24);
        // The header must be exactly the column list the export uses for print logs.
        const QStringList columns = flow::logExportColumns(flow::LogKind::Print);
        QCOMPARE(rows.at(0), columns);
        const int id = columns.indexOf("LogId");
        const int file = columns.indexOf("FileName");
        const int user = columns.indexOf("UserName");
        const int pages = columns.indexOf("PrintPage");
        // Each column looked up must exist; -1 would make the comparisons below address a field
        // that does not exist.
        QVERIFY(id >= 0 && file >= 0 && user >= 0 && pages >= 0);
        // Oldest first: row i holds record i, with i pages and the user that seedLogs gave odd and
        // even records.
        for (int i = 1; i <= 23; ++i) {
            QCOMPARE(rows.at(i).size(), columns.size());
            QCOMPARE(rows.at(i).at(id), QString::number(i));
            QCOMPARE(rows.at(i).at(pages), QString::number(i));
            QCOMPARE(rows.at(i).at(user), QString(i % 2 ? "李娜" : "admin"));
        }
        // A comma and quotes in a file name survive the trip through a quoted CSV field.
        QCOMPARE(rows.at(5).at(file), QString("报告, \"终稿\".pdf"));
        // A value beginning with '=' is written with a leading apostrophe, so a spreadsheet takes
        // it as text.
        QCOMPARE(rows.at(7).at(file), QString("'=HYPERLINK(\"http://x.invalid/\",\"a\")")); // shown as text
        QCOMPARE(result("human logs export").exitCode, 0);
        // Without -o the same bytes go to standard output.
        QCOMPARE(result("human logs export").out, bytes);

        // The JSON export: an array of objects named by the columns.
        QJsonParseError error;
        // The JSON export written with -o in the session.
        const QJsonDocument doc = QJsonDocument::fromJson(readAll(m_dir.filePath("fault.json")), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Oldest first, like the CSV: element 2 is fault record 3, and every value is a string.
        QCOMPARE(doc.array().size(), 3);
        QCOMPARE(doc.array().at(2).toObject().value("LogId").toString(), QString("3"));
        QCOMPARE(doc.array().at(0).toObject().value("FaultName").toString(), QString("卡纸"));
    }

    void watermarks()
    {
        // Listed before "watermark add", when no definition existed.
        QCOMPARE(jsonOf("watermark list empty").value("definitions").toArray().size(), 0);
        // "watermark edit" changed only the size, from 60 to 80; the text given at "add" must be
        // kept.
        const QJsonArray edited = jsonOf("watermark edit").value("definitions").toArray();
        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.at(0).toObject().value("text").toString(), QString("内部资料")); // kept
        QCOMPARE(edited.at(0).toObject().value("size").toInt(), 80);
        // The choice shown is the one "watermark use" stored for the laboratory unit.
        QCOMPARE(jsonOf("watermark list with choice").value("choice").toString(), QString("机密"));
        // "watermark remove" succeeds only after "watermark use none" has released the definition.
        QCOMPARE(jsonOf("watermark remove").value("definitions").toArray().size(), 0);

        // The preview picture: the page's proportions, with the text drawn on white.
        const QImage preview(m_dir.filePath("preview.png"));
        QVERIFY(!preview.isNull());
        // 596 × 853 pixels.
        QCOMPARE(preview.size(), QSize(596, 853));
        bool drawn = false;
        // The scan stops at the first pixel darker than mid-grey, which is taken as drawn text.
        for (int y = 0; y < preview.height() && !drawn; ++y) {
            for (int x = 0; x < preview.width() && !drawn; ++x)
                drawn = qGray(preview.pixel(x, y)) < 128;
        }
        QVERIFY(drawn);
        // The corner stays pure white (grey 255), as the background.
        QCOMPARE(qGray(preview.pixel(0, 0)), 255);
    }

    void identity()
    {
        // Before "identity set" the value is JSON null rather than an empty object.
        QVERIFY(jsonOf("identity show none").value("identity").isNull());
        const QJsonObject stored = jsonOf("identity show").value("identity").toObject();
        QCOMPARE(stored.value("user").toString(), QString("alice"));
        // The password is shown only masked, in both forms.
        QCOMPARE(stored.value("password").toString(), QString("********"));
        QCOMPARE(stored.value("validityMinutes").toInt(), 60);
        const Result &human = result("human identity show");
        QVERIFY2(human.out.contains("password  ********\n"), human.out.constData());
        // The password given on standard input ("s3cret") appears in neither form of "identity
        // show".
        for (const char *tag : {"identity show", "human identity show"})
            QVERIFY(!result(tag).out.contains("s3cret"));
        // Who else can read the file, and that its encipherment keeps nothing from them.
        const QJsonObject readers = jsonOf("identity show").value("readers").toObject();
        // "groupCanRead" must be a boolean; its value depends on the file's permissions and is not
        // compared.
        QVERIFY(readers.value("groupCanRead").isBool());
        // The human form names who can read the identity file and says that its encipherment keeps
        // the password from none of them.
        QVERIFY2(human.out.contains("\nreadable by: root, owner "), human.out.constData());
        QVERIFY2(human.out.contains("whoever can read the file can recover the password"), human.out.constData());
    }

    // The maintenance commands reached the printers as the pages send them.
    void maintenanceCommandsSent_data()
    {
        // Each row names the serial whose journal must hold the request, and the request as
        // hexadecimal text exactly as the journal holds it.
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("request");
        QTest::newRow("cleaning") << "SIM101A"
                                  << "a5000750e02e02010101";
        QTest::newRow("repeated cleaning") << "SIM101A"
                                           << "a5000850e02e0201011202";
        // The network printer's requests are filed under "udp" rather than under a serial.
        QTest::newRow("cleaning over the network") << "udp"
                                                   << "a5000750e02e02010101";
        QTest::newRow("alignment page") << "SIM108A"
                                        << "a5000750e02e02010143";
        // Rows 1-6 times 8, row 7 times 512: -6 0 1 2 3 4 6.
        QTest::newRow("alignment values") << "SIM108A"
                                          << "a5002450e02e110000000d"
                                             "ffffffd0000000000000000800000010000000180000002000000c00";
    }
    void maintenanceCommandsSent()
    {
        QFETCH(QString, printer);
        QFETCH(QString, request);
        // A request must match a whole journal line, not just part of one.
        QVERIFY2(journal(printer).contains(request), qPrintable(journal(printer).join('\n')));
        // A value out of range sends nothing: the values command went out once.
        if (QTest::currentDataTag() == QByteArray("alignment values")) {
            int values = 0;
            // Counts the requests that begin like the values write; exactly one means only the
            // valid "align set" went out.
            for (const QString &r : journal("SIM108A"))
                values += r.startsWith("a5002450e02e11") ? 1 : 0;
            QCOMPARE(values, 1);
        }
    }

    // Settings that cannot work, and a DHCP write given an address, are refused naming the option, and nothing
    // reaches the printers: the one settings write of each printer is the one that succeeded.
    void refusedNetworkSettingsNotSent_data()
    {
        // The tag of a refused "network set" call in the session.
        QTest::addColumn<QString>("tag");
        // Empty for the DHCP row: a malformed command line explains itself in the message, which
        // jsonCall checks, and has no detail.
        QTest::addColumn<QString>("detail");
        QTest::newRow("mask") << "network set mask with a gap"
                              << "--mask is not a contiguous subnet mask";
        QTest::newRow("IP") << "network set network address"
                            << "--ip is the network address of its subnet";
        QTest::newRow("gateway") << "network set gateway outside the subnet"
                                 << "--gateway is not in the subnet of --ip and --mask";
        QTest::newRow("DHCP") << "network set dhcp with an address"
                              << "";
    }
    void refusedNetworkSettingsNotSent()
    {
        QFETCH(QString, tag);
        QFETCH(QString, detail);
        // Every refused setting ends with 2.
        QCOMPARE(result(tag).exitCode, 2);
        // A malformed command line says why in its message; a value the flow refused in the detail.
        if (!detail.isEmpty()) {
            // The detail must show in the JSON object and, since the call failed, on standard
            // error too.
            QCOMPARE(jsonOf(tag).value("detail").toString(), detail);
            QVERIFY2(result(tag).err.contains(detail.toUtf8()), result(tag).err.constData());
        }
        // Legacy settings write: service 0xB2, operation 03; LX: DOV 05 00 04 02 at bytes 21-24.
        int legacyWrites = 0;
        // Counts settings writes by their first bytes; only the successful "network set" may have
        // reached the legacy printer.
        for (const QString &r : journal("SIM101A"))
            legacyWrites += r.startsWith("a5004850e0b203") ? 1 : 0;
        QCOMPARE(legacyWrites, 1);
        int lxWrites = 0;
        // Two hexadecimal characters per byte: characters 42 to 49 are bytes 21 to 24.
        for (const QString &r : journal("SIM108A"))
            lxWrites += r.mid(42, 8) == "05000402" ? 1 : 0;
        // Only "network set LX" may have written to the LX printer; "network set network address"
        // was refused before sending anything.
        QCOMPARE(lxWrites, 1);
    }

    void wifiScanListsNetworks()
    {
        // The scan of the legacy printer returned 9 networks.
        const QJsonArray networks = jsonOf("wifi scan").value("networks").toArray();
        QCOMPARE(networks.size(), 9);
        // Strongest first; names as the printer sent them, Chinese ones too.
        QCOMPARE(networks.at(0).toObject().value("ssid").toString(), QString("Lab-5G"));
        // Keyed by SSID; a repeated name would keep only its last entry.
        QMap<QString, QJsonObject> byName;
        for (const QJsonValue &n : networks)
            byName.insert(n.toObject().value("ssid").toString(), n.toObject());
        // The signal is in dBm, -45 for HomeNet.
        QCOMPARE(byName.value("HomeNet").value("signal").toInt(), -45);
        QCOMPARE(byName.value("HomeNet").value("encrypted").toBool(), true);
        QCOMPARE(byName.value("CoffeeShop").value("encrypted").toBool(), false);
        QVERIFY(byName.contains("办公室网络"));

        const QString human = QString::fromUtf8(result("human wifi scan").out);
        // Human form: name, signal and encryption separated by tabs, one network per line.
        QVERIFY2(human.contains("HomeNet\t-45 dBm\tencrypted\n"), qPrintable(human));
        QVERIFY2(human.contains("访客网络\t-61 dBm\topen\n"), qPrintable(human));
    }

    // The joins reached the printer with the network's name and the password given.
    void wifiJoinSendsNetworkAndPassword_data()
    {
        // The tag of the session call whose join is checked.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("password");
        // A password on standard input, with --password-stdin, and off a terminal.
        QTest::newRow("password on standard input") << "wifi join"
                                                    << "HomeNet"
                                                    << "homepass1";
        // A password typed at the prompt on a terminal, and a UTF-8 name.
        QTest::newRow("password typed on a terminal") << "terminal wifi join"
                                                      << "办公室网络"
                                                      << "office2024";
    }
    void wifiJoinSendsNetworkAndPassword()
    {
        QFETCH(QString, tag);
        QFETCH(QString, ssid);
        QFETCH(QString, password);
        // A join that failed might never have sent its records.
        QCOMPARE(result(tag).exitCode, 0);
        // Legacy configuration records: 0x11 the password, then 0x08 the name, each with a 16-bit length.
        auto record = [](int type, const QByteArray &value) {
            return QString("28%1%2").arg(type, 2, 16, QChar('0')).arg(value.size(), 4, 16, QChar('0')) +
                   QString::fromLatin1(value.toHex());
        };
        // The password record comes directly before the name record, so the pair must appear in
        // one request, next to each other.
        const QString records = record(0x11, password.toUtf8()) + record(0x08, ssid.toUtf8());
        bool sent = false;
        // The joins went to the legacy printer, whose serial is SIM101A.
        for (const QString &request : journal("SIM101A"))
            sent = sent || request.contains(records);
        QVERIFY2(sent, qPrintable(records));
    }

    // On a terminal: the prompt, no echo of the password, the status queries counted in place, the message.
    void terminalJoin()
    {
        // On a terminal the output file also holds everything the terminal showed, prompt
        // included.
        const QString out = QString::fromUtf8(result("terminal wifi join").out);
        // The prompt names the network; the input is typed only once it has appeared.
        QVERIFY2(out.contains("Password for 办公室网络: "), qPrintable(out));
        // The password typed must not be echoed.
        QVERIFY2(!out.contains("office2024"), qPrintable(out));
        // The status line is redrawn in place: a carriage return and an erase to the end of the
        // line before each count out of 50.
        QVERIFY2(out.contains("\r\x1b[K连接WIFI中  ......  1/50"), qPrintable(out));
        // The final success message comes last.
        QVERIFY2(out.trimmed().endsWith("无线网络连接成功!"), qPrintable(out));
        // Off a terminal nothing but the result is printed.
        QCOMPARE(jsonOf("wifi join").value("network").toObject().value("ssid").toString(), QString("HomeNet"));
    }

    // Names and texts from the files under the prefix reach the terminal escaped, never as control sequences;
    // completion offers printer names as quoted words and never evaluates them.
    void hostileNamesStayText()
    {
        // Text holding terminal control sequences, used as a printer name and as a watermark name.
        const QByteArray esc = "T\x1b]0;owned\x07\x1b[2J";
        // Overwrites the list that preparePrefix copied; preparePrefix at the end of this slot
        // puts it back.
        QFile list(m_prefix + "cfg/printerlist.ini");
        QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // (Quoted: an unquoted ';' starts a comment.)
        list.write("[Main]\nCount=4\n[printer_0]\nName=Office A\nModel=X\n[printer_1]\nName=Lab\n"
                   "[printer_2]\nName=Lab$(id>x)\n[printer_3]\nName=\"" +
                   esc + "\"\n");
        list.close();
        QFile definitions(m_prefix + "watermark/list.ini");
        QVERIFY(definitions.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Definition 1 holds control sequences in its name and text; definition 2 has a name
        // stored as a value of a type the tool cannot read.
        definitions.write("[1]\nname=\"" + esc +
                          "\"\ntext=\"\x1b]52;c;aGk=\x07\"\n[2]\nname=@Variant(\\0\\0\\0\\t)\ntext=x\n");
        definitions.close();
        // Runs the tool directly, outside the launcher, so there are no simulated printers: only
        // the files under the prefix are used.
        auto runCli = [&](const QStringList &args) {
            QProcess p;
            p.start(cli(), args);
            Result r;
            // A run that does not finish within 30 s keeps exit code -1.
            if (p.waitForFinished(30000)) {
                r.exitCode = p.exitCode();
                r.out = p.readAllStandardOutput();
                r.err = p.readAllStandardError();
            }
            return r;
        };

        // The hidden completion command that lists the printer names, one per line.
        const Result names = runCli({"__complete", "printers"});
        QCOMPARE(names.exitCode, 0);
        // The name holding control characters is left out, while the space and the shell
        // characters come through unchanged.
        QCOMPARE(names.out, QByteArray("Office A\nLab\nLab$(id>x)\n")); // a name with controls is no word

        const Result printers = runCli({"list"});
        QCOMPARE(printers.exitCode, 0);
        // Control characters are shown as escaped text, so ESC appears as the four characters
        // \x1b.
        QVERIFY2(printers.out.contains("T\\x1b]0;owned\\x07\\x1b[2J"), printers.out.constData());
        const Result watermarks = runCli({"watermark", "list"});
        QCOMPARE(watermarks.exitCode, 0);
        QVERIFY2(watermarks.out.contains("\\x1b]52;c;aGk=\\x07"), watermarks.out.constData());
        // The tool warns once about the single definition it could not read.
        QVERIFY2(watermarks.err.contains("1 个水印方案含有无法识别的值"), watermarks.err.constData());
        // Neither output holds a raw ESC or BEL byte.
        for (const Result *r : {&printers, &watermarks})
            QVERIFY(!r->out.contains('\x1b') && !r->err.contains('\x1b') && !r->out.contains('\x07'));
        // The definition that was refused goes with the next change; the others stay.
        QCOMPARE(runCli({"watermark", "add", "--name", "new", "--text", "N"}).exitCode, 0);
        // The rewrite drops the unreadable definition.
        QVERIFY(!readAll(m_prefix + "watermark/list.ini").contains("@Variant"));
        // Two names remain: the one with control characters and the new one.
        QCOMPARE(runCli({"--json", "watermark", "list"}).out.count("\"name\""), 2);

        // The installed completion, with the tool's path pointing at this build's tool.
        QByteArray script = readAll(m_build + "/packaging/t520/printer-toolbox-t520-cli");
        QVERIFY(script.contains("/opt/zorvex/zorvex-printer-t520/bin/printer-toolbox-t520-cli"));
        script.replace("/opt/zorvex/zorvex-printer-t520/bin/printer-toolbox-t520-cli", cli().toUtf8());
        // A fresh working directory, so a file "x" created by the name's command substitution
        // would land here.
        QTemporaryDir cwd;
        QFile file(cwd.filePath("completion.bash"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        QProcess bash;
        bash.setWorkingDirectory(cwd.path());
        // comp fills COMP_WORDS with the tool's name and the words given, points COMP_CWORD at the
        // last word, runs the completion function and prints COMPREPLY joined with '|'.
        bash.start("bash", {"-c", ". ./completion.bash\n"
                                  "comp() { COMP_WORDS=(printer-toolbox-t520-cli \"$@\"); "
                                  "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); "
                                  "_printer_toolbox_t520_cli; local IFS='|'; echo \"${COMPREPLY[*]}\"; }\n"
                                  "comp list -p ''\ncomp list --printer Lab\ncomp list -p Off\n"});
        // A hanging completion would fail here after 30 s.
        QVERIFY(bash.waitForFinished(30000));
        QCOMPARE(bash.exitCode(), 0);
        // One line per comp call and an empty string after the last newline; the offered words are
        // backslash-quoted, so the space, '$', the parentheses and '>' stay literal. "Lab" matches
        // two names and "Off" only "Office A".
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).split('\n'),
                 QStringList({"Office\\ A|Lab|Lab\\$\\(id\\>x\\)", "Lab|Lab\\$\\(id\\>x\\)", "Office\\ A", ""}));
        // The completion only offered the name and never ran the command inside it.
        QVERIFY(!QFile::exists(cwd.filePath("x"))); // the name's command never ran

        // Lays out the fresh demo prefix again, undoing the rewritten printer list and watermark
        // definitions.
        preparePrefix();
    }

    void help()
    {
        // Read from the session's "--help" call.
        const Result &program = result("program help");
        QCOMPARE(program.exitCode, 0);
        // Help goes to standard output only.
        QVERIFY(program.err.isEmpty());
        // Every command is listed, and the exit statuses are explained.
        for (const char *command :
             {"list", "network show", "network set", "wifi scan", "wifi join", "logs fetch", "logs show", "logs export",
              "watermark list", "watermark preview", "identity set", "identity show"})
            QVERIFY2(program.out.contains(QByteArray("\n  ") + command + ' '), command);
        // The help also lists the exit statuses 0, 2 and 4.
        for (const char *status : {"0  done", "2  the command line is wrong", "4  no installed printer"})
            QVERIFY2(program.out.contains(status), status);

        const Result &command = result("command help");
        QCOMPARE(command.exitCode, 0);
        // Command help starts with the usage line of that command alone.
        QVERIFY(command.out.startsWith("Usage: printer-toolbox-demo-cli list [-p NAME]\n"));
        // The long form of -p is also named, with its placeholder.
        QVERIFY(command.out.contains("--printer NAME"));
    }
};

// No hidden tool argument is needed in this program: the session and hostileNamesStayText run the
// built tool binary itself.
QTEST_GUILESS_MAIN(TestCliSession)
#include "tst_session_udp.moc"
