// The Debian packages as a user gets them: made from the programs already built in this tree (no rebuild),
// checked with lintian, and installed, upgraded from the old world-writable layout, removed and purged in a
// throw-away root (dpkg --root, maintainer scripts run without chroot below DPKG_ROOT).
#include "app/startup.h"
#include "app/widget.h"

#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QStringList c_variants = {"t520", "t530"};
// Accounts of the attack tests (numbers only: setpriv switches to them without a passwd entry): a member of
// the installation's group, and an account outside it.
constexpr uid_t c_uMember = 4711;
constexpr uid_t c_uOutsider = 4712;
const QString c_fontDepends = "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei";
// Debian's names of the Qt libraries this tree was built with (Qt 6 unless configured for Qt 5).
const QString c_qtWidgetsPackage = QStringLiteral("libqt%1widgets%1").arg(QT_VERSION_MAJOR);
const QString c_qtLibraryPrefix = QStringLiteral("libQt%1").arg(QT_VERSION_MAJOR);
const QString c_otherQtPackagePrefix = QStringLiteral("libqt%1").arg(QT_VERSION_MAJOR == 6 ? 5 : 6);

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args, int timeoutMs = 240000,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(10000))
        return r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

struct Mode
{
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0; // permission bits with setgid and sticky
    bool exists = false;
};

Mode modeOf(const QString &path)
{
    struct stat st;
    Mode m;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        m = {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), true};
    return m;
}

// The group's number in the throw-away root, or -1.
int groupIn(const QString &root, const QString &name, QStringList *members = nullptr)
{
    QFile f(root + "/etc/group");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() >= 4 && fields.at(0) == name.toUtf8()) {
            if (members)
                *members = QString::fromUtf8(fields.at(3)).split(',', Qt::SkipEmptyParts);
            return fields.at(2).toInt();
        }
    }
    return -1;
}

} // namespace

class TestDebian : public QObject
{
    Q_OBJECT

private:
    QString m_build;
    QTemporaryDir m_work;
    QMap<QString, QString> m_debs; // variant -> package file

    QString prefixOf(const QString &variant) const { return "/opt/zorvex/zorvex-printer-" + variant + "/"; }

    // The files of a package, unpacked once.
    QString unpacked(const QString &variant)
    {
        const QString dir = m_work.path() + "/x-" + variant;
        if (!QDir(dir).exists()) {
            const Run r = run("dpkg-deb", {"-x", m_debs.value(variant), dir});
            if (r.exitCode != 0)
                return QString();
        }
        return dir;
    }

    QString field(const QString &variant, const QString &name)
    {
        return run("dpkg-deb", {"-f", m_debs.value(variant), name}).out.trimmed();
    }

    Run dpkg(const QString &root, const QStringList &args)
    {
        return run("dpkg", QStringList{"--root=" + root, "--force-script-chrootless", "--force-depends"} + args);
    }

    // An empty root with a dpkg database and the accounts a Debian system starts with (root, and lp for the
    // print path).
    QString freshRoot(const QString &name)
    {
        const QString root = m_work.path() + "/" + name;
        QDir().mkpath(root + "/var/lib/dpkg/info");
        QDir().mkpath(root + "/var/lib/dpkg/updates");
        QDir().mkpath(root + "/etc");
        const QMap<QString, QByteArray> files = {
            {"var/lib/dpkg/status", ""},
            {"etc/group", "root:x:0:\nlp:x:7:\n"},
            {"etc/gshadow", "root:*::\nlp:*::\n"},
            {"etc/passwd", "root:x:0:0:root:/root:/bin/sh\nlp:x:7:7:lp:/var/spool/lpd:/usr/sbin/nologin\n"},
            {"etc/shadow", "root:*:19000:0:99999:7:::\nlp:*:19000:0:99999:7:::\n"},
        };
        for (auto it = files.begin(); it != files.end(); ++it) {
            QFile f(root + "/" + it.key());
            f.open(QIODevice::WriteOnly);
            f.write(it.value());
        }
        return root;
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"cpack", "dpkg", "dpkg-deb", "readelf", "gzip"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QString("%1 is not installed").arg(tool)));
        }
        m_build = QDir(QCoreApplication::applicationDirPath() + "/..").canonicalPath();
        QVERIFY(QFile::exists(m_build + "/CPackConfig.cmake"));
        // Package what is built: the packages hold the product programs of this tree. (In a tree where everything is
        // built, which the test suite needs anyway, packaging builds nothing.)
        for (const QString &v : c_variants) {
            for (const QString &program : {"app/printer-toolbox-" + v, "cli/printer-toolbox-" + v + "-cli"}) {
                if (!QFile::exists(m_build + "/" + program))
                    QSKIP(qPrintable(program + " is not built: build the tree before packaging"));
            }
        }
        const Run cpack = run("cpack", {"--config", m_build + "/CPackConfig.cmake", "-B", m_work.path() + "/out"});
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.out + cpack.err));
        for (const QString &v : c_variants) {
            const QStringList found =
                QDir(m_work.path() + "/out").entryList({"printer-toolbox-" + v + "_*_amd64.deb"}, QDir::Files);
            QCOMPARE(found.size(), 1);
            m_debs[v] = m_work.path() + "/out/" + found.first();
        }
        const QStringList ansible =
            QDir(m_work.path() + "/out").entryList({"printer-toolbox-ansible_*_all.deb"}, QDir::Files);
        QCOMPARE(ansible.size(), 1);
        m_debs["ansible"] = m_work.path() + "/out/" + ansible.first();
    }

    // The Ansible collection: architecture all, where ansible-core looks for collections, the modules' own
    // documentation readable by the engine, and the local fact an executable configuration file.
    void ansiblePackage()
    {
        QCOMPARE(field("ansible", "Architecture"), QString("all"));
        QVERIFY(field("ansible", "Depends").isEmpty());
        QVERIFY2(field("ansible", "Recommends").contains("printer-toolbox-t520"),
                 qPrintable(field("ansible", "Recommends")));
        const QString dir = unpacked("ansible");
        const QString collection = dir + "/usr/share/ansible/collections/ansible_collections/zorvex/printer_toolbox/";
        for (const char *file : {"galaxy.yml", "README.md", "meta/runtime.yml", "plugins/modules/printer_state.py",
                                 "plugins/modules/printer_facts.py", "plugins/module_utils/toolbox.py",
                                 "plugins/doc_fragments/toolbox.py"})
            QVERIFY2(QFileInfo(collection + file).isFile(), file);
        QVERIFY(QDir(collection).entryList({"__pycache__"}, QDir::Dirs).isEmpty());
        const QFileInfo fact(dir + "/etc/ansible/facts.d/zorvex.fact");
        QVERIFY(fact.isFile() && fact.isExecutable());
        QCOMPARE(run("sh", {"-n", fact.filePath()}).exitCode, 0);
        QVERIFY(QFile::exists(dir + "/usr/share/doc/printer-toolbox-ansible/copyright"));
        const Run control = run("dpkg-deb", {"--info", m_debs["ansible"], "conffiles"});
        QCOMPARE(control.out.trimmed(), QString("/etc/ansible/facts.d/zorvex.fact"));

        if (QStandardPaths::findExecutable("ansible-doc").isEmpty())
            QSKIP("ansible-doc is not installed");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ANSIBLE_COLLECTIONS_PATH", dir + "/usr/share/ansible/collections");
        env.insert("HOME", m_work.path());
        const Run state = run("ansible-doc", {"zorvex.printer_toolbox.printer_state"}, 60000, env);
        QVERIFY2(state.exitCode == 0 && state.out.contains("- identity") && state.out.contains("- watermarks"),
                 qPrintable(state.out + state.err));
        const Run facts = run("ansible-doc", {"zorvex.printer_toolbox.printer_facts"}, 60000, env);
        QVERIFY2(facts.exitCode == 0 && facts.out.contains("- variant"), qPrintable(facts.out + facts.err));
    }

    void control_data()
    {
        QTest::addColumn<QString>("variant");
        for (const QString &v : c_variants)
            QTest::newRow(qPrintable(v)) << v;
    }
    void control()
    {
        QFETCH(QString, variant);
        const QString depends = field(variant, "Depends");
        QVERIFY2(depends.startsWith(c_fontDepends + ", "), qPrintable(depends)); // a font that covers Chinese
        QVERIFY2(!depends.contains("procps"), qPrintable(depends));              // nothing runs ps any more
        // The Qt the programs were built with, and not the other one.
        QVERIFY2(depends.contains(c_qtWidgetsPackage) && !depends.contains(c_otherQtPackagePrefix),
                 qPrintable(depends));
        QVERIFY(depends.contains("libusb-1.0-0"));
        const QStringList description = field(variant, "Description").split('\n');
        QVERIFY2(description.size() >= 4, qPrintable(description.join('\n'))); // an extended description
        QVERIFY(description.first().contains(variant));

        // The changelog's newest entry is this version of this package.
        const QString dir = unpacked(variant);
        const Run log = run("gzip", {"-dc", dir + "/usr/share/doc/printer-toolbox-" + variant + "/changelog.gz"});
        QCOMPARE(log.exitCode, 0);
        QVERIFY2(log.out.startsWith("printer-toolbox-" + variant + " (" + field(variant, "Version") + ") "),
                 qPrintable(log.out.left(80)));
        QVERIFY(QFile::exists(dir + "/usr/share/doc/printer-toolbox-" + variant + "/copyright"));
    }

    void programsStripped_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("program");
        for (const QString &v : c_variants) {
            QTest::newRow(qPrintable(v)) << v << "printer-toolbox-" + v;
            QTest::newRow(qPrintable(v + "-cli")) << v << "printer-toolbox-" + v + "-cli";
        }
    }
    void programsStripped()
    {
        QFETCH(QString, variant);
        QFETCH(QString, program);
        const QString path = unpacked(variant) + prefixOf(variant) + "bin/" + program;
        QVERIFY(QFileInfo(path).isExecutable());
        const Run sections = run("readelf", {"-S", "-W", path});
        QCOMPARE(sections.exitCode, 0);
        QVERIFY2(!sections.out.contains(".symtab") && !sections.out.contains(".debug_info"), qPrintable(program));
    }

    // Everything the packaged programs load, their libraries' libraries included, is of one Qt.
    void programsLoadOneQt_data() { programsStripped_data(); }
    void programsLoadOneQt()
    {
        QFETCH(QString, variant);
        QFETCH(QString, program);
        const Run ldd = run("ldd", {unpacked(variant) + prefixOf(variant) + "bin/" + program});
        QCOMPARE(ldd.exitCode, 0);
        QStringList qt;
        for (const QString &line : ldd.out.split('\n')) {
            const QString library = line.trimmed().section(' ', 0, 0);
            if (library.startsWith("libQt", Qt::CaseInsensitive))
                qt << library;
            QVERIFY2(!line.contains("not found"), qPrintable(line));
        }
        QVERIFY2(qt.contains(c_qtLibraryPrefix + "Core.so." + QString::number(QT_VERSION_MAJOR)), qPrintable(ldd.out));
        for (const QString &library : qt)
            QVERIFY2(library.startsWith(c_qtLibraryPrefix), qPrintable(ldd.out));
    }

    // One desktop action per feature page, each starting the window on a page it knows.
    void desktopActions_data()
    {
        QTest::addColumn<QString>("variant");
        for (const QString &v : c_variants)
            QTest::newRow(qPrintable(v)) << v;
    }
    void desktopActions()
    {
        QFETCH(QString, variant);
        QFile file(unpacked(variant) + "/usr/share/applications/zorvex-printer-" + variant + ".desktop");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString group;
        QStringList actions;
        QMap<QString, QString> execOf;
        for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.startsWith('['))
                group = line.mid(1, line.size() - 2);
            else if (group == "Desktop Entry" && line.startsWith("Actions="))
                actions = line.mid(8).split(';', Qt::SkipEmptyParts);
            else if (line.startsWith("Exec="))
                execOf[group] = line.mid(5);
        }
        QCOMPARE(actions, Widget::PageNames());
        const QString program = prefixOf(variant) + "bin/printer-toolbox-" + variant;
        QCOMPARE(execOf.value("Desktop Entry"), program);
        for (const QString &action : actions) {
            const QStringList exec = execOf.value("Desktop Action " + action).split(' ');
            QCOMPARE(exec.value(0), program);
            const StartOptions options = ParseStartOptions(exec);
            QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
            QCOMPARE(options.page, Widget::PageIndexOf(action));
        }
        if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
            const Run valid = run("desktop-file-validate", {file.fileName()});
            QVERIFY2(valid.exitCode == 0 && valid.out.isEmpty(), qPrintable(valid.out));
        }
    }

    // No error or warning, and the one override in use is the install location's.
    void lintian()
    {
        if (QStandardPaths::findExecutable("lintian").isEmpty())
            QSKIP("lintian is not installed");
        // (The exit status counts shown overrides as failures; the tags are read instead.)
        const Run r = run("lintian", QStringList{"--allow-root", "--show-overrides"} + m_debs.values(), 280000);
        QVERIFY2(r.exitCode >= 0 && r.err.trimmed().isEmpty(), qPrintable(r.err));
        QStringList complaints, overridden;
        for (const QString &line : r.out.split('\n')) {
            if (line.startsWith("E:") || line.startsWith("W:"))
                complaints << line;
            if (line.startsWith("O:"))
                overridden << line.section(' ', 2, 2);
        }
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join('\n')));
        QVERIFY2(overridden.contains("dir-or-file-in-opt"), qPrintable(r.out));
    }

    // The install script run by root while other accounts act on the shared directories: it follows no name,
    // leaves no earlier descriptor a way into a file of root's, clears what others left, takes seconds for
    // 20,000 planted files, and the purge cannot be made to fail.
    void upgradeCannotBeTurnedAgainstRoot()
    {
        if (::geteuid() != 0)
            QSKIP("the attacks need root and two further accounts (CI runs as root)");
        if (QStandardPaths::findExecutable("setpriv").isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
        // The other accounts reach the throw-away root (but nothing of the test's own).
        QVERIFY(::chmod(QFile::encodeName(m_work.path()), 0711) == 0);
        const QString root = freshRoot("attacks");
        Run r = dpkg(root, {"-i", m_debs["t520"]});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const int gid = groupIn(root, "zorvex");
        QVERIFY(gid > 0);
        const QString dir = root + prefixOf("t520");
        const QString wm = dir + "watermark/";
        const QString id = dir + "userid/";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DPKG_ROOT", root);
        const QString postinst = root + "/var/lib/dpkg/info/printer-toolbox-t520.postinst";
        // One configure, bounded: 20,000 files once took minutes.
        auto configure = [&] { return run(postinst, {"configure", "1.0.0"}, 60000, env); };
        auto oldLayout = [&] {
            for (const QString &d : {wm, id})
                QVERIFY(::chown(QFile::encodeName(d), 0, 0) == 0 && ::chmod(QFile::encodeName(d), 01777) == 0);
        };
        auto write = [](const QString &path, const QByteArray &content, uid_t uid, mode_t mode) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
            f.close();
            QVERIFY(::chown(QFile::encodeName(path), uid, uid) == 0 && ::chmod(QFile::encodeName(path), mode) == 0);
        };
        auto as = [&](uid_t uid, bool member) {
            return QStringList{QString("--reuid=%1").arg(uid), QString("--regid=%1").arg(uid),
                               member ? QString("--groups=%1").arg(gid) : QString("--clear-groups")};
        };
        auto gone = [](const QString &path) {
            struct stat st;
            return ::lstat(QFile::encodeName(path).constData(), &st) != 0;
        };

        // A member swaps a file and a link to a file of root's (0600) while root upgrades again and again.
        const QString secret = m_work.path() + "/secret";
        write(secret, "root only\n", 0, 0600);
        QProcess racer;
        racer.start("setpriv", as(c_uMember, true) << ZORVEX_EXCHANGE_RACER << wm << "list.ini"
                                                   << "evil" << secret << "3");
        QVERIFY(racer.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        int upgrades = 0;
        while (clock.elapsed() < 2500) {
            oldLayout();
            r = configure();
            QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
            ++upgrades;
        }
        QVERIFY(racer.waitForFinished(20000));
        const long swaps = racer.readAllStandardOutput().trimmed().toLong();
        qInfo("%d upgrades against %ld swaps", upgrades, swaps);
        QVERIFY(swaps > 0 && upgrades > 1);
        const Mode target = modeOf(secret);
        QCOMPARE(target.uid, uid_t(0));
        QCOMPARE(QString::number(target.mode, 8), QString("600"));
        QFile secretFile(secret);
        QVERIFY(secretFile.open(QIODevice::ReadOnly));
        QCOMPARE(secretFile.readAll(), QByteArray("root only\n"));
        r = configure(); // what the racer left when it stopped
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(QDir(dir + "quarantine").removeRecursively());

        // An account that kept its list.ini open for writing before the upgrade cannot write the file after it.
        oldLayout();
        const QByteArray definitions = "[1]\nname=a\ntext=A\n";
        write(wm + "list.ini", definitions, c_uOutsider, 0666);
        QProcess holder;
        holder.start("setpriv", as(c_uOutsider, false)
                                    << "bash"
                                    << "-c"
                                    << "exec 3>>\"$1\"; echo ready; read -r; printf evil >&3; echo done"
                                    << "holder" << wm + "list.ini");
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine(), QByteArray("ready\n"));
        r = configure();
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        holder.write("\n");
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.readAll(), QByteArray("done\n")); // it wrote, into what is no longer the file
        QFile listIni(wm + "list.ini");
        QVERIFY(listIni.open(QIODevice::ReadOnly));
        QCOMPARE(listIni.readAll(), definitions);
        Mode m = modeOf(wm + "list.ini");
        QCOMPARE(m.uid, uid_t(0));
        QCOMPARE(m.gid, gid_t(gid));
        QCOMPARE(QString::number(m.mode, 8), QString("644"));

        // What others left at the toolbox's names is moved out of the way, where only root can read it.
        oldLayout();
        QVERIFY(QDir().mkpath(id + "userid.dat/inner"));
        QVERIFY(QFile::link(secret, wm + "printer_cfg.ini"));
        QVERIFY(QFile::remove(wm + "list.ini"));
        QVERIFY(::mkfifo(QFile::encodeName(wm + "list.ini"), 0666) == 0);
        QVERIFY(::link(QFile::encodeName(secret), QFile::encodeName(wm + "office_wm.dat")) == 0);
        write(wm + "notes.txt", "junk", c_uOutsider, 0644);
        write(wm + "lab_wm.dat", "text=x\n", c_uOutsider, 0666);
        r = configure();
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains("5 entries") && r.out.contains(dir + "quarantine/"), qPrintable(r.out));
        for (const QString &name :
             {id + "userid.dat", wm + "printer_cfg.ini", wm + "list.ini", wm + "office_wm.dat", wm + "notes.txt"})
            QVERIFY2(gone(name), qPrintable(name));
        m = modeOf(wm + "lab_wm.dat");
        QVERIFY(m.uid == 0 && m.gid == gid_t(gid) && m.mode == 0644);
        const Mode quarantine = modeOf(dir + "quarantine");
        QVERIFY(quarantine.uid == 0 && quarantine.mode == 0700);
        QCOMPARE(modeOf(secret).mode, mode_t(0600));
        QVERIFY(QDir(dir + "quarantine").removeRecursively());

        // 20,000 planted files take seconds (the run above is bounded to a minute), and all of them go.
        oldLayout();
        for (int i = 0; i < 20000; ++i) {
            QFile f(wm + QString("junk%1").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        clock.restart();
        r = configure();
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        qInfo("20,000 planted files: the install script took %lld ms", static_cast<long long>(clock.elapsed()));
        QCOMPARE(QDir(wm).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({"lab_wm.dat"}));

        // Purge while an account keeps creating files and directories in tool/.
        QProcess creator;
        creator.start("setpriv",
                      as(c_uOutsider, false)
                          << "bash"
                          << "-c"
                          << "i=0; while :; do mkdir \"$1/d$i\" && : >\"$1/d$i/f\"; : >\"$1/f$i\"; i=$((i+1)); done"
                          << "creator" << dir + "tool");
        QVERIFY(creator.waitForStarted());
        QTest::qWait(300);
        r = dpkg(root, {"-P", "printer-toolbox-t520"});
        creator.kill();
        creator.waitForFinished();
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(!QFileInfo::exists(dir), qPrintable(r.err));
    }

    // Install, upgrade from the old layout, a second variant beside it, removal and purge.
    void installUpgradeRemovePurge()
    {
        if (::geteuid() != 0)
            QSKIP("installing into a throw-away root needs root (owners and the group of the scheme)");
        const QString root = freshRoot("root");
        Run r = dpkg(root, {"-i", m_debs["t520"]});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));

        QStringList members;
        const int gid = groupIn(root, "zorvex", &members);
        QVERIFY(gid > 0);
        QCOMPARE(members, QStringList{"lp"});
        const QString dir = root + prefixOf("t520");
        struct Expected
        {
            const char *name;
            uid_t uid;
            gid_t gid;
            mode_t mode;
        };
        const Expected layout[] = {
            {"watermark", 0, gid_t(gid), 02775},
            {"userid", 0, gid_t(gid), 02770},
            {"tool", 0, 0, 01777},
            {"auditlog", 0, 0, 01777},
        };
        for (const Expected &e : layout) {
            const Mode m = modeOf(dir + e.name);
            QVERIFY2(m.exists, e.name);
            QCOMPARE(m.uid, e.uid);
            QCOMPARE(m.gid, e.gid);
            QCOMPARE(QString::number(m.mode, 8), QString::number(e.mode, 8));
        }
        QVERIFY(QFileInfo(dir + "bin/printer-toolbox-t520").isExecutable());

        // The old layout as users left it: world-writable sticky directories, files of a user (uid 1001),
        // a world-readable identity file, a world-writable watermark file, a link to a file outside and a
        // second name of a file outside.
        for (const char *d : {"watermark", "userid"}) {
            QVERIFY(::chown(QFile::encodeName(dir + d), 0, 0) == 0);
            QVERIFY(::chmod(QFile::encodeName(dir + d), 01777) == 0);
        }
        auto plant = [](const QString &path, const QByteArray &content, mode_t mode) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(content);
            f.close();
            return ::chown(QFile::encodeName(path), 1001, 1001) == 0 && ::chmod(QFile::encodeName(path), mode) == 0;
        };
        const QString outside = m_work.path() + "/outside.txt";
        QVERIFY(plant(outside, "not the toolbox's\n", 0600));
        QVERIFY(plant(dir + "watermark/list.ini", "[General]\nCount=1\n", 0666));
        QVERIFY(plant(dir + "watermark/office_wm.dat", "text=x\n", 0644));
        QVERIFY(plant(dir + "userid/userid.dat", "secret", 0644));
        QVERIFY(QFile::link(outside, dir + "watermark/printer_cfg.ini"));
        QVERIFY(::link(QFile::encodeName(outside), QFile::encodeName(dir + "userid/other.dat")) == 0);

        r = dpkg(root, {"-i", m_debs["t520"]}); // the upgrade: configure runs again over the old layout
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QCOMPARE(QString::number(modeOf(dir + "watermark").mode, 8), QString("2775"));
        QCOMPARE(modeOf(dir + "watermark").gid, gid_t(gid));
        QCOMPARE(QString::number(modeOf(dir + "userid").mode, 8), QString("2770"));
        const struct
        {
            const char *file;
            mode_t mode;
        } converted[] = {{"watermark/list.ini", 0644}, {"watermark/office_wm.dat", 0644}, {"userid/userid.dat", 0640}};
        for (const auto &c : converted) {
            const Mode m = modeOf(dir + c.file);
            QCOMPARE(m.uid, uid_t(0));
            QCOMPARE(m.gid, gid_t(gid));
            QCOMPARE(QString::number(m.mode, 8), QString::number(c.mode, 8));
        }
        QFile listIni(dir + "watermark/list.ini");
        QVERIFY(listIni.open(QIODevice::ReadOnly));
        QCOMPARE(listIni.readAll(), QByteArray("[General]\nCount=1\n")); // content kept
        const Mode target = modeOf(outside);                             // neither name of it was followed
        QCOMPARE(target.uid, uid_t(1001));
        QCOMPARE(QString::number(target.mode, 8), QString("600"));

        // The second variant beside it shares the group.
        r = dpkg(root, {"-i", m_debs["t530"]});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QCOMPARE(groupIn(root, "zorvex"), gid);

        // Removal keeps what users made; purge removes it, and the group goes with the last variant.
        r = dpkg(root, {"-r", "printer-toolbox-t520"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(!QFile::exists(dir + "bin/printer-toolbox-t520"));
        QVERIFY(QFile::exists(dir + "userid/userid.dat"));
        r = dpkg(root, {"-P", "printer-toolbox-t520"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(!QFileInfo::exists(dir));
        QVERIFY(QFile::exists(outside));
        QCOMPARE(groupIn(root, "zorvex"), gid); // t530 still uses it
        r = dpkg(root, {"-P", "printer-toolbox-t530"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QCOMPARE(groupIn(root, "zorvex"), -1);
        QVERIFY(!QFileInfo::exists(root + "/opt/zorvex"));
        QVERIFY(!QFile::exists(root + "/usr/share/applications/zorvex-printer-t530.desktop"));
    }
};

QTEST_GUILESS_MAIN(TestDebian)
#include "tst_debian.moc"
