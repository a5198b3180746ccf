/*
 * Tests flow::identityAdd and flow::identityRead with no window, each test on a fresh temporary
 * install prefix with its userid directory and a fake clock reset to its start. add checks the
 * outcome's status and message, that userid.dat exists exactly when adding succeeded, and that
 * reading back returns the stored values only then. read prepares userid.dat as a stored identity,
 * a symbolic link or a FIFO, advances the clock and checks validity, message, user and the
 * selected timeout index.
 */
#include "flows/identityflow.h"

#include "core/paths.h"
#include "core/safefile.h"
#include "tests/support/printers.h"
#include "tests/support/identityclock.h"
#include "tests/support/testprefix.h"
#include "userid/user_info.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

// Lets flow::Status serve as a data column type and in QFETCH.
Q_DECLARE_METATYPE(flow::Status)

namespace {

using testsupport::identityclock::c_lStart;

QString identityDir()
{
    return zorvex::installPrefix() + QStringLiteral("userid");
}

// Builds the expected text for an error kind through zorvex::fileErrorText, so rows need not spell
// it out.
QString fileText(zorvex::FileError::Kind kind)
{
    zorvex::FileError error;
    error.kind = kind;
    return zorvex::fileErrorText(error);
}

} // namespace

// The identity flows without a window: storing an identity and reading it back while it is valid.
class TestIdentityFlow : public QObject
{
    Q_OBJECT

private slots:
    // The fake clock is installed once for the program; init only resets it.
    void initTestCase() { testsupport::identityclock::install(); }
    void cleanupTestCase() { userid::setTimeSource(nullptr); }

    void init()
    {
        testsupport::freshInstallPrefix();
        QVERIFY(QDir().mkpath(identityDir()));
        testsupport::identityclock::reset();
    }

    void add_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("stored") << "QV ZX-900" << "alice" << "secret" << 60 << true << flow::Status::Ok << "添加成功！";
        QTest::newRow("catalogue model") << "QV TQ-101" << "alice" << "secret" << 60 << true
                                         << flow::Status::Unsupported << "不支持该打印机型号！";
        QTest::newRow("empty user") << "QV ZX-900" << "" << "secret" << 60 << true << flow::Status::Invalid
                                    << "用户名/密码为空！";
        QTest::newRow("empty password") << "QV ZX-900" << "alice" << "" << 60 << true << flow::Status::Invalid
                                        << "用户名/密码为空！";
        // 45 minutes is not among the offered validities, so the add is refused as Invalid.
        QTest::newRow("validity not offered") << "QV ZX-900" << "alice" << "secret" << 45 << true
                                              << flow::Status::Invalid << "请选择有效时间！";
        QTest::newRow("no identity directory") << "QV ZX-900" << "alice" << "secret" << 60 << false
                                               << flow::Status::Failed << fileText(zorvex::FileError::Missing);
    }
    void add()
    {
        QFETCH(QString, model);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, minutes);
        QFETCH(bool, directory);
        QFETCH(flow::Status, status);
        QFETCH(QString, message);
        // Removing the directory makes the store fail with FileError::Missing.
        if (!directory)
            QVERIFY(QDir(identityDir()).removeRecursively());
        const flow::Outcome outcome =
            flow::identityAdd(testsupport::usbPrinter(QStringLiteral("office"), model), user, password, minutes);
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.message, message);
        QCOMPARE(QFile::exists(identityDir() + "/userid.dat"), outcome.ok());
        if (!outcome.ok())
            QVERIFY(outcome.message != QStringLiteral("添加成功！"));

        const flow::IdentityResult read = flow::identityRead();
        QCOMPARE(read.ok(), outcome.ok());
        QCOMPARE(read.user, outcome.ok() ? user : QString());
        QCOMPARE(read.password, outcome.ok() ? password : QString());
        if (outcome.ok()) {
            QCOMPARE(read.validitySeconds, std::int64_t(minutes) * 60);
            // Every successful row stores 60 minutes, which the read maps to timeout index 2.
            QCOMPARE(read.timeoutIndex, 2);
        }
    }

    void read_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<long>("elapsed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("timeoutIndex");
        // Index 1 is what the read reports when nothing valid matches: nothing stored, expired,
        // refused files, and the 90-minute validity, which is still ok but matches no row.
        QTest::newRow("nothing stored") << "none" << 0L << false << "" << 1;
        QTest::newRow("valid, 1 day") << "1440" << 3600L << true << "" << 4;
        QTest::newRow("validity no row has") << "90" << 60L << true << "" << 1;
        QTest::newRow("expired") << "10" << 601L << false << "" << 1;
        QTest::newRow("link in place of the file") << "link" << 0L << false
                                                   << fileText(zorvex::FileError::Untrusted) << 1;
        QTest::newRow("FIFO in place of the file") << "fifo" << 0L << false
                                                   << fileText(zorvex::FileError::Untrusted) << 1;
    }
    void read()
    {
        QFETCH(QString, stored);
        QFETCH(long, elapsed);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, timeoutIndex);
        const QString path = identityDir() + "/userid.dat";
        if (stored == "link") {
            // A link to a path that does not exist must be refused as Untrusted, not followed.
            QVERIFY(QFile::link(zorvex::installPrefix() + "elsewhere", path));
        } else if (stored == "fifo") {
            // A named pipe must likewise be refused rather than read.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        } else if (stored != "none") {
            userid::user identity;
            identity.usr = "张三";
            identity.pwd = "pw";
            // The row gives minutes while the file holds seconds: "1440" stores 86400.
            identity.timeout_seconds = stored.toLongLong() * 60;
            QVERIFY(identity.set_tofile());
        }
        // The identity was stored at the reset time, so elapsed is its age: 601 s is past a
        // 10-minute validity.
        testsupport::identityclock::advance(elapsed);
        const flow::IdentityResult result = flow::identityRead();
        QCOMPARE(result.ok(), ok);
        QCOMPARE(result.outcome.message, message);
        QCOMPARE(result.user, ok ? QStringLiteral("张三") : QString());
        QCOMPARE(result.timeoutIndex, timeoutIndex);
    }
};

QTEST_GUILESS_MAIN(TestIdentityFlow)
#include "tst_flow.moc"
