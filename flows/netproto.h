#pragma once

#include <QByteArray>
#include <QString>

// The printer's IP configuration and the byte-level messages that read and write it: the legacy 0xA5
// messages of the older models and the DOV payloads of the LX models. No widgets, no USB: the network
// settings page does the exchanges and calls these to build requests and read answers.

// One interface's IP configuration, copied by value between the page and the message builders.
struct stIPInfo
{
    int iConnectMode = 0; // 1: the printer is on the network by Wi-Fi, 0: by Ethernet
    int iIPMode = 0;      // 0: DHCP, 1: static (the indexes of the page's source combo box)
    QString strIP;
    QString strMask;
    QString strGateway;
    QString strDNS1;
    QString strDNS2;
    QString strWINS1;
    QString strWINS2;
};

namespace Net {

// Legacy message: 0xA5, 16-bit length of what follows, 0x50 0xE0, service, operation, body.
constexpr unsigned char c_ucMsgMagic = 0xA5; // first byte of every legacy message and answer packet
constexpr unsigned char c_ucMsgTag1 = 0x50;  // fixed bytes 3 and 4 of a legacy message
constexpr unsigned char c_ucMsgTag2 = 0xE0;
constexpr unsigned char c_ucServiceNetAttr = 0xB2; // service: network attributes
constexpr unsigned char c_ucOpReadAttr = 0x02;     // operation: read attributes
constexpr unsigned char c_ucOpWriteAttr = 0x03;    // operation: write attributes

// Attribute codes (big-endian on the wire). Wi-Fi codes are 0x40nn; the Ethernet code of a setting is its
// Wi-Fi code plus c_ucEthernetCodeOffset in the low byte.
constexpr unsigned short c_usAttrSource = 0x4000;   // address source: "DHCP"/"Static" read, 0/1 written
constexpr unsigned short c_usAttrIP = 0x4001;       // first of the seven addresses, IP .. secondary WINS
constexpr unsigned short c_usAttrWINS2 = 0x4007;    // last of the seven addresses
constexpr unsigned short c_usAttrWriteEnd = 0x400F; // closing attribute of a write, value 0x00
constexpr unsigned short c_usAttrConnType = 0x6374; // "ct": connection type, non-empty text when on Wi-Fi
constexpr unsigned char c_ucEthernetCodeOffset = 0x10;
constexpr int c_iAddressCount = 7;

// Answers arrive in 64-byte packets, each opened by a 5-byte header starting with 0xA5.
constexpr int c_iPacketSize = 64;
constexpr int c_iPacketHeaderSize = 5;
constexpr int c_iAnswerBodySkip = 6;       // leading answer-body bytes before the first record
constexpr int c_iTextRecordHeader = 18;    // source / connection-type record: code, 14 bytes, length
constexpr int c_iAddressRecordHeader = 14; // address record: code, 10 bytes, length
constexpr int c_iMaxValueLength = 399;     // longest value text an answer may carry

constexpr int c_iRecvBufferSize = 1024; // answer buffer of the network exchanges
constexpr int c_iConnTypeQueryLength = 14;
constexpr int c_iSettingsQueryLength = 28;
constexpr int c_iSettingsWriteLength = 75;

// DOV exchanges of the LX printers: command bytes given to DOV::CCmd::GenerateCmd.
constexpr unsigned char c_ucCmdConnectMode[4] = {0x01, 0x00, 0x05, 0x01}; // read the connect mode
constexpr unsigned char c_ucCmdNetInfo[4] = {0x05, 0x00, 0x03, 0x01};     // read the network information
constexpr unsigned char c_ucCmdNetSet[4] = {0x05, 0x00, 0x04, 0x02};      // write the network settings
constexpr unsigned char c_ucConnectModePayload[3] = {0x01, 0x00, 0x0E};   // payload of the connect mode query
constexpr unsigned char c_ucLxWifi = 1;     // connect mode answer / payload interface byte: Wi-Fi
constexpr unsigned char c_ucLxEthernet = 2; // connect mode answer / payload interface byte: Ethernet
constexpr unsigned char c_ucLxDhcp = 3;     // payload address-source value for DHCP
constexpr unsigned char c_ucLxStatic = 1;   // payload address-source value for static
constexpr int c_iLxFrameSize = 512;         // request frame buffer of the DOV exchanges
constexpr int c_iLxModeRecvSize = 512;      // answer buffer of the connect mode query
constexpr int c_iLxPayloadSize = 256;       // settings payload buffer
constexpr int c_iLxPayloadFullLength = 62;  // settings payload with every address well-formed

// Address number pos (1 = strIP ... 7 = strWINS2) of info; nullptr outside 1..7.
QString *addressField(stIPInfo &info, int pos);
const QString *addressField(const stIPInfo &info, int pos);

// The 14-byte connection-type query.
QByteArray connectionTypeQuery();
// The 28-byte settings query for the interface of connectMode (0: Ethernet codes, else Wi-Fi codes).
QByteArray settingsQuery(int connectMode);

// Removes the packet headers of a legacy answer: copies every byte of raw except the 5 header bytes of each
// packet (at a multiple of 64 holding 0xA5) to body, which holds bodySize bytes. Fails, writing nothing, for
// an answer of 6 bytes or less, one not starting with 0xA5, or one whose body would not fit.
bool FormatRecvData(const unsigned char *raw, int rawLen, unsigned char *body, int bodySize, int *bodyLen);

// Parses a whole legacy answer (connection-type or settings) into info. Fields of records accepted before a
// failure keep their new values. Nothing beyond rawLen is read.
bool ParseRecvData(const unsigned char *raw, int rawLen, stIPInfo *info);

// Writes the four octets of address at message[offset .. offset + 3]; fails for an invalid address or one
// that would not fit in messageSize bytes.
bool FormatIPData(const QString &address, unsigned char *message, int messageSize, int offset);

// The 75-byte settings write. Always builds the message; true only if all seven addresses were written.
bool WriteSendData(const stIPInfo &info, QByteArray &message);

// Interface of a DOV connect mode answer's data: 1 (Wi-Fi) when its last byte is 1, otherwise 0 (Ethernet).
int connectModeFromData(const unsigned char *data, int len);

// Parses a DOV network information data part into info; logs and fails on a record running past len.
bool ParseRecvData_NetInfo_LX(const unsigned char *data, int len, stIPInfo *info);

// Appends the octets of address to payload (size bytes) at len and advances len; parts that are not a
// number 0-255 are skipped, and an address not of four parts adds nothing.
void AddIpToData(const QString &address, unsigned char *payload, int size, int &len);

// The DOV settings payload (62 bytes when every address is well-formed).
QByteArray settingsPayload_LX(const stIPInfo &info);
// The complete DOV settings-write frame carrying settingsPayload_LX(info).
QByteArray settingsFrame_LX(const stIPInfo &info);

} // namespace Net
