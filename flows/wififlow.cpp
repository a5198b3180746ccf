#include "flows/wififlow.h"

#include "core/UtilLog.h"
#include "core/clock.h"
#include "core/language.h"
#include "core/messages.h"
#include "core/models.h"
#include "device/UtilLibusb.h"
#include "device/dov.h"
#include "device/dovexchange.h"
#include "flows/codes.h"
#include "flows/stop.h"

#include <algorithm>
#include <cstring>
#include <vector>

#define WIFI_LOG(...) WriteStringLog("../wificonfform", __LINE__, __FUNCTION__, __VA_ARGS__)

namespace flow {

namespace {

const char *const c_szWifiUnsupported = QT_TRANSLATE_NOOP("zorvex", "该机型不支持WIFI！");
const char *const c_szOnEthernet = QT_TRANSLATE_NOOP("zorvex", "打印机已连接以太网！");
const char *const c_szScanFailed = QT_TRANSLATE_NOOP("zorvex", "获取wifi列表失败，请重试!(错误码: %1)");
const char *const c_szSelectNetwork = QT_TRANSLATE_NOOP("zorvex", "请先选择一个WiFi网络");
const char *const c_szEnterPassword = QT_TRANSLATE_NOOP("zorvex", "请输入WiFi密码");
const char *const c_szBadWpaKey = QT_TRANSLATE_NOOP("zorvex", "WPA/WPA2网络的密码应为8到63个字符，或64位十六进制数！");
const char *const c_szBadWepKey = QT_TRANSLATE_NOOP("zorvex", "WEP网络的密码应为5或13个字符，或10或26位十六进制数！");
const char *const c_szBadKey =
    QT_TRANSLATE_NOOP("zorvex", "WiFi密码应为8到63个字符（WPA/WPA2），或5、13个字符（WEP），或相应位数的十六进制数！");
const char *const c_szConnected = QT_TRANSLATE_NOOP("zorvex", "无线网络连接成功!");
const char *const c_szConnectFailed = QT_TRANSLATE_NOOP("zorvex", "无线网络连接失败，请检查后重新连接!");
const char *const c_szSendFailed = QT_TRANSLATE_NOOP("zorvex", "发送WIFI信息失败，请重试!(错误码: %1)");

constexpr int c_iScanDelayMs = 1000;       // before a scan, and between the LX scan state queries
constexpr int c_iScanStateAttempts = 20;   // LX scan state queries before giving up
constexpr int c_iDovSmallBuffer = 256;     // frame and answer buffers of the short DOV exchanges
constexpr int c_iDovLargeBuffer = 512;     // frame and answer buffers of the Ethernet test and configuration
constexpr int c_iMinScanAnswer = 8;        // a usable scan answer has at least this many bytes
constexpr int c_iMinConfigAnswer = 9;      // a usable answer to the legacy configuration
constexpr int c_iLxPollAttempts = 15;      // LX connection status queries
constexpr int c_iLxPollDelayMs = 1000;     // before each LX connection status query
constexpr int c_iLegacySettleMs = 4000;    // after the legacy configuration, before the first status query
constexpr int c_iLegacyPollAttempts = 50;  // legacy connection status queries
constexpr int c_iLegacyPollDelayMs = 1000; // after each legacy status query that does not report success

QString text(const char *utf8)
{
    return zorvex::text(utf8);
}

// The text of a failed exchange; when the printer was found but this user may not open it, the fix follows on
// a line of its own.
QString transportFailure(const QString &message, int code)
{
    if (code <= USB_ERR_DEVICE && code >= USB_ERR_CLAIM && msg::t_bUsbAccessDenied)
        return message + QLatin1Char('\n') + text(msg::c_szUsbAccessDenied);
    return message;
}

QString counter(int done, int total)
{
    return QStringLiteral("%1/%2").arg(done).arg(total);
}

bool usbTarget(const stPrinterInfo &printer, wifiusb::Target &t, Outcome &refusal)
{
    if (!isUsbPrinter(printer)) {
        refusal = unsupported(text(msg::c_szSelectUsbPrinter));
        return false;
    }
    if (!zorvex::findPrinterVidPid(printer.Port, t.vid, t.pid)) {
        refusal = unsupported(text(msg::c_szUnsupportedModel));
        return false;
    }
    t.port = printer.Port;
    return true;
}

bool isLx(const stPrinterInfo &printer)
{
    return zorvex::isLxModel(printer.Model);
}

} // namespace

Outcome checkWifiPrinter(const stPrinterInfo &printer)
{
    wifiusb::Target t;
    Outcome refusal;
    if (!usbTarget(printer, t, refusal))
        return refusal;
    if (!zorvex::isWifiModel(printer.Model))
        return unsupported(text(c_szWifiUnsupported));
    return succeeded();
}

namespace {

bool isHex(const QString &password)
{
    for (const QChar c : password)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

// The keys the two kinds of security take: a WPA/WPA2 passphrase of 8-63 characters or a 64-digit hexadecimal
// key; a WEP key of 5 or 13 characters or 10 or 26 hexadecimal digits. Any other password cannot join, and the
// printer would only find that out at the end of its whole join attempt.
bool validWpaKey(const QString &password)
{
    const int n = password.size();
    return (n >= 8 && n <= 63) || (n == 64 && isHex(password));
}

bool validWepKey(const QString &password)
{
    const int n = password.size();
    return n == 5 || n == 13 || ((n == 10 || n == 26) && isHex(password));
}

enum class Security
{
    Wpa,
    Wep,
    Unknown
};

// From the scan record: legacy printers list the WPA information elements ("wpa_ie=30" RSN, "wpa_ie=dd" WPA)
// in the encryption text, and an encrypted network without any is WEP; LX printers give the element type
// ("0x30", "0xdd"), and another type says nothing certain.
Security securityOf(const WifiInfo &network)
{
    const QByteArray text = network.encryption.toLower();
    if (text.contains("wpa_ie=30") || text.contains("wpa_ie=dd") || text == "0x30" || text == "0xdd")
        return Security::Wpa;
    if (!text.startsWith("0x") && !text.contains("wpa_ie="))
        return Security::Wep;
    return Security::Unknown;
}

} // namespace

Outcome checkWifiJoin(const WifiInfo &network, const QString &password)
{
    if (network.ssid.isEmpty())
        return {Status::Invalid, text(c_szSelectNetwork)};
    if (!network.encrypted)
        return succeeded(); // an open network takes no password
    if (password.isEmpty())
        return {Status::Invalid, text(c_szEnterPassword)};
    switch (securityOf(network)) {
    case Security::Wpa:
        if (!validWpaKey(password))
            return {Status::Invalid, text(c_szBadWpaKey)};
        break;
    case Security::Wep:
        if (!validWepKey(password))
            return {Status::Invalid, text(c_szBadWepKey)};
        break;
    case Security::Unknown:
        if (!validWpaKey(password) && !validWepKey(password))
            return {Status::Invalid, text(c_szBadKey)};
        break;
    }
    return succeeded();
}

WifiScanResult wifiScan(const stPrinterInfo &printer, const Progress &progress, const Cancel &cancel)
{
    Outcome checked = checkWifiPrinter(printer);
    if (checked.ok())
        checked = checkUsbPrinterPresent(printer);
    if (!checked.ok())
        return WifiScanResult{checked};
    wifiusb::Target t;
    Outcome refusal;
    usbTarget(printer, t, refusal);
    return wifiusb::scan(t, isLx(printer), progress, cancel);
}

WifiJoinResult wifiJoin(const stPrinterInfo &printer, const WifiInfo &network, const QString &password,
                        const Progress &progress, const Cancel &cancel)
{
    Outcome checked = checkWifiPrinter(printer);
    if (checked.ok())
        checked = checkWifiJoin(network, password);
    if (checked.ok())
        checked = checkUsbPrinterPresent(printer);
    if (!checked.ok())
        return WifiJoinResult{checked};
    wifiusb::Target t;
    Outcome refusal;
    usbTarget(printer, t, refusal);
    return wifiusb::join(t, isLx(printer), network, password, progress, cancel);
}

namespace wifiusb {

WifiScanResult scan(const Target &t, bool lx, const Progress &progress, const Cancel &cancel)
{
    const zorvex::CancelScope scope(cancel, c_iWifiDeadlineMs);
    const bool onEthernet = lx ? isOnEthernetLx(t) : isOnEthernet(t);
    if (cancelRequested())
        return WifiScanResult{cancelled()};
    if (onEthernet)
        return WifiScanResult{unsupported(text(c_szOnEthernet))};
    zorvex::sleepMs(c_iScanDelayMs);
    WifiScanResult r = lx ? scanLx(t, progress) : scanLegacy(t);
    // A scan only reads: a cancel leaves nothing behind, and the list shown so far stays.
    if (cancelRequested())
        return WifiScanResult{cancelled()};
    markTimeout(r.outcome);
    return r;
}

WifiJoinResult join(const Target &t, bool lx, const WifiInfo &network, const QString &password,
                    const Progress &progress, const Cancel &cancel)
{
    const zorvex::CancelScope scope(cancel, c_iWifiDeadlineMs);
    if (cancelRequested())
        return WifiJoinResult{cancelled()};
    WIFI_LOG("Connecting to WiFi: SSID=%s, Encryption=%s", network.ssid.constData(), network.encryption.constData());
    WifiJoinResult r = lx ? joinLx(t, network, password, progress) : joinLegacy(t, network, password, progress);
    markTimeout(r.outcome);
    return r;
}

bool isOnEthernet(const Target &t)
{
    WIFI_LOG("Send check NET connected status cmd");
    unsigned char request[sizeof(wifi::c_szConnectTypeQuery)];
    std::memcpy(request, wifi::c_szConnectTypeQuery, sizeof(request));
    unsigned char answer[wifi::c_iAnswerBufferSize] = {};
    int received = 0;
    const int hr =
        USBSendRecvData(t.vid, t.pid, t.port, request, int(sizeof(request)), answer, int(sizeof(answer)), &received);
    if (wifi::isEthernetAnswer(answer, std::min(received, int(sizeof(answer)))))
        return true;
    WIFI_LOG("Finished to check NET status, hr= %d\n", hr);
    return false;
}

bool isOnEthernetLx(const Target &t)
{
    const unsigned char payload[wifi::c_iEthernetPayloadSize] = {wifi::c_ucIfaceEthernet};
    DovExchange ex(wifi::c_szDovNetStatus, c_iDovLargeBuffer, c_iDovLargeBuffer, payload, sizeof(payload));
    if (ex.run(t.vid, t.pid, t.port) != USB_OK) {
        WIFI_LOG("Vovevi GetNetWorkCMode send and recv failed, ret = %d", ex.ret);
        return false;
    }
    if (!ex.parse.CheckResult(size_t(ex.received))) {
        WIFI_LOG("Connect mode check result failed.");
        return false;
    }
    unsigned char *data = nullptr;
    size_t len = 0;
    if (!ex.parse.GetData(data, len)) {
        WIFI_LOG("Connect mode prase data fail");
        return false;
    }
    if (!wifi::isLxEthernetLinked(data, len))
        return false;
    WIFI_LOG("Printer ethernet is connected!");
    return true;
}

WifiScanResult scanLegacy(const Target &t)
{
    WifiScanResult r;
    WIFI_LOG("Send search wifi cmd");
    unsigned char request[sizeof(wifi::c_szScanRequest)];
    std::memcpy(request, wifi::c_szScanRequest, sizeof(request));
    std::vector<unsigned char> answer(wifi::c_iScanBufferSize, 0);
    int received = 0;
    const int hr = USBSendRecvData(t.vid, t.pid, t.port, request, int(sizeof(request)), answer.data(),
                                   int(answer.size()), &received);
    if (hr != USB_OK || received < c_iMinScanAnswer) {
        WIFI_LOG("Failed to get WIFI info, hr= %d\n", hr);
        r.outcome = failed(transportFailure(text(c_szScanFailed).arg(hr), hr));
        return r;
    }
    WIFI_LOG("Succed to get WIFI info\n");
    const int len = std::min(received, int(answer.size()));
    r.outcome = succeeded();
    r.listed = true; // even an answer with nothing to read replaces the list shown so far
    if (!wifi::FormatWifiBuf(answer.data(), len)) {
        WIFI_LOG("FormatWifiBuf failed");
        return r;
    }
    r.networks = wifi::parseLegacyListing(answer.data(), len);
    wifi::sortBySignal(r.networks);
    return r;
}

WifiScanResult scanLx(const Target &t, const Progress &progress)
{
    WifiScanResult r;
    WIFI_LOG("start scan wifi");
    {
        DovExchange start(wifi::c_szDovScanStart, c_iDovSmallBuffer, c_iDovSmallBuffer);
        start.run(t.vid, t.pid, t.port);
        WIFI_LOG("start wifi ret:%d", start.ret);
        if (start.ret != USB_OK) {
            WIFI_LOG("Failed to get WIFI info, ret= %d\n", start.ret);
            r.outcome = failed(transportFailure(text(c_szScanFailed).arg(start.ret), start.ret));
            return r;
        }
    }

    bool finished = false;
    for (int i = 0; i < c_iScanStateAttempts && !finished && !stopRequested(); ++i) {
        report(progress, counter(i + 1, c_iScanStateAttempts));
        zorvex::sleepMs(c_iScanDelayMs);
        WIFI_LOG("scan wifi progress[%d]", i);
        DovExchange state(wifi::c_szDovScanState, c_iDovSmallBuffer, c_iDovSmallBuffer);
        state.run(t.vid, t.pid, t.port);
        WIFI_LOG("scan wifi progress[%d] ret:%d", i, state.ret);
        unsigned char *data = nullptr;
        size_t len = 0;
        if (state.data(data, len) && len > 0) {
            WIFI_LOG("wifi scan state: %d", data[0]);
            finished = data[0] == wifi::c_ucScanFinished;
        }
    }
    // The Part's outcome: a scan that never finishes, or an answer that fails its checks, is only logged.
    r.outcome = failed(QString());
    if (!finished)
        return r;

    WIFI_LOG("scan wifi finish");
    WIFI_LOG("get wifi data");
    DovExchange fetch(wifi::c_szDovScanResult, c_iDovSmallBuffer, wifi::c_iScanBufferSize);
    fetch.runMultiBlock(t.vid, t.pid, t.port);
    WIFI_LOG("ret:%d, recv:%d", fetch.ret, fetch.received);
    if (fetch.ret != USB_OK || fetch.received < c_iMinScanAnswer) {
        WIFI_LOG("Failed to get WIFI info, hr= %d\n", fetch.ret);
        r.outcome = failed(transportFailure(text(c_szScanFailed).arg(fetch.ret), fetch.ret));
        return r;
    }
    if (!fetch.parse.CheckResult(size_t(fetch.received))) {
        WIFI_LOG("CheckResult failed: Invalid response data.");
        return r;
    }
    unsigned char *data = nullptr;
    size_t len = 0;
    if (!fetch.parse.GetData(data, len)) {
        WIFI_LOG("Failed to get data from the response.");
        return r;
    }
    r.outcome = succeeded();
    if (len == 0)
        return r; // an empty answer changes nothing
    r.listed = true;
    r.networks = wifi::parseLxRecords(data, int(std::min(len, size_t(wifi::c_iScanBufferSize))));
    wifi::sortBySignal(r.networks);
    return r;
}

WifiJoinResult joinLegacy(const Target &t, const WifiInfo &network, const QString &password, const Progress &progress)
{
    WifiJoinResult r;
    // An open network goes out with an empty password record and the open security value: the message
    // expresses it like any other.
    const QByteArray message = wifi::buildLegacyConfig(
        network.ssid, password.toUtf8(), wifi::legacySecurityValue(network.encryption, network.encrypted));
    if (message.isEmpty()) {
        WIFI_LOG("Failed to build WiFi config data");
        r.outcome = {Status::Invalid, text(c_szConnectFailed)};
        return r;
    }

    std::vector<unsigned char> request(message.begin(), message.end());
    unsigned char answer[wifi::c_iAnswerBufferSize] = {};
    int received = 0;
    WIFI_LOG("Send set wifi config cmd");
    const int hr = USBSendRecvData_3s(t.vid, t.pid, t.port, request.data(), int(request.size()), answer,
                                      int(sizeof(answer)), &received);
    WIFI_LOG("Finished to set WIFI info, hr= %d\n", hr);
    if (cancelRequested()) {
        // The configuration may have reached the printer (wifiJoin checked the token before it went out).
        r.outcome = cancelled(text(c_szCancelledWhileJoining));
        return r;
    }
    if (hr != USB_OK || received < c_iMinConfigAnswer) {
        r.outcome = failed(transportFailure(text(c_szSendFailed).arg(hr), hr));
        return r;
    }
    // An answer that is not a printer message: the printer did not take the parameters.
    if (answer[0] != wifi::c_ucLegacyMark || answer[1] != 0x00) {
        WIFI_LOG("Unexpected answer to WiFi config: %02x %02x", answer[0], answer[1]);
        r.outcome = failed(text(c_szConnectFailed));
        return r;
    }

    WIFI_LOG("WiFi config sent successfully");
    report(progress, counter(0, c_iLegacyPollAttempts));
    zorvex::sleepMs(c_iLegacySettleMs);
    unsigned char query[sizeof(wifi::c_szStatusQuery)];
    for (int i = 0; i < c_iLegacyPollAttempts && !stopRequested(); ++i) {
        report(progress, counter(i + 1, c_iLegacyPollAttempts));
        std::memcpy(query, wifi::c_szStatusQuery, sizeof(query));
        std::memset(answer, 0, sizeof(answer));
        received = 0;
        WIFI_LOG("Send check wifi connected status cmd");
        const int status =
            USBSendRecvData_3s(t.vid, t.pid, t.port, query, int(sizeof(query)), answer, int(sizeof(answer)), &received);
        WIFI_LOG("Finished to check WIFI status, hr= %d\n", status);
        if (wifi::isJoinedAnswer(answer, std::min(received, int(sizeof(answer))))) {
            r.outcome = succeeded(text(c_szConnected));
            return r;
        }
        zorvex::sleepMs(c_iLegacyPollDelayMs);
    }
    // The polls stop; the printer goes on with the configuration it took.
    r.outcome = cancelRequested() ? cancelled(text(c_szCancelledWhileJoining)) : failed(text(c_szConnectFailed));
    return r;
}

WifiJoinResult joinLx(const Target &t, const WifiInfo &network, const QString &password, const Progress &progress)
{
    WifiJoinResult r;
    const QByteArray payload = wifi::buildLxConfigPayload(
        network.ssid, password.toUtf8(), wifi::lxSecurityByte(QString::fromLatin1(network.encryption)));
    if (payload.isEmpty() || DOV::c_nHeaderSize + size_t(payload.size()) > size_t(c_iDovLargeBuffer)) {
        WIFI_LOG("Failed to build WiFi config data");
        r.outcome = {Status::Invalid, text(c_szConnectFailed)};
        return r;
    }
    DovExchange config(wifi::c_szDovSetWifi, c_iDovLargeBuffer, c_iDovLargeBuffer,
                       reinterpret_cast<const unsigned char *>(payload.constData()), size_t(payload.size()));
    config.run(t.vid, t.pid, t.port);
    if (cancelRequested()) {
        r.outcome = cancelled(text(c_szCancelledWhileJoining));
        return r;
    }
    // An answer that is missing or fails its check means the printer did not take the parameters.
    if (config.ret != USB_OK || !config.parse.CheckResult(size_t(config.received))) {
        r.outcome = failed(transportFailure(text(c_szConnectFailed), config.ret));
        return r;
    }

    const unsigned char wifiPayload[] = {wifi::c_ucIfaceWifi};
    for (int i = 0; i < c_iLxPollAttempts && !stopRequested(); ++i) {
        report(progress, counter(i + 1, c_iLxPollAttempts));
        zorvex::sleepMs(c_iLxPollDelayMs);
        WIFI_LOG("check connect progress[%d]", i);
        DovExchange poll(wifi::c_szDovNetStatus, c_iDovSmallBuffer, c_iDovSmallBuffer, wifiPayload,
                         sizeof(wifiPayload));
        poll.run(t.vid, t.pid, t.port);
        WIFI_LOG("check connect progress[%d] ret:%d", i, poll.ret);
        unsigned char *data = nullptr;
        size_t len = 0;
        if (!poll.data(data, len) || len <= 2)
            continue;
        WIFI_LOG("wifi scan state: %d, error: %d", data[1], data[2]);
        if (data[1] == wifi::c_ucStateConnecting) {
            WIFI_LOG("connecting...");
            continue;
        }
        if (data[1] == wifi::c_ucStateConnected) {
            WIFI_LOG("connect success");
            r.outcome = succeeded(text(c_szConnected));
        } else {
            WIFI_LOG("connect error");
            r.outcome = failed(text(c_szConnectFailed));
        }
        return r;
    }
    r.outcome = cancelRequested() ? cancelled(text(c_szCancelledWhileJoining)) : failed(text(c_szConnectFailed));
    return r;
}

} // namespace wifiusb

} // namespace flow
