/*
 * Checks the network-security protocol helpers on their own, with no USB device involved. It
 * covers the byte layout and CRC32 of the read and write request frames, how parseState maps the
 * read answer's data, which numeric check code classifyWriteAnswer returns for each kind of broken
 * write answer and which check wins when several apply, and the texts from writeResultText and
 * readFailureText. Each write answer is produced by the simulator's dovAnswer for a real switch-on
 * request frame and then edited. reseal recomputes the CRC after an edit, so that a row breaks
 * only the field it targets.
 */
#include "device/dov.h"
#include "device/dovexchange.h"
#include "flows/netsecproto.h"
#include "sim/frames.h"

#include <QtTest>

#include <zlib.h>

#include <functional>

namespace {

QByteArray hex(const char *text)
{
    // Removes spaces first, so expected bytes can be written as "05 00 0B".
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A write frame and the printer's answer to it with return value ret, then changed by edit.
struct Exchange
{
    // Every exchange starts from a switch-on frame; classify rows use its bytes from offset 8 as
    // the expected serial.
    QByteArray request = netsec::buildWriteFrame(true);
    QByteArray answer;
};
Exchange exchange(uint8_t ret, const std::function<void(QByteArray &)> &edit = {})
{
    Exchange e;
    const sim::Bytes rq(e.request.begin(), e.request.end());
    // Takes the first answer frame the simulator gives for this request with return value ret.
    const sim::Bytes a = sim::dovAnswer(rq, ret).front();
    e.answer = QByteArray(reinterpret_cast<const char *>(a.data()), int(a.size()));
    // The edit runs on the finished answer, so an edit without reseal leaves the CRC computed
    // before it.
    if (edit)
        edit(e.answer);
    return e;
}
// Recomputes the CRC after an edit, so that only the edited field is wrong.
void reseal(QByteArray &a)
{
    sim::dovSealBlock(reinterpret_cast<uint8_t *>(a.data()), size_t(a.size()));
}

} // namespace

// Network security: frames, parsing of the read answer, classification of the write answer, messages.
class TestNetSecProto : public QObject
{
    Q_OBJECT

private slots:
    void frames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("commandAndPayload"); // bytes 21-24 and 28
        // The read frame is built from the read command, capacity, answer size and payload, then
        // compared like the write frames.
        const DovExchange read(netsec::c_szReadCmd, netsec::c_iFrameCapacity, netsec::c_iAnswerSize,
                               netsec::c_ucReadPayload, sizeof(netsec::c_ucReadPayload));
        QTest::newRow("read") << QByteArray(reinterpret_cast<const char *>(read.cmd.m_pBuffer), int(read.cmd.m_nLength))
                              << hex("05 00 0B 01 00");
        QTest::newRow("switch on") << netsec::buildWriteFrame(true) << hex("05 00 0B 02 01");
        QTest::newRow("switch off") << netsec::buildWriteFrame(false) << hex("05 00 0B 02 00");
    }
    void frames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, commandAndPayload);
        QCOMPARE(frame.size(), 29);
        QCOMPARE(frame.left(4), QByteArray("KWFR"));
        // 00 0B is the length 11, stored big-endian.
        QCOMPARE(frame.mid(16, 5).toHex(' '), hex("00 0B 50 A1 01").toHex(' ')); // length 11, protocol 1
        QCOMPARE((frame.mid(21, 4) + frame.mid(28, 1)).toHex(' '), commandAndPayload.toHex(' '));
        QCOMPARE(frame.mid(25, 3).toHex(' '), hex("56 00 01").toHex(' '));
        // zlib CRC32 over bytes 8 to the end, 21 of the 29 bytes, stored big-endian at bytes 4-7
        // and compared as 8 lowercase hex digits with leading zeros.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(frame.constData()) + 8, uInt(frame.size() - 8));
        QCOMPARE(frame.mid(4, 4).toHex(), QByteArray::number(qulonglong(crc), 16).rightJustified(8, '0'));
    }

    void parseState_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("on") << hex("01") << 1 << true;
        QTest::newRow("off") << hex("00") << 0 << true;
        // Any value other than 0 or 1 maps to 2 and still counts as success.
        QTest::newRow("other value 5") << hex("05") << 2 << true;
        QTest::newRow("only the first byte counts") << hex("00 01") << 0 << true;
        QTest::newRow("no data") << QByteArray() << 0 << false;
    }
    void parseState()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        QFETCH(bool, ok);
        stNetSec sec;
        // Preset to 7, so the no-data row proves that parseState writes 0 even when it fails.
        sec.iNetSecStatus = 7;
        // A nonzero byte past the data must not decide.
        QByteArray buffer = data + QByteArray(1, '\x01');
        QCOMPARE(netsec::parseState(reinterpret_cast<const unsigned char *>(buffer.constData()), data.size(), &sec),
                 ok);
        QCOMPARE(sec.iNetSecStatus, status);
    }

    void classifyWriteAnswer_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("check");
        const auto row = [](const char *name, const Exchange &e, int check) {
            QTest::newRow(name) << e.request << e.answer << check;
        };
        row("accepted", exchange(0), 0);
        row("accepted, with data",
            exchange(0,
                     [](QByteArray &a) {
                         a.append("\xAA\xBB", 2);
                         // Byte 17 is the low byte of the length field; adding 2 accounts for the
                         // two appended bytes, and after resealing the longer answer is accepted.
                         a[17] = char(a[17] + 2);
                         reseal(a);
                     }),
            0);
        // Length is checked first: 28 bytes, empty, and short with wrong magic all give 4.
        row("exactly 28 bytes", exchange(0, [](QByteArray &a) { a.truncate(28); }), 4);
        row("empty", exchange(0, [](QByteArray &a) { a.clear(); }), 4);
        row("wrong magic", exchange(0, [](QByteArray &a) { a[3] = 'X'; }), 2);
        row("short and wrong magic", exchange(0, [](QByteArray &a) { a = QByteArray("XXXX").leftJustified(28, '\0'); }),
            4);
        row("refused 0x05", exchange(5), 5);
        // Wrong magic (2), wrong CRC (6) and wrong serial (7) each take precedence over refusal
        // byte 5.
        row("wrong magic wins over refusal", exchange(5, [](QByteArray &a) { a[0] = 'k'; }), 2);
        // Byte 7 lies inside the CRC field at bytes 4-7.
        row("wrong CRC", exchange(0, [](QByteArray &a) { a[7] = char(a[7] ^ 1); }), 6);
        row("a changed byte breaks the CRC", exchange(0, [](QByteArray &a) { a[20] = char(a[20] ^ 0x10); }), 6);
        // Changing the result byte without resealing gives 6, not a refusal.
        row("wrong CRC wins over refusal", exchange(5, [](QByteArray &a) { a[28] = 6; }), 6);
        row("another request's serial",
            exchange(0,
                     [](QByteArray &a) {
                         // Byte 11 lies in the serial field that starts at byte 8; resealing
                         // leaves the serial as the only wrong field.
                         a[11] = char(a[11] + 1);
                         reseal(a);
                     }),
            7);
        row("wrong serial wins over refusal",
            exchange(5,
                     [](QByteArray &a) {
                         a[8] = char(a[8] ^ 0x80);
                         reseal(a);
                     }),
            7);
    }
    void classifyWriteAnswer()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(int, check);
        const auto *serial = reinterpret_cast<const unsigned char *>(request.constData()) + 8;
        QCOMPARE(netsec::classifyWriteAnswer(reinterpret_cast<const unsigned char *>(answer.constData()), answer.size(),
                                             serial),
                 check);
    }

    // Only the first block (255 bytes) is covered by the CRC, as for every DOV answer.
    void crcCoversTheFirstBlockOnly()
    {
        Exchange e = exchange(0, [](QByteArray &a) {
            a.append(QByteArray(300, '\x11'));
            // The answer grows to 329 bytes, so a CRC over all of them fails (6) and only sealing
            // the first 255 bytes gives 0.
            reseal(a); // over all 329 bytes: wrong for the first block
        });
        const auto *serial = reinterpret_cast<const unsigned char *>(e.request.constData()) + 8;
        const auto *answer = reinterpret_cast<const unsigned char *>(e.answer.constData());
        QCOMPARE(netsec::classifyWriteAnswer(answer, e.answer.size(), serial), 6);
        sim::dovSealBlock(reinterpret_cast<uint8_t *>(e.answer.data()), 255);
        QCOMPARE(netsec::classifyWriteAnswer(answer, e.answer.size(), serial), 0);
    }

    void writeResultText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("check");
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<int>("resultByte");
        QTest::addColumn<QString>("text");
        // With code 0 the check decides, and switchedOff picks between the two success texts; a
        // nonzero code decides alone, so -1 with check 4 gives the interface text, not the length
        // text.
        QTest::newRow("off") << 0 << 0 << true << 0 << "网络安全防护关闭,打印机网络可开启!";
        QTest::newRow("on") << 0 << 0 << false << 0 << "网络安全防护开启成功，打印机网络已关闭!";
        QTest::newRow("bad magic") << 0 << 2 << false << 0 << "返回消息格式校验不通过!";
        QTest::newRow("bad CRC") << 0 << 6 << true << 0 << "返回消息格式校验不通过!";
        QTest::newRow("bad serial") << 0 << 7 << false << 0 << "返回消息格式校验不通过!";
        QTest::newRow("short") << 0 << 4 << true << 0 << "返回消息长度错误!";
        QTest::newRow("refused 0x5") << 0 << 5 << true << 0x05 << "设置失败！返回数据：0X5";
        QTest::newRow("refused 0x1a") << 0 << 5 << false << 0x1A << "设置失败！返回数据：0X1A";
        QTest::newRow("other check") << 0 << 3 << false << 0 << "未知错误！";
        QTest::newRow("-1") << -1 << 4 << false << 0 << "设备接口初始化失败！";
        QTest::newRow("-3") << -3 << 0 << false << 0 << "连接打印机失败，请检查连接状态！";
        QTest::newRow("-6") << -6 << 0 << false << 0 << "与打印机通信失败，请检查打印机状态并重新尝试！";
        QTest::newRow("-7") << -7 << 0 << true << 0 << "与打印机通信失败，请检查打印机状态并重新尝试！";
        QTest::newRow("-9") << -9 << 0 << true << 0 << "未知错误！";
    }
    void writeResultText()
    {
        QFETCH(int, code);
        QFETCH(int, check);
        QFETCH(bool, switchedOff);
        QFETCH(int, resultByte);
        QFETCH(QString, text);
        QCOMPARE(netsec::writeResultText(code, check, switchedOff, static_cast<unsigned char>(resultByte)), text);
    }

    void readFailureText_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("ok") << 0 << QString();
        // Result 1 gives no text; result 4 formats the second argument 5 as 0x05.
        QTest::newRow("transport: shown inside the read") << 1 << QString();
        QTest::newRow("frame check") << 2 << "获取状态失败: 返回消息格式校验不通过!";
        QTest::newRow("no data") << 3 << "获取状态失败: DOV指令返回消息数据获取失败!";
        QTest::newRow("unknown state 5") << 4 << "获取状态失败: 未知的防护状态0x05!";
        QTest::newRow("other") << 9 << "未知错误！";
    }
    void readFailureText()
    {
        QFETCH(int, result);
        QFETCH(QString, text);
        QCOMPARE(netsec::readFailureText(result, 5), text);
    }
};

// No application object is created, since these helpers run without an event loop.
QTEST_APPLESS_MAIN(TestNetSecProto)
#include "tst_netsecproto.moc"
