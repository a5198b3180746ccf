#include "core/outputfile.h"
#include "tests/support/smalltmpfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <iostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// The unit that writes a file at a path the user gave. The attack rows run with two real accounts in a sticky
// directory: the victim (uid 1001) writes its output through this program started again under setpriv with the
// hidden first argument below; the attacker's plants are made by root and handed to uid 1002.
namespace {

const char c_szActArg[] = "--zorvex-output-act";
constexpr uid_t c_uVictim = 1001;
constexpr uid_t c_uAttacker = 1002;
constexpr int c_iBoundMs = 20000;

using zorvex::FileError;
using zorvex::OutputFile;

// The child: writes argv[3] to argv[2]. With a fourth argument "pause" it opens, reports the new file's name
// and mode, waits for a line on standard input, then commits. Prints the error kind and the user's text.
int act(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    OutputFile file(QString::fromLocal8Bit(argv[2]));
    bool ok = file.open();
    if (ok && argc > 4 && qstrcmp(argv[4], "pause") == 0) {
        std::printf("opened\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    }
    ok = ok && file.write(QByteArray(argv[3])) && file.commit();
    std::printf("%d\n%s\n", int(file.error().kind), file.errorText().toUtf8().constData());
    return ok ? 0 : 1;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

void own(const QString &path, uid_t uid, mode_t mode)
{
    const QByteArray encoded = QFile::encodeName(path);
    QVERIFY2(::lchown(encoded.constData(), uid, uid) == 0, encoded.constData());
    if (!QFileInfo(path).isSymLink())
        QVERIFY2(::chmod(encoded.constData(), mode) == 0, encoded.constData());
}

// Every entry of dir besides the ones expected: a new file left behind shows up here.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString refusedText(const QString &path)
{
    return QString::fromUtf8("不会覆盖符号链接或其他用户的文件：%1").arg(path);
}

} // namespace

class TestOutputFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup()
    {
        for (const QString &name : entries(m_dir.path()))
            QFile::remove(path(name));
    }

    // A new file gets 0666 less the umask, a replaced one keeps its mode; the content arrives whole, in
    // pieces larger than the buffer too, and nothing else is left in the directory.
    void writesAndReplaces_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("size");
        QTest::newRow("new file, small") << false << 10;
        QTest::newRow("new file, several buffers") << false << zorvex::c_nOutputBuffer * 3 + 17;
        QTest::newRow("replaces own file") << true << 1000;
    }
    void writesAndReplaces()
    {
        QFETCH(bool, existing);
        QFETCH(int, size);
        const QString out = path(QStringLiteral("report.csv"));
        mode_t expected = 0666 & ~mode_t(022);
        if (existing) {
            writeAll(out, "old content that is longer than nothing");
            QCOMPARE(::chmod(QFile::encodeName(out).constData(), 0640), 0);
            expected = 0640;
        }
        const mode_t oldMask = ::umask(022);
        QByteArray content(size, 'x');
        for (int i = 0; i < size; ++i)
            content[i] = char('a' + i % 26);
        OutputFile file(out);
        QVERIFY(file.open());
        // While it is written, the new file is private and the name still holds the old content (or nothing).
        const QStringList during = entries(m_dir.path());
        QCOMPARE(during.size(), existing ? 2 : 1);
        for (const QString &name : during) {
            if (name != QLatin1String("report.csv"))
                QCOMPARE(modeOf(path(name)), mode_t(0600));
        }
        for (int at = 0; at < size; at += 7000)
            QVERIFY(file.write(content.mid(at, 7000)));
        QVERIFY2(file.commit(), qPrintable(file.error().describe()));
        ::umask(oldMask);
        QCOMPARE(readAll(out), content);
        QCOMPARE(modeOf(out), expected);
        QCOMPARE(entries(m_dir.path()), QStringList{QStringLiteral("report.csv")});
        QVERIFY(file.errorText().isEmpty());
    }

    // What stands at the name decides: links, FIFOs, devices and directories are never written through, and the
    // text names the file. The link's target stays as it was, and no new file is left behind.
    void refusesWhatIsNotOwnRegularFile_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<bool>("refusal"); // the refusal text, else a failed write naming the file
        QTest::newRow("link to a file") << "link" << true;
        QTest::newRow("dangling link") << "dangling" << true;
        QTest::newRow("fifo") << "fifo" << true;
        QTest::newRow("directory") << "directory" << false;
        QTest::newRow("missing directory") << "nodir" << false;
    }
    void refusesWhatIsNotOwnRegularFile()
    {
        QFETCH(QString, plant);
        QFETCH(bool, refusal);
        const QString target = path(QStringLiteral("target.txt"));
        writeAll(target, "the target");
        QString out = path(QStringLiteral("out.csv"));
        if (plant == QLatin1String("link"))
            QVERIFY(QFile::link(target, out));
        else if (plant == QLatin1String("dangling"))
            QVERIFY(QFile::link(path(QStringLiteral("made-through-the-link")), out));
        else if (plant == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0666), 0);
        else if (plant == QLatin1String("directory"))
            QVERIFY(QDir().mkdir(out));
        else
            out = path(QStringLiteral("no-such-dir/out.csv"));
        const QStringList before = entries(m_dir.path());

        const FileError error = zorvex::writeOutputFile(out, "new content");
        QVERIFY(!error.ok());
        const QString text = OutputFile::outputErrorText(error, out);
        if (refusal)
            QCOMPARE(text, refusedText(out));
        else
            QVERIFY2(text.startsWith(QString::fromUtf8("文件写入失败")) && text.endsWith(out), qPrintable(text));
        QCOMPARE(readAll(target), QByteArray("the target"));
        QCOMPARE(entries(m_dir.path()), before);
    }

    // Devices are refused like links: "-o /dev/full" or "-o /dev/null" writes nothing through them.
    void refusesDevices_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("/dev/full") << "/dev/full";
        QTest::newRow("/dev/null") << "/dev/null";
    }
    void refusesDevices()
    {
        QFETCH(QString, device);
        if (!QFileInfo::exists(device))
            QSKIP("the device is not there");
        const FileError error = zorvex::writeOutputFile(device, "x");
        QCOMPARE(error.kind, FileError::Untrusted);
        QCOMPARE(OutputFile::outputErrorText(error, device), refusedText(device));
    }

    // Written to the end or not at all: on a full file system the write's ENOSPC fails the commit, the old file
    // keeps its content, and the new file is gone.
    void fullFileSystem_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("size");
        QTest::newRow("new file, small write") << false << 100;
        QTest::newRow("replacing, large write") << true << zorvex::c_nOutputBuffer * 2;
    }
    void fullFileSystem()
    {
        QFETCH(bool, existing);
        QFETCH(int, size);
        testsupport::SmallTmpfs fs;
        if (!fs.isMounted())
            QSKIP(qPrintable(fs.why()));
        const QString out = fs.path() + QStringLiteral("/export.csv");
        if (existing)
            writeAll(out, "old records");
        QVERIFY(fs.fill());
        OutputFile file(out);
        QVERIFY(file.open());
        QVERIFY(file.write(QByteArray(size, 'r')) || !file.error().ok());
        QVERIFY(!file.commit());
        QCOMPARE(file.error().code, ENOSPC);
        QCOMPARE(file.errorText(), QString::fromUtf8("文件写入失败（磁盘空间不足）：%1").arg(out));
        if (existing)
            QCOMPARE(readAll(out), QByteArray("old records"));
        else
            QVERIFY(!QFileInfo::exists(out));
        const QStringList left = existing ? QStringList{".filler", "export.csv"} : QStringList{".filler"};
        QCOMPARE(entries(fs.path()), left);
    }

    // Another user's plant in a sticky directory (the shared temporary directory), met by the victim's own
    // account: the victim's file behind a link is never reached, the attacker's file is never replaced or
    // written, and the victim's new file never becomes the attacker's to read.
    void twoAccounts_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<bool>("afterOpen"); // planted between the check and the rename
        QTest::newRow("attacker's link to the victim's file") << "link" << false;
        QTest::newRow("attacker's 0666 file") << "file" << false;
        QTest::newRow("attacker's FIFO") << "fifo" << false;
        QTest::newRow("attacker's file planted while the victim writes") << "file" << true;
        QTest::newRow("attacker's link planted while the victim writes") << "link" << true;
    }
    void twoAccounts()
    {
        QFETCH(QString, plant);
        QFETCH(bool, afterOpen);
        if (::geteuid() != 0)
            QSKIP("switching between two real accounts with setpriv needs root (CI runs the tests as root)");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
        QTemporaryDir base(QDir::tempPath() + QStringLiteral("/zorvex-output-XXXXXX"));
        QVERIFY(base.isValid());
        own(base.path(), 0, 0755);
        const QString shared = base.path() + QStringLiteral("/tmp");
        const QString home = base.path() + QStringLiteral("/home-victim");
        QVERIFY(QDir().mkdir(shared) && QDir().mkdir(home));
        own(shared, 0, 01777);
        own(home, c_uVictim, 0700);
        const QString bashrc = home + QStringLiteral("/.bashrc");
        writeAll(bashrc, "the victim's shell setup");
        own(bashrc, c_uVictim, 0644);
        const QString out = shared + QStringLiteral("/report.csv");

        auto doPlant = [&] {
            if (plant == QLatin1String("link"))
                QVERIFY(QFile::link(bashrc, out));
            else if (plant == QLatin1String("fifo"))
                QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0666), 0);
            else
                writeAll(out, "the attacker's");
            own(out, c_uAttacker, 0666);
        };
        if (!afterOpen)
            doPlant();

        QProcess victim;
        victim.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=%1").arg(c_uVictim), QStringLiteral("--regid=%1").arg(c_uVictim),
                      QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                      QString::fromLatin1(c_szActArg), out, QStringLiteral("exported records"),
                      afterOpen ? QStringLiteral("pause") : QStringLiteral("now")});
        QVERIFY(victim.waitForStarted(c_iBoundMs));
        if (afterOpen) {
            QVERIFY(victim.waitForReadyRead(c_iBoundMs));
            QCOMPARE(victim.readLine().trimmed(), QByteArray("opened"));
            // The victim's new file, private while it is written.
            const QStringList names = entries(shared);
            QCOMPARE(names.size(), 1);
            QCOMPARE(modeOf(shared + QLatin1Char('/') + names.first()), mode_t(0600));
            doPlant();
            victim.write("go\n");
            victim.closeWriteChannel();
        }
        QVERIFY(victim.waitForFinished(c_iBoundMs));
        const QStringList lines = QString::fromUtf8(victim.readAllStandardOutput()).split(QLatin1Char('\n'));
        QVERIFY(lines.size() >= 2);
        // Planted after the look, too: the sticky bit keeps the attacker's entry from being renamed over.
        QCOMPARE(victim.exitCode(), 1);
        QCOMPARE(lines.at(0), QString::number(int(FileError::Untrusted)));
        QCOMPARE(lines.at(1), refusedText(out));
        QCOMPARE(readAll(bashrc), QByteArray("the victim's shell setup"));
        QCOMPARE(modeOf(bashrc), mode_t(0644));
        if (plant == QLatin1String("file"))
            QCOMPARE(readAll(out), QByteArray("the attacker's"));
        QCOMPARE(entries(shared), QStringList{QStringLiteral("report.csv")});
    }
};

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], c_szActArg) == 0)
        return act(argc, argv);
    QCoreApplication app(argc, argv);
    TestOutputFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outputfile.moc"
