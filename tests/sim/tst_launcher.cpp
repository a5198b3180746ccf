// zorvex-sim-run: a child program reaches the simulated printers through the real libusb, and its exit status
// comes back. The child is this test program itself, started in child mode.
#include "device/UtilLibusb.h"

#include <QtTest>

namespace {

const char *const c_childMode = "ZORVEX_LAUNCHER_CHILD";

// Child mode: download REMOTE from the printer PID/SERIAL into LOCAL; exit 0, or 100 + the negated result.
int childMain()
{
    if (qEnvironmentVariableIsSet("CHILD_EXIT"))
        return qEnvironmentVariableIntValue("CHILD_EXIT");
    const int pid = qEnvironmentVariableIntValue("CHILD_PID");
    const QString port = "usb://Zorvex/X?serial=" + qEnvironmentVariable("CHILD_SERIAL");
    int total = 0;
    const int rc = USBSendRecvDataLoop(0x2C7E, pid, port, &total, qEnvironmentVariable("CHILD_LOCAL").toStdString(),
                                       qEnvironmentVariable("CHILD_REMOTE").toStdString());
    return rc == 0 ? 0 : 100 - rc;
}

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString launcher() const { return QCoreApplication::applicationDirPath() + "/../sim/zorvex-sim-run"; }

    int run(const QStringList &args, const QMap<QString, QString> &env)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(c_childMode, "1");
        e.remove("LD_PRELOAD");
        for (auto it = env.begin(); it != env.end(); ++it)
            e.insert(it.key(), it.value());
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(launcher(), args);
        if (!p.waitForFinished(60000))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

private slots:
    void initTestCase() { QVERIFY2(QFileInfo(launcher()).isExecutable(), qPrintable(launcher())); }

    void childDownloadsAFileOfAGivenPrinter()
    {
        const QString source = m_dir.filePath("source.bin");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray content;
        for (int i = 0; i < 20000; ++i)
            content.append(char(i * 7));
        f.write(content);
        f.close();
        const QString local = m_dir.filePath("got.bin");
        const QStringList args{"--printer",
                               "2C7E:AC:AAA1",
                               "--printer",
                               "2c7e:ac:BBB2",
                               "--file",
                               "BBB2:/logs/error.log.lz5=" + source,
                               QCoreApplication::applicationFilePath()};
        QCOMPARE(run(args, {{"CHILD_PID", "172"},
                            {"CHILD_SERIAL", "bbb2"},
                            {"CHILD_LOCAL", local},
                            {"CHILD_REMOTE", "/logs/error.log.lz5"}}),
                 0);
        QFile got(local);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), content);

        // The printer of another model is not there: the device search fails (-2).
        QCOMPARE(run(args, {{"CHILD_PID", "165"},
                            {"CHILD_SERIAL", "bbb2"},
                            {"CHILD_LOCAL", local},
                            {"CHILD_REMOTE", "/logs/error.log.lz5"}}),
                 102);
    }

    void defaultPrinters()
    {
        // A file the printer does not have downloads as an empty file.
        const QString local = m_dir.filePath("none.bin");
        for (const auto &printer :
             {qMakePair(QString("165"), QString("SIM101A")), qMakePair(QString("172"), QString("SIM108A"))}) {
            QCOMPARE(run({QCoreApplication::applicationFilePath()}, {{"CHILD_PID", printer.first},
                                                                     {"CHILD_SERIAL", printer.second},
                                                                     {"CHILD_LOCAL", local},
                                                                     {"CHILD_REMOTE", "/nothing"}}),
                     0);
            QCOMPARE(QFileInfo(local).size(), 0);
        }
    }

    // A program built with AddressSanitizer starts under the launcher's preload with options of the user's own
    // that say nothing of the library order (the child, this program, is such a build in the sanitizer build),
    // and those options reach it.
    void sanitizerBuildStartsUnderThePreload_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("expected");
        QTest::newRow("sanitizer build") << QStringList{QCoreApplication::applicationFilePath()} << 42;
        QTest::newRow("user's options kept")
            << QStringList{"sh", "-c", "case \"$ASAN_OPTIONS\" in *detect_leaks=0*) exit 42;; esac; exit 1"} << 42;
    }
    void sanitizerBuildStartsUnderThePreload()
    {
        QFETCH(QStringList, args);
        QFETCH(int, expected);
        QCOMPARE(run(args, {{"CHILD_EXIT", "42"}, {"ASAN_OPTIONS", "detect_leaks=0"}}), expected);
    }

    void exitStatusForwarded_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("expected");
        QTest::newRow("child's status") << QStringList{"--", QCoreApplication::applicationFilePath()} << 42;
        QTest::newRow("program missing") << QStringList{"/nonexistent/program"} << 127;
        QTest::newRow("bad printer option") << QStringList{"--printer", "2C7E", "true"} << 2;
        QTest::newRow("no program") << QStringList{"--printer", "2C7E:AC:S"} << 2;
        QTest::newRow("shell exit status") << QStringList{"sh", "-c", "exit 7"} << 7;
    }
    void exitStatusForwarded()
    {
        QFETCH(QStringList, args);
        QFETCH(int, expected);
        QCOMPARE(run(args, {{"CHILD_EXIT", "42"}}), expected);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(c_childMode))
        return childMain();
    QCoreApplication app(argc, argv);
    TestLauncher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_launcher.moc"
