/*
 * Unit tests for the wireless page's protocol helpers: they build byte buffers by hand and feed
 * them to wifi's cleaning, parsing, sorting, naming, labelling and message-building functions,
 * then compare the results with exact expectations. The buffers are text scan listings, binary LX
 * record lists and streams of 64-byte packets. The helpers in the anonymous namespace build those
 * buffers and flatten parsed WifiInfo lists into one string per network, so each data row states
 * its whole expected result on one line. Each name_data function adds columns and rows that its
 * slot then reads with QFETCH, so column names and types must match in both. No test shares state
 * with another.
 */
#include "flows/wifiproto.h"

#include <QtTest>

#include <vector>

// Messages and parsers of the wireless page.
namespace {

// "ssid|signal|encrypted|encryption" per network, for compact comparisons.
QStringList describe(const QVector<WifiInfo> &list)
{
    // Entries keep the list's order, so comparisons also check ordering; the signal is printed as
    // stored, so 0 in an expectation means the parser found no usable signal.
    QStringList out;
    for (const WifiInfo &w : list)
        out << QString::fromUtf8(w.ssid) + '|' + QString::number(w.signal) + '|' + (w.encrypted ? "1" : "0") + '|' +
                   QString::fromUtf8(w.encryption);
    return out;
}

// One LX record: marker, cell number, name, 8 bytes, signal text, encrypted flag, security type, reserved.
QByteArray lxRecord(const QByteArray &ssid, const QByteArray &signal, bool encrypted, unsigned char type)
{
    // Each variable field is preceded by its size as two big-endian bytes; for example "alpha"
    // adds 00 05 before its five bytes.
    QByteArray r(wifi::WIFI_HEADER);
    r += QByteArray::fromHex("0001");
    // High byte first; only sizes up to 65535 survive this split, and the tests stay far below
    // that.
    r += char(ssid.size() >> 8);
    r += char(ssid.size() & 0xFF);
    r += ssid;
    // The eight fixed bytes between the name and the signal, whose contents the parser's results
    // never show.
    r += QByteArray::fromHex("AABBCCDDEEFF0601");
    r += char(signal.size() >> 8);
    r += char(signal.size() & 0xFF);
    r += signal;
    // After the signal text come three single bytes: the flag (1 or 0), the security type and a
    // reserved zero.
    r += char(encrypted ? 1 : 0);
    r += char(type);
    r += char(0);
    return r;
}

// Four-byte head of a record count and a step limit, each big-endian, followed by the records as
// given; lxList(2, 2, a + b) starts 00 02 00 02.
QByteArray lxList(int number, int steps, const QByteArray &records)
{
    QByteArray out;
    out += char(number >> 8);
    out += char(number & 0xFF);
    out += char(steps >> 8);
    out += char(steps & 0xFF);
    return out + records;
}

// Splits a body into 64-byte packets, each opened by a 5-byte header A5 00 <len> 50 E0.
QByteArray packetize(const QByteArray &body)
{
    QByteArray raw;
    // 59 is 64 minus the 5 header bytes; the last chunk may be shorter, and its real size goes in
    // the third header byte. A 130-byte body gives chunks of 59, 59 and 12, so 64 + 64 + 17 = 145
    // raw bytes.
    for (int pos = 0; pos < body.size(); pos += 59) {
        const QByteArray chunk = body.mid(pos, 59);
        raw += QByteArray::fromHex("A500") + char(chunk.size()) + QByteArray::fromHex("50E0") + chunk;
    }
    return raw;
}

QVector<WifiInfo> parseLx(const QByteArray &bytes)
{
    // The parser takes unsigned bytes and an explicit length, so every read must stay within
    // bytes.size().
    return wifi::parseLxRecords(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
}

} // namespace

class TestWifiProto : public QObject
{
    Q_OBJECT

private slots:
    // Null or fewer than 23 bytes is rejected; 23 is the first count accepted, and the test
    // expects byte 22 set to 0x01.
    void formatRejectsShortOrMissing()
    {
        unsigned char buf[32] = {};
        QVERIFY(!wifi::FormatWifiBuf(nullptr, 30));
        QVERIFY(!wifi::FormatWifiBuf(buf, 22));
        // Still zero, so the rejection happens before anything is written.
        QCOMPARE(buf[0], 0); // untouched
        QVERIFY(wifi::FormatWifiBuf(buf, 23));
        QCOMPARE(buf[22], 0x01);
        // Byte 23 lies past the count given, so the function must not touch it.
        QCOMPARE(buf[23], 0x00); // beyond count
    }

    void formatCleansColonsAndHeaders()
    {
        // Colons only in the first 23 bytes; the header at 30 is covered by the text after it up to the
        // three spaces of the next line's indentation.
        QByteArray raw = "ab:cd:ef" + QByteArray(15, 'x') + "::y" + QByteArray(4, 'z');
        // Exactly 30 bytes, so the packet header appended next starts at offset 30.
        QCOMPARE(raw.size(), 30);
        raw += QByteArray::fromHex("A5003B50E0") + "Name\"\n     next:line\n" + QByteArray(20, 'q');
        QVERIFY(wifi::FormatWifiBuf(reinterpret_cast<unsigned char *>(raw.data()), raw.size()));
        // Only the two colons inside the first 23 bytes become spaces; the "::y" at offsets 23 to
        // 25 is kept.
        QVERIFY(raw.startsWith("ab cd ef" + QByteArray(15, 'x') + "::y"));
        // Worked offsets: next:line sat at 30 + 5 header + 6 + 5 spaces = 46, and afterwards at 30
        // + 6 + 10 spaces = 46, so the text moved back over the header and the five freed bytes
        // widened the indentation.
        QCOMPARE(raw.mid(30, 25), QByteArray("Name\"\n") + QByteArray(10, ' ') + "next:line");
    }

    void formatCoversHeaderAtTheEnd()
    {
        // A header among the last bytes: the text after it still moves over it, so the last line stays whole.
        QByteArray raw = QByteArray(30, 'x') + "\n    Channel" + QByteArray::fromHex("A5000650E0") + "=12\n";
        QVERIFY(wifi::FormatWifiBuf(reinterpret_cast<unsigned char *>(raw.data()), raw.size()));
        // QVERIFY2 prints the whole buffer on failure, since a broken header shows up as stray
        // bytes inside the line.
        QVERIFY2(raw.contains("\n    Channel=12\n"), raw.constData());
    }

    // Judging by these rows, each Channel= line emits one network from the most recent ESSID,
    // Signal level, Encryption key and Extra lines, and a Channel line with no name before it
    // emits nothing.
    void legacyListing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");

        const QByteArray cellA = "  Cell 01\n    ESSID:\"alpha\"\n    Quality:60/100 Signal level:-61 dBm\n"
                                 "    Encryption key:on\n    Extra:wpa_ie=30abc:def\n    Channel=6\n";
        const QByteArray cellB = "  Cell 02\n    ESSID:\"beta\"\n    Signal level:-45 dBm\n"
                                 "    Encryption key:off\n    Channel=11\n";
        // The signal is stored without its minus sign (-61 dBm gives 61), "on" gives 1, the
        // Quality line is ignored and the Extra text after its first colon becomes the encryption
        // field.
        QTest::newRow("two cells") << cellA + cellB << QStringList{"alpha|61|1|wpa_ie=30abc:def", "beta|45|0|"};
        QTest::newRow("empty quoted name not listed")
            << QByteArray("ESSID:\"\"\nSignal level:-50 dBm\nChannel=1\n") + cellB << QStringList{"beta|45|0|"};
        QTest::newRow("channel before first essid") << QByteArray("Channel=3\n") + cellB << QStringList{"beta|45|0|"};
        QTest::newRow("second channel duplicates") << cellB + "Channel=12\n" << QStringList{"beta|45|0|", "beta|45|0|"};
        // A signal line without a minus sign leaves the earlier value of 70 in place.
        QTest::newRow("signal without minus keeps value")
            << QByteArray("ESSID:\"g\"\nSignal level:-70 dBm\nSignal level:0 dBm\nChannel=1\n")
            << QStringList{"g|70|0|"};
        // The second ESSID discards the pending signal and encryption, so b is listed with 0 and
        // 0.
        QTest::newRow("essid resets pending record")
            << QByteArray("ESSID:\"a\"\nSignal level:-70\nEncryption key:on\nESSID:\"b\"\nChannel=1\n")
            << QStringList{"b|0|0|"};
        QTest::newRow("name without closing quote stays empty")
            << QByteArray("ESSID:\"open\nChannel=1\n") << QStringList{};
        // Only complete lines are read; the final "Channel=2" has no line feed, so b is never
        // emitted.
        QTest::newRow("text after last line feed ignored")
            << QByteArray("ESSID:\"a\"\nChannel=1\nESSID:\"b\"\nChannel=2") << QStringList{"a|0|0|"};
        QTest::newRow("no line feed") << QByteArray("ESSID:\"a\" Channel=1") << QStringList{};
        // The name bytes are kept as received; describe decodes them as UTF-8 for the comparison.
        QTest::newRow("chinese name") << QByteArray("ESSID:\"办公室网络\"\nSignal level:-52 dBm\nChannel=1\n")
                                      << QStringList{"办公室网络|52|0|"};
    }

    void legacyListing()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QCOMPARE(
            describe(wifi::parseLegacyListing(reinterpret_cast<const unsigned char *>(text.constData()), text.size())),
            expected);
    }

    void legacyListingStaysWithinLength()
    {
        // Only the first len bytes count, even if the buffer continues with text.
        const QByteArray text = "ESSID:\"a\"\nChannel=1\nESSID:\"b\"\nChannel=2\n";
        // 20 bytes is exactly the two lines of the first network (10 + 10), so the parser must
        // stop there although the buffer goes on.
        QCOMPARE(describe(wifi::parseLegacyListing(reinterpret_cast<const unsigned char *>(text.constData()), 20)),
                 QStringList{"a|0|0|"});
        // A null buffer gives an empty list even with a nonzero length.
        QVERIFY(wifi::parseLegacyListing(nullptr, 100).isEmpty());
    }

    void legacyPacketsRoundTrip()
    {
        // A listing split into 64-byte packets: headers that fall inside names are removed by the cleaning.
        QByteArray body = QByteArray(6, '\0') + "wlan0     Scan completed :\n";
        // Multibyte names let the packet headers, one every 59 body bytes, fall inside a
        // character.
        const char *names[] = {"HomeNet", "咖啡馆免费WiFi", "Office-5G", "guest"};
        int signal = 40;
        for (const char *name : names) {
            body += "          Cell 01 - Address: 00:11:22:33:44:55\n";
            body += QByteArray("                    ESSID:\"") + name + "\"\n";
            body += "                    Signal level:-" + QByteArray::number(signal++) + " dBm\n";
            body += "                    Encryption key:on\n";
            body += "                    Channel=6\n";
        }
        QByteArray raw = packetize(body);
        // The zero padding fills the buffer to c_iScanBufferSize, which the packets must fit
        // within, while len covers only the packet bytes.
        raw.append(QByteArray(wifi::c_iScanBufferSize - raw.size(), '\0'));
        const int len = packetize(body).size();
        // Cleaning comes before parsing over the same len, because only FormatWifiBuf removes the
        // headers that split the lines.
        QVERIFY(wifi::FormatWifiBuf(reinterpret_cast<unsigned char *>(raw.data()), len));
        const QVector<WifiInfo> list =
            wifi::parseLegacyListing(reinterpret_cast<const unsigned char *>(raw.constData()), len);
        QCOMPARE(describe(list),
                 (QStringList{"HomeNet|40|1|", "咖啡馆免费WiFi|41|1|", "Office-5G|42|1|", "guest|43|1|"}));
    }

    void lxRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");

        const QByteArray a = lxRecord("alpha", "-45", true, 0x30);
        const QByteArray b = lxRecord("beta", "-70", false, 0x00);
        QTest::newRow("two records") << lxList(2, 2, a + b) << QStringList{"alpha|45|1|0x30", "beta|70|0|0x00"};
        // The junk byte at offset 4 uses up the only step, so the record at 5 is never reached; a
        // limit of 2 reaches it.
        QTest::newRow("step limit 1, record at 5") << lxList(1, 1, "x" + a) << QStringList{};
        QTest::newRow("step limit 2, record at 5") << lxList(1, 2, "x" + a) << QStringList{"alpha|45|1|0x30"};
        // The step limit wins over the head's count of 2.
        QTest::newRow("step limit caps records") << lxList(2, 1, a + b) << QStringList{"alpha|45|1|0x30"};
        // Any signal text that is not a whole number in range, including int min, is expected to
        // give 0.
        QTest::newRow("signal not a number")
            << lxList(1, 1, lxRecord("n", "strong", false, 0x30)) << QStringList{"n|0|0|0x30"};
        QTest::newRow("signal with trailing text")
            << lxList(1, 1, lxRecord("n", "-45dBm", false, 0x30)) << QStringList{"n|0|0|0x30"};
        QTest::newRow("signal empty") << lxList(1, 1, lxRecord("n", "", false, 0x30)) << QStringList{"n|0|0|0x30"};
        QTest::newRow("signal out of range")
            << lxList(1, 1, lxRecord("n", "-99999999999", false, 0x30)) << QStringList{"n|0|0|0x30"};
        QTest::newRow("signal int min") << lxList(1, 1, lxRecord("n", "-2147483648", false, 0x30))
                                        << QStringList{"n|0|0|0x30"};
        // The type byte comes back as "0x" plus two lower-case hex digits.
        QTest::newRow("security dd") << lxList(1, 1, lxRecord("v", "-50", true, 0xDD)) << QStringList{"v|50|1|0xdd"};
        QTest::newRow("empty name listed")
            << lxList(1, 1, lxRecord("", "-50", true, 0x30)) << QStringList{"|50|1|0x30"};
        // The name is cut to 32 bytes, yet b still parses, so the parser skips the full declared
        // name length.
        QTest::newRow("long name cut to 32") << lxList(1, 2, lxRecord(QByteArray(40, 'n'), "-50", true, 0x30) + b)
                                             << QStringList{QString(32, 'n') + "|50|1|0x30", "beta|70|0|0x00"};
        QTest::newRow("chinese name") << lxList(1, 1, lxRecord("会议室", "-60", true, 0x30))
                                      << QStringList{"会议室|60|1|0x30"};
        QTest::newRow("number not below length") << lxList(200, 2, a) << QStringList{};
        QTest::newRow("step limit 0") << lxList(1, 0, a) << QStringList{};
        QTest::newRow("head only") << lxList(0, 1, "") << QStringList{};
        // Two bytes cannot hold the four-byte head.
        QTest::newRow("too short") << QByteArray::fromHex("0001") << QStringList{};
    }

    void lxRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(parseLx(bytes)), expected);
    }

    void lxRecordsNeverReadPastLength()
    {
        // Every cut of a two-record list yields the whole records before the cut and nothing else. The bytes are
        // copied to a buffer of exactly the cut's size, so a read past it is caught by the sanitizers.
        const QByteArray a = lxRecord("alpha", "-45", true, 0x30);
        const QByteArray full = lxList(2, 2, a + lxRecord("beta", "-70", false, 0x00));
        for (int cut = 0; cut <= full.size(); ++cut) {
            std::vector<unsigned char> exact(full.constData(), full.constData() + cut);
            const QVector<WifiInfo> list = wifi::parseLxRecords(exact.data(), cut);
            // Head plus a is enough for one record; any cut inside b still counts only one, and
            // two need every byte.
            const int whole = cut >= full.size() ? 2 : (cut >= 4 + a.size() ? 1 : 0);
            QVERIFY2(list.size() == whole, qPrintable(QString::number(cut)));
        }
        // Null with a nonzero length gives an empty list.
        QVERIFY(wifi::parseLxRecords(nullptr, 10).isEmpty());
    }

    void sortsStrongestFirst()
    {
        QVector<WifiInfo> list(3);
        list[0].ssid = "far";
        list[0].signal = 70;
        list[1].ssid = "near1";
        list[1].signal = 45;
        list[2].ssid = "near2";
        list[2].signal = 45;
        // Smaller stored values (weaker dBm magnitudes) come first, and equal signals keep their
        // order.
        wifi::sortBySignal(list);
        QCOMPARE(describe(list), (QStringList{"near1|45|0|", "near2|45|0|", "far|70|0|"}));
    }

    void unknownSignalSortsLast()
    {
        QVector<WifiInfo> list(4);
        const char *names[] = {"unknown1", "far", "unknown2", "near"};
        const int signals_[] = {0, 90, 0, 30};
        for (int i = 0; i < 4; ++i) {
            list[i].ssid = names[i];
            list[i].signal = signals_[i];
        }
        wifi::sortBySignal(list);
        // A signal of 0 goes last, and those entries keep their order among themselves.
        QCOMPARE(describe(list), (QStringList{"near|30|0|", "far|90|0|", "unknown1|0|0|", "unknown2|0|0|"}));
    }

    void displayNames_data()
    {
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<QString>("shown");
        // Going by these rows, valid UTF-8 is used first, then a GBK/GB18030 reading, and
        // otherwise each byte becomes one character.
        QTest::newRow("ASCII") << QByteArray("HomeNet") << "HomeNet";
        QTest::newRow("UTF-8") << QByteArray("\xE5\x8A\x9E\xE5\x85\xAC") << "办公";
        QTest::newRow("GBK") << QByteArray("\xB0\xEC\xB9\xAB") << "办公";
        QTest::newRow("GB18030 four-byte character")
            << QByteArray("\x95\x32\x82\x36") << QString::fromUtf8("\U00020000");
        // A sender that cuts a name to its byte limit may split the last character: the whole ones are shown.
        QTest::newRow("UTF-8 cut inside its last character") << QByteArray("ab\xE5\x8A\x9E\xE5\x85") << "ab办";
        QTest::newRow("GBK cut inside its last character") << QByteArray("\xB0\xEC\xB9") << "办";
        QTest::newRow("neither: one character per byte") << QByteArray("a\xFF\x80") << "a\u00FF\u0080";
        // A lead byte followed by a space is not a valid pair, so the fallback applies.
        QTest::newRow("GBK lead byte before a space") << QByteArray("x\x81 ") << "x\u0081 ";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void displayNames()
    {
        QFETCH(QByteArray, ssid);
        QFETCH(QString, shown);
        QCOMPARE(wifi::displayName(ssid), shown);
    }

    void legacyConfigBytes()
    {
        const QByteArray msg = wifi::buildLegacyConfig("abc", "12345678", 4);
        // 51 = 16 head bytes + two 8-byte fields + 4 + 8 for the password + 4 + 3 for the name;
        // each variable field has a four-byte prefix ending in its length.
        QCOMPARE(msg.size(), 51);
        QCOMPARE(msg.toHex(), QByteArray("a5003050e06302002a"
                                         "a5002750e0d801"
                                         "28020004"
                                         "00000000"
                                         "28220004"
                                         "00000004"
                                         "28110008"
                                         "3132333435363738"
                                         "28080003"
                                         "616263"));
    }

    void chineseNameCarriesUtf8Length()
    {
        const QByteArray name = QString::fromUtf8("无线网络").toUtf8(); // 12 bytes
        const QByteArray legacy = wifi::buildLegacyConfig(name, "pw", 1);
        // The same sum with a 2-byte password (4 + 2) and a 12-byte UTF-8 name (4 + 12), so the
        // name's length is counted in bytes, not characters.
        QCOMPARE(legacy.size(), 16 + 8 + 8 + 6 + 4 + 12);
        QVERIFY(legacy.endsWith(QByteArray::fromHex("2808000c") + name));
        const QByteArray lx = wifi::buildLxConfigPayload(name, "pw", 0x30);
        // 33 fixed bytes, including both field prefixes, plus 2 for the password and 12 for the
        // name.
        QCOMPARE(lx.size(), 33 + 2 + 12);
        QVERIFY(lx.endsWith(QByteArray::fromHex("2808000c") + name));
    }

    void lxPayloadBytes()
    {
        const QByteArray payload = wifi::buildLxConfigPayload("abc", "12345678", 0x30);
        // 33 + 8 + 3 = 44; the security argument fills the last byte of the second 8-byte field, 4
        // in the legacy message and 0x30 here.
        QCOMPARE(payload.size(), 44);
        QCOMPARE(payload.toHex(), QByteArray("002a"
                                             "a5"
                                             "0027"
                                             "50e0d801"
                                             "28020004"
                                             "00000000"
                                             "28220004"
                                             "00000030"
                                             "28110008"
                                             "3132333435363738"
                                             "28080003"
                                             "616263"));
    }

    void oversizedConfigsAreNotBuilt()
    {
        QVERIFY(wifi::buildLegacyConfig(QByteArray(1000, 'n'), "pw", 1).isEmpty());
        // 1024 bytes is the largest legacy message built and 256 the largest LX payload; anything
        // longer yields an empty array.
        QCOMPARE(wifi::buildLegacyConfig(QByteArray(1024 - 16 - 8 - 8 - 6 - 4, 'n'), "pw", 1).size(), 1024);
        QVERIFY(wifi::buildLxConfigPayload(QByteArray(300, 'n'), "pw", 1).isEmpty());
        QCOMPARE(wifi::buildLxConfigPayload(QByteArray(256 - 33 - 2, 'n'), "pw", 1).size(), 256);
    }

    void legacySecurity_data()
    {
        QTest::addColumn<QByteArray>("encryption");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<uint>("value");
        // The rows expect a "30" marker to give 4 and beat a "dd" marker (2), "41" to give 6,
        // other encrypted text 1 and open 0, with the marker matched regardless of case.
        QTest::newRow("rsn") << QByteArray("wpa_ie=30140100") << true << 4u;
        QTest::newRow("vendor lower case") << QByteArray("wpa_ie=dd160050f2") << true << 2u;
        QTest::newRow("vendor upper case") << QByteArray("WPA_IE=DD160050f2") << true << 2u;
        QTest::newRow("rsn and vendor") << QByteArray("wpa_ie=dd16 wpa_ie=3014") << true << 4u;
        QTest::newRow("41") << QByteArray("wpa_ie=41xx") << true << 6u;
        QTest::newRow("encrypted, no marker") << QByteArray("WEP") << true << 1u;
        QTest::newRow("open") << QByteArray("none") << false << 0u;
    }

    void legacySecurity()
    {
        QFETCH(QByteArray, encryption);
        QFETCH(bool, encrypted);
        QFETCH(uint, value);
        QCOMPARE(wifi::legacySecurityValue(encryption, encrypted), value);
    }

    void lxSecurity_data()
    {
        QTest::addColumn<QString>("encryption");
        QTest::addColumn<int>("value");
        // Only "0x" hex text is read; anything else, legacy text included, gives 0.
        QTest::newRow("0x30") << "0x30" << 0x30;
        QTest::newRow("0xdd") << "0xdd" << 0xDD;
        QTest::newRow("0x00") << "0x00" << 0;
        QTest::newRow("legacy text") << "wpa_ie=30" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void lxSecurity()
    {
        QFETCH(QString, encryption);
        QFETCH(int, value);
        QCOMPARE(int(wifi::lxSecurityByte(encryption)), value);
    }

    // The list row: name, signal in percent (-50 dBm and stronger full, -100 dBm and weaker none) and security.
    void listLabels_data()
    {
        // Percent is (100 - signal) * 2, clamped to 0 to 100: 61 gives 78, 85 gives 30 and 104
        // gives 0; a signal of 0 drops the percent from the label.
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QByteArray>("encryption");
        QTest::addColumn<QString>("label");
        QTest::newRow("legacy rsn") << QByteArray("HomeNet") << 45 << true << QByteArray("wpa_ie=30140100")
                                    << "HomeNet  100%  WPA2";
        QTest::newRow("legacy rsn and vendor")
            << QByteArray("Lab") << 61 << true << QByteArray("wpa_ie=dd16 WPA_IE=3014") << "Lab  78%  WPA2";
        QTest::newRow("legacy vendor") << QByteArray("办公室") << 85 << true << QByteArray("wpa_ie=dd160050f2")
                                       << "办公室  30%  WPA";
        QTest::newRow("legacy other") << QByteArray("Old") << 100 << true << QByteArray("WEP") << "Old  0%  加密";
        QTest::newRow("below the scale") << QByteArray("Far") << 104 << true << QByteArray("0x30") << "Far  0%  WPA2";
        QTest::newRow("lx vendor") << QByteArray("Cafe") << 70 << true << QByteArray("0xdd") << "Cafe  60%  WPA";
        QTest::newRow("lx unknown element") << QByteArray("X") << 70 << true << QByteArray("0x41") << "X  60%  加密";
        // Without the encrypted flag the label is 开放 whatever the encryption text holds.
        QTest::newRow("open, markers ignored")
            << QByteArray("Guest") << 50 << false << QByteArray("0x30") << "Guest  100%  开放";
        QTest::newRow("unknown signal") << QByteArray("Hidden") << 0 << true << QByteArray("0x30") << "Hidden  WPA2";
    }

    void listLabels()
    {
        QFETCH(QByteArray, ssid);
        QFETCH(int, signal);
        QFETCH(bool, encrypted);
        QFETCH(QByteArray, encryption);
        QFETCH(QString, label);
        WifiInfo info;
        info.ssid = ssid;
        info.signal = signal;
        info.encrypted = encrypted;
        info.encryption = encryption;
        // Each field of info is set by hand, so listLabel is tested without any parser.
        QCOMPARE(wifi::listLabel(info), label);
    }

    void answers()
    {
        // Status: byte 21 = 1 counts only when more than 21 bytes arrived.
        QByteArray status(22, '\0');
        status[21] = 1;
        const auto *s = reinterpret_cast<const unsigned char *>(status.constData());
        QVERIFY(wifi::isJoinedAnswer(s, 22));
        QVERIFY(!wifi::isJoinedAnswer(s, 21));
        status[21] = 2;
        QVERIFY(!wifi::isJoinedAnswer(s, 22));

        // Connection type: code 0x6374 at 11-12 and an empty value (length at 27-28) means Ethernet.
        QByteArray ct(40, '\0');
        ct[11] = 0x63;
        ct[12] = 0x74;
        const auto *c = reinterpret_cast<const unsigned char *>(ct.constData());
        QVERIFY(wifi::isEthernetAnswer(c, 29));
        QVERIFY(!wifi::isEthernetAnswer(c, 28)); // the length field did not arrive
        // A nonzero length means the value is not empty, so the answer no longer means Ethernet.
        ct[28] = 3;
        QVERIFY(!wifi::isEthernetAnswer(c, 40));

        // Only the second byte differs between the two answers, and a length of 1 does not reach
        // it.
        const unsigned char linked[] = {2, 2, 0};
        const unsigned char down[] = {2, 0, 0};
        QVERIFY(wifi::isLxEthernetLinked(linked, 3));
        QVERIFY(!wifi::isLxEthernetLinked(down, 3));
        QVERIFY(!wifi::isLxEthernetLinked(linked, 1));
    }
};

// Runs the slots without an application object, since every test works on plain buffers.
QTEST_APPLESS_MAIN(TestWifiProto)
#include "tst_wifiproto.moc"
