#include "flows/netflow.h"

#include "core/UtilLog.h"
#include "core/language.h"
#include "core/messages.h"
#include "core/models.h"
#include "core/netutil.h"
#include "device/UtilLibusb.h"
#include "device/dov.h"
#include "device/dovexchange.h"
#include "flows/codes.h"
#include "flows/stop.h"

#include <cstring>

namespace {

// Source name under which the network settings code logs.
constexpr const char *c_szLogSource = "../netform";

// These texts are only marked for translation here; utf8() looks each one up through zorvex::text
// when a result is built.
constexpr const char *c_szNotNetworkModel = QT_TRANSLATE_NOOP("zorvex", "该机型不支持网络设置！");
constexpr const char *c_szLxInfoFailed = QT_TRANSLATE_NOOP("zorvex", "获取打印机网络信息失败！");
constexpr const char *c_szConnTypeFailed = QT_TRANSLATE_NOOP("zorvex", "获取打印机联网方式失败！");
constexpr const char *c_szGetDataFailed = QT_TRANSLATE_NOOP("zorvex", "获取数据失败，请稍后重试！");
constexpr const char *c_szBadAddress = QT_TRANSLATE_NOOP("zorvex", "不正确的地址格式！");
constexpr const char *c_szSetDone = QT_TRANSLATE_NOOP("zorvex", "设置成功，请等待打印机完成重连！");
// The printer answered the write with a return value other than 0 (%1: the value in hexadecimal).
constexpr const char *c_szSetRefused = QT_TRANSLATE_NOOP("zorvex", "设置失败！返回数据：0x%1");
// The answer to the write is not a well-formed answer to it (checksum, serial, header).
constexpr const char *c_szSetAnswerBad = QT_TRANSLATE_NOOP("zorvex", "设置失败：返回消息格式校验不通过！");

// Addresses that cannot work, each naming the field as the page labels it.
constexpr const char *c_szAddressUnusable = QT_TRANSLATE_NOOP("zorvex", "IP地址不能为0.0.0.0或255.255.255.255！");
constexpr const char *c_szAddressLoopback = QT_TRANSLATE_NOOP("zorvex", "IP地址不能为回环地址（127.x.x.x）！");
constexpr const char *c_szAddressMulticast =
    QT_TRANSLATE_NOOP("zorvex", "IP地址不能为组播地址（224.x.x.x至239.x.x.x）！");
constexpr const char *c_szMaskNotContiguous =
    QT_TRANSLATE_NOOP("zorvex", "子网掩码不正确：网络位必须连续，如255.255.255.0！");
constexpr const char *c_szMaskZero = QT_TRANSLATE_NOOP("zorvex", "子网掩码不能为0.0.0.0！");
constexpr const char *c_szAddressIsNetwork = QT_TRANSLATE_NOOP("zorvex", "IP地址不能为所在子网的网络地址！");
constexpr const char *c_szAddressIsBroadcast = QT_TRANSLATE_NOOP("zorvex", "IP地址不能为所在子网的广播地址！");
constexpr const char *c_szGatewayOutside = QT_TRANSLATE_NOOP("zorvex", "网关地址必须与IP地址在同一子网内！");

constexpr quint32 c_uLoopbackNet = 0x7F000000; // 127.0.0.0/8
constexpr quint32 c_uLoopbackMask = 0xFF000000;
constexpr quint32 c_uMulticastNet = 0xE0000000; // 224.0.0.0/4
constexpr quint32 c_uMulticastMask = 0xF0000000;

constexpr const char *c_szUnusedAddress = "0.0.0.0"; // sent for an address row the printer will not use
constexpr int c_iShortAnswer = 7;                    // an answer of this many bytes or fewer carries nothing
constexpr int c_iLegacyPacketHeader = 5;             // an answer carries at least one packet header, opened by 0xA5

QString utf8(const char *text)
{
    return zorvex::text(text);
}

// Turns a transport result code into its translated user message.
QString transportText(int code)
{
    return utf8(msg::transportErrorText(code));
}

// Either LX product ID family selects the DOV frame path. The read, the write and
// isLxNetworkPrinter all decide with this test.
bool lxProductId(int pid)
{
    return zorvex::isK9LxProductId(pid) || zorvex::isVelaLxProductId(pid);
}

// USBSendRecvData takes a non-const pointer, so the const message is cast to fit. On return,
// received holds the number of answer bytes.
int send(int vid, int pid, const QString &port, const unsigned char *data, int len, unsigned char *buf, int size,
         int *received)
{
    return USBSendRecvData(vid, pid, port, const_cast<unsigned char *>(data), len, buf, size, received);
}

// The address as a number, most significant octet first; text is a valid dotted address.
quint32 addressValue(const QString &text)
{
    quint32 value = 0;
    for (const QString &part : text.split(QLatin1Char('.')))
        value = value << 8 | part.toUInt(nullptr, 10);
    return value;
}

// One run of one bits from the top, then zeros only (0.0.0.0 and 255.255.255.255 included).
bool maskContiguous(quint32 mask)
{
    const quint32 hostBits = ~mask;
    return (hostBits & (hostBits + 1)) == 0;
}

// Builds a failing check: a row other than 0 makes NetSettingsCheck::ok() false.
flow::NetSettingsCheck problemAt(int row, flow::NetProblem problem, const char *text)
{
    return {row, problem, utf8(text)};
}

// The USB IDs of a printer that passed checkNetworkPrinter.
void usbIds(const stPrinterInfo &printer, int &vid, int &pid)
{
    // The IDs are zeroed first, and the lookup's result is not tested because checkNetworkPrinter
    // has already required it to succeed.
    vid = 0;
    pid = 0;
    zorvex::findPrinterVidPid(printer.Port, vid, pid);
}

// The connect mode of a legacy printer from its connection-type answer; -1 when the exchange failed or the
// answer does not parse.
int legacyConnectMode(int vid, int pid, const QString &port)
{
    // Answer::usable requires a USB_OK code and more than c_iShortAnswer bytes. ParseRecvData then
    // sets iConnectMode from the connection-type record: 0 for an empty value, 1 otherwise.
    const Net::Answer answer = Net::exchangeConnectionType(vid, pid, port);
    if (!answer.usable())
        return -1;
    stIPInfo connection;
    if (!Net::ParseRecvData(reinterpret_cast<const unsigned char *>(answer.bytes.constData()), answer.bytes.size(),
                            &connection))
        return -1;
    return connection.iConnectMode;
}

flow::NetReadResult readLegacy(int vid, int pid, const QString &port)
{
    flow::NetReadResult result;
    // The settings query depends on the interface, so the connect mode is asked first. It is
    // stored in the result even if a later step fails.
    const int mode = legacyConnectMode(vid, pid, port);
    if (mode < 0) {
        result.outcome = flow::failed(utf8(c_szConnTypeFailed));
        return result;
    }
    result.connectMode = mode;

    const QByteArray query = Net::settingsQuery(mode);
    unsigned char answer[Net::c_iRecvBufferSize] = {};
    int received = 0;
    const int ret = send(vid, pid, port, reinterpret_cast<const unsigned char *>(query.constData()), query.size(),
                         answer, sizeof(answer), &received);
    if (ret != USB_OK) {
        result.outcome = flow::transportFailed(transportText(ret), ret);
        return result;
    }
    stIPInfo settings;
    // info is set only when the answer parses. On any failure the result keeps a default stIPInfo.
    if (!Net::ParseRecvData(answer, received, &settings)) {
        result.outcome = flow::failed(utf8(c_szGetDataFailed));
        return result;
    }
    // The mode learnt from the first query is put in, so the result reports the interface that was
    // actually queried.
    settings.iConnectMode = mode;
    result.info = settings;
    result.outcome = flow::succeeded();
    return result;
}

flow::NetReadResult readLx(int vid, int pid, const QString &port)
{
    flow::NetReadResult result;
    result.lx = true;
    // A code of USB_OK with an answer of c_iShortAnswer bytes or fewer also comes back as
    // Transport here. This read reports the transport text even when the code itself shows no
    // error.
    const Net::LxNetInfo netInfo = Net::queryNetInfo_LX(vid, pid, port);
    if (netInfo.result == Net::LxNetInfo::Result::Transport) {
        result.outcome = flow::transportFailed(transportText(netInfo.code), netInfo.code);
        return result;
    }
    if (netInfo.result != Net::LxNetInfo::Result::Ok) {
        result.outcome = flow::failed(utf8(c_szLxInfoFailed));
        return result;
    }

    const Net::LxConnectMode mode = Net::queryConnectMode_LX(vid, pid, port);
    if (mode.result != Net::LxConnectMode::Result::Ok) {
        result.outcome = flow::failed(utf8(c_szConnTypeFailed));
        return result;
    }
    // The mode is recorded before the information is parsed, so a caller still learns it when
    // parsing fails.
    result.connectMode = mode.mode;

    stIPInfo settings;
    // The parse fails when any of the seven address records is not a valid dotted address, so the
    // whole read fails then.
    if (!Net::ParseRecvData_NetInfo_LX(reinterpret_cast<const unsigned char *>(netInfo.data.constData()),
                                       netInfo.data.size(), &settings)) {
        result.outcome = flow::failed(utf8(c_szGetDataFailed));
        return result;
    }
    settings.iConnectMode = mode.mode;
    result.info = settings;
    result.outcome = flow::succeeded();
    return result;
}

// The outcome of a legacy write from the transport code and the answer: the answer must at least open with a
// packet header.
flow::Outcome legacyWriteOutcome(const stIPInfo &info, int vid, int pid, const QString &port)
{
    // WriteSendData fails when any of the seven rows cannot be encoded. In that case nothing is
    // sent and the write is Invalid.
    QByteArray message;
    if (!Net::WriteSendData(info, message))
        return flow::Outcome{flow::Status::Invalid, utf8(c_szBadAddress)};
    unsigned char answer[Net::c_iRecvBufferSize] = {};
    int received = 0;
    const int ret = send(vid, pid, port, reinterpret_cast<const unsigned char *>(message.constData()), message.size(),
                         answer, sizeof(answer), &received);
    if (ret != USB_OK)
        return flow::transportFailed(transportText(ret), ret);
    // Only the answer's size and first byte are checked: at least one packet header and the 0xA5
    // magic. Its content is not examined.
    if (received < c_iLegacyPacketHeader || answer[0] != Net::c_ucMsgMagic) {
        WriteStringLog(c_szLogSource, __LINE__, "WriteSendData", "Invalid answer to the settings write, %d bytes.",
                       received);
        return flow::failed(utf8(c_szSetAnswerBad));
    }
    return flow::succeeded(utf8(c_szSetDone));
}

// The outcome of an LX write: the answer is checked as every DOV answer is (checksum, serial, return value).
flow::Outcome lxWriteOutcome(const stIPInfo &info, int vid, int pid, const QString &port)
{
    const QByteArray payload = Net::settingsPayload_LX(info);
    // The exchange carries the settings payload in a set command frame. checked() covers the
    // checksum, serial and return value together.
    DovExchange ex(Net::c_ucCmdNetSet, Net::c_iLxFrameSize, Net::c_iRecvBufferSize,
                   reinterpret_cast<const unsigned char *>(payload.constData()), size_t(payload.size()));
    if (ex.run(vid, pid, port) != USB_OK)
        return flow::transportFailed(transportText(ex.ret), ex.ret);
    if (ex.checked())
        return flow::succeeded(utf8(c_szSetDone));
    // An intact frame whose check still failed means the printer refused the write. Its return
    // value goes into the message in hex, and the whole string is upper-cased: 26 gives "1a",
    // shown as "0X1A".
    if (ex.parse.FrameIntact(size_t(ex.received))) {
        const int value = ex.parse.ReturnValue();
        WriteStringLog(c_szLogSource, __LINE__, "WriteSendData_LX", "Settings write refused, return value %d.", value);
        return flow::failed(utf8(c_szSetRefused).arg(value, 0, 16).toUpper(), flow::Code::Refused);
    }
    WriteStringLog(c_szLogSource, __LINE__, "WriteSendData_LX", "CheckResult failed: Invalid response data.");
    return flow::failed(utf8(c_szSetAnswerBad));
}

} // namespace

namespace flow {

Outcome checkNetworkPrinter(const stPrinterInfo &printer, bool read)
{
    // The order of the checks fixes which refusal is shown: USB connection first, then USB IDs,
    // then network capability, and only for a read.
    if (!isUsbPrinter(printer))
        return unsupported(utf8(msg::c_szSelectUsbPrinter));
    int vid = 0;
    int pid = 0;
    if (!zorvex::findPrinterVidPid(printer.Port, vid, pid))
        return unsupported(utf8(msg::c_szUnsupportedModel));
    if (read && !zorvex::isNetworkModel(printer.Model))
        return unsupported(utf8(c_szNotNetworkModel));
    return succeeded();
}

bool isLxNetworkPrinter(const stPrinterInfo &printer)
{
    int vid = 0;
    int pid = 0;
    // Returns false when the printer's port yields no USB IDs.
    return zorvex::findPrinterVidPid(printer.Port, vid, pid) && lxProductId(pid);
}

bool netAddressInUse(int pos, int ipMode, bool lx)
{
    // Any ipMode other than 0 counts as static here. For example, row 6 with mode 1 is in use,
    // unless the printer is LX, in which case it is not.
    if (ipMode == 0)
        return false;
    return !(lx && pos >= 6);
}

int firstInvalidNetAddress(const stIPInfo &settings, bool lx)
{
    // Rows are walked from 1 upward, so the lowest bad row is the one reported.
    for (int pos = 1; pos <= Net::c_iAddressCount; ++pos)
        if (netAddressInUse(pos, settings.iIPMode, lx) && !zorvex::isIPv4Valid(*Net::addressField(settings, pos)))
            return pos;
    return 0;
}

NetSettingsCheck checkNetSettings(const stIPInfo &settings, bool lx)
{
    // In DHCP mode no row is in use, so this finds nothing and the function returns an empty check
    // just below.
    const int malformed = firstInvalidNetAddress(settings, lx);
    if (malformed != 0)
        return problemAt(malformed, NetProblem::Malformed, c_szBadAddress);
    if (settings.iIPMode == 0)
        return {};

    constexpr int ipRow = 1;
    constexpr int maskRow = 2;
    constexpr int gatewayRow = 3;
    const quint32 ip = addressValue(settings.strIP);
    const quint32 mask = addressValue(settings.strMask);
    const quint32 gateway = addressValue(settings.strGateway);
    if (ip == 0 || ip == 0xFFFFFFFF)
        return problemAt(ipRow, NetProblem::AddressUnusable, c_szAddressUnusable);
    if ((ip & c_uLoopbackMask) == c_uLoopbackNet)
        return problemAt(ipRow, NetProblem::AddressLoopback, c_szAddressLoopback);
    if ((ip & c_uMulticastMask) == c_uMulticastNet)
        return problemAt(ipRow, NetProblem::AddressMulticast, c_szAddressMulticast);
    if (!maskContiguous(mask))
        return problemAt(maskRow, NetProblem::MaskNotContiguous, c_szMaskNotContiguous);
    if (mask == 0)
        return problemAt(maskRow, NetProblem::MaskZero, c_szMaskZero);
    // A /31 or /32 mask leaves no address that is neither: such a subnet cannot hold the printer either.
    if ((ip & ~mask) == 0)
        return problemAt(ipRow, NetProblem::AddressIsNetwork, c_szAddressIsNetwork);
    if ((ip & ~mask) == ~mask)
        return problemAt(ipRow, NetProblem::AddressIsBroadcast, c_szAddressIsBroadcast);
    if (gateway != 0 && (gateway & mask) != (ip & mask))
        return problemAt(gatewayRow, NetProblem::GatewayOutside, c_szGatewayOutside);
    return {};
}

stIPInfo netSettingsToSend(const stIPInfo &settings, bool lx)
{
    // A row that is not in use keeps a valid value it already holds; only an invalid one becomes
    // 0.0.0.0. This lets WriteSendData encode all seven rows: for example, an empty WINS row of an
    // LX printer becomes 0.0.0.0. iConnectMode is copied as given; writeNetwork overwrites it.
    stIPInfo out = settings;
    for (int pos = 1; pos <= Net::c_iAddressCount; ++pos) {
        QString &address = *Net::addressField(out, pos);
        if (!netAddressInUse(pos, settings.iIPMode, lx) && !zorvex::isIPv4Valid(address))
            address = QString::fromLatin1(c_szUnusedAddress);
    }
    return out;
}

NetReadResult readNetwork(const stPrinterInfo &printer, const Progress &progress, const Cancel &cancel)
{
    Q_UNUSED(progress);
    NetReadResult result;
    // The presence check runs only after the refusals pass. Both early returns skip markTimeout.
    result.outcome = checkNetworkPrinter(printer, true);
    if (result.outcome.ok())
        result.outcome = checkUsbPrinterPresent(printer);
    if (!result.outcome.ok())
        return result;
    int vid = 0;
    int pid = 0;
    usbIds(printer, vid, pid);
    // The scope lives until the function returns, so it covers every exchange of the read. The
    // flow then tests cancelRequested after those exchanges.
    const zorvex::CancelScope scope(cancel, c_iNetDeadlineMs);
    result = lxProductId(pid) ? readLx(vid, pid, printer.Port) : readLegacy(vid, pid, printer.Port);
    // Even a read that succeeded is discarded when a cancel was requested. Only the lx flag
    // survives.
    if (cancelRequested()) {
        // Nothing of a cancelled read is to be shown.
        const bool lx = result.lx;
        result = NetReadResult();
        result.outcome = cancelled();
        result.lx = lx;
    }
    markTimeout(result.outcome);
    return result;
}

NetWriteResult writeNetwork(const NetWriteInput &input, const Progress &progress, const Cancel &cancel)
{
    Q_UNUSED(progress);
    NetWriteResult result;
    // Settings problems are reported before the printer's presence is checked, so an invalid row
    // is shown even when the printer is not connected.
    result.outcome = checkNetworkPrinter(input.printer, false);
    if (!result.outcome.ok())
        return result;
    int vid = 0;
    int pid = 0;
    usbIds(input.printer, vid, pid);
    const bool lx = lxProductId(pid);

    // The mode must be exactly 0 or 1. netAddressInUse treats any nonzero value as static, and
    // WriteSendData writes the byte unchanged.
    if (input.settings.iIPMode != 0 && input.settings.iIPMode != 1) {
        result.outcome = Outcome{Status::Invalid, utf8(c_szBadAddress)};
        return result;
    }
    const NetSettingsCheck check = checkNetSettings(input.settings, lx);
    if (!check.ok()) {
        result.invalidRow = check.row;
        result.problem = check.problem;
        result.outcome = Outcome{Status::Invalid, check.message};
        return result;
    }
    result.outcome = checkUsbPrinterPresent(input.printer);
    if (!result.outcome.ok())
        return result;

    const zorvex::CancelScope scope(cancel, c_iNetDeadlineMs);
    // A known mode is reused only when knownFor holds: the mode is 0 or more and was learnt on
    // this same, non-empty port.
    int mode = input.known.knownFor(input.printer) ? input.known.mode : -1;
    if (mode < 0) {
        if (lx) {
            const Net::LxConnectMode answer = Net::queryConnectMode_LX(vid, pid, input.printer.Port);
            mode = answer.result == Net::LxConnectMode::Result::Ok ? answer.mode : -1;
        } else {
            mode = legacyConnectMode(vid, pid, input.printer.Port);
        }
        // The cancel is tested before the failed mode, so a query cut short by a cancel is
        // reported as Cancelled, not as a failure.
        if (cancelRequested()) {
            result.outcome = cancelled();
            return result;
        }
        if (mode < 0) {
            result.outcome = failed(utf8(c_szConnTypeFailed));
            markTimeout(result.outcome);
            return result;
        }
    }
    result.connectMode = mode;
    // This is the last point where nothing has been sent, so a cancel here gets the plain
    // Cancelled text.
    if (cancelRequested()) {
        result.outcome = cancelled();
        return result;
    }

    // The input's iConnectMode is never read. The mode used is the one learnt here or carried in
    // known.
    stIPInfo info = netSettingsToSend(input.settings, lx);
    info.iConnectMode = mode;
    result.outcome = lx ? lxWriteOutcome(info, vid, pid, input.printer.Port)
                        : legacyWriteOutcome(info, vid, pid, input.printer.Port);
    // By this point the write may already have reached the printer, so a cancel reports the text
    // that says the settings may have been sent.
    if (cancelRequested())
        result.outcome = cancelled(zorvex::text(c_szCancelledAfterWrite));
    markTimeout(result.outcome);
    return result;
}

} // namespace flow

namespace Net {

bool Answer::usable() const
{
    // The answer must hold more than c_iShortAnswer bytes, since a shorter one carries no record.
    return code == USB_OK && bytes.size() > c_iShortAnswer;
}

Answer exchangeConnectionType(int vid, int pid, const QString &port)
{
    const QByteArray query = connectionTypeQuery();
    unsigned char answer[c_iRecvBufferSize] = {};
    int received = 0;
    Answer out;
    out.code = send(vid, pid, port, reinterpret_cast<const unsigned char *>(query.constData()), query.size(), answer,
                    sizeof(answer), &received);
    // The bytes are kept even when the code reports an error, as long as some arrived. qMin keeps
    // the copy within the buffer.
    if (received > 0)
        out.bytes = QByteArray(reinterpret_cast<const char *>(answer), qMin<int>(received, sizeof(answer)));
    return out;
}

LxConnectMode queryConnectMode_LX(int vid, int pid, const QString &port)
{
    static constexpr const char *c_szFunction = "GetNetWorkCMode_LX";
    // A short receive size is used because only the connect mode byte is needed from the answer.
    DovExchange ex(c_ucCmdConnectMode, c_iLxFrameSize, c_iLxModeRecvSize, c_ucConnectModePayload,
                   sizeof(c_ucConnectModePayload));
    LxConnectMode out;
    out.code = ex.run(vid, pid, port);
    if (out.code != USB_OK) {
        WriteStringLog(c_szLogSource, __LINE__, c_szFunction, "Vovevi GetNetWorkCMode send and recv failed, ret = %d",
                       out.code);
        out.result = LxConnectMode::Result::Transport;
        return out;
    }
    if (!ex.checked()) {
        WriteStringLog(c_szLogSource, __LINE__, c_szFunction, "Connect mode check result failed.");
        out.result = LxConnectMode::Result::Rejected;
        return out;
    }
    unsigned char *data = nullptr;
    size_t len = 0;
    // Zero data bytes count as NoData, because the mode is read from the last byte.
    if (!ex.parse.GetData(data, len) || len == 0) {
        WriteStringLog(c_szLogSource, __LINE__, c_szFunction, "Connect mode prase data fail");
        out.result = LxConnectMode::Result::NoData;
        return out;
    }
    out.value = data[len - 1];
    // The Wi-Fi byte maps to mode 1 and the Ethernet byte to mode 0. Any other byte is Unknown,
    // with the byte kept in value for the log and the caller.
    if (out.value == c_ucLxWifi || out.value == c_ucLxEthernet) {
        out.mode = out.value == c_ucLxWifi ? 1 : 0;
        out.result = LxConnectMode::Result::Ok;
    } else {
        WriteStringLog(c_szLogSource, __LINE__, c_szFunction, "Unknown connect mode %d.", out.value);
        out.result = LxConnectMode::Result::Unknown;
    }
    return out;
}

LxNetInfo queryNetInfo_LX(int vid, int pid, const QString &port)
{
    static constexpr const char *c_szFunction = "CheckPrinterIPStatusUSB_LX";
    DovExchange ex(c_ucCmdNetInfo, c_iLxFrameSize, c_iRecvBufferSize);
    WriteStringLog(c_szLogSource, __LINE__, c_szFunction, "Try to send and recv usb data.");
    LxNetInfo out;
    out.code = ex.run(vid, pid, port);
    // A short answer is counted as Transport even when the code is USB_OK, so out.code can be 0
    // with this result.
    if (out.code != USB_OK || ex.received <= c_iShortAnswer) {
        out.result = LxNetInfo::Result::Transport;
        return out;
    }
    if (!ex.checked()) {
        WriteStringLog(c_szLogSource, __LINE__, c_szFunction, "CheckResult failed: Invalid response data.");
        out.result = LxNetInfo::Result::Rejected;
        return out;
    }
    unsigned char *data = nullptr;
    size_t len = 0;
    if (!ex.parse.GetData(data, len)) {
        WriteStringLog(c_szLogSource, __LINE__, c_szFunction, "Failed to get data from the response.");
        out.result = LxNetInfo::Result::NoData;
        return out;
    }
    // The data part is copied into a QByteArray, so it stays valid after ex is destroyed.
    out.data = QByteArray(reinterpret_cast<const char *>(data), int(len));
    out.result = LxNetInfo::Result::Ok;
    return out;
}

} // namespace Net
