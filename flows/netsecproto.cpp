/*
 * Builds the one-byte DOV write frame for the protection state and interprets the answers.
 * parseState maps the first data byte of a read answer to a state. classifyWriteAnswer checks a
 * raw write answer's length, magic, CRC and echoed serial before it looks at the result byte. Two
 * text functions turn read results and write classifications into translated messages. The flow
 * builds the frame, sends it, passes the frame's serial to classifyWriteAnswer and hands the
 * resulting class to writeResultText.
 */
#include "flows/netsecproto.h"

#include "core/UtilLog.h"
#include "core/language.h"
#include "core/messages.h"
#include "device/dov.h"

#include <algorithm>
#include <cstring>

namespace netsec {
namespace {

constexpr char c_szFrameMagic[4] = {'K', 'W', 'F', 'R'}; // first four bytes of every DOV frame

// Steps run in this order: command bytes, the single payload byte, length, CRC. A failed
// GenerateCmd returns before anything else is set.
bool buildCmd(DOV::CCmd &frame, const unsigned char cmd[4], unsigned char payload)
{
    if (!frame.GenerateCmd(cmd[0], cmd[1], cmd[2], cmd[3]))
        return false;
    frame.SetCmdData(&payload, 1);
    frame.SetCmdLength();
    frame.SetCmdCRC();
    return true;
}

} // namespace

QByteArray buildWriteFrame(bool on)
{
    DOV::CCmd frame(c_iFrameCapacity);
    if (!buildCmd(frame, c_szWriteCmd, on ? 1 : 0))
        return QByteArray();
    // Copies m_nLength bytes of the built frame; its bytes 8-11 are later compared with the
    // answer's serial.
    return QByteArray(reinterpret_cast<const char *>(frame.m_pBuffer), static_cast<int>(frame.m_nLength));
}

bool parseState(const unsigned char *data, int len, stNetSec *sec)
{
    bool ok = true;
    unsigned char state = 0; // what the zero-filled answer buffer holds when no data came
    // With no data, logs index 1 against len, leaves state 0 (off) and returns false.
    if (len < 1) {
        WriteStringLog("../netsecurityform", __LINE__, __FUNCTION__, QStringLiteral("index %d out of range %d\n"), 1,
                       len);
        ok = false;
    } else {
        state = data[0];
    }
    // Any other byte, e.g. 0x05, becomes c_iStatusOther.
    if (state == 1)
        sec->iNetSecStatus = c_iStatusOn;
    else if (state == 0)
        sec->iNetSecStatus = c_iStatusOff;
    else
        sec->iNetSecStatus = c_iStatusOther;
    return ok;
}

int classifyWriteAnswer(const unsigned char *answer, int len, const unsigned char serial[4])
{
    // A 28-byte answer is short, while 29 bytes reach the magic check.
    if (len <= c_iResultByteAt)
        return WRITE_SHORT;
    if (std::memcmp(answer, c_szFrameMagic, sizeof(c_szFrameMagic)) != 0)
        return WRITE_BAD_MAGIC;
    // The CRC covers bytes 8 up to the end of the first block (at most 255 bytes), as DOV::CParse checks it.
    const size_t covered = std::min(static_cast<size_t>(len), DOV::c_nBlockSize) - c_iSerialAt;
    unsigned char crc[4] = {};
    // GetCRC takes a non-const pointer, hence the cast.
    DOV::GetCRC(const_cast<unsigned char *>(answer) + c_iSerialAt, covered, crc);
    if (std::memcmp(answer + c_iCrcAt, crc, sizeof(crc)) != 0)
        return WRITE_BAD_CRC;
    if (std::memcmp(answer + c_iSerialAt, serial, 4) != 0)
        return WRITE_BAD_SERIAL;
    // Reached only for an answer that passed length, magic, CRC and serial.
    if (answer[c_iResultByteAt] != 0)
        return WRITE_REFUSED;
    return WRITE_OK;
}

QString readFailureText(int result, unsigned char stateByte)
{
    switch (result) {
    case READ_OK:
    // Transport failures take their text from the transport code, so no read text is given here.
    case READ_TRANSPORT:
        return QString();
    case READ_BAD_FRAME:
        return QCoreApplication::translate("zorvex", "获取状态失败: 返回消息格式校验不通过!");
    case READ_NO_DATA:
        return QCoreApplication::translate("zorvex", "获取状态失败: DOV指令返回消息数据获取失败!");
    case READ_UNKNOWN:
        return QCoreApplication::translate("zorvex", "获取状态失败: 未知的防护状态0x%1!")
            .arg(QString::number(stateByte, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    default:
        return zorvex::text(msg::c_szUnknownError);
    }
}

QString writeResultText(int code, int check, bool switchedOff, unsigned char resultByte)
{
    // A nonzero transport code takes precedence over any classification.
    if (code != 0)
        return zorvex::text(msg::transportErrorText(code));
    switch (check) {
    case WRITE_OK:
        return switchedOff ? QCoreApplication::translate("zorvex", "网络安全防护关闭,打印机网络可开启!")
                           : QCoreApplication::translate("zorvex", "网络安全防护开启成功，打印机网络已关闭!");
    case WRITE_BAD_MAGIC:
    case WRITE_BAD_CRC:
    case WRITE_BAD_SERIAL:
        return QCoreApplication::translate("zorvex", "返回消息格式校验不通过!");
    case WRITE_SHORT:
        return QCoreApplication::translate("zorvex", "返回消息长度错误!");
    case WRITE_REFUSED:
        // No zero padding here: 5 gives "5" and 0x1f gives "1F".
        return QCoreApplication::translate("zorvex", "设置失败！返回数据：0x%1").arg(resultByte, 0, 16).toUpper();
    default:
        return zorvex::text(msg::c_szUnknownError);
    }
}

} // namespace netsec
