// The command-line tool end to end: one launcher session with the demo's simulated printers (two USB printers
// and the network printer) runs a script of tool calls in order, so the printers keep their state from call to
// call; the checks then read what each call printed and returned.
#include <QtTest>

namespace {

// One call of the tool in the session.
struct Call
{
    const char *tag;
    QStringList args;
    int exitCode;        // expected exit status
    QByteArray input;    // standard input
    const char *message; // expected "message" (nullptr: not checked)
    QStringList keys;    // data the JSON object must hold besides "ok" and "message"
    // Human calls only: run on a terminal (under script), the input typed once this prompt was shown.
    const char *prompt = nullptr;
};

const QString c_strSelect = QStringLiteral("请选择一个打印机进行操作！");

// Every call runs with --json (put first); its object is checked against the row.
const QList<Call> &jsonCalls()
{
    static const QList<Call> calls = {
        {"list", {"list"}, 0, {}, "", {"printers"}},
        {"list one printer", {"list", "-p", "TQ-108-USB"}, 0, {}, "", {"printers"}},
        {"list unknown printer", {"list", "-p", "Nope"}, 4, {}, "请选择一个打印机进行操作！", {"detail"}},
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
        {"network set static without address",
         {"network", "set", "-p", "TQ-101-USB", "--mode", "static"},
         2,
         {},
         nullptr,
         {}},
        {"network set bad mode", {"network", "set", "-p", "TQ-101-USB", "--mode", "auto"}, 2, {}, nullptr, {}},
        {"network show model outside the catalogue",
         {"network", "show", "-p", "Other-USB"},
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
        {"network show unknown printer", {"network", "show", "-p", "Nope"}, 4, {}, "请选择一个打印机进行操作！", {}},
        {"network show without printer", {"network", "show"}, 2, {}, nullptr, {}},
        {"network without subcommand", {"network"}, 2, {}, nullptr, {}},
        {"wifi scan", {"wifi", "scan", "-p", "TQ-101-USB"}, 0, {}, "", {"networks"}},
        {"wifi scan LX model", {"wifi", "scan", "-p", "TQ-108-USB"}, 3, {}, "该机型不支持WIFI！", {}},
        {"wifi scan network printer",
         {"wifi", "scan", "-p", "TQ-105-Net"},
         3,
         {},
         "请选择通过USB连接的打印机进行操作！",
         {}},
        {"wifi scan unknown printer", {"wifi", "scan", "-p", "Nope"}, 4, {}, "请选择一个打印机进行操作！", {}},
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
    return calls;
}

// Calls in human form, checked one by one below.
const QList<Call> &humanCalls()
{
    static const QList<Call> calls = {
        {"human list", {"list"}, 0, {}, nullptr, {}},
        {"human unknown printer", {"list", "-p", "Nope"}, 4, {}, nullptr, {}},
        {"human bad usage", {"frobnicate"}, 2, {}, nullptr, {}},
        {"program help", {"--help"}, 0, {}, nullptr, {}},
        {"command help", {"list", "--help"}, 0, {}, nullptr, {}},
        {"human network show", {"network", "show", "-p", "TQ-108-USB"}, 0, {}, nullptr, {}},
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
    return calls;
}

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

struct Result
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestCliSession : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_build;
    QString m_prefix;
    QMap<QString, Result> m_results;

    QString cli() const { return m_build + "/cli/printer-toolbox-demo-cli"; }

    const Result &result(const QString &tag) const
    {
        static const Result none;
        auto it = m_results.find(tag);
        return it == m_results.end() ? none : *it;
    }

    // The requests the printer with this serial received, in hexadecimal, one per line.
    QStringList journal(const QString &serial) const
    {
        QStringList requests;
        for (const QByteArray &line : readAll(m_dir.filePath("journal.txt")).split('\n')) {
            if (line.startsWith(serial.toUtf8() + ' '))
                requests << QString::fromLatin1(line.mid(serial.size() + 1));
        }
        return requests;
    }

    QJsonObject jsonOf(const QString &tag) const { return QJsonDocument::fromJson(result(tag).out).object(); }

    // A fresh demo prefix, as the installation and the driver would leave it.
    void preparePrefix()
    {
        QDir(m_prefix).removeRecursively();
        for (const char *dir : {"cfg", "watermark", "userid", "tool", "auditlog"})
            QVERIFY(QDir().mkpath(m_prefix + dir));
        QVERIFY(QFile::copy(QStringLiteral(ZORVEX_SOURCE_DIR) + "/packaging/demo-printerlist.ini",
                            m_prefix + "cfg/printerlist.ini"));
    }

    // Writes the session script: each call's input, output, error output and exit status go to numbered files.
    QString writeScript(const QList<QPair<QString, Call>> &calls)
    {
        QString script = QStringLiteral("set -u\ncli=%1\nout=%2\n").arg(shellQuoted(cli()), shellQuoted(m_dir.path()));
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
        for (int n = 0; n < calls.size(); ++n) {
            QFile in(m_dir.filePath(QString::number(n) + ".in"));
            if (!in.open(QIODevice::WriteOnly))
                return QString();
            in.write(calls.at(n).second.input);
            const char *prompt = calls.at(n).second.prompt;
            script += prompt ? QStringLiteral("term %1 %2").arg(n).arg(shellQuoted(QString::fromUtf8(prompt)))
                             : QStringLiteral("run %1").arg(n);
            for (const QString &arg : calls.at(n).second.args)
                script += QLatin1Char(' ') + shellQuoted(arg);
            script += QLatin1Char('\n');
        }
        const QString path = m_dir.filePath("session.sh");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(script.toUtf8());
        return path;
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_build = QDir(QCoreApplication::applicationDirPath() + "/..").canonicalPath();
        m_prefix = m_build + "/demo-prefix/";
        const QString launcher = m_build + "/sim/zorvex-sim-run";
        QVERIFY2(QFileInfo(launcher).isExecutable(), qPrintable(launcher));
        QVERIFY2(QFileInfo(cli()).isExecutable(), qPrintable(cli()));
        preparePrefix();

        QList<QPair<QString, Call>> calls;
        for (const Call &c : jsonCalls()) {
            Call withJson = c;
            withJson.args.prepend("--json");
            calls.append({c.tag, withJson});
        }
        for (const Call &c : humanCalls())
            calls.append({c.tag, c});
        const QString script = writeScript(calls);
        QVERIFY(!script.isEmpty());

        QProcess session;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("LD_PRELOAD");
        session.setProcessEnvironment(env);
        session.setProcessChannelMode(QProcess::ForwardedChannels);
        session.start(launcher, {"--demo", "--journal", m_dir.filePath("journal.txt"), "--", "bash", script});
        QVERIFY2(session.waitForFinished(240000), "the session did not end within 4 minutes");
        QCOMPARE(session.exitStatus(), QProcess::NormalExit);
        QCOMPARE(session.exitCode(), 0);

        for (int n = 0; n < calls.size(); ++n) {
            Result r;
            const QString base = m_dir.filePath(QString::number(n));
            bool ok = false;
            r.exitCode = readAll(base + ".rc").trimmed().toInt(&ok);
            QVERIFY2(ok, qPrintable(calls.at(n).first));
            r.out = readAll(base + ".out");
            r.err = readAll(base + ".err");
            m_results.insert(calls.at(n).first, r);
        }
    }

    // Every call: its exit status, one JSON object on standard output that agrees with it, the message, the
    // data; errors (and only errors) on standard error.
    void jsonCall_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < jsonCalls().size(); ++i)
            QTest::newRow(jsonCalls().at(i).tag) << i;
    }
    void jsonCall()
    {
        QFETCH(int, index);
        const Call &call = jsonCalls().at(index);
        const Result &r = result(call.tag);
        QCOMPARE(r.exitCode, call.exitCode);

        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError && doc.isObject(), r.out.constData());
        QCOMPARE(r.out.count('\n'), 1); // one object, one line
        const QJsonObject o = doc.object();
        QVERIFY(o.value("ok").isBool());
        QCOMPARE(o.value("ok").toBool(), call.exitCode == 0);
        QVERIFY(o.value("message").isString());
        if (call.message)
            QCOMPARE(o.value("message").toString(), QString::fromUtf8(call.message));
        for (const QString &key : call.keys)
            QVERIFY2(o.contains(key), qPrintable(key));
        QCOMPARE(r.err.isEmpty(), call.exitCode == 0);
    }

    void listShowsModelFeatures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("port");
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
        QTest::newRow("model outside the catalogue") << "Other-USB"
                                                     << "QV XX-900"
                                                     << "usb"
                                                     << "usb://Other/XX-900?serial=SIM900A" << QStringList{};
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
        const QJsonArray printers = jsonOf("list").value("printers").toArray();
        QCOMPARE(printers.size(), 4);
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
        QCOMPARE(got, features);

        // The human table has the same row.
        const QString human = QString::fromUtf8(result("human list").out);
        const QRegularExpression row("^" + QRegularExpression::escape(name) + "\\s+" +
                                         QRegularExpression::escape(model) + "\\s+" + connection + "\\s+" +
                                         QRegularExpression::escape(port) + "\\s*" + features.join(',') + "$",
                                     QRegularExpression::MultilineOption);
        QVERIFY2(row.match(human).hasMatch(), qPrintable(human));
    }

    void listNarrowedToOnePrinter()
    {
        const QJsonArray printers = jsonOf("list one printer").value("printers").toArray();
        QCOMPARE(printers.size(), 1);
        QCOMPARE(printers.at(0).toObject().value("name").toString(), QString("TQ-108-USB"));
    }

    // Human form: results on standard output, errors on standard error with the program's name.
    void humanOutput()
    {
        const Result &unknown = result("human unknown printer");
        QCOMPARE(unknown.exitCode, 4);
        QVERIFY(unknown.out.isEmpty());
        QVERIFY2(QString::fromUtf8(unknown.err).startsWith("printer-toolbox-demo-cli: " + c_strSelect),
                 unknown.err.constData());
        QVERIFY(unknown.err.contains("Nope"));

        const Result &usage = result("human bad usage");
        QCOMPARE(usage.exitCode, 2);
        QVERIFY(usage.out.isEmpty());
        QVERIFY(usage.err.contains("frobnicate"));
        QVERIFY(usage.err.contains("--help"));
    }

    // What "network set" wrote, "network show" reads back (the printers keep it within the session).
    void networkSetReadBack_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QVariantMap>("expected");
        // The demo's legacy printer is on Wi-Fi with an address from DHCP; unset servers are written as 0.0.0.0.
        QTest::newRow("legacy") << "network show"
                                << "network show after set"
                                << QVariantMap{{"interface", "wifi"},      {"mode", "static"},
                                               {"ip", "192.168.8.77"},     {"mask", "255.255.255.0"},
                                               {"gateway", "192.168.8.1"}, {"dns1", "114.114.114.114"},
                                               {"dns2", "0.0.0.0"}};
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
        const QJsonObject old = jsonOf(before).value("settings").toObject();
        QCOMPARE(old.value("mode").toString(), QString("dhcp"));
        QVERIFY(old.value("ip").toString() != expected.value("ip").toString());
        const QJsonObject settings = jsonOf(after).value("settings").toObject();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(settings.value(it.key()).toString(), it.value().toString());

        if (before == "network show LX") {
            const QString human = QString::fromUtf8(result("human network show").out);
            QVERIFY2(human.contains("mode       static\nip         10.1.2.3\n"), qPrintable(human));
        }
    }

    void wifiScanListsNetworks()
    {
        const QJsonArray networks = jsonOf("wifi scan").value("networks").toArray();
        QCOMPARE(networks.size(), 9);
        // Strongest first; names as the printer sent them, Chinese ones too.
        QCOMPARE(networks.at(0).toObject().value("ssid").toString(), QString("Lab-5G"));
        QMap<QString, QJsonObject> byName;
        for (const QJsonValue &n : networks)
            byName.insert(n.toObject().value("ssid").toString(), n.toObject());
        QCOMPARE(byName.value("HomeNet").value("signal").toInt(), -45);
        QCOMPARE(byName.value("HomeNet").value("encrypted").toBool(), true);
        QCOMPARE(byName.value("CoffeeShop").value("encrypted").toBool(), false);
        QVERIFY(byName.contains("办公室网络"));

        const QString human = QString::fromUtf8(result("human wifi scan").out);
        QVERIFY2(human.contains("HomeNet\t-45 dBm\tencrypted\n"), qPrintable(human));
        QVERIFY2(human.contains("访客网络\t-61 dBm\topen\n"), qPrintable(human));
    }

    // The joins reached the printer with the network's name and the password given.
    void wifiJoinSendsNetworkAndPassword_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("password");
        QTest::newRow("password on standard input") << "wifi join"
                                                    << "HomeNet"
                                                    << "homepass1";
        QTest::newRow("password typed on a terminal") << "terminal wifi join"
                                                      << "办公室网络"
                                                      << "office2024";
    }
    void wifiJoinSendsNetworkAndPassword()
    {
        QFETCH(QString, tag);
        QFETCH(QString, ssid);
        QFETCH(QString, password);
        QCOMPARE(result(tag).exitCode, 0);
        // Legacy configuration records: 0x11 the password, then 0x08 the name, each with a 16-bit length.
        auto record = [](int type, const QByteArray &value) {
            return QString("28%1%2").arg(type, 2, 16, QChar('0')).arg(value.size(), 4, 16, QChar('0')) +
                   QString::fromLatin1(value.toHex());
        };
        const QString records = record(0x11, password.toUtf8()) + record(0x08, ssid.toUtf8());
        bool sent = false;
        for (const QString &request : journal("SIM101A"))
            sent = sent || request.contains(records);
        QVERIFY2(sent, qPrintable(records));
    }

    // On a terminal: the prompt, no echo of the password, the status queries counted in place, the message.
    void terminalJoin()
    {
        const QString out = QString::fromUtf8(result("terminal wifi join").out);
        QVERIFY2(out.contains("Password for 办公室网络: "), qPrintable(out));
        QVERIFY2(!out.contains("office2024"), qPrintable(out));
        QVERIFY2(out.contains("\r\x1b[K连接WIFI中  ......  1/50"), qPrintable(out));
        QVERIFY2(out.trimmed().endsWith("无线网络连接成功!"), qPrintable(out));
        // Off a terminal nothing but the result is printed.
        QCOMPARE(jsonOf("wifi join").value("network").toObject().value("ssid").toString(), QString("HomeNet"));
    }

    void help()
    {
        const Result &program = result("program help");
        QCOMPARE(program.exitCode, 0);
        QVERIFY(program.err.isEmpty());
        // Every command is listed, and the exit statuses are explained.
        for (const char *command : {"list", "network show", "network set", "wifi scan", "wifi join"})
            QVERIFY2(program.out.contains(QByteArray("\n  ") + command + ' '), command);
        for (const char *status : {"0  done", "2  the command line is wrong", "4  no installed printer"})
            QVERIFY2(program.out.contains(status), status);

        const Result &command = result("command help");
        QCOMPARE(command.exitCode, 0);
        QVERIFY(command.out.startsWith("Usage: printer-toolbox-demo-cli list [-p NAME]\n"));
        QVERIFY(command.out.contains("--printer NAME"));
    }
};

QTEST_GUILESS_MAIN(TestCliSession)
#include "tst_session_udp.moc"
