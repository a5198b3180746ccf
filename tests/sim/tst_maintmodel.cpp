// The simulated printer's maintenance service and network security protection, without any transport.
#include "sim/cmd_cleanalign.h"
#include "sim/cmd_netsec.h"
#include "sim/commands.h"
#include "sim/printer.h"
#include "tests/support/hexbytes.h"

#include <QtTest>

using sim::Bytes;

namespace {

// A DOV request with serial 01 02 03 04, the given command bytes and payload.
Bytes dovRequest(uint32_t command, const Bytes &payload)
{
    // The request is a 28-byte header followed by the payload. Header fields that are not set
    // below stay zero.
    Bytes r(28 + payload.size(), 0);
    std::copy(payload.begin(), payload.end(), r.begin() + 28);
    r[0] = 'K', r[1] = 'W', r[2] = 'F', r[3] = 'R';
    // The serial sits at bytes 8 to 11.
    r[8] = 1, r[9] = 2, r[10] = 3, r[11] = 4;
    r[18] = 0x50, r[19] = 0xA1, r[20] = 0x01;
    // The 32-bit command fills bytes 21 to 24, most significant byte first.
    r[21] = uint8_t(command >> 24), r[22] = uint8_t(command >> 16), r[23] = uint8_t(command >> 8);
    r[24] = uint8_t(command);
    r[25] = 0x56, r[27] = 0x01;
    // The length field at 16 counts every byte after the first 18. A one-byte payload gives a
    // 29-byte request and a length of 11. Sealing comes last, once every field, the length
    // included, is in place.
    sim::putBe16(r.data() + 16, uint16_t(r.size() - 18));
    sim::dovSealBlock(r.data(), r.size());
    return r;
}

// Reads and writes of the protection state differ only in the last argument. The test treats 1 as
// the read and 2 as the write.
const uint32_t c_read = sim::dovKey(5, 0, 11, 1);
const uint32_t c_write = sim::dovKey(5, 0, 11, 2);

} // namespace

// QTest::addColumn needs a registered metatype, so Job can only be a data column after this
// declaration.
Q_DECLARE_METATYPE(sim::MaintState::Job)

class TestMaintModel : public QObject
{
    Q_OBJECT

private slots:
    // The third byte counts the bytes after the three-byte header: "50 E0 2E 02 01 01 01" is 7.
    // Rows differ only in the body after "01 01". The trailing-byte row shows that a cleaning body
    // with one extra byte is recorded as Unknown and gets no answer.
    void maintenanceJobs_data()
    {
        using Job = sim::MaintState::Job;
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<sim::MaintState::Job>("job");
        QTest::addColumn<bool>("answered");
        QTest::newRow("cleaning") << QByteArray("A5 00 07 50 E0 2E 02 01 01 01") << Job::Clean << true;
        QTest::newRow("repeat") << QByteArray("A5 00 08 50 E0 2E 02 01 01 12 02") << Job::ReClean << true;
        QTest::newRow("page") << QByteArray("A5 00 07 50 E0 2E 02 01 01 43") << Job::AlignmentPage << true;
        QTest::newRow("unknown body") << QByteArray("A5 00 07 50 E0 2E 02 01 01 44") << Job::Unknown << false;
        QTest::newRow("cleaning with a trailing byte")
            << QByteArray("A5 00 08 50 E0 2E 02 01 01 01 00") << Job::Unknown << false;
    }
    void maintenanceJobs()
    {
        QFETCH(QByteArray, request);
        QFETCH(sim::MaintState::Job, job);
        QFETCH(bool, answered);
        // A fresh printer per row, so the job list holds exactly the one job from this request.
        sim::Printer p(0x2C7E, 0xA5, "S");
        // answerFor drives the model directly. An unrecognised body is still recorded, as
        // Job::Unknown.
        const sim::Answer a = p.answerFor(testsupport::hexBytes(request.constData()));
        const sim::MaintState &s = p.state<sim::MaintState>();
        QCOMPARE(s.jobs.size(), size_t(1));
        QCOMPARE(s.jobs.front(), job);
        QCOMPARE(a.transfers.size(), size_t(answered ? 1 : 0));
        if (answered) // one legacy packet: header, then service, operation and status 0
            QCOMPARE(QByteArray::fromRawData(reinterpret_cast<const char *>(a.transfers.front().data()),
                                             int(a.transfers.front().size()))
                         .toHex(' '),
                     QByteArray("a5 00 05 50 e0 2e 02 00"));
    }

    void alignmentValuesDecoded()
    {
        sim::Printer p(0x2C7E, 0xA5, "S");
        // The length 0x24 is 36: eight bytes of service and operation, then seven 4-byte
        // big-endian signed words.
        p.answerFor(testsupport::hexBytes("A5 00 24 50 E0 2E 11 00 00 00 0D"
                                          "FFFFFFD0 00000030 FFFFFFF8 00000000 00000008 00000028 FFFFF400"));
        const sim::MaintState &s = p.state<sim::MaintState>();
        QCOMPARE(s.alignmentCount, 1);
        QCOMPARE(s.jobs.back(), sim::MaintState::Job::AlignmentValues);
        // The first six words are eight times their expected value; for example, 0xFFFFFFD0 is -48
        // and gives -6. The seventh, 0xFFFFF400 (-3072), still yields -6 rather than -384.
        const std::array<int, 7> expected{-6, 6, -1, 0, 1, 5, -6};
        QCOMPARE(s.alignment, expected);
    }

    void protectionStateKept()
    {
        sim::Printer p(0x2C7E, 0, "S");
        // This is a reference into the printer's own state, so changing writeResult or
        // writeAnswerRaw below affects the next request.
        auto &s = p.state<sim::NetSecState>();
        // Returns the state byte only from a 30-byte answer whose status byte 28 is 0. Otherwise
        // it returns -1, so a failed read cannot pass for state 0.
        auto readState = [&p] {
            const sim::Answer a = p.answerFor(dovRequest(c_read, {0}));
            const Bytes &b = a.transfers.front();
            return b.size() == 30 && b[28] == 0 ? int(b[29]) : -1;
        };
        // A new printer reports protection off.
        QCOMPARE(readState(), 0);

        const sim::Answer on = p.answerFor(dovRequest(c_write, {1}));
        // A successful write is answered with 29 bytes: the header and the status byte, with no
        // data.
        QCOMPARE(on.transfers.front().size(), size_t(29));
        QCOMPARE(on.transfers.front()[28], uint8_t(0));
        QCOMPARE(readState(), 1);

        s.writeResult = 0x05; // refused: answered with the result byte, state unchanged
        const sim::Answer refused = p.answerFor(dovRequest(c_write, {0}));
        QCOMPARE(refused.transfers.front()[28], uint8_t(0x05));
        QCOMPARE(readState(), 1);
        // Both writes are counted, the refused one included. lastWritten takes the refused value
        // even though the state stays 1.
        QCOMPARE(s.writes, 2);
        QCOMPARE(s.lastWritten, 0);

        s.writeResult = 0;
        // The raw answer replaces the reply byte for byte, yet the write still takes effect, as
        // the state read back as 0 shows.
        s.writeAnswerRaw = Bytes(28, 0x4B);
        const sim::Answer raw = p.answerFor(dovRequest(c_write, {0}));
        QCOMPARE(raw.transfers.front(), Bytes(28, 0x4B));
        QCOMPARE(readState(), 0);
    }

    void readWithoutData()
    {
        sim::Printer p(0x2C7E, 0, "S");
        p.state<sim::NetSecState>().readWithoutData = true;
        const sim::Answer a = p.answerFor(dovRequest(c_read, {0}));
        // The answer is 29 bytes with length 11 (29 - 18): the status byte is present but the
        // state byte is not. readState would give -1 here.
        QCOMPARE(a.transfers.front().size(), size_t(29));
        QCOMPARE(sim::getBe16(a.transfers.front().data() + 16), uint16_t(11));
    }
};

QTEST_APPLESS_MAIN(TestMaintModel)
#include "tst_maintmodel.moc"
