#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

// One wireless network as the printer reported it in a scan.
struct WifiInfo
{
    QByteArray ssid;        // network name exactly as received (usually UTF-8)
    QByteArray encryption;  // legacy: text of the "Extra:" line after its first colon; LX: "0x" + security byte
    bool encrypted = false; // the network needs a password
    int signal = 0;         // magnitude of the level in dBm (-45 dBm is 45); smaller is stronger; 0 when unknown
};

// Messages of the wireless page and their parsers, free of widgets.
namespace wifi {

constexpr int c_iScanBufferSize = 8196;        // answer buffer of a network scan
constexpr int c_iAnswerBufferSize = 1024;      // answer buffer of the other legacy exchanges
constexpr int c_iConfigMaxSize = 1024;         // longest legacy configuration message
constexpr unsigned char c_ucLegacyMark = 0xA5; // first byte of every legacy message and answer packet

// Legacy connection-type query: read of the one attribute 0x6374 ("ct"); an empty value means Ethernet.
extern const unsigned char c_szConnectTypeQuery[14];
// Legacy scan request: a 0x63 service message carrying the embedded D8 00 scan command.
extern const unsigned char c_szScanRequest[18];
// Legacy connection status query: a 0x63 service message carrying the embedded D8 00 status command.
extern const unsigned char c_szStatusQuery[18];

// DOV command bytes (c1..c4) of the wireless exchanges.
constexpr unsigned char c_szDovNetStatus[4] = {5, 0, 8, 1};  // read the connection status of one interface
constexpr unsigned char c_szDovScanStart[4] = {5, 0, 6, 2};  // start a wireless scan
constexpr unsigned char c_szDovScanState[4] = {5, 0, 7, 1};  // read the scan state (2 = finished)
constexpr unsigned char c_szDovScanResult[4] = {5, 0, 5, 1}; // read the scan results (multi-block answer)
constexpr unsigned char c_szDovSetWifi[4] = {5, 0, 2, 2};    // write the wireless parameters

// Interface numbers of the status query's first payload byte.
constexpr unsigned char c_ucIfaceWifi = 1;
constexpr unsigned char c_ucIfaceEthernet = 2;
constexpr int c_iEthernetPayloadSize = 8; // payload of the LX Ethernet test: interface byte and 7 zero bytes

// States in the LX answers.
constexpr unsigned char c_ucScanFinished = 2;    // first data byte of the scan-state answer
constexpr unsigned char c_ucStateConnecting = 1; // data byte 1 of the connection status
constexpr unsigned char c_ucStateConnected = 2;  // data byte 1 of the connection status (also: Ethernet linked)

// Marker that opens every record of the LX scan result list: three spaces, "Cell", one space.
constexpr char WIFI_HEADER[] = "   Cell ";
constexpr int c_iWifiHeaderSize = 8;
constexpr int c_iLxSsidMax = 32; // bytes of a record's name that are kept

// Attribute record of the wireless configuration: marker, type, 2-byte big-endian length, value.
constexpr unsigned char c_ucWifiRecordMarker = 0x28;
constexpr unsigned char c_ucWifiTypeZero = 0x02;     // four zero bytes
constexpr unsigned char c_ucWifiTypeSecurity = 0x22; // 4-byte security value
constexpr unsigned char c_ucWifiTypePassword = 0x11; // password, UTF-8
constexpr unsigned char c_ucWifiTypeSsid = 0x08;     // network name, UTF-8

// Cleans a raw legacy scan answer in place for line parsing: NULs become 0x01, colons in the first 23 bytes
// become spaces, and the text after each embedded packet header is shifted over that header.
// False when buf is missing or count is below 23.
bool FormatWifiBuf(unsigned char *buf, int count);

// Networks of a cleaned legacy listing (the text lines ended by a line feed within len bytes), in listing order.
QVector<WifiInfo> parseLegacyListing(const unsigned char *buf, int len);

// Records of an LX scan result list, in list order; reads nothing beyond len bytes. Empty when the head is
// unusable or no record fits.
QVector<WifiInfo> parseLxRecords(const unsigned char *buf, int len);

// Sorts by signal, strongest (smallest magnitude) first; networks of unknown signal (0) last. Stable.
void sortBySignal(QVector<WifiInfo> &list);

// A network name to show: the bytes as UTF-8 when they are UTF-8, else as GB18030 when they are valid there,
// else one character per byte. Only for display: the bytes themselves are what a join sends.
QString displayName(const QByteArray &ssid);

// Signal quality in percent from the level's magnitude in dBm (signal): -100 dBm and weaker is 0 %, -50 dBm and
// stronger 100 %, linear in between; -1 when the level is unknown (0).
int signalPercent(int signal);

// The network's security in a word: "开放" (no password), "WPA2" (an RSN element), "WPA" (the vendor element), or
// "加密" (a password, kind not told). From the legacy "Extra:" markers or the LX element byte.
QString securityText(const WifiInfo &info);

// One row of the network list: the name, the signal in percent (left out when unknown) and the security.
QString listLabel(const WifiInfo &info);

// Legacy connection-type answer (raw, with its packet header): true when it holds the code 0x6374 with an
// empty value, i.e. the printer is on Ethernet.
bool isEthernetAnswer(const unsigned char *answer, int len);

// Legacy status answer: true when more than 21 bytes arrived and byte 21 is 1 (joined).
bool isJoinedAnswer(const unsigned char *answer, int len);

// LX connection status data part: true when its second-to-last byte says "connected" (Ethernet test).
bool isLxEthernetLinked(const unsigned char *data, size_t len);

// Security value of the legacy configuration from the network's "Extra:" text (markers searched ignoring case).
quint32 legacySecurityValue(const QByteArray &encryption, bool encrypted);

// Security byte of the LX configuration: the "0x.." text read as a hexadecimal number, 0 if it is none.
unsigned char lxSecurityByte(const QString &encryption);

// Appends one attribute record (marker 0x28, type, 2-byte length, value) at the end of out.
void MOVE_WIFI_COMMAND(QByteArray &out, unsigned char type, const QByteArray &value);

// The four attribute records of a configuration, in the order the printer expects.
QByteArray wifiRecords(const QByteArray &ssid, const QByteArray &password, const QByteArray &security);

// Legacy configuration message (0x63 service message carrying the embedded D8 01 message).
QByteArray buildLegacyConfig(const QByteArray &ssid, const QByteArray &password, quint32 security);

// LX configuration payload of the DOV "write the wireless parameters" command.
QByteArray buildLxConfigPayload(const QByteArray &ssid, const QByteArray &password, unsigned char security);

} // namespace wifi
