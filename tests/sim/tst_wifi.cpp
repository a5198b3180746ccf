// The simulated printer's wireless commands, driven with the page's own messages and read back with the
// page's own parsers (no transport).
#include "flows/wifiproto.h"
#include "sim/cmd_net.h"
#include "sim/cmd_wifi.h"
#include "sim/commands.h"
#include "sim/printer.h"

#include <QtTest>

#include <cstring>

using sim::Bytes;

namespace {

Bytes bytes(const QByteArray &b)
{
    return Bytes(b.begin(), b.end());
}

Bytes bytes(const unsigned char *p, size_t n)
{
    return Bytes(p, p + n);
}

// A DOV request with serial 01 02 03 04, the command bytes and the payload.
Bytes dovRequest(const unsigned char (&command)[4], const Bytes &payload = {})
{
    Bytes r(28, 0);
    // The four command bytes are copied as they stand, so the caller gives them in wire order.
    std::memcpy(r.data(), "KWFR", 4);
    r[8] = 1, r[9] = 2, r[10] = 3, r[11] = 4;
    r[18] = 0x50, r[19] = 0xA1, r[20] = 0x01;
    std::memcpy(r.data() + 21, command, 4);
    r[25] = 0x56, r[27] = 0x01;
    r.insert(r.end(), payload.begin(), payload.end());
    // The length counts the bytes after offset 18 and is written after the payload, so it includes
    // the payload.
    sim::putBe16(r.data() + 16, uint16_t(r.size() - 18));
    sim::dovSealBlock(r.data(), r.size());
    return r;
}

// Data of a DOV answer: block 0 from 29, every further block from 28.
Bytes dovData(const sim::Answer &a)
{
    Bytes data;
    for (size_t k = 0; k < a.transfers.size(); ++k) {
        const Bytes &b = a.transfers[k];
        // Byte 28 of the first block is the return code, not data, so data starts there at 29.
        // Later blocks carry data from 28.
        data.insert(data.end(), b.begin() + (k == 0 ? 29 : 28), b.end());
    }
    return data;
}

uint8_t dovReturn(const sim::Answer &a)
{
    // With no transfers the result is 0xFF, which differs from both 0 (accepted) and 1 (rejected)
    // seen in these tests.
    return a.transfers.empty() ? 0xFF : a.transfers.front()[28];
}

QStringList describe(const QVector<WifiInfo> &list)
{
    // One line per network, ssid|signal|encrypted|encryption. Lists are compared as strings, so a
    // mismatch shows which network differs.
    QStringList out;
    for (const WifiInfo &w : list)
        out << QString::fromUtf8(w.ssid) + '|' + QString::number(w.signal) + '|' + (w.encrypted ? "1" : "0") + '|' +
                   QString::fromUtf8(w.encryption);
    return out;
}

QStringList expectedLegacy(const std::vector<sim::SimNetwork> &networks)
{
    QStringList out;
    // The parsed signal equals the stored one negated: a stored -40 is expected as 40. The legacy
    // listing carries the extra text as the encryption field.
    for (const sim::SimNetwork &n : networks)
        out << QString::fromStdString(n.ssid) + '|' + QString::number(-n.signal) + '|' + (n.encrypted ? "1" : "0") +
                   '|' + QString::fromStdString(n.extra);
    return out;
}

QStringList expectedLx(const std::vector<sim::SimNetwork> &networks)
{
    QStringList out;
    // In the LX records the encryption field is the security byte in hex: 0x30 is expected as
    // "0x30".
    for (const sim::SimNetwork &n : networks)
        out << QString::fromStdString(n.ssid) + '|' + QString::number(-n.signal) + '|' + (n.encrypted ? "1" : "0") +
                   '|' + QString::asprintf("0x%02x", n.security);
    return out;
}

// Many networks with long names, so that answers need many packets or blocks.
std::vector<sim::SimNetwork> manyNetworks(int count)
{
    // The list starts from the sample networks, so a count below the sample size adds nothing.
    std::vector<sim::SimNetwork> list = sim::WifiState::sampleNetworks();
    for (int i = 0; list.size() < size_t(count); ++i)
        list.push_back({"Network-number-" + std::to_string(i) + (i % 2 ? "-网络" : ""),
                        -40 - i % 50,
                        i % 3 != 0,
                        "pw" + std::to_string(i),
                        i % 3 ? "wpa_ie=30140100" : "",
                        uint8_t(i % 3 ? 0x30 : 0),
                        {}});
    return list;
}

} // namespace

class TestSimWifi : public QObject
{
    Q_OBJECT

private slots:
    void legacyScan_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("secure");
        QTest::newRow("sample") << 0 << false;
        QTest::newRow("twenty networks") << 20 << false;
        // The sample and this one network put a packet header among the last bytes of the answer.
        QTest::newRow("header near the end") << 0 << true;
    }

    void legacyScan()
    {
        // The listing arrives in 64-byte packets; cleaning and parsing give back every network intact.
        QFETCH(int, count);
        QFETCH(bool, secure);
        sim::Printer p(0x2C7E, 0xA5, "S1");
        if (count)
            p.state<sim::WifiState>().networks = manyNetworks(count);
        if (secure)
            p.state<sim::WifiState>().networks.push_back({"Secure", -30, true, "pw", "wpa_ie=30140100", 0x30, {}});
        const auto &networks = p.state<sim::WifiState>().networks;
        // The whole listing comes back as one transfer, which holds several 64-byte packets.
        const sim::Answer a = p.answerFor(bytes(wifi::c_szScanRequest, sizeof(wifi::c_szScanRequest)));
        QCOMPARE(int(a.transfers.size()), 1);
        QByteArray raw(reinterpret_cast<const char *>(a.transfers[0].data()), int(a.transfers[0].size()));
        QVERIFY(raw.size() > 3 * 64);
        QVERIFY(raw.size() <= wifi::c_iScanBufferSize);
        auto *buf = reinterpret_cast<unsigned char *>(raw.data());
        // FormatWifiBuf works on the buffer in place and must succeed before parsing.
        QVERIFY(wifi::FormatWifiBuf(buf, raw.size()));
        QCOMPARE(describe(wifi::parseLegacyListing(buf, raw.size())), expectedLegacy(networks));
    }

    void legacyConfigureAndJoin()
    {
        sim::Printer p(0x2C7E, 0xA5, "S1");
        auto &s = p.state<sim::WifiState>();
        // Only the third status query after configuring reports the printer joined.
        s.joinAtQuery = 3;
        const Bytes status = bytes(wifi::c_szStatusQuery, sizeof(wifi::c_szStatusQuery));
        // Byte 21 of the status answer is 0 while nothing is configured.
        QCOMPARE(p.answerFor(status).transfers.front()[21], uint8_t(0)); // nothing configured yet

        const sim::Answer a = p.answerFor(bytes(wifi::buildLegacyConfig("办公室网络", "office2024", 2)));
        QCOMPARE(int(a.transfers.size()), 1);
        const Bytes &answer = a.transfers.front();
        QVERIFY(answer.size() > 8);
        QCOMPARE(answer[0], uint8_t(0xA5));
        QCOMPARE(answer[1], uint8_t(0x00));
        // The non-ASCII SSID is stored as its UTF-8 bytes.
        QCOMPARE(QString::fromStdString(s.configuredSsid), QString("办公室网络"));
        QCOMPARE(s.configuredSecurity, 2u);
        for (int q = 1; q <= 3; ++q) {
            const Bytes st = p.answerFor(status).transfers.front();
            QVERIFY(st.size() > 21);
            QCOMPARE(wifi::isJoinedAnswer(st.data(), int(st.size())), q == 3);
        }
        QVERIFY(s.joined);
        // Joining also sets the shared network state's onWifi, which the connect-type answers
        // read.
        QVERIFY(p.state<sim::NetState>().onWifi);
    }

    void legacyNeverJoins_data()
    {
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("joinAt");
        QTest::newRow("wrong password") << QByteArray("HomeNet") << QByteArray("wrong") << 1;
        QTest::newRow("unknown network") << QByteArray("Elsewhere") << QByteArray("homepass1") << 1;
        // Here the credentials are the ones the wrong-password row varies from, so a joinAt of 0
        // alone keeps the printer from joining.
        QTest::newRow("never") << QByteArray("HomeNet") << QByteArray("homepass1") << 0;
    }

    void legacyNeverJoins()
    {
        QFETCH(QByteArray, ssid);
        QFETCH(QByteArray, password);
        QFETCH(int, joinAt);
        sim::Printer p(0x2C7E, 0xA5, "S1");
        p.state<sim::WifiState>().joinAtQuery = joinAt;
        // The configuration is answered even when the printer never joins. Ten status queries are
        // then checked.
        QVERIFY(!p.answerFor(bytes(wifi::buildLegacyConfig(ssid, password, 4))).transfers.empty());
        for (int q = 0; q < 10; ++q) {
            const Bytes st = p.answerFor(bytes(wifi::c_szStatusQuery, sizeof(wifi::c_szStatusQuery))).transfers[0];
            QVERIFY(!wifi::isJoinedAnswer(st.data(), int(st.size())));
        }
    }

    void legacyMalformedConfigIgnored()
    {
        sim::Printer p(0x2C7E, 0xA5, "S1");
        Bytes msg = bytes(wifi::buildLegacyConfig("HomeNet", "homepass1", 4));
        msg.pop_back(); // lengths no longer match
        // A mismatched length gets no answer at all, and no configuration is counted.
        QVERIFY(p.answerFor(msg).transfers.empty());
        QCOMPARE(p.state<sim::WifiState>().configurations, 0);
    }

    void lxScan_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("minBlocks");
        QTest::newRow("sample") << 0 << 2;
        // Forty networks need at least five answer blocks.
        QTest::newRow("forty networks") << 40 << 5;
    }

    void lxScan()
    {
        QFETCH(int, count);
        QFETCH(int, minBlocks);
        sim::Printer p(0x2C7E, 0xAC, "S1");
        auto &s = p.state<sim::WifiState>();
        if (count)
            s.networks = manyNetworks(count);
        // The scan state is 0 before a start, 1 while scanning, and 2 from the third query after
        // the start.
        s.scanDoneAtQuery = 3;
        QCOMPARE(dovData(p.answerFor(dovRequest(wifi::c_szDovScanState))), Bytes{0}); // no scan started
        QCOMPARE(dovReturn(p.answerFor(dovRequest(wifi::c_szDovScanStart))), uint8_t(0));
        for (int q = 1; q <= 3; ++q)
            QCOMPARE(dovData(p.answerFor(dovRequest(wifi::c_szDovScanState))), Bytes{uint8_t(q == 3 ? 2 : 1)});

        const sim::Answer a = p.answerFor(dovRequest(wifi::c_szDovScanResult));
        QVERIFY(int(a.transfers.size()) >= minBlocks);
        const Bytes data = dovData(a);
        QCOMPARE(describe(wifi::parseLxRecords(data.data(), int(data.size()))), expectedLx(s.networks));
    }

    void lxScanNeverFinishes()
    {
        sim::Printer p(0x2C7E, 0xAC, "S1");
        p.state<sim::WifiState>().scanDoneAtQuery = 0;
        // With scanDoneAtQuery at 0, every one of the 25 queries still reports 1.
        p.answerFor(dovRequest(wifi::c_szDovScanStart));
        for (int q = 0; q < 25; ++q)
            QCOMPARE(dovData(p.answerFor(dovRequest(wifi::c_szDovScanState))), Bytes{1});
    }

    void lxConfigureAndStatus_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("joinAt");
        QTest::addColumn<QByteArray>("states"); // state reported by each status query, with error when failed
        // The status data is three bytes: 1, the state, and the error. A join shows state 2; the
        // wrong password shows state 3 with error 7 at the second query.
        QTest::newRow("joins at 2") << QByteArray("labsecret") << 2 << QByteArray("1,0 2,0");
        QTest::newRow("wrong password") << QByteArray("nope") << 2 << QByteArray("1,0 3,7");
        QTest::newRow("never") << QByteArray("labsecret") << 0 << QByteArray("1,0 1,0 1,0");
    }

    void lxConfigureAndStatus()
    {
        QFETCH(QByteArray, password);
        QFETCH(int, joinAt);
        QFETCH(QByteArray, states);
        sim::Printer p(0x2C7E, 0xAC, "S1");
        auto &s = p.state<sim::WifiState>();
        s.joinAtQuery = joinAt;
        const Bytes payload = bytes(wifi::buildLxConfigPayload("Lab-5G", password, 0x30));
        QCOMPARE(dovReturn(p.answerFor(dovRequest(wifi::c_szDovSetWifi, payload))), uint8_t(0));
        QCOMPARE(s.configuredSecurity, 0x30u);
        QCOMPARE(QByteArray::fromStdString(s.configuredPassword), password);
        for (const QByteArray &st : states.split(' ')) {
            // The single payload byte selects the wireless interface.
            const Bytes data = dovData(p.answerFor(dovRequest(wifi::c_szDovNetStatus, {wifi::c_ucIfaceWifi})));
            QCOMPARE(data, (Bytes{1, uint8_t(st.split(',')[0].toInt()), uint8_t(st.split(',')[1].toInt())}));
        }
    }

    void lxMalformedConfigRejected()
    {
        sim::Printer p(0x2C7E, 0xAC, "S1");
        Bytes payload = bytes(wifi::buildLxConfigPayload("Lab-5G", "labsecret", 0x30));
        // Raising one length byte makes the payload inconsistent. It is rejected with return code
        // 1, and no configuration is counted.
        payload[1] += 1;
        QCOMPARE(dovReturn(p.answerFor(dovRequest(wifi::c_szDovSetWifi, payload))), uint8_t(1));
        QCOMPARE(p.state<sim::WifiState>().configurations, 0);
    }

    void legacyEthernetStatus()
    {
        sim::Printer p(0x2C7E, 0xA5, "S1");
        const Bytes query = bytes(wifi::c_szConnectTypeQuery, sizeof(wifi::c_szConnectTypeQuery));
        // A new printer answers the connect-type query as Ethernet until onWifi is set.
        Bytes answer = p.answerFor(query).transfers.at(0);
        QVERIFY(wifi::isEthernetAnswer(answer.data(), int(answer.size())));
        p.state<sim::NetState>().onWifi = true;
        answer = p.answerFor(query).transfers.at(0);
        QVERIFY(!wifi::isEthernetAnswer(answer.data(), int(answer.size())));
    }

    void lxEthernetStatus()
    {
        sim::Printer p(0x2C7E, 0xAC, "S1");
        // The Ethernet query sends the interface byte followed by seven zeros.
        const Bytes payload{wifi::c_ucIfaceEthernet, 0, 0, 0, 0, 0, 0, 0};
        Bytes data = dovData(p.answerFor(dovRequest(wifi::c_szDovNetStatus, payload)));
        QVERIFY(wifi::isLxEthernetLinked(data.data(), data.size())); // a new printer is on Ethernet
        p.state<sim::NetState>().onWifi = true;
        data = dovData(p.answerFor(dovRequest(wifi::c_szDovNetStatus, payload)));
        QVERIFY(!wifi::isLxEthernetLinked(data.data(), data.size()));
    }
};

QTEST_APPLESS_MAIN(TestSimWifi)
#include "tst_wifi.moc"
