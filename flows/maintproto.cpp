#include "flows/maintproto.h"

#include "core/language.h"
#include "core/messages.h"
#include "device/UtilLibusb.h"

namespace maint {
namespace {

// Message header: 0xA5, big-endian count of the bytes after these three, then the maintenance service.
constexpr unsigned char c_ucMessageStart = 0xA5;
constexpr unsigned char c_ucServiceHi = 0x50;
constexpr unsigned char c_ucServiceLo = 0xE0;
constexpr unsigned char c_ucMaintService = 0x2E; // cleaning and alignment

// Bodies after the service byte.
constexpr unsigned char c_szCleanBody[] = {0x02, 0x01, 0x01, 0x01};             // run cleaning, print check page
constexpr unsigned char c_szReCleanBody[] = {0x02, 0x01, 0x01, 0x12, 0x02};     // repeated cleaning
constexpr unsigned char c_szAlignPageBody[] = {0x02, 0x01, 0x01, 0x43};         // print the alignment page
constexpr unsigned char c_szAlignValuesBody[] = {0x11, 0x00, 0x00, 0x00, 0x0D}; // seven values follow

// A network printer that did not answer within the exchange's deadline: it may never have got the command.
const char c_szNoAnswer[] = QT_TRANSLATE_NOOP("zorvex", "打印机无应答，请检查打印机是否开机并已连接网络！");

constexpr int c_iRowShift = 8;       // rows 1-6: value shifted left by 3
constexpr int c_iLastRowShift = 512; // row 7: value shifted left by 9

QByteArray message(const unsigned char *body, int bodyLen, int extra)
{
    const int after = 3 + bodyLen + extra; // service bytes, body, trailing values
    QByteArray out;
    out.reserve(3 + after);
    out.append(char(c_ucMessageStart));
    out.append(char((after >> 8) & 0xFF));
    out.append(char(after & 0xFF));
    out.append(char(c_ucServiceHi));
    out.append(char(c_ucServiceLo));
    out.append(char(c_ucMaintService));
    out.append(reinterpret_cast<const char *>(body), bodyLen);
    return out;
}

void appendBigEndian32(QByteArray &out, long long value)
{
    const auto word = static_cast<uint32_t>(value); // two's complement of a negative value
    out.append(char((word >> 24) & 0xFF));
    out.append(char((word >> 16) & 0xFF));
    out.append(char((word >> 8) & 0xFF));
    out.append(char(word & 0xFF));
}

} // namespace

QByteArray cleanCommand()
{
    return message(c_szCleanBody, sizeof(c_szCleanBody), 0);
}

QByteArray reCleanCommand()
{
    return message(c_szReCleanBody, sizeof(c_szReCleanBody), 0);
}

QByteArray alignmentPageCommand()
{
    return message(c_szAlignPageBody, sizeof(c_szAlignPageBody), 0);
}

QByteArray alignmentValuesCommand(const AlignmentValues &values)
{
    QByteArray out = message(c_szAlignValuesBody, sizeof(c_szAlignValuesBody), 4 * c_iAlignmentRows);
    for (int row = 0; row < c_iAlignmentRows; ++row) {
        const long long factor = row == c_iAlignmentRows - 1 ? c_iLastRowShift : c_iRowShift;
        appendBigEndian32(out, values[static_cast<size_t>(row)] * factor);
    }
    return out;
}

bool usbCommandSent(int code)
{
    return code == USB_OK || code == USB_ERR_RECV;
}

bool udpCommandSent(int code, int received)
{
    return code == 0 && received >= 0;
}

QString usbFailureText(int code)
{
    return zorvex::text(msg::transportErrorText(code));
}

QString udpFailureText(int code, int received)
{
    if (code == 0 && received < 0)
        return zorvex::text(c_szNoAnswer);
    return zorvex::text(msg::c_szConnectFailed);
}

} // namespace maint
