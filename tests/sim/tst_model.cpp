// The simulated printer's own byte formats and fault switches, without any transport.
#include "sim/commands.h"
#include "sim/printer.h"
#include "tests/support/hexbytes.h"

#include <QtTest>

#include <zlib.h>

#include <cerrno>

using sim::Bytes;

namespace {

// A DOV request header with serial 11 22 33 44 and the given command bytes; payload appended.
Bytes dovRequest(uint32_t command, const Bytes &payload = {})
{
    // Unlike the request helper in the other tests, this one appends the payload after the header
    // fields are written and before the length is computed.
    Bytes r(28, 0);
    r[0] = 'K', r[1] = 'W', r[2] = 'F', r[3] = 'R';
    // The serial is chosen so that the answer checks can find it echoed at bytes 8 to 11.
    r[8] = 0x11, r[9] = 0x22, r[10] = 0x33, r[11] = 0x44;
    r[18] = 0x50, r[19] = 0xA1, r[20] = 0x01;
    r[21] = uint8_t(command >> 24), r[22] = uint8_t(command >> 16), r[23] = uint8_t(command >> 8);
    r[24] = uint8_t(command);
    r[25] = 0x56, r[27] = 0x01;
    r.insert(r.end(), payload.begin(), payload.end());
    // With no payload, the request is 28 bytes and the length is 10.
    sim::putBe16(r.data() + 16, uint16_t(r.size() - 18));
    sim::dovSealBlock(r.data(), r.size());
    return r;
}

Bytes downloadRequest(const std::string &path)
{
    // The payload is the path's length in one byte, followed by the path's bytes.
    Bytes payload{uint8_t(path.size())};
    payload.insert(payload.end(), path.begin(), path.end());
    Bytes r = dovRequest(sim::dovKey(7, 0, 13, 1), payload);
    // Byte 20 changes after dovRequest has already sealed the block, so it is sealed again to
    // cover the changed byte.
    r[20] = 2;
    sim::dovSealBlock(r.data(), r.size());
    return r;
}

uint32_t storedCrc(const Bytes &b)
{
    // The stored CRC is the four bytes 4 to 7, read big-endian.
    return uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
}

bool crcOk(const Bytes &block)
{
    // zlib's CRC-32 from an initial 0, over every byte from offset 8 to the end. It is compared
    // with the stored value.
    return storedCrc(block) == uint32_t(crc32(0, block.data() + 8, uInt(block.size() - 8)));
}

// A test-only command that answers with as many data bytes as the first payload byte times 10.
sim::Answer echoLength(sim::Printer &, const Bytes &rq)
{
    const Bytes p = sim::dovPayload(rq);
    // A payload byte of 3 answers with 30 data bytes. An empty payload answers with none.
    return sim::Answer::dov(rq, 0, Bytes(p.empty() ? 0 : p[0] * 10, 0xAB));
}
// Registered under command bytes 7E 00 00 01, the 0x7E000001 the tests send. 0x7E000002 has no
// handler.
SIM_DOV_COMMAND(0x7E, 0x00, 0x00, 0x01, echoLength);

sim::Answer legacyEcho(sim::Printer &, const Bytes &rq)
{
    // The 7-byte request a5 00 04 50 e0 7e 00 gives 35 body bytes. With the 5-byte packet header
    // that is one 40-byte packet.
    return sim::Answer::legacy(Bytes(rq.size() * 5, 0x5A));
}
// The legacy request carries 0x7E at byte 5, after the 50 E0 bytes.
SIM_LEGACY_SERVICE(0x7E, legacyEcho);

// Drains an answer through the host side as a transport would.
std::vector<Bytes> readAll(sim::Printer &p, size_t maxLen = 65536, int *lastStatus = nullptr)
{
    std::vector<Bytes> out;
    for (;;) {
        // Each call takes at most maxLen bytes. A too-small maxLen makes hostIn fail, as
        // transferFaults shows with -EOVERFLOW.
        sim::InResult r = p.hostIn(maxLen);
        // The loop ends at the first read that is not a completed one with status 0. That status
        // goes to lastStatus, so callers can tell -ETIME from other failures.
        if (r.status != 0 || r.state != sim::InResult::State::Done) {
            if (lastStatus)
                *lastStatus = r.status;
            return out;
        }
        // A completed zero-length read is also collected as an empty entry.
        out.push_back(r.data);
    }
}

} // namespace

class TestModel : public QObject
{
    Q_OBJECT

private slots:
    void crcMatchesStandardCheckValue()
    {
        // CRC-32 check value of "123456789" (IEEE 802.3).
        QCOMPARE(sim::dovCrc(reinterpret_cast<const uint8_t *>("123456789"), 9), 0xCBF43926u);
    }

    void dovAnswerBlocks_data()
    {
        QTest::addColumn<int>("dataLen");
        QTest::addColumn<QList<int>>("blockSizes");
        // The first block carries 29 bytes beyond the data (28 header bytes and the return byte),
        // and later blocks carry 28, with at most 255 per block. So 225 gives 254; 271 gives 226 +
        // 45, that is 255 and 73; 458 gives 226, 227 and 5, that is 255, 255 and 33.
        QTest::newRow("no data") << 0 << QList<int>{29};
        QTest::newRow("one full block") << 225 << QList<int>{254};
        // When the data exactly fills a 255-byte block, an empty transfer follows it.
        QTest::newRow("exactly 255, then an empty transfer") << 226 << QList<int>{255, 0};
        QTest::newRow("two blocks") << 271 << QList<int>{255, 73};
        QTest::newRow("three blocks") << 226 + 227 + 5 << QList<int>{255, 255, 33};
    }
    void dovAnswerBlocks()
    {
        QFETCH(int, dataLen);
        QFETCH(QList<int>, blockSizes);
        Bytes data(dataLen);
        for (int i = 0; i < dataLen; ++i)
            data[i] = uint8_t(i * 7);
        const Bytes rq = dovRequest(0x05000501);
        // Answer::dov is called directly, so no handler takes part and any command will do.
        sim::Answer a = sim::Answer::dov(rq, 0, data);
        QCOMPARE(int(a.transfers.size()), blockSizes.size());
        Bytes joined;
        for (int k = 0; k < blockSizes.size(); ++k) {
            const Bytes &b = a.transfers[k];
            QCOMPARE(int(b.size()), blockSizes[k]);
            // An empty transfer has no header to check.
            if (b.empty())
                continue;
            QVERIFY(crcOk(b));
            QCOMPARE(Bytes(b.begin(), b.begin() + 4), testsupport::hexBytes("4b574652"));
            QCOMPARE(Bytes(b.begin() + 8, b.begin() + 12), testsupport::hexBytes("11223344"));
            QCOMPARE(int(sim::getBe16(b.data() + 16)), int(b.size()) - 18);
            // Byte 18 is 0x71 only when a non-empty block follows. The block before a trailing
            // empty transfer still gets 0x00.
            const bool more = k + 1 < blockSizes.size() && blockSizes[k + 1] > 0;
            QCOMPARE(b[18], uint8_t(more ? 0x71 : 0x00));
            // Byte 28 of the first block is the return code, checked as 0. Later blocks carry data
            // from byte 28.
            const size_t from = k == 0 ? 29 : 28;
            if (k == 0)
                QCOMPARE(b[28], uint8_t(0));
            joined.insert(joined.end(), b.begin() + from, b.end());
        }
        QCOMPARE(joined, data);
    }

    void legacyAnswerPackets()
    {
        Bytes body(125);
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = uint8_t(i);
        const Bytes out = sim::legacyAnswer(body);
        // Each packet of at most 64 bytes has 5 header bytes, so 59 body bytes fit in one. 125 is
        // 59 + 59 + 7: three packets, 140 bytes.
        QCOMPARE(out.size(), size_t(125 + 3 * 5));
        Bytes joined;
        for (size_t at = 0; at < out.size(); at += 64) {
            QCOMPARE(out[at], uint8_t(0xA5));
            const size_t n = std::min<size_t>(64, out.size() - at);
            // The length at bytes 1 and 2 counts the packet minus 3: 61 for a full packet, 9 for
            // the last 12-byte one.
            QCOMPARE(size_t(sim::getBe16(&out[at + 1])), n - 3);
            joined.insert(joined.end(), out.begin() + at + 5, out.begin() + at + n);
        }
        QCOMPARE(joined, body);
    }

    void handlersAreFoundByCommandAndService()
    {
        sim::Printer p(0x2C7E, 172, "S");
        // Only 29 bytes are sent: the 28-byte header and the one payload byte.
        QCOMPARE(p.hostOut(dovRequest(0x7E000001, {3}).data(), 29).status, 0);
        auto blocks = readAll(p);
        QCOMPARE(int(blocks.size()), 1);
        QCOMPARE(blocks[0].size(), size_t(29 + 30));

        const Bytes legacy = testsupport::hexBytes("a5000450e07e00");
        p.hostOut(legacy.data(), legacy.size());
        blocks = readAll(p);
        QCOMPARE(int(blocks.size()), 1);
        QCOMPARE(blocks[0].size(), size_t(35 + 5));

        // Nobody handles this command: no answer, and the read fails at once instead of hanging.
        const Bytes unknown = dovRequest(0x7E000002);
        p.hostOut(unknown.data(), unknown.size());
        int status = 0;
        QVERIFY(readAll(p, 65536, &status).empty());
        QCOMPARE(status, -ETIME);
        // All three requests are recorded, the unanswered one included.
        QCOMPARE(int(p.requests().size()), 3);
        QCOMPARE(p.lastRequest(), unknown);
    }

    void downloadPackets_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("packets");
        // An empty file still yields one packet. 300 bytes in 100-byte chunks give exactly 3, with
        // no trailing empty packet; one more byte adds a fourth.
        QTest::newRow("empty file") << 0 << 100 << 1;
        QTest::newRow("one packet") << 7 << 100 << 1;
        QTest::newRow("exact chunks") << 300 << 100 << 3;
        QTest::newRow("tail") << 301 << 100 << 4;
    }
    void downloadPackets()
    {
        QFETCH(int, fileSize);
        QFETCH(int, chunk);
        QFETCH(int, packets);
        sim::Printer p(0x2C7E, 172, "S");
        p.setDownloadChunk(size_t(chunk));
        p.putGeneratedFile("/logs/print.log.lz5", size_t(fileSize), [](size_t i) { return uint8_t(i * 13); });
        const Bytes rq = downloadRequest("/logs/print.log.lz5");
        p.hostOut(rq.data(), rq.size());
        const auto got = readAll(p);
        QCOMPARE(int(got.size()), packets);
        Bytes file;
        for (size_t k = 0; k < got.size(); ++k) {
            const Bytes &b = got[k];
            // Download packets use 0x51 on the last packet and 0x71 before it, not the 0x00 of
            // ordinary answers.
            QCOMPARE(b[18], uint8_t(k + 1 == got.size() ? 0x51 : 0x71));
            // The chunk length is little-endian at bytes 29 and 30, and the chunk itself starts at
            // 33.
            const size_t len = size_t(b[29] | b[30] << 8);
            QCOMPARE(b.size(), 33 + len);
            file.insert(file.end(), b.begin() + 33, b.end());
        }
        QCOMPARE(int(file.size()), fileSize);
        for (int i = 0; i < fileSize; ++i)
            QCOMPARE(file[i], uint8_t(i * 13));
    }

    void faultsSpoilTheAnswer_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("bad crc") << 0;
        QTest::newRow("bad serial") << 1;
        QTest::newRow("oversized length") << 2;
    }
    void faultsSpoilTheAnswer()
    {
        QFETCH(int, which);
        sim::Printer p(0x2C7E, 172, "S");
        if (which == 0)
            p.faults().badCrc = true;
        if (which == 1)
            p.faults().badSerial = true;
        if (which == 2)
            p.faults().oversizedLength = true;
        const Bytes rq = dovRequest(0x7E000001, {1});
        p.hostOut(rq.data(), rq.size());
        const auto got = readAll(p);
        QCOMPARE(int(got.size()), 1);
        const Bytes &b = got[0];
        // Each row sets one fault and checks that only its own field is spoiled: CRC, serial or
        // length. The other two stay correct.
        QCOMPARE(crcOk(b), which != 0);
        QCOMPARE(Bytes(b.begin() + 8, b.begin() + 12) == testsupport::hexBytes("11223344"), which != 1);
        QCOMPARE(int(sim::getBe16(b.data() + 16)) == int(b.size()) - 18, which != 2);
    }

    void transferFaults()
    {
        sim::Printer p(0x2C7E, 172, "S");
        // Ten-byte chunks of a 100-byte file make ten packets. The cut stops delivery after three,
        // and the next read fails with -ETIME.
        p.setDownloadChunk(10);
        p.putFile("/f", Bytes(100, 1));
        const Bytes rq = downloadRequest("/f");

        p.faults().cutAfterTransfers = 3;
        p.hostOut(rq.data(), rq.size());
        int status = 0;
        QCOMPARE(int(readAll(p, 65536, &status).size()), 3);
        QCOMPARE(status, -ETIME);

        p.clearFaults();
        p.hostOut(rq.data(), rq.size());
        QCOMPARE(p.hostIn(20).status, -EOVERFLOW); // a 43-byte packet does not fit a 20-byte read

        p.faults().write = sim::Faults::Write::Short;
        // A short write accepts half of the request.
        QCOMPARE(p.hostOut(rq.data(), rq.size()).accepted, rq.size() / 2);
        p.faults().write = sim::Faults::Write::Fail;
        QCOMPARE(p.hostOut(rq.data(), rq.size()).status, -EPIPE);
        p.clearFaults();
        p.faults().reply = sim::Faults::Reply::Fail;
        p.hostOut(rq.data(), rq.size());
        // With Reply::Fail the write goes through and the read fails. With Silent the read stays
        // pending.
        QCOMPARE(p.hostIn(65536).status, -EPIPE);
        p.faults().reply = sim::Faults::Reply::Silent;
        p.hostOut(rq.data(), rq.size());
        QVERIFY(p.hostIn(65536).state == sim::InResult::State::Pending);

        p.clearFaults();
        p.faults().vanish = sim::Faults::Vanish::OnIn;
        p.hostOut(rq.data(), rq.size());
        QCOMPARE(p.hostIn(65536).status, -ENODEV);
        p.clearFaults();
        // clearFaults does not undo a vanish. Only replug makes writes succeed again.
        QVERIFY(p.vanished());
        QCOMPARE(p.hostOut(rq.data(), rq.size()).status, -ENODEV);
        p.replug();
        QCOMPARE(p.hostOut(rq.data(), rq.size()).status, 0);
    }

    void claimNeedsTheDriverDetached()
    {
        sim::Printer p(0x2C7E, 172, "S");
        // Claiming fails while the driver is bound. The order needed is detach, then claim, and
        // release before attaching again.
        QCOMPARE(p.hostClaim(), -EBUSY);
        QCOMPARE(p.hostDetachDriver(), 0);
        QCOMPARE(p.hostClaim(), 0);
        QCOMPARE(p.hostAttachDriver(), -EBUSY); // not while claimed
        QCOMPARE(p.hostRelease(), 0);
        QCOMPARE(p.hostAttachDriver(), 0);
        QVERIFY(p.driverBound());
        QCOMPARE(p.detachCount(), 1);
        QCOMPARE(p.attachCount(), 1);

        p.faults().refuseClaim = true;
        // refuseClaim makes the claim fail even with the driver detached.
        QCOMPARE(p.hostDetachDriver(), 0);
        QCOMPARE(p.hostClaim(), -EBUSY);
    }

    void descriptorsDescribeTheShape()
    {
        sim::UsbShape shape;
        shape.interfaces[0].endpoints = {{0x02}, {0x83}, {0x84, 3}};
        const Bytes d = sim::usbDescriptors(0x2C7E, 0xAC, shape);
        // Standard USB sizes: an 18-byte device descriptor, 9-byte configuration and interface
        // descriptors, and a 7-byte descriptor per endpoint, 57 bytes in all.
        QCOMPARE(d.size(), size_t(18 + 9 + 9 + 3 * 7));
        // idVendor and idProduct are little-endian at device offsets 8 to 11: 0x2C7E gives 7e 2c,
        // and 0xAC gives ac 00.
        QCOMPARE(Bytes(d.begin() + 8, d.begin() + 12), testsupport::hexBytes("7e2cac00"));
        // wTotalLength of the configuration is 48: everything but the device descriptor.
        QCOMPARE(int(d[18 + 2] | d[18 + 3] << 8), 9 + 9 + 3 * 7);
        // Offset 5 of the interface descriptor is bInterfaceClass, and 7 is the USB printer class.
        QCOMPARE(d[18 + 9 + 5], uint8_t(7));
        // Offset 2 of the first endpoint descriptor is its address, 0x02 as given in the shape.
        QCOMPARE(d[18 + 9 + 9 + 2], uint8_t(0x02));
    }
};

QTEST_APPLESS_MAIN(TestModel)
#include "tst_model.moc"
