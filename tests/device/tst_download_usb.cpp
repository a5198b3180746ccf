// USB file download against simulated printers through the real libusb.
#include "sim/frames.h"
#include "sim/testbed.h"

#include "device/UtilLibusb.h"
#include "core/UtilLog.h"
#include "tests/support/testprefix.h"

#include <QtTest>

#include <sys/stat.h>

#include <zlib.h>

using sim::Bytes;

namespace {

// These ids are where the simulated printer is attached and where the download searches. The port
// string carries the same serial, "LOG1", that attach is given.
constexpr int c_vid = 0x2C7E;
constexpr int c_pid = 0xAC;
const char *const c_remote = "/logs/print.log.lz5";
const QString c_port = "usb://Zorvex/TQ-108?serial=LOG1";

// A packet of n bytes: byte 18 = type, length field 29-30 = dataLen, data bytes 33.. = 0x40 + i.
Bytes packet(int n, uint8_t type, int dataLen)
{
    // The guards let short packets set only the fields they reach: up to 18 bytes there is no
    // type, and up to 30 bytes there is no length.
    Bytes p(size_t(n), 0);
    if (n > 18)
        p[18] = type;
    if (n > 30) {
        // This length is little-endian, unlike the big-endian DOV fields: 7 becomes 07 00.
        p[29] = uint8_t(dataLen), p[30] = uint8_t(dataLen >> 8);
    }
    // Data starts at 33, so packet(40, t, 7) carries the seven bytes 0x40..0x46.
    for (int i = 33; i < n; ++i)
        p[size_t(i)] = uint8_t(0x40 + i - 33);
    return p;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // "<missing>" ensures a missing file never equals an expected empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString logText()
{
    QFile f(CurrentLogFileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

uint8_t fileByte(size_t i)
{
    // A deterministic byte per offset, so every downloaded byte can be checked by its position.
    return uint8_t((i * 2654435761u) >> 13);
}

} // namespace

// Lets QList<Bytes> be used as a data column.
Q_DECLARE_METATYPE(QList<Bytes>)

class TestDownloadUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;
    QTemporaryDir m_dir;

    QString local() const { return m_dir.filePath("print.log.lz5"); }

    int download(int *total)
    {
        // Writes to the local path inside m_dir; total receives the byte count of all packets.
        return USBSendRecvDataLoop(c_vid, c_pid, c_port, total, local().toStdString(), c_remote);
    }

    void checkGivenBack(const sim::Printer &p)
    {
        // The printer must end unclaimed, with one release per claim and driverBound() true.
        QVERIFY(!p.claimed());
        QCOMPARE(p.releaseCount(), p.claimCount());
        QVERIFY(p.driverBound());
    }

private slots:
    void init()
    {
        testsupport::freshInstallPrefix();
        SetLogEnable(true);
        // Removes any file left by an earlier row so that readFile starts from nothing.
        QFile::remove(local());
    }
    void cleanup()
    {
        // Unplugging every printer keeps one test's devices from being found by the next.
        m_tb.unplugAll();
        SetLogEnable(false);
    }

    // Hand-made packets: what is written, the result and the total of all packets.
    void packets_data()
    {
        QTest::addColumn<QList<Bytes>>("packets");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("total");
        QTest::addColumn<QByteArray>("file");
        const QByteArray seven = QByteArray::fromHex("40414243444546");
        // Type 0x51 marks the last packet. Its 7 data bytes at 33..39 are written, and the total
        // counts all 40 bytes.
        QTest::newRow("one last packet of 40 with length 7") << QList<Bytes>{packet(40, 0x51, 7)} << 0 << 40 << seven;
        // The length field at 29..30 is not set in a 30-byte packet; the download ends with
        // nothing written.
        QTest::newRow("last packet of 30 writes nothing")
            << QList<Bytes>{packet(30, 0x51, 0)} << 0 << 30 << QByteArray();
        // A 33-byte packet has no data even though its length says 5. The total is 33 + 40 = 73.
        QTest::newRow("packet of 33 writes nothing")
            << QList<Bytes>{packet(33, 0x00, 5), packet(40, 0x51, 7)} << 0 << 73 << seven;
        // Only the first 2 of 7 available bytes are written, then 3 more. The total is 40 + 36 =
        // 76.
        QTest::newRow("length shorter than the packet")
            << QList<Bytes>{packet(40, 0x00, 2), packet(36, 0x51, 3)} << 0 << 76 << QByteArray::fromHex("4041404142");
        // An 18-byte packet has no type byte at 18, so it does not end the download. The total is
        // 18 + 34 = 52.
        QTest::newRow("packet of 18 bytes does not end it")
            << QList<Bytes>{packet(18, 0x51, 0), packet(34, 0x51, 1)} << 0 << 52 << QByteArray::fromHex("40");
        // Sound behaviour: a length field claiming more than arrived ends the download without writing it.
        QTest::newRow("length beyond the packet")
            << QList<Bytes>{packet(40, 0x00, 7), packet(40, 0x51, 8)} << -7 << 80 << seven;
        // Without a 0x51 packet the printer falls silent, and the download returns -7 after
        // writing the data it did get.
        QTest::newRow("no last packet: the printer stops") << QList<Bytes>{packet(40, 0x00, 7)} << -7 << 40 << seven;
    }
    void packets()
    {
        QFETCH(QList<Bytes>, packets);
        QFETCH(int, expected);
        QFETCH(int, total);
        QFETCH(QByteArray, file);
        sim::Printer &p = m_tb.attach(c_vid, c_pid, "LOG1");
        // Every request is answered with all the packets as successive transfers.
        p.answerWith([packets](const Bytes &) {
            sim::Answer a;
            for (const Bytes &b : packets)
                a.transfers.push_back(b);
            return a;
        });
        int got = -1;
        QCOMPARE(download(&got), expected);
        QCOMPARE(got, total);
        QCOMPARE(readFile(local()), file);
        // The last-packet line appears only when the download succeeds.
        if (expected == 0)
            QVERIFY(logText().contains(QString("*** Last packet received. Total received size = %1 \n").arg(total)));
        // The log ends with the success line even when the result is -7.
        QVERIFY(logText().endsWith("*** success! \n\n"));
        checkGivenBack(p);
    }

    void request()
    {
        sim::Printer &p = m_tb.attach(c_vid, c_pid, "LOG1");
        int got = 0;
        QCOMPARE(download(&got), 0);
        // One DOV frame: read a file block (07 00 0D 01), protocol type 2, path length and path.
        const Bytes rq = p.lastRequest();
        // 28 header bytes, one path-length byte and the path itself.
        QCOMPARE(rq.size(), size_t(29 + strlen(c_remote)));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rq.data()), 4), QByteArray("KWFR"));
        QCOMPARE(int(sim::getBe16(rq.data() + 16)), int(rq.size()) - 18);
        QCOMPARE(rq[20], uint8_t(2));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rq.data()) + 21, 4), QByteArray::fromHex("07000d01"));
        QCOMPARE(sim::dovPath(rq), std::string(c_remote));
        // The CRC covers byte 8 onward and is stored high byte first at 4..7.
        QCOMPARE(sim::dovCrc(rq.data() + 8, rq.size() - 8),
                 uint32_t(rq[4]) << 24 | uint32_t(rq[5]) << 16 | uint32_t(rq[6]) << 8 | rq[7]);
    }

    void wholeFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("chunk");
        QTest::newRow("empty file") << 0 << 4096;
        QTest::newRow("many small packets") << 10000 << 1000;
        QTest::newRow("largest packets") << 300000 << int(sim::c_dlMaxData);
    }
    void wholeFile()
    {
        QFETCH(int, size);
        QFETCH(int, chunk);
        sim::Printer &p = m_tb.attach(c_vid, c_pid, "LOG1");
        p.setDownloadChunk(size_t(chunk));
        p.putGeneratedFile(c_remote, size_t(size), fileByte);
        int got = 0;
        QCOMPARE(download(&got), 0);
        const QByteArray file = readFile(local());
        QCOMPARE(file.size(), size);
        for (int i = 0; i < size; ++i)
            if (uint8_t(file[i]) != fileByte(size_t(i)))
                QFAIL(qPrintable(QString("byte %1 differs").arg(i)));
        // An empty file still takes one packet; otherwise the count is rounded up, so 10000 bytes
        // in 1000-byte chunks is 10 packets.
        const int packets = size == 0 ? 1 : (size + chunk - 1) / chunk;
        // Each packet adds its 33 header bytes to the total: 10000 + 330 in the middle row.
        QCOMPARE(got, size + 33 * packets);
        checkGivenBack(p);
    }

    void printerStopsMidFile_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("errorName");
        QTest::newRow("answer never comes") << 0 << "LIBUSB_ERROR_IO";
        QTest::newRow("device vanishes") << 1 << "LIBUSB_ERROR_NO_DEVICE";
    }
    void printerStopsMidFile()
    {
        QFETCH(int, fault);
        QFETCH(QString, errorName);
        sim::Printer &p = m_tb.attach(c_vid, c_pid, "LOG1");
        p.setDownloadChunk(100);
        p.putGeneratedFile(c_remote, 1000, fileByte);
        // With 100-byte chunks, three transfers give 3 × 133 = 399 received bytes and 300 written
        // bytes.
        p.faults().cutAfterTransfers = 3;
        if (fault == 1)
            p.faults().vanish = sim::Faults::Vanish::AtCut;
        int got = -1;
        QCOMPARE(download(&got), -7);
        QCOMPARE(got, 3 * 133);
        const QByteArray file = readFile(local());
        QCOMPARE(file.size(), 300);
        for (int i = 0; i < 300; ++i)
            QCOMPARE(uint8_t(file[i]), fileByte(size_t(i)));
        QVERIFY(logText().contains("*** libusb_bulk_transfer failed!\n"));
        QVERIFY(logText().contains("*** error =" + errorName + " \n"));
        // The giving-back check is made only when the device did not vanish.
        if (fault == 0)
            checkGivenBack(p);
    }

    void missingLocalDirectory()
    {
        sim::Printer &p = m_tb.attach(c_vid, c_pid, "LOG1");
        const std::string path = m_dir.filePath("no/such/dir/print.log.lz5").toStdString();
        int got = 12345;
        // -9 comes before any USB step: no request is sent, nothing is claimed, and the total is
        // left untouched.
        QCOMPARE(USBSendRecvDataLoop(c_vid, c_pid, c_port, &got, path, c_remote), -9);
        QCOMPARE(got, 12345);
        QVERIFY(p.requests().empty());
        QCOMPARE(p.claimCount(), 0);
        QVERIFY(logText().contains(QString("*** Failed to open file: %1 \n").arg(QString::fromStdString(path))));
        QVERIFY(!logText().contains("*** success!"));
    }

    // Something planted at the local file's name is never written through and never waited on.
    void plantedLocalFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("fifo") << "fifo";
    }
    void plantedLocalFile()
    {
        QFETCH(QString, kind);
        sim::Printer &p = m_tb.attach(c_vid, c_pid, "LOG1");
        const QString target = m_dir.filePath("target");
        const QString planted = m_dir.filePath("planted.lz5");
        QFile::remove(target);
        QFile::remove(planted);
        if (kind == "link") {
            QFile t(target);
            QVERIFY(t.open(QIODevice::WriteOnly) && t.write("keep") == 4);
            t.close();
        }
        if (kind == "fifo")
            QCOMPARE(::mkfifo(planted.toLocal8Bit().constData(), 0600), 0);
        else
            QVERIFY(QFile::link(target, planted));

        int got = 12345;
        // The call returns -9 instead of blocking on the fifo or following the link.
        QCOMPARE(USBSendRecvDataLoop(c_vid, c_pid, c_port, &got, planted.toStdString(), c_remote), -9);
        QVERIFY(p.requests().empty());
        if (kind == "link") {
            QFile t(target);
            QVERIFY(t.open(QIODevice::ReadOnly));
            QCOMPARE(t.readAll(), QByteArray("keep"));
        } else if (kind == "dangling") {
            // Following the dangling link would have created the target.
            QVERIFY(!QFileInfo::exists(target));
        }
        QFile::remove(planted);
        QFile::remove(target);
    }

    void earlyFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("logLines");
        QTest::newRow("no printer") << 0 << -2
                                    << QStringList{"*** get_device_descriptor failed! \n",
                                                   "*** error =LIBUSB_ERROR_INVALID_PARAM \n"};
        QTest::newRow("claim refused") << 1 << -5
                                       << QStringList{"*** libusb_claim_interface failed! rv-6\n",
                                                      "*** error =LIBUSB_ERROR_BUSY \n"};
        QTest::newRow("short write") << 2 << -6 << QStringList{"*** libusb_bulk_transfer failed!\n"};
        QTest::newRow("OUT endpoint 0x02")
            << 3 << -3 << QStringList{"*** get_device_endpoint failed! \n", "*** error =LIBUSB_ERROR_INVALID_PARAM \n"};
    }
    void earlyFailures()
    {
        QFETCH(int, fault);
        QFETCH(int, expected);
        QFETCH(QStringList, logLines);
        sim::UsbShape shape;
        if (fault == 3)
            shape.interfaces[0].endpoints = {{0x02}, {0x81}};
        // p stays null in the row without a printer, which is why checkGivenBack is guarded below.
        sim::Printer *p = fault == 0 ? nullptr : &m_tb.attach(c_vid, c_pid, "LOG1", shape);
        if (fault == 1)
            p->faults().refuseClaim = true;
        if (fault == 2)
            p->faults().write = sim::Faults::Write::Short;
        int got = 777;
        QCOMPARE(download(&got), expected);
        QCOMPARE(got, 777); // the total is only written once the read loop ran
        for (const QString &line : logLines)
            QVERIFY2(logText().contains(line), qPrintable(logText()));
        // Every failure except the short write logs an "error =" line.
        QCOMPARE(logText().contains("*** error ="), fault != 2);
        QVERIFY(logText().endsWith("*** success! \n\n"));
        QCOMPARE(readFile(local()), QByteArray()); // created (truncated) before the printer was searched
        if (p)
            checkGivenBack(*p);
    }
};

QTEST_GUILESS_MAIN(TestDownloadUsb)
#include "tst_download_usb.moc"
