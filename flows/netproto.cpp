/*
 * Builds and parses the network settings messages of both printer families. Legacy messages are
 * 0xA5 attribute reads and one fixed settings write. attributeRead fills in the length after the
 * magic byte, FormatRecvData strips packet headers from an answer, and ParseRecvData walks its
 * records into an stIPInfo. For LX printers the settings go out as a payload of code, length and
 * value records (settingsPayload_LX), framed by settingsFrame_LX, and ParseRecvData_NetInfo_LX
 * reads their information answer. addressField maps rows 1 to 7 onto the stIPInfo address strings,
 * so every builder and parser walks the rows in the same order.
 */
#include "flows/netproto.h"

#include "core/netutil.h"
#include "core/UtilLog.h"
#include "device/dov.h"

#include <QStringList>

#include <cstring>

namespace Net {
namespace {

// Source name under which the network settings code logs.
constexpr const char *c_szLogSource = "../netform";

// Settings write with the Wi-Fi codes and static source: header, nine records, closing attribute.
constexpr unsigned char c_ucSettingsWrite[c_iSettingsWriteLength] = {
    0xA5, 0x00, 0x48, 0x50, 0xE0, 0xB2, 0x03, 0x00, 0x09,                       // header, write, 9 records
    0x40, 0x00, 0x00, 0x01, 0x01,                                               // address source
    0x40, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,                             // IP
    0x40, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,                             // mask
    0x40, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,                             // gateway
    0x40, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,                             // DNS 1
    0x40, 0x05, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,                             // DNS 2
    0x40, 0x06, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,                             // WINS 1
    0x40, 0x07, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,                             // WINS 2
    0x40, 0x0F, 0x00, 0x01, 0x00};                                              // closing attribute
// Each offset is counted from the start of c_ucSettingsWrite. The low-code offsets are the second
// byte of each of the nine records, and each address offset is the first of that record's four
// value bytes.
constexpr int c_iWriteModeOffset = 13;                                          // iIPMode byte of the write
constexpr int c_iWriteCodeLowOffsets[9] = {10, 15, 23, 31, 39, 47, 55, 63, 71}; // low code bytes of the write
constexpr int c_iWriteAddressOffsets[c_iAddressCount] = {18, 26, 34, 42, 50, 58, 66};

// Read of attributes: header (length filled in), 00 00 01, 16-bit count, codes.
QByteArray attributeRead(const QList<unsigned short> &codes)
{
    QByteArray msg;
    msg.append(char(c_ucMsgMagic));
    msg.append(2, '\0');
    msg.append(char(c_ucMsgTag1));
    msg.append(char(c_ucMsgTag2));
    msg.append(char(c_ucServiceNetAttr));
    msg.append(char(c_ucOpReadAttr));
    msg.append('\0').append('\0').append('\1');
    msg.append(char(codes.size() >> 8)).append(char(codes.size() & 0xFF));
    for (unsigned short code : codes)
        msg.append(char(code >> 8)).append(char(code & 0xFF));
    // The length field counts every byte after itself, so 3 bytes are subtracted (the magic and
    // the two length bytes). A read of one code is 14 bytes long and carries 11.
    const int follows = msg.size() - 3;
    msg[1] = char(follows >> 8);
    msg[2] = char(follows & 0xFF);
    return msg;
}

unsigned short be16(const unsigned char *p)
{
    return static_cast<unsigned short>((p[0] << 8) | p[1]);
}

// Value text of an answer record: UTF-8, ending at its length or at its first NUL byte.
QString valueText(const unsigned char *value, int len)
{
    // The text stops at the first NUL, so a padded value such as "DHCP" followed by two zero bytes
    // still compares equal to "DHCP".
    const void *nul = std::memchr(value, 0, static_cast<size_t>(len));
    const int textLen = nul ? int(static_cast<const unsigned char *>(nul) - value) : len;
    return QString::fromUtf8(reinterpret_cast<const char *>(value), textLen);
}

} // namespace

QString *addressField(stIPInfo &info, int pos)
{
    // Rows 1 to 7 run IP, mask, gateway, DNS 1, DNS 2, WINS 1, WINS 2. Any other pos returns
    // nullptr.
    switch (pos) {
    case 1:
        return &info.strIP;
    case 2:
        return &info.strMask;
    case 3:
        return &info.strGateway;
    case 4:
        return &info.strDNS1;
    case 5:
        return &info.strDNS2;
    case 6:
        return &info.strWINS1;
    case 7:
        return &info.strWINS2;
    default:
        return nullptr;
    }
}

const QString *addressField(const stIPInfo &info, int pos)
{
    // The const overload shares the switch by casting, and it only hands back a const pointer.
    return addressField(const_cast<stIPInfo &>(info), pos);
}

QByteArray connectionTypeQuery()
{
    return attributeRead({c_usAttrConnType});
}

QByteArray settingsQuery(int connectMode)
{
    // For Ethernet (mode 0) every code is raised by c_ucEthernetCodeOffset. The list holds eight
    // codes: the source code, then source+1 to source+7 for the seven rows.
    const unsigned short low = connectMode == 0 ? c_ucEthernetCodeOffset : 0;
    QList<unsigned short> codes;
    codes.append(c_usAttrSource + low);
    for (int pos = 1; pos <= c_iAddressCount; ++pos)
        codes.append(c_usAttrSource + pos + low);
    return attributeRead(codes);
}

bool FormatRecvData(const unsigned char *raw, int rawLen, unsigned char *body, int bodySize, int *bodyLen)
{
    // Answers with 6 bytes or fewer, or with no magic in the first byte, are refused.
    if (!raw || !body || rawLen <= 6 || raw[0] != c_ucMsgMagic)
        return false;
    int out = 0;
    int i = 0;
    while (i < rawLen) {
        // A magic byte at the start of each c_iPacketSize packet marks a header, which is skipped.
        // Every other byte is copied into body, and the copy fails if it would pass bodySize.
        if (i % c_iPacketSize == 0 && raw[i] == c_ucMsgMagic) {
            i += c_iPacketHeaderSize;
            continue;
        }
        if (out >= bodySize)
            return false;
        body[out++] = raw[i++];
    }
    *bodyLen = out;
    return true;
}

bool ParseRecvData(const unsigned char *raw, int rawLen, stIPInfo *info)
{
    unsigned char body[c_iRecvBufferSize] = {};
    int bodyLen = 0;
    if (!FormatRecvData(raw, rawLen, body, sizeof(body), &bodyLen))
        return false;

    int offset = c_iAnswerBodySkip;
    // The loop always reads at least one record, so a body holding nothing after c_iAnswerBodySkip
    // fails.
    do {
        if (offset + 2 > bodyLen)
            return false;
        const unsigned short code = be16(body + offset);
        // Removing the Ethernet offset lets one comparison cover the codes of both interfaces.
        const unsigned short wifiCode = code & ~static_cast<unsigned short>(c_ucEthernetCodeOffset);
        const bool textRecord = code == c_usAttrConnType || wifiCode == c_usAttrSource;
        const bool addressRecord = code != c_usAttrConnType && wifiCode >= c_usAttrIP && wifiCode <= c_usAttrWINS2;
        if (!textRecord && !addressRecord)
            return false;

        // The record's header and its whole value must lie within the received body.
        const int header = textRecord ? c_iTextRecordHeader : c_iAddressRecordHeader;
        if (offset + header > bodyLen)
            return false;
        const int valueLen = be16(body + offset + header - 2);
        if (valueLen > c_iMaxValueLength || offset + header + valueLen > bodyLen)
            return false;
        const QString value = valueText(body + offset + header, valueLen);

        if (code == c_usAttrConnType) {
            // Any non-empty connection-type value counts as mode 1.
            info->iConnectMode = value.isEmpty() ? 0 : 1;
        } else if (textRecord) {
            // The address source must be exactly "DHCP" or "Static". Any other value makes the
            // whole parse fail.
            if (value == QLatin1String("DHCP"))
                info->iIPMode = 0;
            else if (value == QLatin1String("Static"))
                info->iIPMode = 1;
            else
                return false;
        } else {
            if (!zorvex::isIPv4Valid(value))
                return false;
            *addressField(*info, wifiCode - c_usAttrSource) = value;
        }
        offset += header + valueLen;
    } while (offset < bodyLen);
    return true;
}

bool FormatIPData(const QString &address, unsigned char *message, int messageSize, int offset)
{
    // Writes the four octets at offset. It returns false without writing for an invalid address or
    // when the four bytes would pass messageSize.
    if (!zorvex::isIPv4Valid(address))
        return false;
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4 || offset < 0 || offset + 4 > messageSize)
        return false;
    for (int i = 0; i < 4; ++i)
        message[offset + i] = static_cast<unsigned char>(parts.at(i).toInt());
    return true;
}

bool WriteSendData(const stIPInfo &info, QByteArray &message)
{
    unsigned char msg[c_iSettingsWriteLength];
    std::memcpy(msg, c_ucSettingsWrite, sizeof(msg));
    if (info.iConnectMode == 0) {
        // On Ethernet the offset is ORed into the low code byte of all nine records, the closing
        // attribute included.
        for (int offset : c_iWriteCodeLowOffsets)
            msg[offset] |= c_ucEthernetCodeOffset;
    }
    msg[c_iWriteModeOffset] = static_cast<unsigned char>(info.iIPMode);
    bool ok = true;
    for (int pos = 1; pos <= c_iAddressCount; ++pos)
        ok = FormatIPData(*addressField(info, pos), msg, sizeof(msg), c_iWriteAddressOffsets[pos - 1]) && ok;
    message = QByteArray(reinterpret_cast<const char *>(msg), sizeof(msg));
    return ok;
}

int connectModeFromData(const unsigned char *data, int len)
{
    // A missing or empty buffer gives mode 0. Otherwise only the Wi-Fi byte in the last position
    // gives 1.
    if (!data || len <= 0)
        return 0;
    return data[len - 1] == c_ucLxWifi ? 1 : 0;
}

bool ParseRecvData_NetInfo_LX(const unsigned char *data, int len, stIPInfo *info)
{
    bool ok = true;
    int offset = 0;
    for (int record = 0; record <= c_iAddressCount; ++record) {
        // Record 0 is the address source and uses the text header size. Records 1 to 7 are the
        // address rows.
        const int header = record == 0 ? c_iTextRecordHeader : c_iAddressRecordHeader;
        if (offset + header > len) {
            WriteStringLog(c_szLogSource, __LINE__, "ParseRecvData_NetInfo_LX", "index %d out of range %d\n",
                           offset + header, len);
            return false;
        }
        const int textLen = be16(data + offset + header - 2);
        if (offset + header + textLen > len) {
            WriteStringLog(c_szLogSource, __LINE__, "ParseRecvData_NetInfo_LX", "index %d out of range %d\n",
                           offset + header + textLen, len);
            return false;
        }
        if (textLen > c_iMaxValueLength) {
            WriteStringLog(c_szLogSource, __LINE__, "ParseRecvData_NetInfo_LX", "value of %d bytes too long\n",
                           textLen);
            return false;
        }
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + offset + header), textLen);
        if (record == 0) {
            // Any source text other than "Static" is read as DHCP (0).
            info->iIPMode = text == QLatin1String("Static") ? 1 : 0;
        } else if (zorvex::isIPv4Valid(text)) {
            *addressField(*info, record) = text;
        } else {
            // An invalid address is not stored, and parsing goes on so the later records are still
            // read. The result is false at the end.
            ok = false;
        }
        offset += header + textLen;
    }
    return ok;
}

void AddIpToData(const QString &address, unsigned char *payload, int size, int &len)
{
    // Adds nothing unless the text has four dot-separated parts. Each octet is appended only when
    // it lies in 0 to 255 and at least one byte of room stays free.
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (ok && value >= 0 && value <= 255 && len >= 0 && len + 1 < size)
            payload[len++] = static_cast<unsigned char>(value);
    }
}

QByteArray settingsPayload_LX(const stIPInfo &info)
{
    unsigned char payload[c_iLxPayloadSize] = {};
    int len = 0;
    // The payload opens with the interface byte. Next comes the source record: its code, a
    // one-byte length, then the DHCP or static byte. After that, each address record has its code,
    // a length of 4 and the octets.
    payload[len++] = info.iConnectMode != 0 ? c_ucLxWifi : c_ucLxEthernet;
    payload[len++] = c_usAttrSource >> 8;
    payload[len++] = c_usAttrSource & 0xFF;
    payload[len++] = 0x00;
    payload[len++] = 0x01;
    payload[len++] = info.iIPMode == 0 ? c_ucLxDhcp : c_ucLxStatic;
    payload[len++] = c_usAttrIP >> 8;
    payload[len++] = c_usAttrIP & 0xFF;
    payload[len++] = 0x00;
    payload[len++] = 0x04;
    AddIpToData(info.strIP, payload, sizeof(payload), len);
    // Rows 2 to c_iAddressCount use the code source+pos, the same numbering that settingsQuery and
    // ParseRecvData use.
    for (int pos = 2; pos <= c_iAddressCount; ++pos) {
        const unsigned short code = c_usAttrSource + pos;
        payload[len++] = code >> 8;
        payload[len++] = code & 0xFF;
        payload[len++] = 0x00;
        payload[len++] = 0x04;
        AddIpToData(*addressField(info, pos), payload, sizeof(payload), len);
    }
    return QByteArray(reinterpret_cast<const char *>(payload), len);
}

QByteArray settingsFrame_LX(const stIPInfo &info)
{
    // Frames the LX settings payload with the four bytes of the set command, sets its length and
    // CRC, and returns the buffer's first m_nLength bytes.
    const QByteArray payload = settingsPayload_LX(info);
    DOV::CCmd cmd(c_iLxFrameSize);
    cmd.GenerateCmd(c_ucCmdNetSet[0], c_ucCmdNetSet[1], c_ucCmdNetSet[2], c_ucCmdNetSet[3]);
    cmd.SetCmdData(reinterpret_cast<const unsigned char *>(payload.constData()), size_t(payload.size()));
    cmd.SetCmdLength();
    cmd.SetCmdCRC();
    return QByteArray(reinterpret_cast<const char *>(cmd.m_pBuffer), int(cmd.m_nLength));
}

} // namespace Net
