// Wireless commands of the simulated printer: legacy scan, status and configuration (service 0x63 with an
// embedded D8 message), and the LX scan, connection status and configuration DOV commands.
#include "sim/cmd_wifi.h"

#include "sim/cmd_net.h"
#include "sim/commands.h"

#include <cstdio>
#include <cstring>

namespace sim {

std::vector<SimNetwork> WifiState::sampleNetworks()
{
    return {
        {"HomeNet", -45, true, "homepass1", "wpa_ie=30140100000fac040100000fac04", 0x30, {}},
        {"办公室网络", -52, true, "office2024", "wpa_ie=dd160050f20101000050f20201000050f202", 0xDD, {}},
        {"Lab-5G", -38, true, "labsecret", "wpa_ie=dd1600 wpa_ie=301401", 0x30, {}},
        {"CoffeeShop", -70, false, {}, {}, 0x00, {}},
        {"访客网络", -61, false, {}, "bcn_int=100", 0x00, {}},
        {"Printer-Room", -55, true, "printme88", "wpa_ie=30140100000fac04", 0x30, {}},
        {"四楼会议室", -66, true, "meeting#4", "wpa_ie=30140100000fac04", 0x30, {}},
        {"Neighbour_2.4G", -85, true, "notyours", "wpa_ie=dd160050f201", 0xDD, {}},
        {"IoT", -74, false, {}, "bcn_int=100", 0x00, {}},
    };
}

namespace {

// Legacy service 0x63 carries an embedded message: A5, length, 50 E0 D8, operation, and for queries two
// command bytes.
constexpr uint8_t c_wifiService = 0x63;
constexpr size_t c_embeddedOpOffset = 15;      // 0x00 query, 0x01 configuration
constexpr size_t c_embeddedCommandOffset = 16; // query command bytes
constexpr uint8_t c_opQuery = 0x00;
constexpr uint8_t c_opConfigure = 0x01;
constexpr uint8_t c_cmdScan[2] = {0x28, 0x39};
constexpr uint8_t c_cmdStatus[2] = {0x06, 0x09};
constexpr uint8_t c_embeddedHead[4] = {0x50, 0xE0, 0xD8, 0x01}; // head of an embedded configuration message

constexpr size_t c_legacyBodySkip = 6;      // body bytes before the listing, not read by the host
constexpr size_t c_statusBodySize = 24;     // body of the status answer
constexpr size_t c_statusJoinedOffset = 16; // body offset of the joined flag (byte 21 of the raw answer)
constexpr size_t c_configAnswerSize = 8;    // body of the answer to a configuration

// Attribute records of a configuration, in the order the host sends them.
constexpr uint8_t c_recordMarker = 0x28;
constexpr uint8_t c_recordOrder[4] = {0x02, 0x22, 0x11, 0x08}; // zero, security, password, name

// DOV status payload: interface, and the states of the answer.
constexpr uint8_t c_ifaceWifi = 1;
constexpr uint8_t c_ifaceEthernet = 2;
constexpr uint8_t c_stateIdle = 0;
constexpr uint8_t c_stateBusy = 1;   // scanning / connecting
constexpr uint8_t c_stateDone = 2;   // scan finished / connected / Ethernet linked
constexpr uint8_t c_stateFailed = 3; // joining failed
constexpr uint8_t c_retRejected = 1; // DOV return value of a malformed request

const char c_lxCellMarker[] = "   Cell ";

struct Configuration
{
    std::string ssid;
    std::string password;
    uint32_t security = 0;
};

// The four attribute records; false unless they are complete, in order and fill the span exactly.
bool parseRecords(const uint8_t *p, size_t n, Configuration &out)
{
    size_t pos = 0;
    for (uint8_t type : c_recordOrder) {
        if (pos + 4 > n || p[pos] != c_recordMarker || p[pos + 1] != type)
            return false;
        const size_t len = getBe16(p + pos + 2);
        pos += 4;
        if (pos + len > n)
            return false;
        const std::string value(reinterpret_cast<const char *>(p + pos), len);
        if (type == 0x22) {
            if (len != 4)
                return false;
            out.security = uint32_t(p[pos]) << 24 | uint32_t(p[pos + 1]) << 16 | uint32_t(p[pos + 2]) << 8 | p[pos + 3];
        } else if (type == 0x11) {
            out.password = value;
        } else if (type == 0x08) {
            out.ssid = value;
        } else if (len != 4) {
            return false;
        }
        pos += len;
    }
    return pos == n;
}

void configure(WifiState &s, const Configuration &c)
{
    ++s.configurations;
    s.configuredSsid = c.ssid;
    s.configuredPassword = c.password;
    s.configuredSecurity = c.security;
    s.statusQueries = 0;
    s.joined = false;
}

// One wireless status query: 1 connecting, 2 joined, 3 failed (wrong password or unknown network), 0 idle.
uint8_t statusQuery(Printer &printer)
{
    WifiState &s = printer.state<WifiState>();
    if (s.configurations == 0)
        return c_stateIdle;
    ++s.statusQueries;
    if (s.joinAtQuery <= 0 || s.statusQueries < s.joinAtQuery)
        return c_stateBusy;
    for (const SimNetwork &n : s.networks) {
        if (n.ssid == s.configuredSsid && (!n.encrypted || n.password == s.configuredPassword)) {
            s.joined = true;
            printer.state<NetState>().onWifi = true;
            return c_stateDone;
        }
    }
    return c_stateFailed;
}

Answer legacyWifi(Printer &printer, const Bytes &rq)
{
    WifiState &s = printer.state<WifiState>();
    if (rq.size() < c_embeddedCommandOffset)
        return Answer::none();
    if (rq[c_embeddedOpOffset] == c_opQuery && rq.size() >= c_embeddedCommandOffset + 2) {
        const uint8_t *cmd = rq.data() + c_embeddedCommandOffset;
        if (std::memcmp(cmd, c_cmdScan, 2) == 0) {
            Bytes body(c_legacyBodySkip, 0);
            const std::string text = legacyListingText(s.networks);
            body.insert(body.end(), text.begin(), text.end());
            return Answer::legacy(body);
        }
        if (std::memcmp(cmd, c_cmdStatus, 2) == 0) {
            Bytes body(c_statusBodySize, 0);
            body[c_statusJoinedOffset] = statusQuery(printer) == c_stateDone ? 1 : 0;
            return Answer::legacy(body);
        }
        return Answer::none();
    }
    if (rq[c_embeddedOpOffset] != c_opConfigure)
        return Answer::none();

    // A5 <total-3> 50 E0 63 02 <total-9> A5 <total-12> 50 E0 D8 01 records
    const size_t n = rq.size();
    Configuration c;
    if (n < 16 || getBe16(rq.data() + 1) != n - 3 || getBe16(rq.data() + 7) != n - 9 || rq[9] != c_legacyMark ||
        getBe16(rq.data() + 10) != n - 12 || std::memcmp(rq.data() + 12, c_embeddedHead, 4) != 0 ||
        !parseRecords(rq.data() + 16, n - 16, c))
        return Answer::none();
    configure(s, c);
    if (!s.legacyConfigAnswer.empty())
        return Answer::raw(s.legacyConfigAnswer);
    Bytes body = {0x50, 0xE0, c_wifiService, 0x02};
    body.resize(c_configAnswerSize, 0);
    return Answer::legacy(body);
}

// DOV 05 00 06 02: start a scan.
Answer lxScanStart(Printer &printer, const Bytes &rq)
{
    WifiState &s = printer.state<WifiState>();
    ++s.scanStarts;
    s.scanStateQueries = 0;
    return Answer::dov(rq, 0);
}

// DOV 05 00 07 01: scan state, 1 while scanning and 2 once finished (0 before any start).
Answer lxScanState(Printer &printer, const Bytes &rq)
{
    WifiState &s = printer.state<WifiState>();
    uint8_t state = c_stateIdle;
    if (s.scanStarts > 0) {
        ++s.scanStateQueries;
        state = (s.scanDoneAtQuery > 0 && s.scanStateQueries >= s.scanDoneAtQuery) ? c_stateDone : c_stateBusy;
    }
    return Answer::dov(rq, 0, {state});
}

// DOV 05 00 05 01: the scan results, a record list that spans several blocks.
Answer lxScanResults(Printer &printer, const Bytes &rq)
{
    return Answer::dov(rq, 0, lxRecordList(printer.state<WifiState>().networks));
}

// DOV 05 00 08 01: connection status of the interface in the first payload byte: interface, state, error.
Answer lxNetStatus(Printer &printer, const Bytes &rq)
{
    WifiState &s = printer.state<WifiState>();
    const Bytes payload = dovPayload(rq);
    if (payload.empty())
        return Answer::dov(rq, c_retRejected);
    if (payload[0] == c_ifaceEthernet)
        return Answer::dov(rq, 0, {c_ifaceEthernet, printer.state<NetState>().onWifi ? c_stateIdle : c_stateDone, 0});
    if (payload[0] != c_ifaceWifi)
        return Answer::dov(rq, c_retRejected);
    const uint8_t state = statusQuery(printer);
    return Answer::dov(rq, 0, {c_ifaceWifi, state, uint8_t(state == c_stateFailed ? s.lxJoinError : 0)});
}

// DOV 05 00 02 02: wireless parameters: <total-2> A5 <total-5> 50 E0 D8 01 records.
Answer lxConfigure(Printer &printer, const Bytes &rq)
{
    const Bytes p = dovPayload(rq);
    const size_t n = p.size();
    Configuration c;
    if (n < 9 || getBe16(p.data()) != n - 2 || p[2] != c_legacyMark || getBe16(p.data() + 3) != n - 5 ||
        std::memcmp(p.data() + 5, c_embeddedHead, 4) != 0 || !parseRecords(p.data() + 9, n - 9, c))
        return Answer::dov(rq, c_retRejected);
    configure(printer.state<WifiState>(), c);
    return Answer::dov(rq, 0);
}

void appendBe16(Bytes &out, size_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

} // namespace

std::string legacyListingText(const std::vector<SimNetwork> &networks)
{
    const std::string indent(20, ' ');
    std::string text = "wlan0     Scan completed :\n";
    int cell = 0;
    for (const SimNetwork &n : networks) {
        ++cell;
        char line[96];
        std::snprintf(line, sizeof(line), "          Cell %02d - Address: 00:16:3E:00:00:%02X\n", cell, cell);
        text += line;
        text += indent + "ESSID:\"" + n.ssid + "\"\n";
        std::snprintf(line, sizeof(line), "Quality:%d/100  Signal level:%d dBm\n", 100 + n.signal, n.signal);
        text += indent + line;
        text += indent + "Encryption key:" + (n.encrypted ? "on" : "off") + "\n";
        if (!n.extra.empty())
            text += indent + "Extra:" + n.extra + "\n";
        text += indent + "Channel=" + std::to_string(1 + (cell * 5) % 13) + "\n";
    }
    return text;
}

Bytes lxRecordList(const std::vector<SimNetwork> &networks)
{
    Bytes records;
    int cell = 0;
    for (const SimNetwork &n : networks) {
        ++cell;
        records.insert(records.end(), c_lxCellMarker, c_lxCellMarker + 8);
        appendBe16(records, size_t(cell));
        appendBe16(records, n.ssid.size());
        records.insert(records.end(), n.ssid.begin(), n.ssid.end());
        // BSSID, channel, reserved
        const uint8_t middle[8] = {0x00, 0x16, 0x3E, 0x00, 0x01, uint8_t(cell), uint8_t(1 + (cell * 5) % 13), 0};
        records.insert(records.end(), middle, middle + 8);
        const std::string signal = n.signalText.empty() ? std::to_string(n.signal) : n.signalText;
        appendBe16(records, signal.size());
        records.insert(records.end(), signal.begin(), signal.end());
        records.push_back(n.encrypted ? 1 : 0);
        records.push_back(n.security);
        records.push_back(0);
    }
    Bytes out;
    appendBe16(out, records.size());
    appendBe16(out, networks.size());
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

} // namespace sim

SIM_LEGACY_SERVICE(0x63, sim::legacyWifi);
SIM_DOV_COMMAND(0x05, 0x00, 0x06, 0x02, sim::lxScanStart);
SIM_DOV_COMMAND(0x05, 0x00, 0x07, 0x01, sim::lxScanState);
SIM_DOV_COMMAND(0x05, 0x00, 0x05, 0x01, sim::lxScanResults);
SIM_DOV_COMMAND(0x05, 0x00, 0x08, 0x01, sim::lxNetStatus);
SIM_DOV_COMMAND(0x05, 0x00, 0x02, 0x02, sim::lxConfigure);
