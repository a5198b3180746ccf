/*
 * Tests the DOV request builder (CCmd) and answer checker (CParse) against hand-built frames and a
 * bitwise CRC that is independent of the one under test. Each request test calls GenerateCmd, may
 * add a protocol type, data or a path, then calls SetCmdLength before SetCmdCRC and inspects the
 * buffer. Answer tests build frames with answerTo and nextBlock, lay out the blocks with
 * placeBlocks, copy them into CParse's receive buffer with load, and pass them through CheckResult
 * before GetData. Complaints and rejections are read back from the diagnostic log, which init
 * points at a fresh prefix. Standard output is captured to show that nothing is printed there.
 */
#include "core/UtilLog.h"
#include "device/dov.h"
#include "tests/support/testprefix.h"

#include <QtTest>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <unistd.h>

namespace {

// Bitwise CRC-32 (reflected 0xEDB88320), independent of the table-driven one under test.
quint32 referenceCrc(const QByteArray &bytes)
{
    // The register starts at all ones and is inverted at the end, so an empty input yields 0,
    // which is the "empty" row of crc_data.
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // The CRC is reflected, so each byte enters at the low end of the register and bits leave
        // from bit 0.
        crc ^= static_cast<unsigned char>(c);
        // For each bit, 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise.
        // The polynomial is therefore XORed in only after a set bit is shifted out, and no branch
        // is needed.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Big-endian: the most significant byte comes first. For example, 0xCBF43926 becomes CB F4 39 26,
// which is the order the frames and GetCRC use.
QByteArray be32(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// Writes only the low 16 bits, high byte first. For example, 0xFFFF becomes FF FF and 300 becomes
// 01 2C. The frame must already hold at least at + 2 bytes.
void putBE16(QByteArray &frame, int at, int value)
{
    frame[at] = char(value >> 8);
    frame[at + 1] = char(value);
}

QByteArray frameOf(const DOV::CCmd &cmd)
{
    // Takes exactly m_nLength bytes, so the result is the frame as it would be sent. This is zero
    // bytes until SetCmdLength has run.
    return QByteArray(reinterpret_cast<const char *>(cmd.m_pBuffer), int(cmd.m_nLength));
}

// Recomputes bytes 4..7 of an answer: CRC of bytes 8 up to the end of the first block.
void fixCrc(QByteArray &answer)
{
    // The CRC covers only the first block, which is at most bytes 8..254. For a 40-byte answer it
    // covers mid(8, 32); for a multi-block answer, later blocks never enter it.
    const int end = qMin(answer.size(), 255);
    answer.replace(4, 4, be32(referenceCrc(answer.mid(8, end - 8))));
}

// A single-block answer to cmd: header, return value at 28, data from 29, correct CRC.
QByteArray answerTo(const DOV::CCmd &cmd, const QByteArray &data, char type = 0, char ret = 0)
{
    // 28 header bytes plus the return-value byte at 28, the smallest answer CheckResult accepts.
    QByteArray a(29, '\0');
    a.replace(0, 4, "KWFR");
    // The serial is copied from the command so that the serial check passes.
    a.replace(8, 4, QByteArray(reinterpret_cast<const char *>(cmd.m_szSN), 4));
    // The type byte at 18 is where 0x71 marks that further blocks follow (see multiBlock_data).
    a[18] = type;
    a[28] = ret;
    a += data;
    // The length counts from byte 18 to the end. With no data that is 29 - 18 = 11; with 226 data
    // bytes the answer is 255 bytes and the field is 237.
    putBE16(a, 16, a.size() - 18);
    // The CRC is set last because it covers the serial, length, type and return value.
    fixCrc(a);
    return a;
}

// Block k >= 1 of a long answer: 28-byte header (length at +16, type at +18), data from +28.
QByteArray nextBlock(const QByteArray &data, char type)
{
    // Later blocks carry no magic, serial, CRC or return-value byte; only the length and type are
    // set. With 16 data bytes the block is 44 bytes and its field is 44 - 18 = 26.
    QByteArray b(28, '\0');
    b[18] = type;
    b += data;
    putBE16(b, 16, b.size() - 18);
    return b;
}

// Each byte is (7i + seed) mod 256, so blocks built with different seeds can be told apart once
// they are concatenated.
QByteArray pattern(int n, int seed)
{
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// Blocks placed at multiples of 256, as the receive loop leaves them.
QByteArray placeBlocks(const QList<QByteArray> &blocks)
{
    // Block k starts at offset 256k. A 255-byte first block gets one zero pad byte, and an empty
    // last block just pads the answer to 256 bytes.
    QByteArray out;
    for (int k = 0; k < blocks.size(); ++k) {
        if (k > 0)
            out.append(QByteArray(256 * k - out.size(), '\0'));
        out += blocks[k];
    }
    return out;
}

void load(DOV::CParse &parse, const QByteArray &answer)
{
    // The answer must fit in m_nSize. Bytes past the answer keep whatever the buffer held before.
    QVERIFY(size_t(answer.size()) <= parse.m_nSize);
    memcpy(parse.m_pRecvBuf, answer.constData(), size_t(answer.size()));
}

QByteArray dataOf(unsigned char *data, size_t len)
{
    // Copies len bytes from the pointer GetData returned, so the comparison does not depend on
    // that pointer staying valid.
    return QByteArray(reinterpret_cast<const char *>(data), int(len));
}

// Collects what the code under test prints to standard output.
class StdoutCapture
{
public:
    // The XXXXXX suffix lets QTemporaryFile choose a unique name.
    StdoutCapture() : m_file(QDir::tempPath() + QStringLiteral("/dov-stdout-XXXXXX"))
    {
        // If the file cannot be opened, m_saved stays -1: ready() reports false and restore does
        // nothing.
        if (!m_file.open())
            return;
        // Both the C++ and C buffers are flushed so that output written before the capture does
        // not end up in the file.
        std::cout.flush();
        fflush(stdout);
        // The duplicate keeps the real standard output so restore can put it back.
        m_saved = dup(STDOUT_FILENO);
        // Redirecting descriptor 1 catches printf and std::cout alike.
        dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }
    bool ready() const { return m_saved >= 0; }
    QByteArray text()
    {
        // Restoring first flushes anything still buffered into the file. The capture is then read
        // from its start, and calling text() again is harmless because restore runs only once.
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        // A negative m_saved means the output was never redirected or has already been put back.
        if (m_saved < 0)
            return;
        // Flushing before switching back keeps late output in the capture rather than on the
        // terminal.
        std::cout.flush();
        fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        // Marks the capture as restored so the destructor does not undo it a second time.
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

QByteArray readLog()
{
    // Returns empty when the log file cannot be opened, so "expect an empty log" also passes when
    // nothing was logged at all.
    QFile file(CurrentLogFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The frame builder's complaints go to the diagnostic log, one entry each, never to standard output (where the
// command-line tool's JSON goes).
void checkComplaints(StdoutCapture &out, const QByteArray &expected)
{
    QCOMPARE(out.text(), QByteArray());
    const QByteArray log = readLog();
    // Comparing counts catches both a missing complaint and an extra or repeated one. The
    // following loop only checks that each expected line is present.
    QCOMPARE(log.count("Buffer size is too small"), expected.count("Buffer size is too small"));
    for (const QByteArray &line : expected.split('\n'))
        QVERIFY2(log.contains(line), line.constData());
}

} // namespace

// DOV request frames and answer checking.
class TestDov : public QObject
{
    Q_OBJECT

private slots:
    // Every test writes the diagnostic log to a fresh prefix so it can read back what was logged.
    void init()
    {
        // A fresh prefix means readLog() sees only what the current test logged.
        testsupport::freshInstallPrefix();
        SetLogEnable(true);
    }
    void cleanup() { SetLogEnable(false); }

    void crc_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray::fromHex("352441C2");
        // "123456789" gives the standard CRC-32 check value, so the table-driven code is pinned to
        // the usual parameters.
        QTest::newRow("check value") << QByteArray("123456789") << QByteArray::fromHex("CBF43926");
        QTest::newRow("empty") << QByteArray() << QByteArray::fromHex("00000000");
        // Longer input is checked against the bitwise reference rather than a fixed constant.
        QTest::newRow("1000 bytes") << pattern(1000, 3) << be32(referenceCrc(pattern(1000, 3)));
    }
    void crc()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // Prefilled with 0xAA so that any output byte GetCRC fails to write shows up as a
        // mismatch.
        unsigned char out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        // GetCRC stores its result high byte first, as the be32 comparison shows.
        DOV::GetCRC(reinterpret_cast<unsigned char *>(input.data()), size_t(input.size()), out);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 4), expected);
    }

    void requestLayout_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("lengthField");
        // The length field is the frame length minus 18: 28 gives 0x000A, 31 gives 0x000D and 33
        // gives 0x000F.
        QTest::newRow("no payload") << QByteArray() << 28 << QByteArray::fromHex("000A");
        QTest::newRow("3-byte payload") << QByteArray::fromHex("010203") << 31 << QByteArray::fromHex("000D");
        QTest::newRow("payload in two calls") << QByteArray::fromHex("0A0B0C0D0E") << 33 << QByteArray::fromHex("000F");
    }
    void requestLayout()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, length);
        QFETCH(QByteArray, lengthField);

        // The serial is checked against the clock, so it is bracketed by readings taken before and
        // after GenerateCmd.
        const quint32 before = quint32(time(nullptr));
        DOV::CCmd cmd(256);
        QVERIFY(cmd.GenerateCmd(0x05, 0x00, 0x03, 0x01));
        const quint32 after = quint32(time(nullptr));
        // The five-byte row splits its payload into 2 + 3 bytes to show that SetCmdData appends.
        // Other rows pass everything in the first call and nothing in the second.
        const int half = payload.size() > 3 ? 2 : payload.size();
        cmd.SetCmdData(reinterpret_cast<const unsigned char *>(payload.constData()), size_t(half));
        cmd.SetCmdData(reinterpret_cast<const unsigned char *>(payload.constData()) + half,
                       size_t(payload.size() - half));
        // The length goes in before the CRC because the CRC covers the length field at 16.
        cmd.SetCmdLength();
        cmd.SetCmdCRC();

        QCOMPARE(cmd.m_nLength, size_t(length));
        const QByteArray frame = frameOf(cmd);
        QCOMPARE(frame.left(4), QByteArray("KWFR"));
        QCOMPARE(frame.mid(4, 4), be32(referenceCrc(frame.mid(8))));
        const QByteArray sn = frame.mid(8, 4);
        QCOMPARE(sn, QByteArray(reinterpret_cast<const char *>(cmd.m_szSN), 4));
        // The serial is read big-endian, the same order be32 uses.
        const quint32 serial = (quint32(quint8(sn[0])) << 24) | (quint32(quint8(sn[1])) << 16) |
                               (quint32(quint8(sn[2])) << 8) | quint32(quint8(sn[3]));
        QVERIFY(serial >= before && serial <= after);
        QCOMPARE(frame.mid(12, 4), QByteArray(4, '\0'));
        QCOMPARE(frame.mid(16, 2), lengthField);
        // The four GenerateCmd arguments appear at bytes 21..24 (05 00 03 01), and byte 20 holds
        // 01 when no protocol type is set.
        QCOMPARE(frame.mid(18, 10), QByteArray::fromHex("50A10105000301560001"));
        QCOMPARE(frame.mid(28), payload);
        // A well-formed request logs nothing.
        QCOMPARE(readLog(), QByteArray());
    }

    void payloadThatDoesNotFitIsDropped()
    {
        // 32 bytes leave room for exactly 4 data bytes after the 28-byte header.
        DOV::CCmd cmd(32);
        QVERIFY(cmd.GenerateCmd(1, 0, 5, 1));
        const unsigned char four[4] = {1, 2, 3, 4};
        cmd.SetCmdData(four, 4);
        QCOMPARE(cmd.m_nPos, size_t(32));
        // Once the buffer is full, both a one-byte write and a length of size_t(-1) are refused
        // whole. The position does not move, so the size check did not wrap around.
        cmd.SetCmdData(four, 1);
        cmd.SetCmdData(four, size_t(-1));
        QCOMPARE(cmd.m_nPos, size_t(32));
        cmd.SetCmdLength();
        // Refused data leaves no partial bytes in the frame.
        QCOMPARE(frameOf(cmd).mid(28), QByteArray::fromHex("01020304"));
    }

    void pathCommands_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("withLengthByte");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QByteArray>("printed");

        // The length byte 0x13 is 19, the number of characters in the path.
        QTest::newRow("log file path") << 256 << QByteArray("/logs/print.log.lz5") << true
                                       << QByteArray("\x13/logs/print.log.lz5") << QByteArray();
        // 28 + 1 + 11 = 40 fills the buffer exactly.
        QTest::newRow("path fills the buffer")
            << 40 << QByteArray("/abcdefghij") << true << QByteArray("\x0B/abcdefghij") << QByteArray();
        // An empty path still writes a length byte of 0.
        QTest::newRow("empty path") << 30 << QByteArray() << true << QByteArray(1, '\0') << QByteArray();
        // Twelve characters would need 41 bytes: the length byte 0x0C is still written, but the
        // path is refused.
        QTest::newRow("path one byte too long") << 40 << QByteArray("/abcdefghijk") << true << QByteArray("\x0C")
                                                << QByteArray("Buffer size is too small to store the file path!\n");
        // With capacity 28 there is no byte 28 (the 29th), so neither the length nor the path can
        // be written.
        QTest::newRow("no room for the length byte")
            << 28 << QByteArray("abc") << true << QByteArray()
            << QByteArray("Buffer size is too small to modify the 29th byte!\n"
                          "Buffer size is too small to store the file path!\n");
        // The path always lands at 29 on: with no length byte written, a path that would end one past
        // the buffer is refused although the write position alone would allow it.
        QTest::newRow("path at the edge without length byte")
            << 31 << QByteArray("abc") << false << QByteArray()
            << QByteArray("Buffer size is too small to store the file path!\n");
    }
    void pathCommands()
    {
        QFETCH(int, capacity);
        QFETCH(QByteArray, path);
        QFETCH(bool, withLengthByte);
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, printed);

        DOV::CCmd cmd{size_t(capacity)};
        QVERIFY(cmd.GenerateCmd(0x07, 0x00, 0x0D, 0x01));
        // Capture starts after GenerateCmd, so only complaints from the later steps are checked.
        StdoutCapture out;
        QVERIFY(out.ready());
        cmd.SetCmdProtocolType(0x02);
        if (withLengthByte)
            cmd.SetCmdPathLength(path.toStdString());
        cmd.SetCmdPath(path.toStdString());
        cmd.SetCmdLength();
        cmd.SetCmdCRC();
        checkComplaints(out, printed);

        const QByteArray frame = frameOf(cmd);
        // The frame is only the header plus whatever was accepted; a refused path adds nothing.
        QCOMPARE(frame.size(), 28 + tail.size());
        QCOMPARE(frame.mid(28), tail);
        // SetCmdProtocolType writes byte 20.
        QCOMPARE(quint8(frame[20]), quint8(0x02));
        // The expected field is the length minus 18 in four hex digits. For the log path, 48 - 18
        // = 30 gives "001e".
        QCOMPARE(frame.mid(16, 2),
                 QByteArray::fromHex(QByteArray::number(frame.size() - 18, 16).rightJustified(4, '0')));
        QCOMPARE(frame.mid(4, 4), be32(referenceCrc(frame.mid(8))));
    }

    void capacityBelowHeader_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QByteArray>("printed");
        // At 0 and 20, byte 20 (the 21st) does not exist, so both SetCmdProtocolType and
        // SetCmdPathLength complain.
        QTest::newRow("0") << 0
                           << QByteArray("Buffer size is too small to modify the 21st byte!\n"
                                         "Buffer size is too small to modify the 29th byte!\n");
        QTest::newRow("20") << 20
                            << QByteArray("Buffer size is too small to modify the 21st byte!\n"
                                          "Buffer size is too small to modify the 29th byte!\n");
        // At 27, byte 20 would fit, so only the path length complains. The complaints follow the
        // capacity, not whether a buffer exists.
        QTest::newRow("27") << 27 << QByteArray("Buffer size is too small to modify the 29th byte!\n");
    }
    void capacityBelowHeader()
    {
        QFETCH(int, capacity);
        QFETCH(QByteArray, printed);
        DOV::CCmd cmd{size_t(capacity)};
        // GenerateCmd refuses any capacity below 28 and leaves the buffer null, the position at 0
        // and the serial at zero.
        QVERIFY(!cmd.GenerateCmd(5, 0, 3, 1));
        QVERIFY(cmd.m_pBuffer == nullptr);
        QCOMPARE(cmd.m_nPos, size_t(0));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(cmd.m_szSN), 4), QByteArray(4, '\0'));

        // Every later step stays harmless and leaves nothing to send.
        StdoutCapture out;
        QVERIFY(out.ready());
        const unsigned char byte = 1;
        cmd.SetCmdProtocolType(2);
        cmd.SetCmdData(&byte, 1);
        cmd.SetCmdPathLength("p");
        cmd.SetCmdLength();
        cmd.SetCmdCRC();
        checkComplaints(out, printed);
        QVERIFY(cmd.m_pBuffer == nullptr);
        QCOMPARE(cmd.m_nLength, size_t(0));

        // 28 is the smallest capacity accepted, giving a header-only frame of 28 bytes.
        DOV::CCmd exact(28);
        QVERIFY(exact.GenerateCmd(5, 0, 3, 1));
        exact.SetCmdLength();
        QCOMPARE(exact.m_nLength, size_t(28));
    }

    void secondGenerateStartsOver()
    {
        DOV::CCmd cmd(64);
        QVERIFY(cmd.GenerateCmd(5, 0, 4, 2));
        const QByteArray data = pattern(30, 1);
        cmd.SetCmdData(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        cmd.SetCmdProtocolType(2);
        cmd.SetCmdLength();
        cmd.SetCmdCRC();
        // 28 header bytes plus 30 data bytes.
        QCOMPARE(cmd.m_nLength, size_t(58));

        // Regenerating resets the position to 28, the length to 0 and the CRC bytes to zero.
        QVERIFY(cmd.GenerateCmd(1, 0, 5, 1));
        QCOMPARE(cmd.m_nPos, size_t(28));
        QCOMPARE(cmd.m_nLength, size_t(0));
        const QByteArray whole(reinterpret_cast<const char *>(cmd.m_pBuffer), 64);
        QCOMPARE(whole.mid(4, 4), QByteArray(4, '\0'));
        // The length field is zero, byte 20 is back at 01 after being 02, and bytes 21..24 hold
        // the new arguments.
        QCOMPARE(whole.mid(16, 12), QByteArray::fromHex("000050A10101000501560001"));
        // The old payload is zeroed rather than left behind.
        QCOMPARE(whole.mid(28), QByteArray(36, '\0'));
        cmd.SetCmdLength();
        QCOMPARE(cmd.m_nLength, size_t(28));
    }

    void acceptedAnswers_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("hasData");
        QTest::newRow("29 bytes, no data") << QByteArray() << false;
        QTest::newRow("one data byte") << QByteArray("\x02", 1) << true;
        // 29 + 226 = 255 bytes, the largest single block.
        QTest::newRow("226 data bytes (full block)") << pattern(226, 9) << true;
    }
    void acceptedAnswers()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, hasData);
        DOV::CCmd cmd(256);
        QVERIFY(cmd.GenerateCmd(5, 0, 3, 1));
        DOV::CParse parse(cmd, 256);
        const QByteArray answer = answerTo(cmd, data);
        load(parse, answer);
        QVERIFY(parse.CheckResult(size_t(answer.size())));
        QCOMPARE(parse.m_nLen, size_t(answer.size()));
        // Junk values show that GetData always overwrites len, setting it to 0 when there is no
        // data. The pointer is read only when data is expected.
        unsigned char *out = reinterpret_cast<unsigned char *>(1);
        size_t len = 99;
        QCOMPARE(parse.GetData(out, len), hasData);
        QCOMPARE(len, size_t(data.size()));
        if (hasData)
            QCOMPARE(dataOf(out, len), data);
        QCOMPARE(readLog(), QByteArray());
    }

    void rejectedAnswers_data()
    {
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<int>("corruptAt");
        QTest::addColumn<QByteArray>("logText");
        // corruptAt: byte flipped after the CRC was set (-1: none)
        QTest::newRow("28 bytes") << 28 << 256 << -1 << QByteArray("Invalid memory or memory size.");
        // The count received exceeds the 39-byte buffer.
        QTest::newRow("count beyond buffer") << 40 << 39 << -1 << QByteArray("Invalid memory or memory size.");
        // Flips a magic byte. Since corruptAt is below 8 the CRC is left as built, yet the header
        // error is the one reported.
        QTest::newRow("bad magic") << 40 << 256 << 2 << QByteArray("Invalid header of the frame.");
        // Flips a byte inside the CRC field.
        QTest::newRow("bad CRC byte") << 40 << 256 << 5 << QByteArray("CRC is incorrect.");
        // Changed data with the CRC left alone is caught by the CRC check.
        QTest::newRow("data changed") << 40 << 256 << 35 << QByteArray("CRC is incorrect.");
        // Byte 11 is the last serial byte.
        QTest::newRow("bad serial") << 40 << 256 << 11 << QByteArray("SN is incorrect.");
        // The return value goes from 0 to 1.
        QTest::newRow("return value 1") << 40 << 256 << 28 << QByteArray("return value is NOT 0!");
    }
    void rejectedAnswers()
    {
        QFETCH(int, received);
        QFETCH(int, bufferSize);
        QFETCH(int, corruptAt);
        QFETCH(QByteArray, logText);

        DOV::CCmd cmd(256);
        QVERIFY(cmd.GenerateCmd(5, 0, 3, 1));
        DOV::CParse parse(cmd, size_t(bufferSize));
        // The data size is received - 29 so the answer is exactly received bytes long. For 28 the
        // data is empty and truncate cuts the 29-byte answer to 28.
        QByteArray answer = answerTo(cmd, pattern(qMax(0, received - 29), 4));
        answer.truncate(received);
        if (corruptAt >= 0) {
            answer[corruptAt] = char(answer[corruptAt] ^ 0x01);
            // Serial and return value are covered by the CRC: keep it right so the later check is reached.
            if (corruptAt >= 8 && corruptAt != 35)
                fixCrc(answer);
        }
        // Only what fits is copied: in "count beyond buffer" 39 bytes arrive while 40 are claimed.
        memcpy(parse.m_pRecvBuf, answer.constData(), size_t(qMin(answer.size(), bufferSize)));
        QVERIFY(!parse.CheckResult(size_t(received)));

        const QByteArray log = readLog();
        // Exactly one log entry: CheckResult stops at the first failed check.
        QCOMPARE(log.count('\n'), 1);
        QVERIFY2(log.endsWith(") " + logText + "\n"), log.constData());
        QVERIFY2(log.contains("CheckResult"), log.constData());
    }

    void singleBlockLengthField_data()
    {
        QTest::addColumn<int>("dataBytes");
        QTest::addColumn<int>("lengthField");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("expectedLen");
        QTest::newRow("exact") << 20 << 31 << true << 20;
        QTest::newRow("shorter than arrived") << 20 << 21 << true << 10;
        QTest::newRow("one more than arrived") << 20 << 32 << false << 0;
        QTest::newRow("far more than arrived") << 20 << 0xFFFF << false << 0;
        QTest::newRow("header only") << 20 << 11 << false << 0;
        QTest::newRow("less than the header") << 20 << 5 << false << 0;
        QTest::newRow("zero") << 20 << 0 << false << 0;
    }
    void singleBlockLengthField()
    {
        QFETCH(int, dataBytes);
        QFETCH(int, lengthField);
        QFETCH(bool, ok);
        QFETCH(int, expectedLen);

        DOV::CCmd cmd(256);
        QVERIFY(cmd.GenerateCmd(5, 0, 8, 1));
        // A buffer larger than the answer: stale bytes past the answer must never be handed out.
        DOV::CParse parse(cmd, 512);
        // The 0xEE fill makes any stale byte that is handed out visible.
        memset(parse.m_pRecvBuf, 0xEE, 512);
        const QByteArray data = pattern(dataBytes, 2);
        QByteArray answer = answerTo(cmd, data);
        // The answer is 49 bytes, so the honest field is 31. The data length is field - 11: 21
        // gives 10 bytes; 32 would need 21 of the 20 that arrived; 11 or less leaves no data.
        putBE16(answer, 16, lengthField);
        // The CRC is recomputed so that only the length is wrong, and CheckResult still accepts
        // the answer. The length is judged by GetData.
        fixCrc(answer);
        load(parse, answer);
        QVERIFY(parse.CheckResult(size_t(answer.size())));
        unsigned char *out = nullptr;
        size_t len = 0;
        QCOMPARE(parse.GetData(out, len), ok);
        QCOMPARE(len, size_t(expectedLen));
        if (ok)
            QCOMPARE(dataOf(out, len), data.left(expectedLen));
    }

    void multiBlock_data()
    {
        QTest::addColumn<QList<QByteArray>>("blocks"); // data of block 0, then whole further blocks
        QTest::addColumn<bool>("marked");              // block 0 says further blocks follow
        QTest::addColumn<QByteArray>("expected");
        // d0's 226 bytes make the first block exactly 255 bytes; d2's 227 bytes plus the 28-byte
        // header make block 1 also 255 bytes.
        const QByteArray d0 = pattern(226, 1), d1 = pattern(16, 50), d2 = pattern(227, 90), d3 = pattern(5, 7);
        QTest::newRow("300 bytes, two blocks") << QList<QByteArray>{d0, nextBlock(d1, 0)} << true << d0 + d1;
        // An unmarked first block ignores whatever follows it.
        QTest::newRow("300 bytes, first block not marked") << QList<QByteArray>{d0, nextBlock(d1, 0)} << false << d0;
        QTest::newRow("three blocks") << QList<QByteArray>{d0, nextBlock(d2, 0x71), nextBlock(d3, 0)} << true
                                      << d0 + d2 + d3;
        // Each block's own type decides whether to go on, so an unmarked second block ends the
        // chain.
        QTest::newRow("second block unmarked stops there")
            << QList<QByteArray>{d0, nextBlock(d2, 0), nextBlock(d3, 0)} << true << d0 + d2;
        // The empty last block leaves a 256-byte answer: the first block plus one pad byte.
        QTest::newRow("256 bytes: first block only") << QList<QByteArray>{d0, QByteArray()} << true << d0;
    }
    void multiBlock()
    {
        QFETCH(QList<QByteArray>, blocks);
        QFETCH(bool, marked);
        QFETCH(QByteArray, expected);

        DOV::CCmd cmd(512);
        QVERIFY(cmd.GenerateCmd(5, 0, 5, 1));
        DOV::CParse parse(cmd, 1024);
        QList<QByteArray> placed = blocks;
        // Block 0 is built here because it needs cmd's serial.
        placed[0] = answerTo(cmd, blocks[0], marked ? char(0x71) : char(0));
        QCOMPARE(placed[0].size(), 255);
        QByteArray answer = placeBlocks(placed);
        // The CRC is recomputed after placement. It still covers bytes 8..254 only.
        fixCrc(answer);
        // For three blocks ending in 33 bytes, the size is 2 × 256 + 33 = 545.
        QCOMPARE(answer.size(), 256 * (blocks.size() - 1) + blocks.last().size());
        load(parse, answer);
        QVERIFY(parse.CheckResult(size_t(answer.size())));
        unsigned char *out = nullptr;
        size_t len = 0;
        QVERIFY(parse.GetData(out, len));
        QCOMPARE(dataOf(out, len), expected);
        QCOMPARE(readLog(), QByteArray());
    }

    void multiBlockBadLengths_data()
    {
        QTest::addColumn<int>("firstField");  // -1: keep
        QTest::addColumn<int>("secondField"); // -1: keep
        QTest::addColumn<int>("received");    // -1: whole answer
        // The second block holds 16 data bytes, so its honest field is 26; 27 claims one byte
        // more.
        QTest::newRow("second block claims one byte more") << -1 << 16 + 10 + 1 << -1;
        QTest::newRow("second block claims 0xFFFF") << -1 << 0xFFFF << -1;
        // 9 is below the 10 bytes that a block's own header spans from byte 18.
        QTest::newRow("second block below its header") << -1 << 9 << -1;
        // 300 exceeds the 255 bytes of the first block.
        QTest::newRow("first block claims more than arrived") << 300 << -1 << -1;
        // 10 is below the 11 that the first block's header and return value need.
        QTest::newRow("first block below its header") << 10 << -1 << -1;
        // Cutting at 270 leaves the second length field, at 272..273, beyond the bytes received.
        QTest::newRow("second header cut short") << -1 << -1 << 270;
    }
    void multiBlockBadLengths()
    {
        QFETCH(int, firstField);
        QFETCH(int, secondField);
        QFETCH(int, received);

        DOV::CCmd cmd(512);
        QVERIFY(cmd.GenerateCmd(5, 0, 5, 1));
        // A cut answer fills its buffer exactly: a header read past the bytes received leaves the buffer.
        const size_t bufferSize = received >= 0 ? size_t(received) : 512;
        DOV::CParse parse(cmd, bufferSize);
        memset(parse.m_pRecvBuf, 0xEE, bufferSize);
        QByteArray answer = placeBlocks({answerTo(cmd, pattern(226, 1), 0x71), nextBlock(pattern(16, 3), 0)});
        if (firstField >= 0)
            putBE16(answer, 16, firstField);
        if (secondField >= 0)
            putBE16(answer, 256 + 16, secondField);
        if (received >= 0)
            answer.truncate(received);
        // The CRC is fixed after every edit so that CheckResult passes and the failure comes from
        // GetData alone.
        fixCrc(answer);
        load(parse, answer);
        QVERIFY(parse.CheckResult(size_t(answer.size())));
        unsigned char *out = nullptr;
        size_t len = 0;
        QVERIFY(!parse.GetData(out, len));
        // The expected text is matched exactly as the code logs it.
        QVERIFY(readLog().endsWith(") recv data size is greater then buff size.\n"));
    }

    void twoFramesOfOneSecondShareTheSerial()
    {
        // Retry across a second boundary: the serial is the time in seconds.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const time_t start = time(nullptr);
            DOV::CCmd a(64), b(64);
            QVERIFY(a.GenerateCmd(5, 0, 3, 1));
            QVERIFY(b.GenerateCmd(5, 0, 8, 1));
            // If the clock ticked between the two GenerateCmd calls, the serials may differ, so
            // the attempt is retried.
            if (time(nullptr) != start)
                continue;
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(a.m_szSN), 4),
                     QByteArray(reinterpret_cast<const char *>(b.m_szSN), 4));
            // The answer to one is accepted for the other: the serial is the only link.
            DOV::CParse parse(b, 64);
            const QByteArray answer = answerTo(a, QByteArray("\x01", 1));
            load(parse, answer);
            QVERIFY(parse.CheckResult(size_t(answer.size())));
            return;
        }
        QFAIL("clock kept crossing second boundaries");
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestDov)
#include "tst_dov.moc"
