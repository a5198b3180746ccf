// The command-line tool as a fleet's building block, with the real configuration engine: one launcher session
// with four simulated USB printers and the network printer runs the example playbook of the Ansible collection
// against three machines (each its own tool build with its own prefix, so its own printer list), then the tool's
// facts, read-backs and refusals of malformed states. The checks read what each step printed and what the
// printers received.
#include "tests/support/shellquote.h"

#include <QtTest>

namespace {

using testsupport::shellQuoted;
using testsupport::readAll;

const char *const c_szHosts[] = {"alpha", "beta", "gamma"};

// Printer lists of the three machines.
const char *const c_szPrinterLists[] = {
    "[Main]\nCount=3\n"
    "[printer_0]\nName=Office\nModel=QV TQ-101\nConnectType=1\nPort=usb://Zorvex/TQ-101?serial=SIM101A\n"
    "URI=usb://Zorvex/TQ-101?serial=SIM101A\n"
    "[printer_1]\nName=Secure\nModel=QV XX-900\nConnectType=1\nPort=usb://Other/XX-900?serial=SIM900A\n"
    "URI=usb://Other/XX-900?serial=SIM900A\n"
    "[printer_2]\nName=Lobby\nModel=QV TQ-105\nConnectType=2\nPort=127.0.0.1\nURI=socket://127.0.0.1\n",
    "[Main]\nCount=2\n"
    "[printer_0]\nName=Lab\nModel=QV TQ-108\nConnectType=1\nPort=usb://Zorvex/TQ-108?serial=SIM108A\n"
    "URI=usb://Zorvex/TQ-108?serial=SIM108A\n"
    "[printer_1]\nName=Gone\nModel=QV TQ-108\nConnectType=1\nPort=usb://Zorvex/TQ-108?serial=SIM108Z\n"
    "URI=usb://Zorvex/TQ-108?serial=SIM108Z\n",
    "[Main]\nCount=2\n"
    "[printer_0]\nName=Store\nModel=QV TQ-101\nConnectType=1\nPort=usb://Zorvex/TQ-101?serial=SIM101B\n"
    "URI=usb://Zorvex/TQ-101?serial=SIM101B\n"
    "[printer_1]\nName=Annex\nModel=QV TQ-108\nConnectType=1\nPort=usb://Zorvex/TQ-108?serial=SIM108R\n"
    "URI=usb://Zorvex/TQ-108?serial=SIM108R\n"};

const char *const c_szPassword = "s3cret-Pa55";

// The desired state of the fleet; "delta" is the machine gamma once more, with the printer that refuses writes.
QString inventory(const QString &build)
{
    return QStringLiteral(R"(all:
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
  children:
    fleet:
      hosts:
        alpha:
          zorvex_cli: %1/cli/printer-toolbox-alpha-cli
          zorvex_watermarks:
            Draft: {text: "DRAFT 草稿", size: 48, angle: 45}
          zorvex_printers:
            Office:
              network: {mode: static, ip: 10.20.0.5, mask: 255.255.0.0, gateway: 10.20.0.1, dns1: 10.20.0.1}
            Secure:
              watermark: Draft
              identity: {user: alice, password: "%2", minutes: 60}
        beta:
          zorvex_cli: %1/cli/printer-toolbox-beta-cli
          zorvex_printers:
            Lab:
              network: {mode: static, ip: 10.30.0.7, mask: 255.255.255.0, gateway: 10.30.0.1}
        gamma:
          zorvex_cli: %1/cli/printer-toolbox-gamma-cli
          zorvex_printers:
            Store:
              network: {mode: static, ip: 10.40.0.9, mask: 255.255.255.0, gateway: 10.40.0.1}
    refusing:
      hosts:
        delta:
          zorvex_cli: %1/cli/printer-toolbox-gamma-cli
          zorvex_printers:
            Annex:
              network: {mode: static, ip: 10.50.0.2, mask: 255.255.255.0, gateway: 10.50.0.1}
)")
        .arg(build, QLatin1String(c_szPassword));
}

// Calls of the tool after the playbook runs: machine, arguments, standard input.
struct Call
{
    const char *tag;
    const char *host;
    QStringList args;
    QByteArray input;
};

const QList<Call> &calls()
{
    static const QList<Call> list = {
        {"facts alpha", "alpha", {"--json", "facts"}, {}},
        {"facts beta", "beta", {"--json", "facts"}, {}},
        {"Office after", "alpha", {"--json", "network", "show", "-p", "Office"}, {}},
        {"Lab after", "beta", {"--json", "network", "show", "-p", "Lab"}, {}},
        {"Annex after", "gamma", {"--json", "network", "show", "-p", "Annex"}, {}},
        {"identity after", "alpha", {"--json", "identity", "show"}, {}},
        {"watermark after", "alpha", {"--json", "watermark", "list", "-p", "Secure"}, {}},
        // A state that differs, checked only: the reply says what would change and nothing is written.
        {"check differs",
         "alpha",
         {"--json", "apply", "--check", "-"},
         R"({"printers": {"Office": {"network": {"mode": "dhcp"}}}, "watermarks": {"Draft": {"size": 60}}})"},
        {"human unchanged",
         "alpha",
         {"apply", "-"},
         R"({"printers": {"Office": {"network": {"mode": "static", "ip": "10.20.0.5", "mask": "255.255.0.0",
            "gateway": "10.20.0.1", "dns1": "10.20.0.1"}}}})"},
        {"unknown printer", "alpha", {"--json", "apply", "-"}, R"({"printers": {"Nope": {"netsec": "on"}}})"},
        {"unsupported section", "alpha", {"--json", "apply", "-"}, R"({"printers": {"Office": {"netsec": "on"}}})"},
    };
    return list;
}

// States refused before anything is done: the complaint names the key.
struct Refusal
{
    const char *tag;
    QByteArray state;
    const char *named;
};

const QList<Refusal> &refusals()
{
    static const QList<Refusal> list = {
        {"not JSON", "{\"printers\": ", "JSON"},
        {"unknown top key", R"({"printer": {}})", "\"printer\""},
        {"unknown section", R"({"printers": {"Office": {"netwrk": {"mode": "dhcp"}}}})", "printers.Office.netwrk"},
        {"bad netsec", R"({"printers": {"Office": {"netsec": "maybe"}}})", "printers.Office.netsec"},
        {"static without gateway",
         R"({"printers": {"Office": {"network": {"mode": "static", "ip": "10.0.0.2", "mask": "255.0.0.0"}}}})",
         "gateway"},
        {"bad address",
         R"({"printers": {"Office": {"network": {"mode": "static", "ip": "10.0.0.300", "mask": "255.0.0.0",
            "gateway": "10.0.0.1"}}}})",
         "printers.Office.network.ip"},
        {"size out of range", R"({"watermarks": {"Draft": {"size": 300}}})", "watermarks.Draft.size"},
        {"minutes not offered",
         R"({"printers": {"Secure": {"identity": {"user": "a", "password": "b", "minutes": 7}}}})",
         "printers.Secure.identity.minutes"},
        // An unknown key after a valid section: nothing of the valid one is done either.
        {"valid then unknown", R"({"printers": {"Office": {"network": {"mode": "dhcp"}}, "Store": {"colour": "red"}}})",
         "printers.Store.colour"},
    };
    return list;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// The PLAY RECAP counters of one machine ("ok", "changed", "failed", ...), empty when it has no line.
QMap<QString, int> recap(const QByteArray &output, const QString &host)
{
    QMap<QString, int> counters;
    const QRegularExpression line("^" + host + "\\s+:\\s+(.*)$", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(output));
    if (!m.hasMatch())
        return counters;
    const QRegularExpression pair("(\\w+)=(\\d+)");
    auto it = pair.globalMatch(m.captured(1));
    while (it.hasNext()) {
        const QRegularExpressionMatch p = it.next();
        counters.insert(p.captured(1), p.captured(2).toInt());
    }
    return counters;
}

} // namespace

class TestFleet : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_build;
    QString m_prefixes;

    QByteArray out(const QString &step) const { return readAll(m_dir.filePath(step + ".out")); }
    int rc(const QString &step) const { return readAll(m_dir.filePath(step + ".rc")).trimmed().toInt(); }
    QJsonObject json(const QString &step) const { return QJsonDocument::fromJson(out(step)).object(); }

    // Settings writes each printer received: legacy service 0xB2 with the write flag, or the DOV settings write.
    QMap<QString, int> writes() const
    {
        QMap<QString, int> count;
        for (const QByteArray &line : readAll(m_dir.filePath("journal.txt")).split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2)
                continue;
            const QByteArray &hex = parts.at(1);
            const bool legacyWrite = hex.startsWith("a5") && hex.mid(10, 4) == "b203";
            const bool lxWrite = !hex.startsWith("a5") && hex.mid(42, 8) == "05000402";
            if (legacyWrite || lxWrite)
                ++count[QString::fromLatin1(parts.at(0))];
        }
        return count;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("ansible-playbook").isEmpty())
            QSKIP("ansible-playbook is not installed (scripts/install-deps.sh installs ansible-core)");
        QVERIFY(m_dir.isValid());
        m_build = QDir(QCoreApplication::applicationDirPath() + "/..").canonicalPath();
        m_prefixes = m_build + "/fleet-prefix/";
        const QString launcher = m_build + "/sim/zorvex-sim-run";
        QVERIFY2(QFileInfo(launcher).isExecutable(), qPrintable(launcher));

        QDir(m_prefixes).removeRecursively();
        for (int h = 0; h < 3; ++h) {
            const QString prefix = m_prefixes + c_szHosts[h] + "/";
            QVERIFY(QFileInfo(m_build + "/cli/printer-toolbox-" + c_szHosts[h] + "-cli").isExecutable());
            for (const char *dir : {"cfg", "watermark", "userid", "tool", "auditlog"})
                QVERIFY(QDir().mkpath(prefix + dir));
            QVERIFY(writeFile(prefix + "cfg/printerlist.ini", c_szPrinterLists[h]));
        }
        QVERIFY(writeFile(m_dir.filePath("inventory.yml"), inventory(m_build).toUtf8()));

        const QString o = m_dir.path();
        QString script = QStringLiteral("set -u\nout=%1\nbuild=%2\nsite=%3\nprefixes=%4\n")
                             .arg(shellQuoted(o), shellQuoted(m_build),
                                  shellQuoted(QStringLiteral(ZORVEX_SOURCE_DIR) + "/ansible/examples/site.yml"),
                                  shellQuoted(m_prefixes));
        script +=
            QStringLiteral(
                "export HOME=\"$out/home\" ANSIBLE_LOCAL_TEMP=\"$out/tmp\" ANSIBLE_REMOTE_TEMP=\"$out/tmp\" "
                "ANSIBLE_COLLECTIONS_PATH=%1 ANSIBLE_NOCOLOR=1 ANSIBLE_FORKS=1 ANSIBLE_RETRY_FILES_ENABLED=0 "
                "ANSIBLE_DEPRECATION_WARNINGS=0\n"
                "mkdir -p \"$out/home\" \"$out/tmp\"\n"
                // The files of the three machines: name, inode and time, so a replaced file shows.
                "files() { (cd \"$prefixes\" && find . -path '*/watermark/*' -o -path '*/userid/*' | "
                "while read -r f; do [ -f \"$f\" ] && stat -c '%n %i %Y' \"$f\"; done | sort) >\"$out/$1.files\"; }\n"
                "play() { n=$1; shift; ansible-playbook -i \"$out/inventory.yml\" \"$site\" \"$@\" >\"$out/$n.out\" "
                "2>\"$out/$n.err\"; echo $? >\"$out/$n.rc\"; files $n; }\n"
                "call() { n=$1; h=$2; shift 2; \"$build/cli/printer-toolbox-$h-cli\" \"$@\" <\"$out/$n.in\" "
                ">\"$out/$n.out\" 2>\"$out/$n.err\"; echo $? >\"$out/$n.rc\"; }\n"
                "files before\n"
                "play check --check --diff --limit fleet\n"
                "play first --diff --limit fleet\n"
                "play second --limit fleet\n"
                "play refused --limit refusing\n")
                .arg(shellQuoted(QStringLiteral(ZORVEX_SOURCE_DIR) + "/ansible"));
        for (const Call &c : calls()) {
            QVERIFY(writeFile(m_dir.filePath(QString::fromUtf8(c.tag) + ".in"), c.input));
            script += QStringLiteral("call %1 %2").arg(shellQuoted(c.tag), c.host);
            for (const QString &a : c.args)
                script += QLatin1Char(' ') + shellQuoted(a);
            script += QLatin1Char('\n');
        }
        for (const Refusal &r : refusals()) {
            QVERIFY(writeFile(m_dir.filePath(QString::fromUtf8(r.tag) + ".in"), r.state));
            script += QStringLiteral("call %1 alpha --json apply -\n").arg(shellQuoted(r.tag));
        }
        script += QStringLiteral("files last\n");
        QVERIFY(writeFile(m_dir.filePath("session.sh"), script.toUtf8()));

        QProcess session;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("LD_PRELOAD");
        session.setProcessEnvironment(env);
        session.setProcessChannelMode(QProcess::ForwardedChannels);
        session.start(launcher,
                      {"--demo", "--journal", m_dir.filePath("journal.txt"), "--refuse-net-writes", "SIM108R",
                       "--printer", "2C7E:A5:SIM101A", "--printer", "2C7E:AC:SIM108A", "--printer", "2C7E:A5:SIM101B",
                       "--printer", "2C7E:AC:SIM108R", "--", "bash", m_dir.filePath("session.sh")});
        QVERIFY2(session.waitForFinished(280000), "the session did not end within 280 s");
        QCOMPARE(session.exitCode(), 0);
    }

    // Check mode reports every machine as changing and shows the differences, but writes nothing; the first
    // real run changes the same; the second changes nothing. No run fails.
    void playbookRuns_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("changed");
        // The printers task of each machine (the facts task never changes anything).
        QTest::newRow("check") << "check" << 1;
        QTest::newRow("first") << "first" << 1;
        QTest::newRow("second") << "second" << 0;
    }
    void playbookRuns()
    {
        QFETCH(QString, step);
        QFETCH(int, changed);
        QVERIFY2(rc(step) == 0, out(step).constData());
        for (const char *host : c_szHosts) {
            const QMap<QString, int> counters = recap(out(step), host);
            QVERIFY2(!counters.isEmpty(), out(step).constData());
            QCOMPARE(counters.value("failed"), 0);
            QCOMPARE(counters.value("changed"), changed);
        }
        // The password never appears, in no output.
        QVERIFY(!out(step).contains(c_szPassword));
        QVERIFY(!readAll(m_dir.filePath(step + ".err")).contains(c_szPassword));
    }

    // --diff: each changed section with its before and after; the password only as whether it changes.
    void diffShowsBeforeAndAfter()
    {
        const QString text = QString::fromUtf8(out("check"));
        for (const char *header : {"printers.Office.network", "printers.Lab.network", "printers.Store.network",
                                   "printers.Secure.watermark", "printers.Secure.identity", "watermarks.Draft"})
            QVERIFY2(text.contains(QString("+++ after: ") + header), header);
        QVERIFY2(
            QRegularExpression("^-\\s+\"mode\": \"dhcp\"", QRegularExpression::MultilineOption).match(text).hasMatch(),
            qPrintable(text));
        QVERIFY(QRegularExpression("^\\+\\s+\"ip\": \"10.20.0.5\"", QRegularExpression::MultilineOption)
                    .match(text)
                    .hasMatch());
        QVERIFY(QRegularExpression("^\\+\\s+\"password\": \"\\(new\\)\"", QRegularExpression::MultilineOption)
                    .match(text)
                    .hasMatch());
        // The first real run shows the same differences.
        QVERIFY(QString::fromUtf8(out("first")).contains("+++ after: printers.Office.network"));
    }

    // The printers' journals: one settings write per printer in all three runs together (the first real run's),
    // and one refused attempt on the refusing printer.
    void onlyTheFirstRunWrote()
    {
        const QMap<QString, int> count = writes();
        QCOMPARE(count.value("SIM101A"), 1);
        QCOMPARE(count.value("SIM108A"), 1);
        QCOMPARE(count.value("SIM101B"), 1);
        QCOMPARE(count.value("SIM108R"), 1);
    }

    // Files: check mode created none; the first run wrote the definitions, the choice, the parameter file and the
    // identity; the second run and the later checks and refusals replaced none of them.
    void filesWrittenOnlyByTheFirstRun()
    {
        QCOMPARE(readAll(m_dir.filePath("check.files")), readAll(m_dir.filePath("before.files")));
        const QByteArray first = readAll(m_dir.filePath("first.files"));
        for (const char *file : {"alpha/watermark/list.ini", "alpha/watermark/printer_cfg.ini",
                                 "alpha/watermark/Secure_wm.dat", "alpha/userid/userid.dat"})
            QVERIFY2(first.contains(QByteArray("./") + file + ' '), first.constData());
        QCOMPARE(readAll(m_dir.filePath("second.files")), first);
        QCOMPARE(readAll(m_dir.filePath("last.files")), first);
    }

    // A refused write fails the task with the printer's own message and the code "refused".
    void refusedWriteFailsTheTask()
    {
        const QByteArray text = out("refused");
        QVERIFY(rc("refused") != 0);
        QCOMPARE(recap(text, "delta").value("failed"), 1);
        QVERIFY2(text.contains("printers.Annex.network: 设置失败！返回数据：0X1"), text.constData());
        QVERIFY(text.contains("\"code\": \"refused\""));
        QCOMPARE(json("Annex after").value("settings").toObject().value("mode").toString(), QString("dhcp"));
    }

    void readBack_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("ip");
        QTest::newRow("legacy") << "Office after"
                                << "10.20.0.5";
        QTest::newRow("LX") << "Lab after"
                            << "10.30.0.7";
    }
    void readBack()
    {
        QFETCH(QString, step);
        QFETCH(QString, ip);
        const QJsonObject settings = json(step).value("settings").toObject();
        QCOMPARE(settings.value("mode").toString(), QString("static"));
        QCOMPARE(settings.value("ip").toString(), ip);

        const QJsonObject identity = json("identity after").value("identity").toObject();
        QCOMPARE(identity.value("user").toString(), QString("alice"));
        QCOMPARE(identity.value("validityMinutes").toInt(), 60);
        const QJsonObject wm = json("watermark after");
        QCOMPARE(wm.value("choice").toString(), QString("Draft"));
        const QJsonObject draft = wm.value("definitions").toArray().at(0).toObject();
        QCOMPARE(draft.value("text").toString(), QString("DRAFT 草稿"));
        QCOMPARE(draft.value("angle").toInt(), 45);
    }

    // facts: every installed printer with its features and whether it is there now (USB on the bus, the network
    // printer answering); a USB printer whose model has no known IDs cannot be looked for.
    void facts_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonValue>("reachable");
        QTest::addColumn<QStringList>("features");
        QTest::newRow("USB present") << "facts alpha"
                                     << "Office" << QJsonValue(true)
                                     << QStringList{"network", "wifi", "clean", "align"};
        QTest::newRow("unknown IDs") << "facts alpha"
                                     << "Secure" << QJsonValue()
                                     << QStringList{"netsec", "logs", "watermark", "identity"};
        QTest::newRow("network printer") << "facts alpha"
                                         << "Lobby" << QJsonValue(true) << QStringList{"clean", "align"};
        QTest::newRow("USB absent") << "facts beta"
                                    << "Gone" << QJsonValue(false) << QStringList{"network", "clean", "align"};
    }
    void facts()
    {
        QFETCH(QString, step);
        QFETCH(QString, name);
        QFETCH(QJsonValue, reachable);
        QFETCH(QStringList, features);
        const QJsonObject reply = json(step);
        QCOMPARE(reply.value("code").toString(), QString("ok"));
        QCOMPARE(reply.value("changed").toBool(), false);
        QJsonObject found;
        for (const QJsonValue &p : reply.value("printers").toArray()) {
            if (p.toObject().value("name").toString() == name)
                found = p.toObject();
        }
        QVERIFY2(found.contains("reachable"), qPrintable(name));
        QCOMPARE(found.value("reachable"), reachable);
        QStringList got;
        for (const QJsonValue &f : found.value("features").toArray())
            got << f.toString();
        QCOMPARE(got, features);
    }

    // apply on its own: check mode reports the change with before and after; the human form lists the sections;
    // an unknown printer and a feature the model lacks fail their section with their codes.
    void applyReplies()
    {
        const QJsonObject check = json("check differs");
        QCOMPARE(rc("check differs"), 0);
        QCOMPARE(check.value("changed").toBool(), true);
        QCOMPARE(check.value("check").toBool(), true);
        const QJsonObject network =
            check.value("printers").toObject().value("Office").toObject().value("network").toObject();
        QCOMPARE(network.value("changed").toBool(), true);
        QCOMPARE(network.value("diff").toObject().value("before").toObject().value("mode").toString(),
                 QString("static"));
        QCOMPARE(network.value("diff").toObject().value("after").toObject().value("mode").toString(), QString("dhcp"));
        const QJsonObject draft = check.value("watermarks").toObject().value("Draft").toObject();
        QCOMPARE(draft.value("diff").toObject().value("before").toObject().value("size").toInt(), 48);
        QCOMPARE(draft.value("diff").toObject().value("after").toObject().value("size").toInt(), 60);

        QCOMPARE(rc("human unchanged"), 0);
        QCOMPARE(QString::fromUtf8(out("human unchanged")), QString("printers.Office.network: unchanged\n"));

        QCOMPARE(rc("unknown printer"), 4);
        QCOMPARE(json("unknown printer").value("code").toString(), QString("no_such_printer"));
        QCOMPARE(json("unknown printer").value("detail").toString(), QString("printers.Nope.netsec"));
        QCOMPARE(rc("unsupported section"), 3);
        QCOMPARE(json("unsupported section").value("code").toString(), QString("unsupported"));
    }

    void refusedStates_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < refusals().size(); ++i)
            QTest::newRow(refusals().at(i).tag) << i;
    }
    void refusedStates()
    {
        QFETCH(int, index);
        const Refusal &r = refusals().at(index);
        const QJsonObject reply = json(r.tag);
        QCOMPARE(rc(r.tag), 2);
        QCOMPARE(reply.value("code").toString(), QString("usage"));
        QCOMPARE(reply.value("changed").toBool(), false);
        QVERIFY2(reply.value("message").toString().contains(QString::fromUtf8(r.named)),
                 qPrintable(reply.value("message").toString()));
    }
};

QTEST_GUILESS_MAIN(TestFleet)
#include "tst_fleet_udp.moc"
