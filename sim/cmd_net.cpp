// Network settings commands: the legacy network attribute service (read and write) and the three DOV
// exchanges of the LX printers (connect mode, network information, settings write).
#include "sim/cmd_net.h"
#include "sim/commands.h"

#include <cstdio>

namespace sim {

std::string *NetSettings::address(int pos)
{
    switch (pos) {
    case 1:
        return &ip;
    case 2:
        return &mask;
    case 3:
        return &gateway;
    case 4:
        return &dns1;
    case 5:
        return &dns2;
    case 6:
        return &wins1;
    case 7:
        return &wins2;
    default:
        return nullptr;
    }
}

} // namespace sim

namespace {

constexpr uint8_t c_opRead = 0x02;                            // legacy operation: read attributes
constexpr uint8_t c_opWrite = 0x03;                           // legacy operation: write attributes
constexpr size_t c_opOffset = 6;                              // operation byte of a legacy request
constexpr size_t c_readCountOffset = 10;                      // read: 00 00 01 at 7-9, count at 10-11, codes from 12
constexpr size_t c_writeCountOffset = 7;                      // write: count at 7-8, records from 9
constexpr uint16_t c_attrSource = 0x4000;                     // address source (Wi-Fi code; Ethernet adds 0x10)
constexpr uint16_t c_attrEnd = 0x400F;                        // closing attribute of a write
constexpr uint16_t c_attrConnType = 0x6374;                   // connection type
constexpr uint16_t c_ethernetBit = 0x0010;                    // set in the low byte of the Ethernet codes
constexpr size_t c_answerSkip = 6;                            // answer-body bytes before the first record
constexpr size_t c_textFiller = 14;                           // uninterpreted bytes of a text record after its code
constexpr size_t c_addressFiller = 10;                        // uninterpreted bytes of an address record after its code
constexpr uint8_t c_lxWifi = 1;                               // LX interface byte / connect mode: Wi-Fi
constexpr uint8_t c_lxEthernet = 2;                           // LX interface byte / connect mode: Ethernet
constexpr uint8_t c_lxDhcp = 3;                               // LX address source value: DHCP
constexpr uint8_t c_lxStatic = 1;                             // LX address source value: static
constexpr uint8_t c_retOk = 0;                                // DOV return value: done
constexpr uint8_t c_retBadRequest = 1;                        // DOV return value: the request could not be read
constexpr uint8_t c_connectModeQuery[3] = {0x01, 0x00, 0x0E}; // payload of the connect mode query

void putBe16(sim::Bytes &out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void putText(sim::Bytes &out, const std::string &text)
{
    putBe16(out, uint16_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

std::string dotted(const uint8_t *octets)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

// Applies one attribute of a write to settings; false when its value is not of the expected form.
bool applyAttribute(sim::NetSettings &settings, int pos, const uint8_t *value, size_t len, uint8_t dhcp, uint8_t statik)
{
    if (pos == 0) {
        if (len != 1 || (value[0] != dhcp && value[0] != statik))
            return false;
        settings.source = value[0] == dhcp ? "DHCP" : "Static";
        return true;
    }
    if (len != 4)
        return false;
    *settings.address(pos) = dotted(value);
    return true;
}

sim::Answer legacyRead(sim::NetState &state, const sim::Bytes &rq)
{
    if (rq.size() < c_readCountOffset + 2)
        return sim::Answer::none();
    const size_t count = sim::getBe16(&rq[c_readCountOffset]);
    if (rq.size() < c_readCountOffset + 2 + 2 * count)
        return sim::Answer::none();

    const bool settingsQuery = count > 1 || (count == 1 && sim::getBe16(&rq[c_readCountOffset + 2]) != c_attrConnType);
    if (settingsQuery && !state.answerSettingsQuery)
        return sim::Answer::none();

    sim::Bytes body(c_answerSkip, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t code = sim::getBe16(&rq[c_readCountOffset + 2 + 2 * i]);
        if (code == c_attrConnType) {
            putBe16(body, code);
            body.insert(body.end(), c_textFiller, 0);
            putText(body, state.onWifi ? state.wifiConnType : std::string());
            continue;
        }
        sim::NetSettings &settings = (code & c_ethernetBit) ? state.ethernet : state.wifi;
        const int pos = (code & ~c_ethernetBit) - c_attrSource;
        if ((code & 0xFF00) != (c_attrSource & 0xFF00) || pos < 0 || pos > 7)
            continue; // not an attribute this printer reports
        putBe16(body, code);
        if (pos == 0) {
            body.insert(body.end(), c_textFiller, 0);
            putText(body, settings.source);
        } else {
            body.insert(body.end(), c_addressFiller, 0);
            putText(body, *settings.address(pos));
        }
    }
    return sim::Answer::legacy(body);
}

sim::Answer legacyWrite(sim::NetState &state, const sim::Bytes &rq)
{
    sim::Bytes status(c_answerSkip, 0);
    if (rq.size() < c_writeCountOffset + 2)
        return sim::Answer::none();
    const size_t count = sim::getBe16(&rq[c_writeCountOffset]);
    sim::NetState next = state;
    size_t at = c_writeCountOffset + 2;
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i) {
        if (at + 4 > rq.size()) {
            ok = false;
            break;
        }
        const uint16_t code = sim::getBe16(&rq[at]);
        const size_t len = sim::getBe16(&rq[at + 2]);
        if (at + 4 + len > rq.size()) {
            ok = false;
            break;
        }
        const uint16_t wifiCode = code & ~c_ethernetBit;
        sim::NetSettings &settings = (code & c_ethernetBit) ? next.ethernet : next.wifi;
        if (wifiCode == c_attrEnd)
            ok = len == 1;
        else if (wifiCode >= c_attrSource && wifiCode <= c_attrSource + 7)
            ok = applyAttribute(settings, wifiCode - c_attrSource, &rq[at + 4], len, 0, 1);
        else
            ok = false;
        at += 4 + len;
    }
    if (ok && at == rq.size()) {
        next.writes = state.writes + 1;
        state = next;
    } else {
        ++state.rejectedWrites;
        status.push_back(1);
    }
    return sim::Answer::legacy(status);
}

// Legacy service 0xB2: read (0x02) or write (0x03) network attributes.
sim::Answer netAttributes(sim::Printer &printer, const sim::Bytes &rq)
{
    if (rq.size() <= c_opOffset)
        return sim::Answer::none();
    sim::NetState &state = printer.state<sim::NetState>();
    if (rq[c_opOffset] == c_opRead)
        return legacyRead(state, rq);
    if (rq[c_opOffset] == c_opWrite)
        return legacyWrite(state, rq);
    return sim::Answer::none();
}

// DOV 01 00 05 01: which interface the printer uses, in the last data byte.
sim::Answer readConnectMode(sim::Printer &printer, const sim::Bytes &rq)
{
    const sim::Bytes payload = sim::dovPayload(rq);
    if (payload != sim::Bytes(c_connectModeQuery, c_connectModeQuery + sizeof(c_connectModeQuery)))
        return sim::Answer::dov(rq, c_retBadRequest);
    sim::NetState &state = printer.state<sim::NetState>();
    if (!state.answerConnectMode)
        return sim::Answer::none();
    const uint8_t mode =
        state.connectModeByte ? uint8_t(state.connectModeByte) : (state.onWifi ? c_lxWifi : c_lxEthernet);
    return sim::Answer::dov(rq, c_retOk, {c_connectModeQuery[0], c_connectModeQuery[1], c_connectModeQuery[2], mode});
}

// DOV 05 00 03 01: address source and the seven addresses of the interface in use.
sim::Answer readNetInfo(sim::Printer &printer, const sim::Bytes &rq)
{
    sim::NetSettings &settings = printer.state<sim::NetState>().inUse();
    sim::Bytes data(16, 0);
    putText(data, settings.source);
    for (int pos = 1; pos <= 7; ++pos) {
        data.insert(data.end(), 12, 0);
        putText(data, *settings.address(pos));
    }
    return sim::Answer::dov(rq, c_retOk, data);
}

// DOV 05 00 04 02: interface byte, then attribute records (Wi-Fi codes) for that interface.
sim::Answer writeNetSettings(sim::Printer &printer, const sim::Bytes &rq)
{
    sim::NetState &state = printer.state<sim::NetState>();
    const sim::Bytes payload = sim::dovPayload(rq);
    sim::NetState next = state;
    bool ok = !payload.empty() && (payload[0] == c_lxWifi || payload[0] == c_lxEthernet);
    sim::NetSettings &settings = ok && payload[0] == c_lxWifi ? next.wifi : next.ethernet;
    size_t at = 1;
    while (ok && at < payload.size()) {
        if (at + 4 > payload.size()) {
            ok = false;
            break;
        }
        const uint16_t code = sim::getBe16(&payload[at]);
        const size_t len = sim::getBe16(&payload[at + 2]);
        if (at + 4 + len > payload.size() || code < c_attrSource || code > c_attrSource + 7) {
            ok = false;
            break;
        }
        ok = applyAttribute(settings, code - c_attrSource, &payload[at + 4], len, c_lxDhcp, c_lxStatic);
        at += 4 + len;
    }
    if (!ok) {
        ++state.rejectedWrites;
        return sim::Answer::dov(rq, c_retBadRequest);
    }
    if (state.writeReturnValue != c_retOk) {
        ++state.rejectedWrites;
        return sim::Answer::dov(rq, uint8_t(state.writeReturnValue));
    }
    next.writes = state.writes + 1;
    state = next;
    return sim::Answer::dov(rq, c_retOk);
}

} // namespace

SIM_LEGACY_SERVICE(0xB2, netAttributes);
SIM_DOV_COMMAND(0x01, 0x00, 0x05, 0x01, readConnectMode);
SIM_DOV_COMMAND(0x05, 0x00, 0x03, 0x01, readNetInfo);
SIM_DOV_COMMAND(0x05, 0x00, 0x04, 0x02, writeNetSettings);
