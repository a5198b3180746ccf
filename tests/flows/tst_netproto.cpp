/*
 * Tests, with Qt Test, the byte-level builders and parsers of network settings in Net: fixed query
 * messages, the settings write message, IPv4 text to bytes, stripping of packet headers, parsing
 * of legacy answers, the LX payload and frame, and the LX network information parser. Helpers in
 * the anonymous namespace build inputs byte by byte, and be16 is the big-endian building block of
 * most of them. Each slot ending in _data declares columns and rows that the slot of the same name
 * reads back with QFETCH. The parse tests preset every stIPInfo field to 7 or "old", so a field
 * the parser leaves alone shows up in the comparison. netInfoLX also turns logging on and checks
 * only the log text added during the call.
 */
#include "core/UtilLog.h"
#include "flows/netproto.h"
#include "tests/support/testprefix.h"

#include <QtTest>

#include <zlib.h>

// Registers stIPInfo with the meta-type system, so it can be a QTest::addColumn type and be read
// back with QFETCH.
Q_DECLARE_METATYPE(stIPInfo)

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Writes the low 16 bits of v high byte first: 0x4001 gives 40 01 and 72 gives 00 48.
QByteArray be16(int v)
{
    QByteArray out;
    out.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
    return out;
}

// Answer records as a printer lays them out; the uninterpreted bytes are 0xA5 so that a header remover that
// strips 0xA5 anywhere but at a packet start breaks the parse.
QByteArray textRecord(int code, const QByteArray &value)
{
    return be16(code) + QByteArray(14, char(0xA5)) + be16(value.size()) + value;
}

// Same layout as textRecord with 10 filler bytes instead of 14, so the header before the value is
// 14 bytes rather than 18.
QByteArray addressRecord(int code, const QByteArray &value)
{
    return be16(code) + QByteArray(10, char(0xA5)) + be16(value.size()) + value;
}

// Six uninterpreted body bytes, the records, then split into 64-byte packets each opened by a 5-byte header.
QByteArray legacyAnswer(const QByteArray &records)
{
    // The six 0x77 bytes sit in front of the first record, so a parser must skip them before
    // reading record codes.
    const QByteArray body = QByteArray(6, char(0x77)) + records;
    QByteArray raw;
    // Chunks are 59 bytes because each packet is 64 bytes with a 5-byte header (0xA5, 2-byte chunk
    // length, 50 E0). A 130-byte body gives chunks of 59, 59 and 12, with headers at offsets 0, 64
    // and 128, so the last packet is short.
    for (int i = 0; i < body.size(); i += 59) {
        const QByteArray chunk = body.mid(i, 59);
        raw += char(0xA5) + be16(chunk.size()) + hex("50E0") + chunk;
    }
    return raw;
}

// low picks the code block: 0 gives 0x4000 to 0x4007, and 0x10 gives 0x4010 to 0x4017. The first
// record holds the source text and the addresses follow at consecutive codes.
QByteArray settingsRecords(int low, const QByteArray &source, const QList<QByteArray> &addresses)
{
    QByteArray records = textRecord(0x4000 + low, source);
    for (int i = 0; i < addresses.size(); ++i)
        records += addressRecord(0x4001 + low + i, addresses.at(i));
    return records;
}

// Ordered as IP, mask, gateway, DNS 1, DNS 2, WINS 1 and WINS 2, the same values that sampleInfo
// puts in those fields.
const QList<QByteArray> c_addresses = {"192.168.1.20", "255.255.255.0", "192.168.1.1", "8.8.8.8",
                                       "8.8.4.4",      "10.0.0.6",      "10.0.0.7"};

// In the write rows connectMode 1 selects the 0x4000 block and 0 the 0x4010 block. ipMode becomes
// the value of the first record: 1 in the static rows, 0 in the DHCP rows.
stIPInfo sampleInfo(int connectMode, int ipMode)
{
    stIPInfo info;
    info.iConnectMode = connectMode;
    info.iIPMode = ipMode;
    info.strIP = "192.168.1.20";
    info.strMask = "255.255.255.0";
    info.strGateway = "192.168.1.1";
    info.strDNS1 = "8.8.8.8";
    info.strDNS2 = "8.8.4.4";
    info.strWINS1 = "10.0.0.6";
    info.strWINS2 = "10.0.0.7";
    return info;
}

// Flattens an stIPInfo into nine strings in a fixed order, so one QCOMPARE checks and prints every
// field.
QStringList fields(const stIPInfo &info)
{
    return {QString::number(info.iConnectMode),
            QString::number(info.iIPMode),
            info.strIP,
            info.strMask,
            info.strGateway,
            info.strDNS1,
            info.strDNS2,
            info.strWINS1,
            info.strWINS2};
}

// Network information data part of an LX printer: source record then seven address records.
QByteArray lxNetInfo(const QByteArray &source, const QList<QByteArray> &addresses)
{
    // Layout: 16 filler bytes, then the source length at offsets 16 and 17 and the source from
    // offset 18. Each address has 12 filler bytes, a 2-byte length and its text, so its header is
    // 14 bytes.
    QByteArray data = QByteArray(16, char(0x33)) + be16(source.size()) + source;
    for (const QByteArray &a : addresses)
        data += QByteArray(12, char(0x44)) + be16(a.size()) + a;
    return data;
}

// What the diagnostic log gained after byte offset from.
QString logSince(qint64 from)
{
    // Returns an empty string if the log cannot be opened or positioned at from, so the log checks
    // then see no text.
    QFile file(CurrentLogFileName());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Byte-level messages of the network settings: legacy requests and answers, DOV payloads and information.
class TestNetProto : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test slot.
    void initTestCase() { testsupport::freshInstallPrefix(); }

    // The length field counts every byte after itself. connectionTypeQuery is 14 bytes, so it
    // holds 14 - 3 = 11 = 0x0B; settingsQuery is 28 bytes, so it holds 25 = 0x19. The 2-byte count
    // before the codes is 1 for code 0x6374 and 8 for the eight settings codes; argument 1 asks
    // for 0x4000 to 0x4007 and 0 for 0x4010 to 0x4017.
    void fixedQueries()
    {
        QCOMPARE(Net::connectionTypeQuery(), hex("A5000B50E0B20200000100016374"));
        QCOMPARE(Net::settingsQuery(1), hex("A5001950E0B202000001000840004001400240034004400540064007"));
        QCOMPARE(Net::settingsQuery(0), hex("A5001950E0B202000001000840104011401240134014401540164017"));
    }

    void settingsWrite_data()
    {
        QTest::addColumn<stIPInfo>("info");
        QTest::addColumn<QByteArray>("expected");
        // Layout: header A5 0048 50E0, then B2 03 and a record count of 9. The first record holds
        // the ipMode byte, seven records hold 4-byte addresses, and a closing record 0x400F or
        // 0x401F holds 00.
        QTest::newRow("wifi static") << sampleInfo(1, 1)
                                     << hex("A5004850E0B2030009"
                                            "4000000101"
                                            "40010004C0A80114"
                                            "40020004FFFFFF00"
                                            "40030004C0A80101"
                                            "4004000408080808"
                                            "4005000408080404"
                                            "400600040A000006"
                                            "400700040A000007"
                                            "400F000100");
        QTest::newRow("ethernet dhcp") << sampleInfo(0, 0)
                                       << hex("A5004850E0B2030009"
                                              "4010000100"
                                              "40110004C0A80114"
                                              "40120004FFFFFF00"
                                              "40130004C0A80101"
                                              "4014000408080808"
                                              "4015000408080404"
                                              "401600040A000006"
                                              "401700040A000007"
                                              "401F000100");
    }
    void settingsWrite()
    {
        QFETCH(stIPInfo, info);
        QFETCH(QByteArray, expected);
        QByteArray msg;
        QVERIFY(Net::WriteSendData(info, msg));
        // 9 header bytes + 5 for the first record + 7 × 8 for the addresses + 5 for the closing
        // record = 75, and the length field holds 75 - 3 = 0x48.
        QCOMPARE(msg.size(), 75);
        QCOMPARE(msg.toHex(), expected.toHex());
    }

    // Ethernet with static IP: the first record uses the 0x4010 block and holds 01, and the
    // closing record takes the last five bytes, 70 to 74.
    void settingsWriteEthernetStatic()
    {
        QByteArray msg;
        QVERIFY(Net::WriteSendData(sampleInfo(0, 1), msg));
        QCOMPARE(msg.mid(9, 5), hex("4010000101"));
        QCOMPARE(msg.mid(70, 5), hex("401F000100"));
    }

    // Records start at byte 9 and the first record takes 5 bytes, so the DNS 2 record starts at 9
    // + 5 + 4 × 8 = 46 and its value at 50. The WINS 1 value is at 58.
    void settingsWriteInvalidAddress()
    {
        stIPInfo info = sampleInfo(1, 1);
        info.strDNS2 = "8.8.4";
        QByteArray msg;
        QVERIFY(!Net::WriteSendData(info, msg));
        QCOMPARE(msg.size(), 75);
        QCOMPARE(msg.mid(50, 4), hex("00000000")); // the rejected address leaves zeros
        QCOMPARE(msg.mid(58, 4), hex("0A000006")); // later addresses are still written
    }

    void formatIPData_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("buffer");
        // Octets go in at offset; failing rows expect the 0xEE fill unchanged, so nothing is
        // written on failure. Leading zeros read as decimal: "010" gives 0x0A. An offset of 3
        // fails because 3 + 4 exceeds the 6-byte buffer.
        QTest::newRow("plain") << "192.168.0.1" << 1 << true << hex("EEC0A80001EE");
        QTest::newRow("leading zeros") << "010.001.0.255" << 0 << true << hex("0A0100FFEEEE");
        QTest::newRow("octet 256") << "256.1.1.1" << 0 << false << hex("EEEEEEEEEEEE");
        QTest::newRow("three parts") << "1.2.3" << 0 << false << hex("EEEEEEEEEEEE");
        QTest::newRow("empty part") << "1..3.4" << 0 << false << hex("EEEEEEEEEEEE");
        QTest::newRow("does not fit") << "1.2.3.4" << 3 << false << hex("EEEEEEEEEEEE");
    }
    void formatIPData()
    {
        QFETCH(QString, address);
        QFETCH(int, offset);
        QFETCH(bool, ok);
        QFETCH(QByteArray, buffer);
        unsigned char buf[6];
        // 0xEE marks bytes that FormatIPData did not write.
        memset(buf, 0xEE, sizeof(buf));
        QCOMPARE(Net::FormatIPData(address, buf, sizeof(buf), offset), ok);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), sizeof(buf)).toHex(), buffer.toHex());
    }

    void formatRecvData_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("body");

        // A 7-byte input gives 7 - 5 = 2 body bytes, 05 06. The 6-byte row expects failure, so at
        // least 7 bytes are needed, and so is a leading 0xA5.
        QTest::newRow("7 bytes") << hex("A5010203040506") << 1024 << true << hex("0506");
        QTest::newRow("6 bytes") << hex("A50102030405") << 1024 << false << QByteArray();
        QTest::newRow("no A5 first") << hex("A4010203040506") << 1024 << false << QByteArray();

        // 140 bytes with packet headers at 0, 64 and 128; an 0xA5 elsewhere is body.
        QByteArray raw(140, '\0');
        QByteArray body;
        for (int i = 0; i < raw.size(); ++i) {
            if (i % 64 < 5) {
                raw[i] = i % 64 == 0 ? char(0xA5) : char(0x01);
                continue;
            }
            // Bytes 10 and 70 are set to 0xA5 inside packet bodies, and the expected body keeps
            // them, so only 0xA5 at a multiple of 64 counts as a header.
            raw[i] = (i == 65 + 5 || i == 10) ? char(0xA5) : char(i);
            body += raw[i];
        }
        QTest::newRow("three packets") << raw << 1024 << true << body;
        // 140 bytes minus three 5-byte headers at 0, 64 and 128 leaves 125 body bytes.
        QCOMPARE(body.size(), 125);

        // A packet start that does not hold 0xA5 is not a header.
        QByteArray noHeader = raw;
        // With byte 64 no longer 0xA5, all five bytes 42 01 01 01 01 stay in the body. They go in
        // after the 59 body bytes of the first packet, offsets 5 to 63.
        noHeader[64] = char(0x42);
        QByteArray noHeaderBody = body;
        noHeaderBody.insert(59, hex("4201010101"));
        QTest::newRow("no header at 64") << noHeader << 1024 << true << noHeaderBody;

        // A 124-byte buffer fails and 125 succeeds for the 125-byte body, so a body exactly as
        // large as the buffer is accepted.
        QTest::newRow("body larger than buffer") << raw << 124 << false << QByteArray();
        QTest::newRow("body fits exactly") << raw << 125 << true << body;
    }
    void formatRecvData()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, bodySize);
        QFETCH(bool, ok);
        QFETCH(QByteArray, body);
        // Eight 0xEE guard bytes past bodySize catch any write beyond the stated capacity.
        QByteArray out(bodySize + 8, char(0xEE)); // guard bytes past bodySize stay untouched
        // -1 is a marker: a failing row requires that bodyLen was not written.
        int bodyLen = -1;
        QCOMPARE(Net::FormatRecvData(reinterpret_cast<const unsigned char *>(raw.constData()), raw.size(),
                                     reinterpret_cast<unsigned char *>(out.data()), bodySize, &bodyLen),
                 ok);
        QCOMPARE(out.mid(bodySize), QByteArray(8, char(0xEE)));
        if (ok) {
            QCOMPARE(bodyLen, body.size());
            QCOMPARE(out.left(bodyLen).toHex(), body.toHex());
        } else {
            QCOMPARE(bodyLen, -1);
        }
    }

    void parseRecvData_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("fields");

        const QStringList addrs = {"192.168.1.20", "255.255.255.0", "192.168.1.1", "8.8.8.8",
                                   "8.8.4.4",      "10.0.0.6",      "10.0.0.7"};

        // Settings records leave iConnectMode at its preset 7; only ipMode and the addresses
        // change. "Static" gives ipMode 1 and "DHCP" gives 0.
        QTest::newRow("wifi settings") << legacyAnswer(settingsRecords(0, "Static", c_addresses)) << true
                                       << QStringList({"7", "1"}) + addrs;
        QTest::newRow("ethernet settings dhcp")
            << legacyAnswer(settingsRecords(0x10, "DHCP", c_addresses)) << true << QStringList({"7", "0"}) + addrs;
        // Lower-case "dhcp" fails, and every field stays at its preset, so the parse stops at the
        // first record.
        QTest::newRow("lower-case dhcp") << legacyAnswer(settingsRecords(0x10, "dhcp", c_addresses)) << false
                                         << QStringList({"7", "7", "old", "old", "old", "old", "old", "old", "old"});

        QList<QByteArray> bad = c_addresses;
        // A bad DNS 1 fails the parse, yet ipMode and the three addresses before it are already
        // stored while the fields after it stay "old".
        bad[3] = "256.1.1.1";
        QTest::newRow("256.1.1.1 keeps earlier fields")
            << legacyAnswer(settingsRecords(0, "DHCP", bad)) << false
            << QStringList({"7", "0", "192.168.1.20", "255.255.255.0", "192.168.1.1", "old", "old", "old", "old"});

        // For record 0x6374, an empty value or one starting with NUL gives connect mode 0, "wlan0"
        // gives 1, and ipMode stays 7.
        QTest::newRow("connection type empty")
            << legacyAnswer(textRecord(0x6374, "")) << true
            << QStringList({"0", "7", "old", "old", "old", "old", "old", "old", "old"});
        QTest::newRow("connection type nul first")
            << legacyAnswer(textRecord(0x6374, QByteArray("\0wlan", 5))) << true
            << QStringList({"0", "7", "old", "old", "old", "old", "old", "old", "old"});
        QTest::newRow("connection type wifi")
            << legacyAnswer(textRecord(0x6374, "wlan0")) << true
            << QStringList({"1", "7", "old", "old", "old", "old", "old", "old", "old"});
        // The value is read up to the first NUL, so "DHCP\0xyz" counts as "DHCP".
        QTest::newRow("value ends at NUL") << legacyAnswer(textRecord(0x4000, QByteArray("DHCP\0xyz", 8))) << true
                                           << QStringList({"7", "0", "old", "old", "old", "old", "old", "old", "old"});
        QTest::newRow("unknown code") << legacyAnswer(textRecord(0x4008, "1.2.3.4")) << false
                                      << QStringList({"7", "7", "old", "old", "old", "old", "old", "old", "old"});
        // The closing code 0x401F is rejected in an answer, but the earlier 0x6374 record has
        // already set connect mode 0.
        QTest::newRow("closing code is no answer record")
            << legacyAnswer(textRecord(0x6374, "") + addressRecord(0x401F, "1.1.1.1")) << false
            << QStringList({"0", "7", "old", "old", "old", "old", "old", "old", "old"});

        // Only the six skipped body bytes: no record at all.
        QTest::newRow("no record") << legacyAnswer(QByteArray()) << false
                                   << QStringList({"7", "7", "old", "old", "old", "old", "old", "old", "old"});

        // Stated length past the received body: nothing is taken from beyond it.
        QByteArray cut = legacyAnswer(addressRecord(0x4001, "10.1.1.1"));
        // Drops the last two raw bytes, so the record's stated length of 8 reaches 2 bytes past
        // the data, while the packet header still states the full chunk length.
        cut.chop(2);
        QTest::newRow("value runs past body")
            << cut << false << QStringList({"7", "7", "old", "old", "old", "old", "old", "old", "old"});
        // Only 4 of the 14 header bytes of an address record are present after a valid 0x6374
        // record, so the parse fails and keeps connect mode 0.
        QByteArray halfHeader = legacyAnswer(textRecord(0x6374, "") + hex("40010000"));
        QTest::newRow("header runs past body")
            << halfHeader << false << QStringList({"0", "7", "old", "old", "old", "old", "old", "old", "old"});

        // A 399-byte value is accepted and a 400-byte one rejected; both span several 64-byte
        // packets, so record reading also crosses packet headers.
        QTest::newRow("value of 399 bytes") << legacyAnswer(textRecord(0x6374, QByteArray(399, 'w'))) << true
                                            << QStringList({"1", "7", "old", "old", "old", "old", "old", "old", "old"});
        QTest::newRow("value of 400 bytes") << legacyAnswer(textRecord(0x6374, QByteArray(400, 'w'))) << false
                                            << QStringList({"7", "7", "old", "old", "old", "old", "old", "old", "old"});
    }
    void parseRecvData()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, ok);
        QFETCH(QStringList, fields);
        stIPInfo info;
        info.iConnectMode = 7;
        info.iIPMode = 7;
        info.strIP = info.strMask = info.strGateway = info.strDNS1 = info.strDNS2 = info.strWINS1 = info.strWINS2 =
            "old";
        QCOMPARE(Net::ParseRecvData(reinterpret_cast<const unsigned char *>(raw.constData()), raw.size(), &info), ok);
        QCOMPARE(::fields(info), fields);
    }

    // A seven-byte answer leaves a 2-byte body: there is no record code to read.
    void parseRecvDataShortAnswer()
    {
        // After the 5-byte header only 00 00 remain, which is too short for the six skipped body
        // bytes and a record code.
        const QByteArray raw = hex("A5000000000000");
        stIPInfo info;
        QVERIFY(!Net::ParseRecvData(reinterpret_cast<const unsigned char *>(raw.constData()), raw.size(), &info));
    }

    void payloadLX_data()
    {
        QTest::addColumn<stIPInfo>("info");
        QTest::addColumn<QByteArray>("expected");
        // LX layout: one connect byte (01 for modes 1 and 5, 02 for 0), record 0x4000 of length 1
        // holding 01 for static or 03 for DHCP, then seven address records 0x4001 to 0x4007 with
        // length 4. The codes are the same for ethernet.
        QTest::newRow("wifi static") << sampleInfo(1, 1)
                                     << hex("01400000010140010004C0A80114"
                                            "40020004FFFFFF00"
                                            "40030004C0A80101"
                                            "4004000408080808"
                                            "4005000408080404"
                                            "400600040A000006"
                                            "400700040A000007");
        stIPInfo threeParts = sampleInfo(0, 0);
        threeParts.strGateway = "192.168.1";
        // An address of three parts keeps its header with length 0004 but no value bytes, so the
        // payload is four bytes shorter.
        QTest::newRow("ethernet dhcp, gateway of three parts") << threeParts
                                                               << hex("02400000010340010004C0A80114"
                                                                      "40020004FFFFFF00"
                                                                      "40030004"
                                                                      "4004000408080808"
                                                                      "4005000408080404"
                                                                      "400600040A000006"
                                                                      "400700040A000007");
        stIPInfo badPart = sampleInfo(5, 1);
        badPart.strDNS1 = "8.x.300.8";
        badPart.strWINS2 = "";
        // "8.x.300.8" writes only its two valid parts, 08 08, and an empty WINS 2 writes its
        // header alone; the stated length stays 0004 in both.
        QTest::newRow("parts out of range skipped") << badPart
                                                    << hex("01400000010140010004C0A80114"
                                                           "40020004FFFFFF00"
                                                           "40030004C0A80101"
                                                           "400400040808"
                                                           "4005000408080404"
                                                           "400600040A000006"
                                                           "40070004");
    }
    void payloadLX()
    {
        QFETCH(stIPInfo, info);
        QFETCH(QByteArray, expected);
        QCOMPARE(Net::settingsPayload_LX(info).toHex(), expected.toHex());
    }

    void payloadLXEthernetDhcpStart()
    {
        const QByteArray payload = Net::settingsPayload_LX(sampleInfo(0, 0));
        // 1 connect byte + 5 for the 0x4000 record + 7 × 8 for the addresses = 62.
        QCOMPARE(payload.size(), 62);
        QCOMPARE(payload.left(10), hex("02400000010340010004"));
    }

    void settingsFrameLX_data()
    {
        QTest::addColumn<stIPInfo>("info");
        QTest::addColumn<int>("size");
        // The frame is a 28-byte header followed by the payload; a mask of three parts drops 4
        // payload bytes, 62 to 58.
        QTest::newRow("full") << sampleInfo(1, 1) << 28 + 62;
        stIPInfo threeParts = sampleInfo(0, 0);
        threeParts.strMask = "255.255.255";
        QTest::newRow("mask of three parts") << threeParts << 28 + 58;
    }
    void settingsFrameLX()
    {
        QFETCH(stIPInfo, info);
        QFETCH(int, size);
        const QByteArray frame = Net::settingsFrame_LX(info);
        QCOMPARE(frame.size(), size);
        // Header layout: "KWFR" at 0 to 3, CRC at 4 to 7, length at 16 and 17, fixed bytes at 18
        // to 27. Bytes 8 to 15 are not checked.
        QCOMPARE(frame.left(4), QByteArray("KWFR"));
        // The length counts bytes after offset 17: a 90-byte frame holds 72.
        QCOMPARE(frame.mid(16, 2), be16(size - 18));
        QCOMPARE(frame.mid(18, 10).toHex(), hex("50A10105000402560001").toHex());
        QCOMPARE(frame.mid(28).toHex(), Net::settingsPayload_LX(info).toHex());
        // zlib CRC-32 starting from 0 over every byte from offset 8 to the end, so it covers the
        // length field, the fixed bytes and the payload.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(frame.constData()) + 8, uInt(size - 8)));
        // Two big-endian halves, high then low, which is the CRC as a big-endian 32-bit value.
        QCOMPARE(frame.mid(4, 4), be16(int(crc >> 16)) + be16(int(crc & 0xFFFF)));
    }

    void addIpToDataRespectsCapacity()
    {
        unsigned char buf[8];
        memset(buf, 0xEE, sizeof(buf));
        int len = 5;
        Net::AddIpToData("1.2.3.4", buf, 8, len);
        QCOMPARE(len, 7); // one byte of the buffer stays free, as in the full-size payload
        // With capacity 8, octets stop once len reaches 7, so only 01 02 land at offsets 5 and 6
        // and 03 04 are dropped.
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 8).toHex(), hex("EEEEEEEEEE0102EE").toHex());
    }

    void connectMode_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("mode");
        // Only a trailing 01 gives 1; 02, 03, an 01 that is not the last byte, and empty data all
        // give 0.
        QTest::newRow("wifi") << hex("000001") << 1;
        QTest::newRow("ethernet") << hex("000002") << 0;
        QTest::newRow("other value") << hex("000003") << 0;
        QTest::newRow("1 not last") << hex("0102") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void connectMode()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, mode);
        QCOMPARE(Net::connectModeFromData(reinterpret_cast<const unsigned char *>(data.constData()), data.size()),
                 mode);
    }

    void netInfoLX_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("log");
        const QStringList addrs = {"192.168.1.20", "255.255.255.0", "192.168.1.1", "8.8.8.8",
                                   "8.8.4.4",      "10.0.0.6",      "10.0.0.7"};
        const QStringList old = {"old", "old", "old", "old", "old", "old", "old"};

        // Only the exact text "Static" gives ipMode 1; "DHCP" and lower-case "static" both give 0.
        // iConnectMode stays 7 in every row.
        QTest::newRow("static") << lxNetInfo("Static", c_addresses) << true << QStringList({"7", "1"}) + addrs
                                << QString();
        QTest::newRow("DHCP") << lxNetInfo("DHCP", c_addresses) << true << QStringList({"7", "0"}) + addrs << QString();
        QTest::newRow("lower-case static")
            << lxNetInfo("static", c_addresses) << true << QStringList({"7", "0"}) + addrs << QString();

        QList<QByteArray> noWins2 = c_addresses;
        noWins2[6] = "";
        QList<QByteArray> badMask = c_addresses;
        badMask[1] = "255.255.255.256";
        // Unlike the legacy answer parser, LX parsing continues past an empty or bad address: the
        // result is false, but later valid addresses are still stored and only the bad one stays
        // "old".
        QTest::newRow("empty WINS 2") << lxNetInfo("Static", noWins2) << false
                                      << QStringList({"7", "1"}) + addrs.mid(0, 6) + QStringList({"old"}) << QString();
        QTest::newRow("bad mask, later ones stored")
            << lxNetInfo("Static", badMask) << false << QStringList({"7", "1", "192.168.1.20", "old"}) + addrs.mid(2)
            << QString();

        const QByteArray full = lxNetInfo("Static", c_addresses);
        // The source length sits at offsets 16 and 17, so 17 bytes fail and the log names index 18
        // against range 17.
        QTest::newRow("17 bytes") << full.left(17) << false << QStringList({"7", "7"}) + old
                                  << "index 18 out of range 17";
        // Cut inside the third address text: the first two are stored, then the bounds check fails.
        const int ipEnd = 18 + 6 + 14 + 12;
        const int cutAt = ipEnd + 14 + 13 + 14 + 5;
        QTest::newRow("cut in gateway text")
            << full.left(cutAt) << false
            << QStringList({"7", "1", "192.168.1.20", "255.255.255.0", "old", "old", "old", "old", "old"})
            << QString("index %1 out of range %2").arg(cutAt - 5 + 11).arg(cutAt);
        // The 600 zero bytes make the data long enough, so the 400-byte source itself is what
        // fails, with its own log text.
        QTest::newRow("value of 400 bytes") << lxNetInfo(QByteArray(400, 'S'), c_addresses) + QByteArray(600, '\0')
                                            << false << QStringList({"7", "7"}) + old << "value of 400 bytes";
    }
    void netInfoLX()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        QFETCH(QStringList, fields);
        QFETCH(QString, log);
        SetLogEnable(true);
        // Notes the log size before parsing, so logSince returns only lines written by this row.
        const qint64 logStart = QFileInfo(CurrentLogFileName()).size();
        stIPInfo info;
        info.iConnectMode = 7;
        info.iIPMode = 7;
        info.strIP = info.strMask = info.strGateway = info.strDNS1 = info.strDNS2 = info.strWINS1 = info.strWINS2 =
            "old";
        // The data sits at the end of a heap block of exactly its size, so a read past it is caught by ASan.
        QScopedArrayPointer<unsigned char> exact(new unsigned char[std::max(1, int(data.size()))]);
        // The copy has no extra bytes after the data.
        memcpy(exact.data(), data.constData(), size_t(data.size()));
        QCOMPARE(Net::ParseRecvData_NetInfo_LX(exact.data(), data.size(), &info), ok);
        QCOMPARE(::fields(info), fields);
        const QString written = logSince(logStart);
        SetLogEnable(false);
        // Rows without an expected message must log no bounds failure; the others need the message
        // right after ") ".
        if (log.isEmpty())
            QVERIFY2(!written.contains("out of range"), qPrintable(written));
        else
            QVERIFY2(written.contains(") " + log), qPrintable(written));
        // Rows with an expected message also need "../netform@" in the added log text.
        if (!log.isEmpty())
            QVERIFY2(written.contains("../netform@"), qPrintable(written));
    }
};

// Builds a main on QCoreApplication that runs every private slot; the moc include is required
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestNetProto)
#include "tst_netproto.moc"
