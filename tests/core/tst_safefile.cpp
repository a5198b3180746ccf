#include "core/safefile.h"

#include <QTemporaryDir>
#include <QtTest>

// Opening the tool's fixed-name files without following a planted link.
class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("write truncates") << int(QIODevice::WriteOnly) << QByteArray("new");
        QTest::newRow("append") << int(QIODevice::Append) << QByteArray("oldnew");
        QTest::newRow("text append") << int(QIODevice::Append | QIODevice::Text) << QByteArray("oldnew");
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("f");
        {
            QFile seed(path);
            QVERIFY(seed.open(QIODevice::WriteOnly));
            seed.write("old");
        }
        QFile file;
        QVERIFY(zorvex::openNoFollow(file, path, QIODevice::OpenMode(mode)));
        file.write("new");
        file.close();
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), expected);
    }

    void createsAndReads()
    {
        QTemporaryDir dir;
        QFile out;
        QVERIFY(zorvex::openNoFollow(out, dir.filePath("n"), QIODevice::WriteOnly));
        out.write("abc");
        out.close();
        QFile in;
        QVERIFY(zorvex::openNoFollow(in, dir.filePath("n"), QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), QByteArray("abc"));
        QFile missing;
        QVERIFY(!zorvex::openNoFollow(missing, dir.filePath("none"), QIODevice::ReadOnly));
    }

    void refusesLink_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("write") << int(QIODevice::WriteOnly);
        QTest::newRow("append") << int(QIODevice::Append);
        QTest::newRow("read") << int(QIODevice::ReadOnly);
    }
    void refusesLink()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString victim = dir.filePath("victim");
        {
            QFile v(victim);
            QVERIFY(v.open(QIODevice::WriteOnly));
            v.write("keep");
        }
        QVERIFY(QFile::link(victim, dir.filePath("planted")));
        QFile file;
        QVERIFY(!zorvex::openNoFollow(file, dir.filePath("planted"), QIODevice::OpenMode(mode)));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("keep"));
    }
};

QTEST_APPLESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
