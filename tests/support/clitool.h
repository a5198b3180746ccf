#pragma once
// The test program as the command-line tool: a test of the tool's own process (its streams, its exit) starts
// its own program again with a marker argument, the install prefix and the tool's arguments, and main hands
// such a run to runTool.
#include "cli/app.h"
#include "cli/console.h"
#include "tests/support/testprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QtTest>

namespace testsupport {

// Runs the tool on argv[3...] with the install prefix argv[2], as the tool's main would.
inline int runTool(int argc, char **argv)
{
    // As the tool's own main: the streams are looked at before anything opens a file.
    cli::Console console;
    QCoreApplication app(argc, argv);
    useInstallPrefix(QString::fromLocal8Bit(argv[2]));
    QStringList args{QStringLiteral("printer-toolbox-cli")};
    for (int i = 3; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return cli::run(args, console);
}

// What one run of the tool as a child gave: its exit status (-2 when it did not exit normally, -1 when it did not
// start or end in time) and its two streams.
struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString all() const { return QString::fromUtf8(out + err); }
};

// Starts this test program as the tool (marker, install prefix, args) in process, which the caller may have given
// an environment, writes input to it and waits at most boundMs for it to end; then it is killed.
inline ToolRun runToolChild(QProcess &process, const char *marker, const QString &prefix, QStringList args,
                            const QByteArray &input, int boundMs)
{
    args.prepend(prefix);
    args.prepend(QString::fromLatin1(marker));
    process.start(QCoreApplication::applicationFilePath(), args);
    ToolRun run;
    if (!process.waitForStarted(boundMs))
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(boundMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Writes the bytes as the file's whole content; a failed write fails the test.
inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Sets prefix to a fresh install prefix holding the tool's folders and printerList as the driver's printer list.
inline void makeToolPrefix(QString &prefix, const QByteArray &printerList)
{
    prefix = freshInstallPrefix();
    for (const char *dir : {"cfg", "watermark", "userid", "tool", "auditlog"})
        QVERIFY(QDir().mkpath(prefix + dir));
    writeAll(prefix + "cfg/printerlist.ini", printerList);
}

} // namespace testsupport
