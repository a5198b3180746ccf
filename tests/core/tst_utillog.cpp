/*
 * Exercises the diagnostic log through SetLogEnable, WriteStringLog and CurrentLogFileName. init
 * gives each test a fresh install prefix, so each test starts without a tool directory, and
 * cleanup turns logging off again. Enabling picks a file under installPrefix() + "tool"; each
 * write appends a header of timestamp, file, line and function, followed by the formatted message.
 * The tests pin that layout, the cut of long messages, the owner-only permissions, the refusal to
 * write through anything planted at the log's name, rotation after one MiB, and whole lines under
 * concurrent writers.
 */
#include "core/paths.h"
#include "core/UtilLog.h"
#include "tests/support/testprefix.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The switchable, rotating diagnostic log.
class TestUtilLog : public QObject
{
    Q_OBJECT

private slots:
    void init() { testsupport::freshInstallPrefix(); }
    void cleanup() { SetLogEnable(false); }

    void offWritesNothing()
    {
        WriteStringLog("file.cpp", 1, "fn", "hello %d\n", 1);
        QVERIFY(!QDir(zorvex::installPrefix() + "tool").exists());
        // While logging is off, no file name is chosen at all.
        QVERIFY(CurrentLogFileName().isEmpty());
    }

    void entryFormat()
    {
        SetLogEnable(true);
        const QString name = CurrentLogFileName();
        // The first file carries index 0 after an eight-digit date and a six-digit time.
        QVERIFY2(QRegularExpression("tool//log_nettool_\\d{8}_\\d{6}_0\\.log$").match(name).hasMatch(),
                 qPrintable(name));
        WriteStringLog("net.cpp", 42, "Read", "value=%s n=%d\n", "abc", 7);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(file.readAll());
        // The message's own newline is kept and the logger adds one more, so "n=7\n" ends in two
        // newlines.
        QVERIFY2(QRegularExpression("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\(net\\.cpp@42 Read\\) "
                                    "value=abc n=7\\n\\n$")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
    }

    void longMessageCut()
    {
        SetLogEnable(true);
        const QByteArray big(3000, 'x');
        WriteStringLog("f", 1, "g", "%s", big.constData());
        QFile file(CurrentLogFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const int start = text.indexOf(") ") + 2;
        // The 3000 bytes are cut to 1023, then the logger's newline follows; a message without a
        // newline of its own gets exactly one.
        QCOMPARE(text.mid(start), QByteArray(1023, 'x') + '\n');
    }

    void entriesPrivateToTheUser()
    {
        SetLogEnable(true);
        WriteStringLog("f", 1, "g", "x");
        QCOMPARE(QFile(CurrentLogFileName()).permissions() & 0x0077, QFileDevice::Permissions()); // no group/other
        // Masking out group and other alone would also pass a file with no permissions at all;
        // this makes sure the owner can still read it.
        QVERIFY(QFile(CurrentLogFileName()).permissions() & QFileDevice::ReadOwner);
    }

    // tool/ is shared by every user: what another one planted under the log's name is never written through,
    // and no entry waits for it.
    void plantedFilesRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file of the user") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("another user's file") << "foreign";
        QTest::newRow("file writable by others") << "open";
    }
    void plantedFilesRefused()
    {
        QFETCH(QString, kind);
        if (kind == "foreign" && ::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        // Enabling chooses the name the next write will use, and the test plants its object at
        // that name before any entry is written.
        SetLogEnable(true);
        const QString name = CurrentLogFileName();
        QTemporaryDir elsewhere;
        const QString target = elsewhere.path() + "/mine.txt";
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("mine\n");
        t.close();
        const QByteArray path = QFile::encodeName(name);
        if (kind == "link")
            QVERIFY(QFile::link(target, name));
        else if (kind == "dangling")
            QVERIFY(QFile::link(elsewhere.path() + "/none.txt", name));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            // The "open" file is the user's own but world-writable; the "foreign" one gets a plain
            // 0644 mode and is then handed to uid 1002.
            QCOMPARE(::chmod(path.constData(), kind == "open" ? 0666 : 0644), 0);
            if (kind == "foreign")
                QCOMPARE(::chown(path.constData(), 1002, 1002), 0);
        }
        QElapsedTimer timer;
        timer.start();
        WriteStringLog("f", 1, "g", "secret entry");
        // Opening a FIFO for writing blocks until a reader appears, so this bound catches a logger
        // that opened the planted FIFO.
        QVERIFY(timer.elapsed() < 5000);
        QFile check(target);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("mine\n"));
        // Writing through the dangling link would have created none.txt.
        QVERIFY(!QFile::exists(elsewhere.path() + "/none.txt"));
        if (kind == "foreign" || kind == "open") {
            QFile planted(name);
            QVERIFY(planted.open(QIODevice::ReadOnly));
            // The planted regular files must stay empty: the entry is neither added to them nor
            // written elsewhere through them.
            QCOMPARE(planted.size(), 0);
        }
    }

    void rotatesPastOneMiB()
    {
        SetLogEnable(true);
        const QString first = CurrentLogFileName();
        const QByteArray chunk(1000, 'y');
        // 1000-byte messages plus their headers are written until the file exceeds 0x100000 bytes
        // (1,048,576).
        while (QFileInfo(first).size() <= 0x100000)
            WriteStringLog("f", 1, "g", "%s", chunk.constData());
        const qint64 sizeAtRotation = QFileInfo(first).size();
        WriteStringLog("f", 1, "g", "next");
        // The write after the limit goes to a new file, so the first file keeps its size and the
        // name moves to index 1.
        QCOMPARE(QFileInfo(first).size(), sizeAtRotation);
        QVERIFY(CurrentLogFileName().endsWith("_1.log"));
        QFile second(CurrentLogFileName());
        QVERIFY(second.open(QIODevice::ReadOnly));
        QVERIFY(second.readAll().endsWith(") next\n"));
    }

    void concurrentWritersKeepWholeLines()
    {
        SetLogEnable(true);
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // Four threads of 200 entries each make 800; the thread number stands in as the line
            // number, so each header reads f@0 to f@3.
            threads << QThread::create([t] {
                for (int i = 0; i < 200; ++i)
                    WriteStringLog("f", t, "g", "thread %d line %d\n", t, i);
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            thread->wait();
            delete thread;
        }
        QFile file(CurrentLogFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        int entries = 0;
        for (const QByteArray &line : lines) {
            // Each message ends in a newline and the logger adds another, so an empty line follows
            // every entry.
            if (line.isEmpty())
                continue;
            // A line interleaved from two writers would not match this shape.
            QVERIFY2(QRegularExpression("^\\[[^]]+\\] \\(f@\\d g\\) thread \\d line \\d+$")
                         .match(QString::fromLatin1(line))
                         .hasMatch(),
                     line.constData());
            ++entries;
        }
        // Exactly 800 whole entries show that none was lost or split.
        QCOMPARE(entries, 800);
    }
};

QTEST_GUILESS_MAIN(TestUtilLog)
#include "tst_utillog.moc"
