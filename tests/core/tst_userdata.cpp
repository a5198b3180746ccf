/*
 * Checks where zorvex::userDataHome places the user's data directory for given values of HOME and
 * XDG_DATA_HOME, and which directories zorvex::ensurePrivateDir accepts. The environment test sets
 * both variables, calls the function and puts the old values back before comparing. The directory
 * test plants one state under a temporary base, calls ensurePrivateDir on it, and for an accepted
 * directory checks that its mode ends up exactly 0700.
 */
#include "core/userdata.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The user's own data directory: where it is, and when it is accepted.
class TestUserData : public QObject
{
    Q_OBJECT

private slots:
    // $XDG_DATA_HOME when absolute, else ~/.local/share.
    void dataHome_data()
    {
        QTest::addColumn<QByteArray>("xdg"); // empty: unset
        QTest::addColumn<QString>("expected");
        // The trailing slash is dropped from the result.
        QTest::newRow("set") << QByteArray("/data/alice/") << "/data/alice";
        QTest::newRow("unset") << QByteArray() << "/home/alice/.local/share";
        QTest::newRow("relative is ignored") << QByteArray("share") << "/home/alice/.local/share";
    }
    void dataHome()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", "/home/alice");
        if (xdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", xdg);
        const QString home = zorvex::userDataHome();
        // Restored before QCOMPARE, which returns from the test on failure and would otherwise
        // leave the changed environment to later rows.
        qputenv("HOME", oldHome);
        // A variable that was set but empty comes back unset.
        if (oldXdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldXdg);
        QCOMPARE(home, expected);
    }

    // Made 0700 with its parents when missing; accepted only as the caller's own directory nobody else writes.
    void privateDir_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("missing") << "none" << true;
        QTest::newRow("own 0700") << "own" << true;
        QTest::newRow("group-writable") << "0770" << false;
        QTest::newRow("link to an own directory") << "link" << false;
        QTest::newRow("a file at the name") << "file" << false;
        QTest::newRow("another user's") << "foreign" << false;
    }
    void privateDir()
    {
        QFETCH(QString, plant);
        QFETCH(bool, accepted);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        // Two levels below the base, so the "none" row also needs the missing share parent to be
        // created.
        const QString dir = base.path() + QStringLiteral("/share/zorvex-printer-t520");
        if (plant != QLatin1String("none"))
            QVERIFY(QDir().mkpath(base.path() + QStringLiteral("/share")));
        const QByteArray encoded = QFile::encodeName(dir);
        if (plant == QLatin1String("own") || plant == QLatin1String("0770") || plant == QLatin1String("foreign")) {
            QCOMPARE(::mkdir(encoded.constData(), plant == QLatin1String("0770") ? 0770 : 0700), 0);
            // The mode given to mkdir is reduced by the umask: with umask 022 a 0770 request
            // yields 0750, so chmod sets the intended mode.
            QCOMPARE(::chmod(encoded.constData(), plant == QLatin1String("0770") ? 0770 : 0700), 0);
        } else if (plant == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(base.path() + QStringLiteral("/elsewhere")));
            // The link points at a directory the user owns, yet it must still be refused.
            QVERIFY(QFile::link(base.path() + QStringLiteral("/elsewhere"), dir));
        } else if (plant == QLatin1String("file")) {
            QFile file(dir);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (plant == QLatin1String("foreign")) {
            if (::geteuid() != 0)
                QSKIP("handing a directory to another account needs root (CI runs the tests as root)");
            // uid and gid 1001 stand for another account; changing the owner needs root.
            QCOMPARE(::chown(encoded.constData(), 1001, 1001), 0);
        }
        const zorvex::FileError error = zorvex::ensurePrivateDir(dir);
        QCOMPARE(error.ok(), accepted);
        if (accepted) {
            struct stat st;
            QCOMPARE(::stat(encoded.constData(), &st), 0);
            // Masking with 07777 also takes in the setuid, setgid and sticky bits, so the mode
            // must be exactly 0700.
            QCOMPARE(st.st_mode & 07777, mode_t(0700));
        }
    }
};

QTEST_GUILESS_MAIN(TestUserData)
#include "tst_userdata.moc"
