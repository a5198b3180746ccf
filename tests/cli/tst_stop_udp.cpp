// The command-line tool stopped on its way: a Wi-Fi join with a wrong password (the printer never joins, so the
// tool would poll for about a minute) ended by --timeout, by Ctrl-C (SIGINT) and by SIGTERM, against the demo's
// simulated printers. The exit status, the message on standard error or in the JSON object, and how soon after
// the signal the tool ended.
#include "tests/support/shellquote.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

using testsupport::shellQuoted;
using testsupport::readAll;

} // namespace

class TestCliStop : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_build;

    QByteArray file(const QString &name) const { return readAll(m_dir.filePath(name)).trimmed(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_build = QDir(QCoreApplication::applicationDirPath() + "/..").canonicalPath();
        const QString prefix = m_build + "/demo-prefix/";
        const QString cli = m_build + "/cli/printer-toolbox-demo-cli";
        const QString launcher = m_build + "/sim/zorvex-sim-run";
        QVERIFY2(QFileInfo(launcher).isExecutable(), qPrintable(launcher));
        QVERIFY2(QFileInfo(cli).isExecutable(), qPrintable(cli));
        QDir(prefix + "cfg").removeRecursively();
        QVERIFY(QDir().mkpath(prefix + "cfg"));
        QFile::remove(prefix + "cfg/printerlist.ini");
        QVERIFY(QFile::copy(QStringLiteral(ZORVEX_SOURCE_DIR) + "/packaging/demo-printerlist.ini",
                            prefix + "cfg/printerlist.ini"));

        // Each stop: the join in the background, the signal 1.5 s later, then its exit status and the
        // milliseconds from the signal to the end.
        const QString join = QStringLiteral("\"$cli\" wifi join -p TQ-101-USB --ssid HomeNet --password-stdin");
        QString script = QStringLiteral("set -u\ncli=%1\nout=%2\n").arg(shellQuoted(cli), shellQuoted(m_dir.path()));
        script += QStringLiteral("printf 'wrong-pass\\n' | \"$cli\" --json wifi join -p TQ-101-USB --ssid HomeNet "
                                 "--password-stdin --timeout 2 >$out/timeout.out 2>$out/timeout.err\n"
                                 "echo $? >$out/timeout.rc\n");
        script += QStringLiteral("for sig in INT TERM; do\n"
                                 "  printf 'wrong-pass\\n' | %1 >$out/$sig.out 2>$out/$sig.err &\n"
                                 "  pid=$!\n"
                                 "  sleep 1.5\n"
                                 "  t0=$(date +%s%N)\n"
                                 "  kill -$sig $pid\n"
                                 "  wait $pid\n"
                                 "  echo $? >$out/$sig.rc\n"
                                 "  echo $(( ($(date +%s%N) - t0) / 1000000 )) >$out/$sig.ms\n"
                                 "done\n")
                      .arg(join);
        QFile f(m_dir.filePath("stop.sh"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
        f.close();

        QProcess session;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("LD_PRELOAD");
        session.setProcessEnvironment(env);
        session.setProcessChannelMode(QProcess::ForwardedChannels);
        session.start(launcher, {"--demo", "--", "bash", f.fileName()});
        QVERIFY2(session.waitForFinished(120000), "the session did not end within 2 minutes");
        QCOMPARE(session.exitCode(), 0);
    }

    // --timeout: exit 1, the timeout's message and code in the JSON object.
    void timeoutCancels()
    {
        QCOMPARE(file("timeout.rc"), QByteArray("1"));
        const QJsonObject o = QJsonDocument::fromJson(file("timeout.out")).object();
        QCOMPARE(o.value("ok").toBool(true), false);
        QCOMPARE(o.value("message").toString(), QStringLiteral("操作超时，已取消。"));
        QCOMPARE(o.value("code").toString(), QStringLiteral("timeout"));
    }

    void signalCancels_data()
    {
        QTest::addColumn<QString>("sig");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("Ctrl-C") << "INT" << QByteArray("130");
        QTest::newRow("SIGTERM") << "TERM" << QByteArray("143");
    }
    void signalCancels()
    {
        QFETCH(QString, sig);
        QFETCH(QByteArray, status);
        QCOMPARE(file(sig + ".rc"), status);
        QVERIFY2(QString::fromUtf8(file(sig + ".err")).contains(QStringLiteral("操作已取消")),
                 file(sig + ".err").constData());
        const int ms = file(sig + ".ms").toInt();
        QVERIFY2(ms > 0 && ms < 1000, file(sig + ".ms").constData());
    }
};

QTEST_GUILESS_MAIN(TestCliStop)
#include "tst_stop_udp.moc"
