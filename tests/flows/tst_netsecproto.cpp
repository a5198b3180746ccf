#include "device/dov.h"
#include "flows/netsecproto.h"

#include <QtTest>

#include <zlib.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A write answer: magic, 24 header bytes, then the given tail (result byte first).
QByteArray answer(const char *magic, const QByteArray &tail)
{
    QByteArray a(magic, 4);
    a.append(QByteArray(24, '\0'));
    a.append(tail);
    return a;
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
        DOV::CCmd read(netsec::c_iFrameCapacity);
        QVERIFY(netsec::buildReadCmd(read));
        QTest::newRow("read") << QByteArray(reinterpret_cast<const char *>(read.m_pBuffer), int(read.m_nLength))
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
        QCOMPARE(frame.mid(16, 5).toHex(' '), hex("00 0B 50 A1 01").toHex(' ')); // length 11, protocol 1
        QCOMPARE((frame.mid(21, 4) + frame.mid(28, 1)).toHex(' '), commandAndPayload.toHex(' '));
        QCOMPARE(frame.mid(25, 3).toHex(' '), hex("56 00 01").toHex(' '));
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
        sec.iNetSecStatus = 7;
        // A nonzero byte past the data must not decide.
        QByteArray buffer = data + QByteArray(1, '\x01');
        QCOMPARE(netsec::parseState(reinterpret_cast<const unsigned char *>(buffer.constData()), data.size(), &sec),
                 ok);
        QCOMPARE(sec.iNetSecStatus, status);
    }

    void classifyWriteAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("check");
        QTest::newRow("accepted") << answer("KWFR", hex("00")) << 0;
        QTest::newRow("accepted, longer") << answer("KWFR", hex("00 AA BB")) << 0;
        QTest::newRow("exactly 28 bytes") << answer("KWFR", QByteArray()) << 4;
        QTest::newRow("empty") << QByteArray() << 4;
        QTest::newRow("wrong magic") << answer("KWFX", hex("00")) << 2;
        QTest::newRow("short and wrong magic") << answer("XXXX", QByteArray()) << 4;
        QTest::newRow("refused 0x05") << answer("KWFR", hex("05")) << 5;
        QTest::newRow("wrong magic wins over refusal") << answer("kwfr", hex("05")) << 2;
    }
    void classifyWriteAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, check);
        QCOMPARE(
            netsec::classifyWriteAnswer(reinterpret_cast<const unsigned char *>(answer.constData()), answer.size()),
            check);
    }

    void writeResultText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("check");
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<int>("resultByte");
        QTest::addColumn<QString>("text");
        QTest::newRow("off") << 0 << 0 << true << 0 << "网络安全防护关闭,打印机网络可开启!";
        QTest::newRow("on") << 0 << 0 << false << 0 << "网络安全防护开启成功，打印机网络已关闭!";
        QTest::newRow("bad magic") << 0 << 2 << false << 0 << "返回消息格式校验不通过!";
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
        QTest::newRow("transport: shown inside the read") << 1 << QString();
        QTest::newRow("frame check") << 2 << "获取状态失败: 返回消息格式校验不通过!";
        QTest::newRow("no data") << 3 << "获取状态失败: DOV指令返回消息数据获取失败!";
        QTest::newRow("other") << 9 << "未知错误！";
    }
    void readFailureText()
    {
        QFETCH(int, result);
        QFETCH(QString, text);
        QCOMPARE(netsec::readFailureText(result), text);
    }
};

QTEST_APPLESS_MAIN(TestNetSecProto)
#include "tst_netsecproto.moc"
