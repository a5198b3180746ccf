// Every file the command-line tool writes, and its standard output, checked to the end: on a full file system,
// on /dev/full and with standard output closed, a command fails (exit 1) with a message naming the file, and
// the old file stays as it was. The tool runs in a child of this program (hidden first argument below) with the
// test's install prefix, so the standard streams are real ones.
#include "audit/audit_log.h"
#include "cli/app.h"
#include "cli/console.h"
#include "core/paths.h"
#include "flows/watermarkflow.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/clitool.h"
#include "tests/support/testprefix.h"
#include "watermark/watermark.h"

#include <QProcess>
#include <QtTest>

namespace {

const char c_szToolArg[] = "--zorvex-cli";
const char c_szPrinter[] = "Other-USB"; // a model outside the catalogue: watermarks and identity offered
constexpr int c_iBoundMs = 30000;

const QByteArray c_printerList = "[Main]\nCount=1\n\n[printer_0]\nName=Other-USB\nModel=QV XX-900\nConnectType=1\n"
                                 "Port=usb://Zorvex/XX-900?serial=X1\nURI=usb://Zorvex/XX-900?serial=X1\n";

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lays out an install prefix as the package does, with one printer.
void layOut(const QString &prefix)
{
    for (const char *dir : {"cfg", "watermark", "userid", "tool"})
        QVERIFY(QDir().mkpath(prefix + dir));
    testsupport::writeAll(prefix + "cfg/printerlist.ini", c_printerList);
}

} // namespace

class TestCliOutputs : public QObject
{
    Q_OBJECT

    QString m_prefix;
    QTemporaryDir m_dir;

    // Runs the tool with args; standard output goes to a pipe, to /dev/full ("full") or nowhere ("closed").
    Run tool(const QString &prefix, QStringList args, const QString &stdoutTo = QString(),
             const QByteArray &input = QByteArray())
    {
        QProcess process;
        args.prepend(prefix);
        args.prepend(QString::fromLatin1(c_szToolArg));
        if (stdoutTo == QLatin1String("closed")) {
            args.prepend(QCoreApplication::applicationFilePath());
            args.prepend(QStringLiteral("exec \"$0\" \"$@\" >&-"));
            args.prepend(QStringLiteral("-c"));
            process.start(QStringLiteral("/bin/sh"), args);
        } else {
            if (stdoutTo == QLatin1String("full"))
                process.setStandardOutputFile(QStringLiteral("/dev/full"));
            process.start(QCoreApplication::applicationFilePath(), args);
        }
        Run run;
        if (!process.waitForStarted(c_iBoundMs))
            return run;
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(c_iBoundMs)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_prefix = testsupport::freshInstallPrefix();
        layOut(m_prefix);
        // 40 print records of the printer, and one watermark definition.
        QVERIFY(QDir().mkpath(zorvex::auditDatabaseDirs().at(0)));
        QByteArray log;
        for (int i = 1; i <= 40; ++i)
            log += QStringLiteral("[0_%1][1_1700000000][2_1700000000][3_user%1][4_PC][5_file%1.pdf][6_1][7_1][8_0]\n")
                       .arg(i)
                       .toUtf8();
        const QString logFile = m_dir.filePath(QStringLiteral("print.log"));
        testsupport::writeAll(logFile, log);
        audit::logdata db(c_szPrinter);
        QVERIFY(db.init());
        QVERIFY(db.print_append(logFile.toStdString()));
        db.exit();
        Water::stWatermarkInfo info;
        Water::GetInitInfo(info);
        info.name = QStringLiteral("wm");
        info.text = QStringLiteral("CONFIDENTIAL");
        QVERIFY(flow::watermarkAdd(info).outcome.ok());
        // The tool works as expected when nothing fails.
        const Run ok = tool(m_prefix, {"logs", "export", "-p", c_szPrinter, "--kind", "print", "--format", "csv"});
        QCOMPARE(ok.exitCode, 0);
        QCOMPARE(ok.out.count(QLatin1Char('\n')), 41);
    }

    // A file named with -o on a full file system, /dev/full, a link: exit 1, the file named, the old file kept.
    void namedOutputFiles_data()
    {
        QTest::addColumn<QStringList>("args"); // "@" stands for the output path
        QTest::addColumn<QString>("where");    // "full": on a full tmpfs, else a path as given
        QTest::addColumn<bool>("existing");    // an old file is at the name
        QTest::addColumn<QString>("message");  // %1: the path
        const QString noSpace = QString::fromUtf8("文件写入失败（磁盘空间不足）：%1");
        const QString refused = QString::fromUtf8("不会覆盖符号链接或其他用户的文件：%1");
        const QStringList csv = {"logs", "export", "-p", c_szPrinter, "--kind", "print", "--format", "csv", "-o", "@"};
        const QStringList json = {"logs",  "export",   "-p",   c_szPrinter, "--kind",
                                  "print", "--format", "json", "-o",        "@"};
        const QStringList preview = {"watermark", "preview", "wm", "-o", "@"};
        QTest::newRow("logs export csv, full, replacing") << csv << "full" << true << noSpace;
        QTest::newRow("logs export json, full, new") << json << "full" << false << noSpace;
        QTest::newRow("watermark preview, full, replacing") << preview << "full" << true << noSpace;
        QTest::newRow("watermark preview, full, new") << preview << "full" << false << noSpace;
        QTest::newRow("logs export to /dev/full") << csv << "/dev/full" << false << refused;
        QTest::newRow("watermark preview to /dev/full") << preview << "/dev/full" << false << refused;
        QTest::newRow("logs export through a link") << csv << "link" << false << refused;
    }
    void namedOutputFiles()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, where);
        QFETCH(bool, existing);
        QFETCH(QString, message);
        testsupport::SmallTmpfs fs;
        QString path = where;
        const QString target = m_dir.filePath(QStringLiteral("target.txt"));
        if (where == QLatin1String("full")) {
            if (!fs.isMounted())
                QSKIP(qPrintable(fs.why()));
            path = fs.path() + QStringLiteral("/out");
            if (existing)
                testsupport::writeAll(path, "the old file");
            QVERIFY(fs.fill());
        } else if (where == QLatin1String("link")) {
            testsupport::writeAll(target, "the link's target");
            path = m_dir.filePath(QStringLiteral("report.csv"));
            QFile::remove(path);
            QVERIFY(QFile::link(target, path));
        }
        args.replaceInStrings(QRegularExpression(QStringLiteral("^@$")), path);
        for (const bool json : {false, true}) {
            QStringList call = args;
            if (json)
                call.prepend(QStringLiteral("--json"));
            const Run run = tool(m_prefix, call);
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(message.arg(path)), qPrintable(run.err));
            if (json)
                QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()).object().value("message").toString(),
                         message.arg(path));
            if (where == QLatin1String("full")) {
                QCOMPARE(readAll(path), existing ? QByteArray("the old file") : QByteArray("<missing>"));
                const QStringList left =
                    QDir(fs.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
                QCOMPARE(left.size(), existing ? 2 : 1); // the filler and the old file: no new file left
            }
        }
        if (where == QLatin1String("link"))
            QCOMPARE(readAll(target), QByteArray("the link's target"));
    }

    // Standard output on a full device or closed: what did not go out fails the command (exit 1, said on
    // standard error), also when the command itself succeeded.
    void standardOutput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("stdoutTo");
        QTest::addColumn<QString>("cause");
        const QStringList exportCsv = {"logs", "export", "-p", c_szPrinter, "--kind", "print", "--format", "csv"};
        const QString full = QString::fromUtf8("磁盘空间不足");
        const QString closed = QString::fromUtf8("未打开");
        QTest::newRow("logs export > /dev/full") << exportCsv << "full" << full;
        QTest::newRow("logs export, stdout closed") << exportCsv << "closed" << closed;
        QTest::newRow("--json list > /dev/full") << QStringList{"--json", "list"} << "full" << full;
        QTest::newRow("list, stdout closed") << QStringList{"list"} << "closed" << closed;
        QTest::newRow("logs show > /dev/full")
            << QStringList{"logs", "show", "-p", c_szPrinter, "--kind", "print"} << "full" << full;
        QTest::newRow("watermark list > /dev/full") << QStringList{"watermark", "list"} << "full" << full;
        QTest::newRow("--help > /dev/full") << QStringList{"--help"} << "full" << full;
    }
    void standardOutput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, stdoutTo);
        QFETCH(QString, cause);
        const Run run = tool(m_prefix, args, stdoutTo);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QString::fromUtf8("标准输出写入失败（%1）").arg(cause)), qPrintable(run.err));
    }

    // The files under the install prefix on a full file system: the command fails naming the file, and the
    // file keeps what it held.
    void sharedFilesOnFullDisk_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file"); // the file that cannot be written, under the prefix
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("watermark add") << QStringList{"watermark", "add", "--name", "n2", "--text", "T"}
                                       << "watermark/list.ini" << QByteArray();
        QTest::newRow("watermark edit") << QStringList{"watermark", "edit", "wm", "--text", "New"}
                                        << "watermark/list.ini" << QByteArray();
        QTest::newRow("watermark remove")
            << QStringList{"watermark", "remove", "wm2"} << "watermark/list.ini" << QByteArray();
        QTest::newRow("watermark use") << QStringList{"watermark", "use", "-p", c_szPrinter, "wm"}
                                       << "watermark/Other-USB_wm.dat" << QByteArray();
        QTest::newRow("identity set") << QStringList{"identity", "set", "-p", c_szPrinter, "--user", "alice"}
                                      << "userid/userid.dat" << QByteArray("s3cret\n");
    }
    void sharedFilesOnFullDisk()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QFETCH(QByteArray, input);
        testsupport::SmallTmpfs fs(512);
        if (!fs.isMounted())
            QSKIP(qPrintable(fs.why()));
        const QString prefix = fs.path() + QStringLiteral("/prefix/");
        layOut(prefix);
        // The prefix's earlier state: the definition and an identity, made by the tool itself.
        QCOMPARE(tool(prefix, {"watermark", "add", "--name", "wm", "--text", "Old"}).exitCode, 0);
        QCOMPARE(tool(prefix, {"watermark", "add", "--name", "wm2", "--text", "Old 2"}).exitCode, 0);
        QCOMPARE(tool(prefix, {"identity", "set", "-p", c_szPrinter, "--user", "old"}, QString(), "pw\n").exitCode, 0);
        const QString path = prefix + file;
        const QByteArray before = readAll(path);
        QVERIFY(fs.fill());

        const Run run = tool(prefix, args, QString(), input);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QString::fromUtf8("文件读写失败（磁盘空间不足）：%1").arg(path)),
                 qPrintable(run.err));
        QCOMPARE(readAll(path), before);
        for (const char *dir : {"watermark", "userid"}) {
            for (const QString &name : QDir(prefix + dir).entryList(QDir::Files | QDir::Hidden))
                QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name)); // no new file left behind
        }
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], c_szToolArg) == 0)
        return testsupport::runTool(argc, argv);
    QCoreApplication app(argc, argv);
    TestCliOutputs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outputs.moc"
