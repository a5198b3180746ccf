#include "core/paths.h"
#include "core/safefile.h"
#include "flows/identityflow.h"
#include "flows/watermarkflow.h"
#include "tests/support/printers.h"
#include "tests/support/testprefix.h"
#include "userid/user_info.h"
#include "watermark/watermark.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

// Attacks on the shared directories under the install prefix, tried with two real accounts: the victim (uid
// 1001) uses the tool, the attacker (uid 1002) has planted something under one of its fixed file names. Each
// side runs this program again under setpriv with the hidden first argument below, so the kernel itself
// decides what each account may do. Needs root to switch accounts and to lay out the prefix as the package
// does; skipped otherwise.
namespace {

const char c_szActArg[] = "--zorvex-attack-act";
constexpr uid_t c_uVictim = 1001;
constexpr uid_t c_uAttacker = 1002;
constexpr uid_t c_uOtherMember = 1003;
constexpr gid_t c_gGroup = 1500; // the installation's group in these tests
// Every call of the victim must end within this time, whatever is planted.
constexpr int c_iBoundMs = 10000;

// ---- the child side ----

// A model outside the catalogue: offered watermarks and identity.
stPrinterInfo homePrinter()
{
    return testsupport::usbPrinter(QStringLiteral("home"), QStringLiteral("Other 9"));
}

// Runs one action as the account this process was started with; prints the status and the message.
int act(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    testsupport::useInstallPrefix(QString::fromLocal8Bit(argv[2]));
    const QByteArray action = argv[3];
    auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
    flow::Outcome outcome;
    QString extra;
    if (action == "wm-add") {
        Water::stWatermarkInfo info;
        Water::GetInitInfo(info);
        info.name = arg(4);
        info.text = arg(5);
        outcome = flow::watermarkAdd(info).outcome;
    } else if (action == "wm-remove") {
        outcome = flow::watermarkRemove(arg(4), {}).outcome;
    } else if (action == "wm-use") {
        outcome = flow::watermarkUse(homePrinter(), arg(4));
    } else if (action == "id-add") {
        outcome = flow::identityAdd(homePrinter(), arg(4), arg(5), 60);
    } else if (action == "id-read") {
        const flow::IdentityResult result = flow::identityRead();
        outcome = result.outcome;
        extra = result.user;
    } else if (action == "plant-loop") {
        // The attacker: a link under the name as soon as the name is free, or give up when the time is up.
        const QByteArray link = QFile::encodeName(arg(4));
        const QByteArray target = QFile::encodeName(arg(5));
        QElapsedTimer timer;
        timer.start();
        bool planted = false;
        while (!planted && timer.elapsed() < arg(6).toInt())
            planted = ::symlink(target.constData(), link.constData()) == 0;
        outcome = planted ? flow::succeeded() : flow::failed(QStringLiteral("no gap"));
    } else {
        return 2;
    }
    std::printf("%d\n%s\n%s\n", int(outcome.status), outcome.message.toUtf8().constData(), extra.toUtf8().constData());
    return 0;
}

// ---- the parent side ----

struct ActResult
{
    bool finished = false;
    bool crashed = false;
    int status = -1;
    QString message;
    QString extra;
    qint64 ms = 0;
};

QString fileText(zorvex::FileError::Kind kind)
{
    zorvex::FileError error;
    error.kind = kind;
    return zorvex::fileErrorText(error);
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
    file.write(bytes);
}

void own(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray encoded = QFile::encodeName(path);
    QVERIFY2(::lchown(encoded.constData(), uid, gid) == 0, encoded.constData());
    struct stat st;
    QVERIFY(::lstat(encoded.constData(), &st) == 0);
    if (!S_ISLNK(st.st_mode))
        QVERIFY2(::chmod(encoded.constData(), mode) == 0, encoded.constData());
}

} // namespace

Q_DECLARE_METATYPE(flow::Status)

class TestSharedFileAttacks : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *m_base = nullptr;
    QString m_prefix;
    QString m_wmDir;
    QString m_idDir;
    QString m_target; // a file of the victim's own, outside the prefix

    // Runs an action as uid (member of the installation's group or not); env adds variables for the child.
    ActResult runAs(uid_t uid, bool member, const QStringList &actArgs, const QStringList &env = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : env)
            environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(environment);
        QStringList args = {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid)};
        args << (member ? QStringLiteral("--groups=%1").arg(c_gGroup) : QStringLiteral("--clear-groups"));
        args << QCoreApplication::applicationFilePath() << QString::fromLatin1(c_szActArg) << m_prefix << actArgs;
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("setpriv"), args);
        ActResult result;
        result.finished = process.waitForFinished(c_iBoundMs + 20000);
        result.ms = timer.elapsed();
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.crashed = process.exitStatus() != QProcess::NormalExit;
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
        if (!result.crashed && lines.size() >= 3) {
            result.status = lines.at(0).toInt();
            result.message = lines.at(1);
            result.extra = lines.at(2);
        }
        return result;
    }

    // The package's layout: "group" (watermark/ 2775, userid/ 2770, root:group) or "legacy" (both 1777).
    void layOut(const QString &layout)
    {
        delete m_base;
        m_base = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/zorvex-attack-XXXXXX"));
        QVERIFY(m_base->isValid());
        own(m_base->path(), 0, 0, 0755);
        m_prefix = m_base->path() + QLatin1Char('/');
        m_wmDir = m_prefix + QStringLiteral("watermark");
        m_idDir = m_prefix + QStringLiteral("userid");
        QVERIFY(QDir().mkpath(m_wmDir) && QDir().mkpath(m_idDir));
        if (layout == QLatin1String("group")) {
            own(m_wmDir, 0, c_gGroup, 02775);
            own(m_idDir, 0, c_gGroup, 02770);
        } else {
            own(m_wmDir, 0, 0, 01777);
            own(m_idDir, 0, 0, 01777);
        }
        const QString home = m_prefix + QStringLiteral("home-victim");
        QVERIFY(QDir().mkpath(home));
        own(home, c_uVictim, c_uVictim, 0700);
        m_target = home + QStringLiteral("/secret.txt");
        writeAll(m_target, "the victim's own file");
        own(m_target, c_uVictim, c_uVictim, 0600);

        // The victim's earlier work: two definitions and an identity, written here and handed to the victim.
        testsupport::useInstallPrefix(m_prefix);
        Water::stWatermarkInfo a;
        Water::GetInitInfo(a);
        a.name = QStringLiteral("a");
        a.text = QStringLiteral("A");
        Water::stWatermarkInfo b = a;
        b.name = QStringLiteral("b");
        b.text = QStringLiteral("B");
        QVERIFY(Water::WriteWatermarkInfoList({a, b}).ok());
        userid::user identity;
        identity.usr = "victim";
        identity.pwd = "secret";
        identity.timeout_seconds = 3600;
        QVERIFY(identity.set_tofile());
        const gid_t group = layout == QLatin1String("group") ? c_gGroup : c_uVictim;
        own(m_wmDir + QStringLiteral("/list.ini"), c_uVictim, group, 0644);
        own(m_idDir + QStringLiteral("/userid.dat"), c_uVictim, group, 0640);
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the attack tests switch between two real accounts with setpriv: run them as root (CI does)");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
    }

    void cleanupTestCase() { delete m_base; }

    void attacks_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("plant");      // what the attacker left
        QTest::addColumn<QString>("file");       // under which name, relative to the prefix
        QTest::addColumn<bool>("victimMember");  // the victim is in the installation's group
        QTest::addColumn<QStringList>("action"); // what the victim does
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<QString>("message");
        const QString untrusted = fileText(zorvex::FileError::Untrusted);
        const QString permission = fileText(zorvex::FileError::Permission);
        const QStringList add = {"wm-add", "c", "C"};
        const QStringList use = {"wm-use", "a"};
        const QStringList idAdd = {"id-add", "alice", "pw"};
        const QStringList idRead = {"id-read"};

        // Old world-writable layout: the sticky bit keeps the attacker's entries the attacker's, and the victim
        // neither follows nor replaces them: every call fails at once and says so.
        QTest::newRow("old layout, link at list.ini") << "legacy" << "link" << "watermark/list.ini" << true << add
                                                      << flow::Status::Failed << untrusted;
        QTest::newRow("old layout, link at printer_cfg.ini") << "legacy" << "link" << "watermark/printer_cfg.ini"
                                                             << true << use << flow::Status::Failed << untrusted;
        QTest::newRow("old layout, dangling link at userid.dat")
            << "legacy" << "dangling" << "userid/userid.dat" << true << idAdd << flow::Status::Failed << permission;
        QTest::newRow("old layout, FIFO at list.ini") << "legacy" << "fifo" << "watermark/list.ini" << true << add
                                                      << flow::Status::Failed << untrusted;
        QTest::newRow("old layout, FIFO at userid.dat") << "legacy" << "fifo" << "userid/userid.dat" << true << idRead
                                                        << flow::Status::Failed << untrusted;
        QTest::newRow("old layout, FIFO at the parameter file") << "legacy" << "fifo" << "watermark/home_wm.dat"
                                                                << true << use << flow::Status::Failed << permission;
        QTest::newRow("old layout, foreign 0666 parameter file") << "legacy" << "0666" << "watermark/home_wm.dat"
                                                                 << true << use << flow::Status::Failed << permission;
        QTest::newRow("old layout, foreign 0666 printer_cfg.ini") << "legacy" << "0666" << "watermark/printer_cfg.ini"
                                                                  << true << use << flow::Status::Failed << untrusted;

        // Group layout: an attacker outside the group cannot plant anything; one inside it can, and is refused.
        QTest::newRow("group layout, member's link at printer_cfg.ini")
            << "group" << "link" << "watermark/printer_cfg.ini" << true << use << flow::Status::Failed << untrusted;
        QTest::newRow("group layout, member's 0666 list.ini")
            << "group" << "0666" << "watermark/list.ini" << true << add << flow::Status::Failed << untrusted;
        QTest::newRow("group layout, member's FIFO at userid.dat")
            << "group" << "fifo" << "userid/userid.dat" << true << idRead << flow::Status::Failed << untrusted;
        QTest::newRow("group layout, member's link at the parameter file is replaced")
            << "group" << "link" << "watermark/home_wm.dat" << true << use << flow::Status::Ok
            << QString::fromUtf8("设置成功！");
        QTest::newRow("group layout, non-member cannot change watermarks")
            << "group" << "none" << "" << false << add << flow::Status::Failed << permission;
        QTest::newRow("group layout, non-member cannot store an identity")
            << "group" << "none" << "" << false << idAdd << flow::Status::Failed << permission;
        QTest::newRow("group layout, non-member cannot read the identity")
            << "group" << "none" << "" << false << idRead << flow::Status::Failed << permission;
    }
    void attacks()
    {
        QFETCH(QString, layout);
        QFETCH(QString, plant);
        QFETCH(QString, file);
        QFETCH(bool, victimMember);
        QFETCH(QStringList, action);
        QFETCH(flow::Status, status);
        QFETCH(QString, message);
        layOut(layout);
        const gid_t group = layout == QLatin1String("group") ? c_gGroup : c_uAttacker;
        const QString path = m_prefix + file;
        if (plant != QLatin1String("none"))
            QFile::remove(path);
        if (plant == QLatin1String("link")) {
            QVERIFY(QFile::link(m_target, path));
            own(path, c_uAttacker, group, 0);
        } else if (plant == QLatin1String("dangling")) {
            QVERIFY(QFile::link(m_prefix + "home-victim/created-by-the-tool", path));
            own(path, c_uAttacker, group, 0);
        } else if (plant == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
            own(path, c_uAttacker, group, 0666);
        } else if (plant == QLatin1String("0666")) {
            writeAll(path, "text=the attacker's\nfont=\nsize=600\nangle=0\nalpha=0\n");
            own(path, c_uAttacker, group, 0666);
        }
        QStringList before;
        for (const QString &dir : {m_wmDir, m_idDir})
            before << QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QByteArray planted = plant == QLatin1String("0666") ? readAll(path) : QByteArray();

        const ActResult result = runAs(c_uVictim, victimMember, action);
        QVERIFY2(result.finished && !result.crashed, "the victim's call did not end");
        QVERIFY(result.ms < c_iBoundMs);
        QCOMPARE(result.status, int(status));
        QCOMPARE(result.message, message);

        // The victim's own file is never reached, and the dangling link never creates one.
        QCOMPARE(readAll(m_target), QByteArray("the victim's own file"));
        QVERIFY(!QFile::exists(m_prefix + "home-victim/created-by-the-tool"));
        if (status != flow::Status::Ok) {
            QStringList after;
            for (const QString &dir : {m_wmDir, m_idDir})
                after << QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QCOMPARE(after, before); // nothing added, removed or left behind
            if (!planted.isEmpty())
                QCOMPARE(readAll(path), planted);
        } else {
            QVERIFY(!QFileInfo(path).isSymLink());
            QVERIFY(readAll(path).startsWith("text=A\n"));
        }
    }

    // The identity is readable by the group (the print path's account is a member), never by other users.
    void identityStaysSecret()
    {
        layOut(QStringLiteral("group"));
        const QString path = m_idDir + QStringLiteral("/userid.dat");
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0640);
        QCOMPARE(st.st_uid, c_uVictim);
        QCOMPARE(st.st_gid, c_gGroup);
        const ActResult member = runAs(c_uOtherMember, true, {"id-read"});
        QCOMPARE(member.status, int(flow::Status::Ok));
        QCOMPARE(member.extra, QStringLiteral("victim"));
        const ActResult other = runAs(c_uAttacker, false, {"id-read"});
        QCOMPARE(other.status, int(flow::Status::Failed));
        QVERIFY(other.extra.isEmpty());
    }

    // Members share the files: one member's save replaces another's file, and the choice of each survives.
    void membersShareTheFiles()
    {
        layOut(QStringLiteral("group"));
        QCOMPARE(runAs(c_uOtherMember, true, {"wm-add", "c", "C"}).status, int(flow::Status::Ok));
        QCOMPARE(runAs(c_uVictim, true, {"wm-use", "a"}).status, int(flow::Status::Ok));
        QCOMPARE(runAs(c_uOtherMember, true, {"wm-use", "c"}).status, int(flow::Status::Ok));
        QVERIFY(readAll(m_wmDir + "/home_wm.dat").startsWith("text=C\n"));
        QVERIFY(readAll(m_wmDir + "/list.ini").contains("name=c"));
        QCOMPARE(runAs(c_uVictim, true, {"id-add", "v2", "pw"}).status, int(flow::Status::Ok));
        QCOMPARE(runAs(c_uOtherMember, true, {"id-add", "m", "pw"}).status, int(flow::Status::Ok));
        QCOMPARE(runAs(c_uVictim, true, {"id-read"}).extra, QStringLiteral("m"));
    }

    // The attacker plants links as fast as possible while the victim keeps saving; the list is never
    // deleted before its replacement, so no link ever gets in. Once the victim empties the list (which
    // removes the file), a link planted in the gap is refused, not written through.
    void raceAfterDelete()
    {
        layOut(QStringLiteral("legacy"));
        const QString list = m_wmDir + QStringLiteral("/list.ini");
        QProcess attacker;
        attacker.start(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=%1").arg(c_uAttacker), QStringLiteral("--regid=%1").arg(c_uAttacker),
                        QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                        QString::fromLatin1(c_szActArg), m_prefix, "plant-loop", list, m_target, "120000"});
        QVERIFY(attacker.waitForStarted());
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(runAs(c_uVictim, true, {"wm-add", QStringLiteral("n%1").arg(i), "T"}).status,
                     int(flow::Status::Ok));
            QVERIFY(!QFileInfo(list).isSymLink());
        }
        for (const QString &name : {"a", "b", "n0", "n1", "n2", "n3", "n4"})
            QCOMPARE(runAs(c_uVictim, true, {"wm-remove", name}).status, int(flow::Status::Ok));
        QVERIFY(attacker.waitForFinished(20000));
        QVERIFY(attacker.readAllStandardOutput().startsWith(QByteArray::number(int(flow::Status::Ok))));
        QVERIFY(QFileInfo(list).isSymLink()); // planted in the gap after the last removal
        const ActResult late = runAs(c_uVictim, true, {"wm-add", "late", "T"});
        QCOMPARE(late.status, int(flow::Status::Failed));
        QCOMPARE(late.message, fileText(zorvex::FileError::Untrusted));
        QCOMPARE(readAll(m_target), QByteArray("the victim's own file"));
    }

    // Killed in the middle of writing, the victim leaves the old file whole: the new content is only ever
    // written to a file of its own, which replaces the old one once complete.
    void killDuringWrite_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("action");
        QTest::newRow("list.ini") << "watermark/list.ini" << QStringList({"wm-add", "c", "C"});
        QTest::newRow("parameter file") << "watermark/home_wm.dat" << QStringList({"wm-use", "b"});
        QTest::newRow("userid.dat") << "userid/userid.dat" << QStringList({"id-add", "alice", "pw"});
    }
    void killDuringWrite()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, action);
        layOut(QStringLiteral("group"));
        QCOMPARE(runAs(c_uVictim, true, {"wm-use", "a"}).status, int(flow::Status::Ok));
        const QString path = m_prefix + file;
        const QByteArray old = readAll(path);
        QVERIFY(!old.isEmpty());
        const QString dir = QFileInfo(path).path();
        const ActResult killed = runAs(c_uVictim, true, action,
                                       {QStringLiteral("LD_PRELOAD=") + QStringLiteral(ZORVEX_KILLSHIM),
                                        QStringLiteral("ZORVEX_KILL_IN_DIR=") + dir});
        QVERIFY(killed.finished);
        QVERIFY(killed.crashed);
        QCOMPARE(readAll(path), old);
        // Without the kill the same call goes through.
        QCOMPARE(runAs(c_uVictim, true, action).status, int(flow::Status::Ok));
        QVERIFY(readAll(path) != old);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], c_szActArg) == 0)
        return act(argc, argv);
    QCoreApplication app(argc, argv);
    TestSharedFileAttacks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedfiles_attacks.moc"
