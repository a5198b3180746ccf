/*
 * Tests the shared-directory file layer: SharedDir's write-by-replace with an exact mode,
 * size-capped reads, removal, the refusal of planted or foreign entries and of names that leave
 * the directory, and the trust check made when a directory is opened. It also tests the FileError
 * kinds and texts, and the no-follow openers used on one path or relative to a directory
 * descriptor. Each test builds its layout in a QTemporaryDir with plain Qt or POSIX calls, then
 * checks both the returned FileError and what is left on disk. Tests that need other users' files
 * skip unless run as root, and the permission test skips its directory part as root.
 */
#include "core/safefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using zorvex::FileError;
using zorvex::SharedDir;

// Needed so FileError::Kind can be a QTest data column and be fetched with QFETCH in
// directoryTrust.
Q_DECLARE_METATYPE(FileError::Kind)

namespace {

// The "<unreadable>" marker keeps a missing file from comparing equal to any expected content, an
// empty QByteArray included.
QByteArray readPlain(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// On failure, QVERIFY fails the test but returns only from this helper, so the calling test still
// runs on.
void writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Uses lstat, so a link reports its own mode, not its target's. The mask keeps the permission,
// setuid, setgid and sticky bits and drops the type, so a 0644 file gives 0644. A failed lstat
// gives 0.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The names in a directory, hidden ones included.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The unit for files in shared directories: trust rules, bounded reads, write by replace, error values.
class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void writeReplacesWithTheExactMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0644, read by the print path") << 0644;
        QTest::newRow("0640, group only") << 0640;
    }
    void writeReplacesWithTheExactMode()
    {
        QFETCH(int, mode);
        QTemporaryDir tmp;
        // With umask 077, a plain create of 0644 would give 0600, so the test shows that write
        // sets the exact mode. The old mask is restored once both writes are done.
        const mode_t oldMask = ::umask(077); // a strict umask must not narrow the mode
        SharedDir dir(tmp.path());
        QVERIFY2(dir.isOpen(), qPrintable(dir.error().describe()));
        QVERIFY(dir.write("f", "first", mode_t(mode)).ok());
        QCOMPARE(int(modeOf(tmp.filePath("f"))), mode);
        // An unrelated file, so the listing after the second write shows that replacing "f" left
        // no extra entry behind.
        writePlain(tmp.filePath("keep"), "other");
        QVERIFY(dir.write("f", "second", mode_t(mode)).ok());
        ::umask(oldMask);
        QCOMPARE(readPlain(tmp.filePath("f")), QByteArray("second"));
        QCOMPARE(int(modeOf(tmp.filePath("f"))), mode);
        QCOMPARE(entries(tmp.path()), QStringList({"f", "keep"})); // no new file left behind

        QByteArray read;
        QVERIFY(dir.read("f", read, 100).ok());
        QCOMPARE(read, QByteArray("second"));
        QVERIFY(dir.remove("f").ok());
        // After the removal, both read and remove report Missing rather than a generic failure.
        QCOMPARE(dir.read("f", read, 100).kind, FileError::Missing);
        QCOMPARE(dir.remove("f").kind, FileError::Missing);
        QCOMPARE(read, QByteArray("second")); // a failed read leaves the buffer alone
    }

    void emptyContentAndSizeCap()
    {
        QTemporaryDir tmp;
        SharedDir dir(tmp.path());
        QVERIFY(dir.write("empty", QByteArray(), 0644).ok());
        // The buffer starts non-empty, so the empty result shows that a successful read replaces
        // the buffer's content.
        QByteArray read("x");
        QVERIFY(dir.read("empty", read, 10).ok());
        QVERIFY(read.isEmpty());

        QVERIFY(dir.write("big", QByteArray(100000, 'a'), 0644).ok());
        // The cap is inclusive: 100000 bytes read with a cap of 100000 succeed, while a cap of
        // 99999 gives TooLarge and keeps the earlier 100000 bytes.
        QVERIFY(dir.read("big", read, 100000).ok());
        QCOMPARE(read.size(), 100000);
        const FileError tooLarge = dir.read("big", read, 99999);
        QCOMPARE(tooLarge.kind, FileError::TooLarge);
        QCOMPARE(read.size(), 100000);
    }

    // What may stand under a fixed name; every one of these is refused at once and its target left alone.
    void plantedNamesAreRefused_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::newRow("link to a file") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("file writable by others") << "0666";
        QTest::newRow("second name of a file") << "hardlink";
        QTest::newRow("directory") << "dir";
    }
    void plantedNamesAreRefused()
    {
        QFETCH(QString, plant);
        QTemporaryDir tmp;
        QTemporaryDir elsewhere;
        // The target lies in another directory, so any write that followed a link would show up
        // there.
        const QString target = elsewhere.filePath("target");
        writePlain(target, "victim's");
        const QString name = tmp.filePath("list.ini");
        if (plant == "link")
            QVERIFY(QFile::link(target, name));
        else if (plant == "dangling")
            QVERIFY(QFile::link(elsewhere.filePath("none"), name));
        else if (plant == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0644), 0);
        else if (plant == "0666") {
            writePlain(name, "planted");
            // chmod sets the mode outright, since the create in writePlain is narrowed by the
            // umask.
            QVERIFY(::chmod(QFile::encodeName(name).constData(), 0666) == 0);
        } else if (plant == "hardlink") {
            // The two names share one inode, so a write through "list.ini" would change "original"
            // too.
            writePlain(tmp.filePath("original"), "planted");
            QCOMPARE(
                ::link(QFile::encodeName(tmp.filePath("original")).constData(), QFile::encodeName(name).constData()),
                0);
        } else if (plant == "dir")
            QVERIFY(QDir().mkdir(name));

        // The temporary directory itself passes the trust check, so each refusal below comes from
        // the planted entry alone.
        SharedDir dir(tmp.path());
        QVERIFY(dir.isOpen());
        // Opening a FIFO for reading with a blocking open would wait for a writer, so the timer
        // catches any such open.
        QElapsedTimer timer;
        timer.start();
        QByteArray read;
        const FileError readError = dir.read("list.ini", read, 1000);
        QCOMPARE(readError.kind, FileError::Untrusted);
        QVERIFY(!zorvex::fileErrorText(readError).isEmpty());
        FileError appendError;
        // openChecked refuses the planted entry even with O_CREAT: it returns -1 and fills the
        // error.
        QCOMPARE(dir.openChecked("list.ini", O_WRONLY | O_APPEND | O_CREAT, 0644, appendError), -1);
        QVERIFY(!appendError.ok());
        QVERIFY(read.isEmpty());
        QVERIFY(timer.elapsed() < 5000); // a FIFO must not block the open

        // A write replaces the name itself, never what it points to.
        const FileError writeError = dir.write("list.ini", "mine", 0644);
        // Holds in every row: neither the refused calls nor the write reached the file the link
        // points to.
        QCOMPARE(readPlain(target), QByteArray("victim's"));
        // A directory under the name cannot be replaced by a file, so only that row expects the
        // write to fail. In the other rows the new file is readable again through the checked
        // read.
        if (plant == "dir") {
            QVERIFY(!writeError.ok());
        } else {
            QVERIFY2(writeError.ok(), qPrintable(writeError.describe()));
            QCOMPARE(readPlain(name), QByteArray("mine"));
            QVERIFY(dir.read("list.ini", read, 1000).ok());
        }
        // The original keeps its content because the write gave the name a new inode instead of
        // writing into the shared one.
        if (plant == "hardlink")
            QCOMPARE(readPlain(tmp.filePath("original")), QByteArray("planted"));
    }

    void namesOutsideTheDirectoryAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../x";
        QTest::newRow("sub path") << "a/b";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("empty") << "";
        // Cut at the NUL as a C string, this name would become "a", the subdirectory the test
        // creates, so a truncated name would hit a real entry.
        QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    }
    void namesOutsideTheDirectoryAreRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir outer;
        const QString inner = outer.filePath("inner");
        QVERIFY(QDir().mkdir(inner));
        // "a" exists so that "a/b" and the NUL-cut name would resolve if they were not refused.
        // The listings check that nothing was created in either directory.
        QVERIFY(QDir().mkdir(inner + "/a"));
        SharedDir dir(inner);
        QByteArray read;
        QVERIFY(!dir.write(name, "x", 0644).ok());
        QVERIFY(!dir.read(name, read, 10).ok());
        QVERIFY(!dir.remove(name).ok());
        QCOMPARE(entries(outer.path()), QStringList({"inner"}));
        QCOMPARE(entries(inner), QStringList({"a"}));
        QVERIFY(entries(inner + "/a").isEmpty());
    }

    void directoryTrust_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("mode");
        QTest::addColumn<FileError::Kind>("expected");
        QTest::newRow("private") << "dir" << 0700 << FileError::None;
        // Setgid and group-writable, but not writable by others: accepted.
        QTest::newRow("group shared 2775") << "dir" << 02775 << FileError::None;
        // Writable by all, but with the sticky bit set: accepted.
        QTest::newRow("old layout 1777") << "dir" << 01777 << FileError::None;
        // Writable by all without the sticky bit: refused.
        QTest::newRow("writable by all, not sticky") << "dir" << 0777 << FileError::Untrusted;
        QTest::newRow("link to a directory") << "link" << 0755 << FileError::Untrusted;
        QTest::newRow("a file") << "file" << 0644 << FileError::Untrusted;
        QTest::newRow("FIFO") << "fifo" << 0644 << FileError::Untrusted;
        QTest::newRow("missing") << "none" << 0 << FileError::Missing;
    }
    void directoryTrust()
    {
        QFETCH(QString, layout);
        QFETCH(int, mode);
        QFETCH(FileError::Kind, expected);
        QTemporaryDir tmp;
        // The directory the link row points to. It is left empty after the write, which shows that
        // nothing went through the link.
        const QString real = tmp.filePath("real");
        QVERIFY(QDir().mkdir(real));
        // 0755 would be accepted on its own, so the refusal in the link row comes from the link.
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0755) == 0);
        const QString path = tmp.filePath("shared");
        const QByteArray encoded = QFile::encodeName(path);
        if (layout == "dir") {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(::chmod(encoded.constData(), mode_t(mode)) == 0);
        } else if (layout == "link") {
            QVERIFY(QFile::link(real, path));
        } else if (layout == "file") {
            writePlain(path, "x");
        } else if (layout == "fifo") {
            QCOMPARE(::mkfifo(encoded.constData(), 0644), 0);
        }
        QElapsedTimer timer;
        timer.start();
        SharedDir dir(path);
        // Opening a FIFO as the directory must return at once instead of waiting.
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(dir.error().kind, expected);
        QCOMPARE(dir.isOpen(), expected == FileError::None);
        // On a SharedDir that failed to open, write returns the same kind as the construction
        // error. On a trusted one it succeeds with None.
        const FileError written = dir.write("n", "x", 0644);
        QCOMPARE(written.kind, expected);
        QCOMPARE(entries(real), QStringList());
    }

    // Ownership rules need files of other users: only root can make them here.
    void ownersAndGroups_data()
    {
        QTest::addColumn<int>("dirMode");
        QTest::addColumn<int>("fileUid");
        QTest::addColumn<bool>("dirGroup"); // the file carries the directory's group
        QTest::addColumn<bool>("accepted");
        // A root-owned file is accepted even though its group (1502) differs from the directory's.
        QTest::newRow("root's file") << 0755 << 0 << false << true;
        // Another user's file in a directory that is not setgid is refused, even with a matching
        // group.
        QTest::newRow("another user's file, plain directory") << 0755 << 1002 << true << false;
        // Accepted only when the directory is setgid and group-writable and the file carries the
        // directory's group.
        QTest::newRow("member's file in the group directory") << 02775 << 1002 << true << true;
        QTest::newRow("foreign group in the group directory") << 02775 << 1002 << false << false;
        QTest::newRow("group file, directory not setgid") << 0775 << 1002 << true << false;
        // Setgid with a matching group, but the directory is writable by all (03777), so the file
        // is refused.
        QTest::newRow("group file, old layout 3777") << 03777 << 1002 << true << false;
    }
    void ownersAndGroups()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to create files of other users (run as root, as CI does)");
        QFETCH(int, dirMode);
        QFETCH(int, fileUid);
        QFETCH(bool, dirGroup);
        QFETCH(bool, accepted);
        QTemporaryDir tmp;
        const QByteArray dirPath = QFile::encodeName(tmp.path());
        // The numeric ids need no entry in the group database; chown takes them as they are.
        constexpr gid_t c_dirGroup = 1500;
        QVERIFY(::chown(dirPath.constData(), 0, c_dirGroup) == 0);
        QVERIFY(::chmod(dirPath.constData(), mode_t(dirMode)) == 0);
        const QString file = tmp.filePath("userid.dat");
        writePlain(file, "identity");
        const QByteArray filePath = QFile::encodeName(file);
        QVERIFY(::chown(filePath.constData(), uid_t(fileUid), dirGroup ? c_dirGroup : 1502) == 0);
        // 0640 keeps the file unwritable by others, so only the owner and group rules decide each
        // row.
        QVERIFY(::chmod(filePath.constData(), 0640) == 0);

        QByteArray read;
        const FileError error = SharedDir(tmp.path()).read("userid.dat", read, 100);
        QCOMPARE(error.ok(), accepted);
        // A refused read leaves the buffer empty.
        QCOMPARE(read, accepted ? QByteArray("identity") : QByteArray());
        if (!accepted)
            QCOMPARE(error.kind, FileError::Untrusted);
    }

    void permissionFailuresNameTheFix()
    {
        FileError error;
        error.kind = FileError::Permission;
        error.code = EACCES;
        // The Permission text must mention "zorvex", which points the user to the installation's
        // group.
        QVERIFY(zorvex::fileErrorText(error).contains(QStringLiteral("zorvex")));
        // A default FileError (kind None) has no text.
        QVERIFY(zorvex::fileErrorText(FileError()).isEmpty());
        QSet<QString> texts;
        for (FileError::Kind kind : {FileError::Missing, FileError::Permission, FileError::Untrusted,
                                     FileError::TooLarge, FileError::Failed}) {
            error.kind = kind;
            texts << zorvex::fileErrorText(error);
        }
        // Five kinds give five texts, so no two kinds share a message.
        QCOMPARE(texts.size(), 5);

        // Root bypasses directory permission bits, so a 0555 directory would not refuse the write.
        if (::geteuid() == 0)
            QSKIP("root may write into any directory; the two-user attack tests cover this as a user");
        QTemporaryDir tmp;
        // 0555 makes any create in the directory fail with EACCES.
        QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 0555) == 0);
        const FileError refused = SharedDir(tmp.path()).write("n", "x", 0644);
        ::chmod(QFile::encodeName(tmp.path()).constData(), 0700);
        QCOMPARE(refused.kind, FileError::Permission);
        QCOMPARE(refused.code, EACCES);
    }

    void appendOpensOnlyCheckedFiles()
    {
        QTemporaryDir tmp;
        SharedDir dir(tmp.path());
        FileError error;
        const int fd = dir.openChecked("log", O_WRONLY | O_APPEND | O_CREAT | O_TRUNC, 0600, error);
        QVERIFY2(fd >= 0, qPrintable(error.describe()));
        QCOMPARE(::write(fd, "one\n", 4), ssize_t(4));
        ::close(fd);
        // No O_CREAT here, so this open must find the file made by the first call. The O_TRUNC
        // flag is dropped, which keeps "one\n".
        const int again = dir.openChecked("log", O_WRONLY | O_APPEND | O_TRUNC, 0600, error);
        QVERIFY(again >= 0);
        QCOMPARE(::write(again, "two\n", 4), ssize_t(4));
        ::close(again);
        QCOMPARE(readPlain(tmp.filePath("log")), QByteArray("one\ntwo\n")); // O_TRUNC is never honoured
        // Without O_CREAT, a missing name gives -1 and Missing.
        QCOMPARE(dir.openChecked("none", O_WRONLY | O_APPEND, 0600, error), -1);
        QCOMPARE(error.kind, FileError::Missing);
    }

    // The one open of a name someone else may have planted: what stands there, the flags asked, and whether
    // the descriptor is kept, the open itself succeeded and which errno came back (0: of another type).
    void openNoFollowAt_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("victimAfter");
        const int trunc = O_WRONLY | O_CREAT | O_TRUNC;
        QTest::newRow("file, read") << "file" << O_RDONLY << true << true << 0 << QByteArray("keep");
        QTest::newRow("file, truncated") << "file" << trunc << true << true << 0 << QByteArray();
        // O_NOFOLLOW makes the open of a link fail with ELOOP, whether for reading or for
        // truncation, so the victim keeps its content.
        QTest::newRow("link, read") << "link" << O_RDONLY << false << false << ELOOP << QByteArray("keep");
        QTest::newRow("link, truncated") << "link" << trunc << false << false << ELOOP << QByteArray("keep");
        // The open itself succeeds, but the descriptor is not kept because the entry is not a
        // regular file.
        QTest::newRow("FIFO, read") << "fifo" << O_RDONLY << false << true << 0 << QByteArray("keep");
        // ENXIO is what a non-blocking write open of a FIFO with no reader returns, so the open
        // never waits.
        QTest::newRow("FIFO, truncated") << "fifo" << trunc << false << false << ENXIO << QByteArray("keep");
        QTest::newRow("directory as a file") << "dir" << O_RDONLY << false << true << 0 << QByteArray("keep");
        // With O_DIRECTORY, a directory is the expected type and its descriptor is kept.
        QTest::newRow("directory") << "dir" << (O_RDONLY | O_DIRECTORY) << true << true << 0 << QByteArray("keep");
        QTest::newRow("file as a directory")
            << "file" << (O_RDONLY | O_DIRECTORY) << false << false << ENOTDIR << QByteArray("keep");
        // A link to a directory opened with O_DIRECTORY is expected to fail with ENOTDIR, not
        // ELOOP.
        QTest::newRow("link to a directory")
            << "dirlink" << (O_RDONLY | O_DIRECTORY) << false << false << ENOTDIR << QByteArray("keep");
        // With O_EXCL, the call creates "planted" and keeps the new descriptor. In the next row
        // the same flags fail with EEXIST on an existing file.
        QTest::newRow("new file") << "none" << (O_WRONLY | O_CREAT | O_EXCL) << true << true << 0 << QByteArray("keep");
        QTest::newRow("file, exclusive") << "file" << (O_WRONLY | O_CREAT | O_EXCL) << false << false << EEXIST
                                         << QByteArray("keep");
        QTest::newRow("missing") << "none" << O_RDONLY << false << false << ENOENT << QByteArray("keep");
    }
    void openNoFollowAt()
    {
        QFETCH(QString, plant);
        QFETCH(int, flags);
        QFETCH(bool, kept);
        QFETCH(bool, opened);
        QFETCH(int, error);
        QFETCH(QByteArray, victimAfter);
        QTemporaryDir dir;
        // In the "file" rows the victim is the planted name itself, so the truncating row empties
        // it. In every other row the victim is a separate file that must keep "keep".
        const QString victim = dir.filePath(plant == "file" ? "planted" : "victim");
        writePlain(victim, "keep");
        QVERIFY(QDir(dir.path()).mkdir("victimdir"));
        const QByteArray planted = QFile::encodeName(dir.filePath("planted"));
        if (plant == "link")
            QVERIFY(QFile::link(victim, dir.filePath("planted")));
        else if (plant == "dirlink")
            QVERIFY(QFile::link(dir.filePath("victimdir"), dir.filePath("planted")));
        else if (plant == "fifo")
            QCOMPARE(::mkfifo(planted.constData(), 0644), 0);
        else if (plant == "dir")
            QVERIFY(QDir(dir.path()).mkdir("planted"));

        const int dirFd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(dirFd >= 0);
        QElapsedTimer timer;
        timer.start();
        // Opens relative to the directory descriptor. The timer bounds the call so that no FIFO
        // row can block.
        const zorvex::NoFollowFd r = zorvex::openNoFollowAt(dirFd, "planted", flags, 0600);
        QVERIFY(timer.elapsed() < 5000);
        ::close(dirFd);
        if (r.fd >= 0) {
            struct stat st;
            // A kept descriptor must come with a stat of the same inode that now stands under the
            // name.
            QCOMPARE(::lstat(planted.constData(), &st), 0);
            QCOMPARE(r.st.st_ino, st.st_ino);
            ::close(r.fd);
        }
        QCOMPARE(r.fd >= 0, kept);
        QCOMPARE(r.opened, opened);
        QCOMPARE(r.error, error);
        QCOMPARE(readPlain(victim), victimAfter);
    }

    // The one-path opener of files outside the shared directories.
    void openNoFollowModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("write truncates") << int(QIODevice::WriteOnly) << QByteArray("new");
        QTest::newRow("append") << int(QIODevice::Append) << QByteArray("oldnew");
        QTest::newRow("text append") << int(QIODevice::Append | QIODevice::Text) << QByteArray("oldnew");
    }
    void openNoFollowModes()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("f");
        writePlain(path, "old");
        QFile file;
        // The helper takes a QIODevice mode: WriteOnly truncates "old" to "new", while Append,
        // with or without Text, gives "oldnew".
        QVERIFY(zorvex::openNoFollow(file, path, QIODevice::OpenMode(mode)));
        file.write("new");
        file.close();
        QCOMPARE(readPlain(path), expected);
    }

    void openNoFollowRefuses_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<int>("mode");
        QTest::newRow("link, write") << "link" << int(QIODevice::WriteOnly);
        QTest::newRow("link, append") << "link" << int(QIODevice::Append);
        QTest::newRow("link, read") << "link" << int(QIODevice::ReadOnly);
        // A FIFO is refused for reading and for writing, within the time bound and without
        // touching the victim.
        QTest::newRow("FIFO, read") << "fifo" << int(QIODevice::ReadOnly);
        QTest::newRow("FIFO, write") << "fifo" << int(QIODevice::WriteOnly);
    }
    void openNoFollowRefuses()
    {
        QFETCH(QString, plant);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString victim = dir.filePath("victim");
        writePlain(victim, "keep");
        const QString planted = dir.filePath("planted");
        if (plant == "link")
            QVERIFY(QFile::link(victim, planted));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(planted).constData(), 0644), 0);
        QElapsedTimer timer;
        timer.start();
        QFile file;
        QVERIFY(!zorvex::openNoFollow(file, planted, QIODevice::OpenMode(mode)));
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(readPlain(victim), QByteArray("keep"));
        QFile missing;
        // A missing path opened for reading fails too.
        QVERIFY(!zorvex::openNoFollow(missing, dir.filePath("none"), QIODevice::ReadOnly));
    }
};

// Runs without a QCoreApplication, since none of these tests needs an event loop.
QTEST_APPLESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
