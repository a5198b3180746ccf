// Private directories a killed run left behind: removed at the next start once nothing in them changed for a
// day; fresh ones, ones still written in, others' directories, links and other names stay.
#include "audit/log_fetch.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void makeOld(const QString &path)
{
    const timespec twoDaysAgo{::time(nullptr) - 2 * 24 * 3600, 0};
    const timespec times[2] = {twoDaysAgo, twoDaysAgo};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

void makeFile(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

class TestStaleDirs : public QObject
{
    Q_OBJECT

private slots:
    void onlyOwnQuietDirectoriesGo()
    {
        QTemporaryDir base;
        QTemporaryDir elsewhere;
        QVERIFY(base.isValid() && elsewhere.isValid());
        QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString b = base.path() + '/';

        // Left by a killed fetch two days ago: goes, with its files.
        QVERIFY(QDir().mkpath(b + "zorvex-logs-AAAAAA"));
        makeFile(b + "zorvex-logs-AAAAAA/print.log.lz5");
        makeOld(b + "zorvex-logs-AAAAAA/print.log.lz5");
        makeOld(b + "zorvex-logs-AAAAAA");
        // A fetch running now.
        QVERIFY(QDir().mkpath(b + "zorvex-logs-BBBBBB"));
        // An old directory whose database was written today (a session still running).
        QVERIFY(QDir().mkpath(b + "zorvex-logs-CCCCCC"));
        makeFile(b + "zorvex-logs-CCCCCC/dedeveze.db");
        makeOld(b + "zorvex-logs-CCCCCC");
        // A link with the name, to an old directory elsewhere: neither the link's target nor its files.
        QVERIFY(QDir().mkpath(elsewhere.path() + "/victim"));
        makeFile(elsewhere.path() + "/victim/keep");
        makeOld(elsewhere.path() + "/victim/keep");
        makeOld(elsewhere.path() + "/victim");
        QVERIFY(QFile::link(elsewhere.path() + "/victim", b + "zorvex-logs-DDDDDD"));
        // Other names are not ours.
        QVERIFY(QDir().mkpath(b + "zorvex-logs-toolongname"));
        makeOld(b + "zorvex-logs-toolongname");
        QVERIFY(QDir().mkpath(b + "other"));
        makeOld(b + "other");
        // Another user's directory (needs root to make).
        const bool root = ::geteuid() == 0;
        if (root) {
            QVERIFY(QDir().mkpath(b + "zorvex-logs-EEEEEE"));
            QVERIFY(::chown(QFile::encodeName(b + "zorvex-logs-EEEEEE").constData(), 65534, 65534) == 0);
            makeOld(b + "zorvex-logs-EEEEEE");
        }

        QCOMPARE(audit::removeStalePrivateDirs({base.path()}), 1);
        QStringList expected{"other", "zorvex-logs-BBBBBB", "zorvex-logs-CCCCCC", "zorvex-logs-DDDDDD",
                             "zorvex-logs-toolongname"};
        if (root)
            expected.insert(4, "zorvex-logs-EEEEEE");
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), expected);
        QVERIFY(QFile::exists(elsewhere.path() + "/victim/keep"));

        // A base others may write in is not searched at all.
        QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::WriteGroup | QFile::ExeGroup));
        makeOld(b + "zorvex-logs-BBBBBB");
        QCOMPARE(audit::removeStalePrivateDirs({base.path()}), 0);
        QVERIFY(QFileInfo::exists(b + "zorvex-logs-BBBBBB"));
    }
};

QTEST_GUILESS_MAIN(TestStaleDirs)
#include "tst_staledirs.moc"
