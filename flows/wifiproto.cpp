#include "flows/wifiproto.h"

#include "core/language.h"
#include "core/textcodec.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace wifi {

const unsigned char c_szConnectTypeQuery[14] = {0xA5, 0x00, 0x0B, 0x50, 0xE0, 0xB2, 0x02,
                                                0x00, 0x00, 0x01, 0x00, 0x01, 0x63, 0x74};
const unsigned char c_szScanRequest[18] = {0xA5, 0x00, 0x0F, 0x50, 0xE0, 0x63, 0x02, 0x00, 0x09,
                                           0xA5, 0x00, 0x06, 0x50, 0xE0, 0xD8, 0x00, 0x28, 0x39};
const unsigned char c_szStatusQuery[18] = {0xA5, 0x00, 0x0F, 0x50, 0xE0, 0x63, 0x02, 0x00, 0x09,
                                           0xA5, 0x00, 0x06, 0x50, 0xE0, 0xD8, 0x00, 0x06, 0x09};

namespace {

constexpr int c_iCleanColonSpan = 23;    // colons in the first bytes of a scan answer become spaces
constexpr int c_iPacketHeaderSize = 5;   // A5, two length bytes, 50 E0 at the start of every 64-byte packet
constexpr int c_iStatusStateOffset = 21; // legacy status answer: 1 here means joined
constexpr unsigned char c_ucJoined = 1;

// Legacy connection-type answer: code 0x6374 at 11-12 and its value length at 27-28 (body offsets 6 and 22).
constexpr int c_iConnectTypeCode = 0x6374; // attribute "ct"
constexpr int c_iCtCodeOffset = 11;
constexpr int c_iCtLengthOffset = 27;

// Legacy security values chosen by the markers of the "Extra:" text.
constexpr quint32 c_uSecurityOpen = 0;
constexpr quint32 c_uSecurityEncrypted = 1;
constexpr quint32 c_uSecurityVendorIe = 2; // "wpa_ie=dd": WPA vendor element
constexpr quint32 c_uSecurityRsnIe = 4;    // "wpa_ie=30": RSN element
constexpr quint32 c_uSecurity41Ie = 6;     // "wpa_ie=41"

// Security element types of an LX scan record.
constexpr unsigned char c_ucRsnElement = 0x30;
constexpr unsigned char c_ucVendorElement = 0xDD;

// Signal levels (magnitude in dBm) shown as 100 % and as 0 %.
constexpr int c_iFullSignal = 50;
constexpr int c_iNoSignal = 100;

constexpr int c_iLxPayloadMax = 256; // payload buffer of the LX configuration frame

int be16(const unsigned char *p)
{
    return (p[0] << 8) | p[1];
}

void putBe16(QByteArray &out, int offset, int value)
{
    out[offset] = char((value >> 8) & 0xFF);
    out[offset + 1] = char(value & 0xFF);
}

// One line of a legacy listing applied to the pending record; appends a copy on a "Channel=" line.
void applyListingLine(const QByteArray &line, WifiInfo &pending, QVector<WifiInfo> &list)
{
    static const QByteArray essid("ESSID:");
    if (line.contains(essid)) {
        pending = WifiInfo();
        const int open = line.indexOf('"', line.indexOf(essid) + essid.size());
        const int close = open < 0 ? -1 : line.indexOf('"', open + 1);
        if (close > open)
            pending.ssid = line.mid(open + 1, close - open - 1);
    } else if (line.contains("Signal level:")) {
        const int minus = line.indexOf('-');
        if (minus >= 0) {
            const int space = line.indexOf(' ', minus + 1);
            const QByteArray number = line.mid(minus + 1, space < 0 ? -1 : space - minus - 1);
            bool ok = false;
            const int value = number.toInt(&ok);
            pending.signal = ok ? value : 0;
        }
    } else if (line.contains("Encryption key:off")) {
        pending.encrypted = false;
    } else if (line.contains("Encryption key:on")) {
        pending.encrypted = true;
    } else if (line.contains("Extra:")) {
        pending.encryption = line.mid(line.indexOf(':') + 1);
    } else if (line.contains("Channel=") && !pending.ssid.isEmpty()) {
        list.append(pending);
    }
}

} // namespace

bool FormatWifiBuf(unsigned char *buf, int count)
{
    if (!buf || count < c_iCleanColonSpan)
        return false;
    for (int i = 0; i < count; ++i) {
        if (buf[i] == 0x00)
            buf[i] = 0x01;
    }
    for (int i = 0; i < c_iCleanColonSpan; ++i) {
        if (buf[i] == ':')
            buf[i] = ' ';
    }
    // An embedded packet header reads A5 01 .. .. E0 once its zero length byte became 0x01. The text after it
    // moves over it up to the next run of three spaces (the next line's indentation). The move may run up to the
    // last byte, so a header among the last bytes of the answer does not cut the listing's last line.
    for (int i = 0; i + c_iPacketHeaderSize <= count; ++i) {
        if (buf[i] != 0xA5 || buf[i + 1] != 0x01 || buf[i + 4] != 0xE0)
            continue;
        for (int p = i; p + c_iPacketHeaderSize < count; ++p) {
            if (p + 7 < count && buf[p + 5] == ' ' && buf[p + 6] == ' ' && buf[p + 7] == ' ')
                break;
            buf[p] = buf[p + c_iPacketHeaderSize];
            buf[p + c_iPacketHeaderSize] = ' ';
        }
    }
    return true;
}

QVector<WifiInfo> parseLegacyListing(const unsigned char *buf, int len)
{
    QVector<WifiInfo> list;
    if (!buf)
        return list;
    WifiInfo pending;
    int start = 0;
    for (int i = 0; i < len; ++i) {
        if (buf[i] != '\n')
            continue;
        applyListingLine(QByteArray(reinterpret_cast<const char *>(buf) + start, i - start), pending, list);
        start = i + 1;
    }
    return list;
}

QVector<WifiInfo> parseLxRecords(const unsigned char *buf, int len)
{
    QVector<WifiInfo> list;
    if (!buf || len < 4)
        return list;
    const int number = be16(buf);
    const int steps = be16(buf + 2);
    if (number >= len || steps == 0)
        return list;

    int e = 4;
    for (int step = 0; step < steps; ++step) {
        if (e + c_iWifiHeaderSize > len)
            break;
        if (std::memcmp(buf + e, WIFI_HEADER, c_iWifiHeaderSize) != 0) {
            ++e;
            continue;
        }
        // Marker, 2 bytes cell number, name length and name, 8 bytes (BSSID, channel, band), signal text length
        // and text, encrypted flag, security element type, 1 byte reserved.
        int p = e + c_iWifiHeaderSize + 2;
        if (p + 2 > len)
            break;
        const int ssidLen = be16(buf + p);
        p += 2;
        if (p + ssidLen > len)
            break;
        WifiInfo info;
        info.ssid = QByteArray(reinterpret_cast<const char *>(buf) + p, std::min(ssidLen, c_iLxSsidMax));
        p += ssidLen + 8;
        if (p + 2 > len)
            break;
        const int signalLen = be16(buf + p);
        p += 2;
        if (p + signalLen + 3 > len)
            break;
        bool ok = false;
        const int value = QByteArray(reinterpret_cast<const char *>(buf) + p, signalLen).toInt(&ok);
        info.signal = (ok && value != INT_MIN) ? -value : 0;
        p += signalLen;
        info.encrypted = buf[p] != 0;
        info.encryption = "0x" + QByteArray::number(buf[p + 1], 16).rightJustified(2, '0');
        p += 3;
        list.append(info);
        e = p;
    }
    return list;
}

void sortBySignal(QVector<WifiInfo> &list)
{
    // An unknown level (0) would otherwise rank above every real one and be preselected.
    const auto rank = [](const WifiInfo &w) { return w.signal == 0 ? INT_MAX : w.signal; };
    std::stable_sort(list.begin(), list.end(),
                     [&rank](const WifiInfo &a, const WifiInfo &b) { return rank(a) < rank(b); });
}

QString displayName(const QByteArray &ssid)
{
    QString text;
    if (zorvex::decodeText("UTF-8", ssid, text))
        return text;
    // Not UTF-8: most often a name set up on a Chinese system in its local encoding.
    if (zorvex::decodeText("GB18030", ssid, text))
        return text;
    return QString::fromLatin1(ssid);
}

bool isEthernetAnswer(const unsigned char *answer, int len)
{
    if (!answer || len < c_iCtLengthOffset + 2)
        return false;
    return be16(answer + c_iCtCodeOffset) == c_iConnectTypeCode && be16(answer + c_iCtLengthOffset) == 0;
}

bool isJoinedAnswer(const unsigned char *answer, int len)
{
    return answer && len > c_iStatusStateOffset && answer[c_iStatusStateOffset] == c_ucJoined;
}

bool isLxEthernetLinked(const unsigned char *data, size_t len)
{
    return data && len >= 2 && data[len - 2] == c_ucStateConnected;
}

quint32 legacySecurityValue(const QByteArray &encryption, bool encrypted)
{
    const QByteArray text = encryption.toLower();
    if (text.contains("wpa_ie=30"))
        return c_uSecurityRsnIe;
    if (text.contains("wpa_ie=dd"))
        return c_uSecurityVendorIe;
    if (text.contains("wpa_ie=41"))
        return c_uSecurity41Ie;
    return encrypted ? c_uSecurityEncrypted : c_uSecurityOpen;
}

int signalPercent(int signal)
{
    if (signal == 0)
        return -1;
    const int magnitude = qAbs(signal);
    return qBound(0, 100 * (c_iNoSignal - magnitude) / (c_iNoSignal - c_iFullSignal), 100);
}

QString securityText(const WifiInfo &info)
{
    if (!info.encrypted)
        return QCoreApplication::translate("zorvex", "开放");
    const QByteArray text = info.encryption.toLower();
    // An LX record gives the element byte as "0x" and two digits; a legacy listing the "Extra:" text.
    const bool lxByte = text.size() == 4 && text.startsWith("0x");
    const unsigned char element = lxByte ? lxSecurityByte(QString::fromLatin1(text)) : 0;
    if (lxByte ? element == c_ucRsnElement : text.contains("wpa_ie=30"))
        return QStringLiteral("WPA2");
    if (lxByte ? element == c_ucVendorElement : text.contains("wpa_ie=dd"))
        return QStringLiteral("WPA");
    return QCoreApplication::translate("zorvex", "加密");
}

QString listLabel(const WifiInfo &info)
{
    const int percent = signalPercent(info.signal);
    QString label = displayName(info.ssid);
    if (percent >= 0)
        label += QStringLiteral("  %1%").arg(percent);
    return label + QStringLiteral("  ") + securityText(info);
}

unsigned char lxSecurityByte(const QString &encryption)
{
    bool ok = false;
    const uint value = encryption.toUInt(&ok, 16);
    return ok ? static_cast<unsigned char>(value & 0xFF) : 0;
}

void MOVE_WIFI_COMMAND(QByteArray &out, unsigned char type, const QByteArray &value)
{
    out.append(char(c_ucWifiRecordMarker));
    out.append(char(type));
    out.append(char((value.size() >> 8) & 0xFF));
    out.append(char(value.size() & 0xFF));
    out.append(value);
}

QByteArray wifiRecords(const QByteArray &ssid, const QByteArray &password, const QByteArray &security)
{
    QByteArray out;
    MOVE_WIFI_COMMAND(out, c_ucWifiTypeZero, QByteArray(4, '\0'));
    MOVE_WIFI_COMMAND(out, c_ucWifiTypeSecurity, security);
    MOVE_WIFI_COMMAND(out, c_ucWifiTypePassword, password);
    MOVE_WIFI_COMMAND(out, c_ucWifiTypeSsid, ssid);
    return out;
}

QByteArray buildLegacyConfig(const QByteArray &ssid, const QByteArray &password, quint32 security)
{
    QByteArray sec(4, '\0');
    for (int i = 0; i < 4; ++i)
        sec[i] = char((security >> (24 - 8 * i)) & 0xFF);
    // Outer 0x63 service message, then the embedded D8 01 configuration message from offset 9.
    QByteArray out = QByteArray::fromHex("A5000050E06302"
                                         "0000"
                                         "A5000050E0D801");
    out += wifiRecords(ssid, password, sec);
    if (out.size() > c_iConfigMaxSize)
        return QByteArray();
    putBe16(out, 1, out.size() - 3);
    putBe16(out, 7, out.size() - 9);
    putBe16(out, 10, out.size() - 12);
    return out;
}

QByteArray buildLxConfigPayload(const QByteArray &ssid, const QByteArray &password, unsigned char security)
{
    QByteArray out = QByteArray::fromHex("0000"
                                         "A5"
                                         "0000"
                                         "50E0D801");
    out += wifiRecords(ssid, password, QByteArray(3, '\0') + char(security));
    if (out.size() > c_iLxPayloadMax)
        return QByteArray();
    putBe16(out, 0, out.size() - 2);
    putBe16(out, 3, out.size() - 5);
    return out;
}

} // namespace wifi
