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
        for (int n = 0; n < calls.size(); ++n) {
            QFile in(m_dir.filePath(QString::number(n) + ".in"));
            if (!in.open(QIODevice::WriteOnly))
                return QString();
            in.write(calls.at(n).second.input);
            script += QStringLiteral("run %1").arg(n);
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
        session.start(launcher, {"--demo", "--", "bash", script});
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

    void help()
    {
        const Result &program = result("program help");
        QCOMPARE(program.exitCode, 0);
        QVERIFY(program.err.isEmpty());
        // Every command is listed, and the exit statuses are explained.
        for (const char *command : {"list"})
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
