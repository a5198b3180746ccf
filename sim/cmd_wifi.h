#pragma once

#include "sim/frames.h"

#include <cstdint>
#include <string>
#include <vector>

// Wireless side of a simulated printer: the networks it sees, how its scan and joining behave, and what the
// host configured. Reached with printer.state<sim::WifiState>(). Which interface is in use (the Ethernet tests
// of both families) is sim::NetState::onWifi; joining a network switches it to Wi-Fi.
namespace sim {

struct SimNetwork
{
    std::string ssid;       // UTF-8
    int signal = -50;       // dBm
    bool encrypted = true;  // needs the password below
    std::string password;   // UTF-8
    std::string extra;      // legacy listing: text of the "Extra:" line; empty: no such line
    uint8_t security = 0;   // LX records: security element type (0x30 RSN, 0xDD vendor, 0 none)
    std::string signalText; // LX records: signal text as sent; empty: the decimal signal
};

struct WifiState
{
    // A mixed set: ASCII and Chinese names, open and encrypted, several signal levels.
    static std::vector<SimNetwork> sampleNetworks();

    std::vector<SimNetwork> networks = sampleNetworks();

    // LX scan: the scan-state query number at which the state reaches 2 (finished); earlier queries after a
    // start answer 1. 0 or less: the scan never finishes.
    int scanDoneAtQuery = 2;

    // Joining: the status query number (counted from the configuration) at which the printer reports it joined
    // the configured network; earlier ones report "connecting". 0 or less: it never joins. A wrong password or
    // an unknown network never joins either; LX printers then report the failure at that query.
    int joinAtQuery = 2;
    uint8_t lxJoinError = 7; // LX error number reported with a failed join

    // Legacy: when not empty, the answer to a configuration message, sent as it is (for malformed answers).
    Bytes legacyConfigAnswer;

    // What the host did.
    int scanStarts = 0;
    int scanStateQueries = 0;
    int statusQueries = 0;  // wireless status queries since the last configuration
    int configurations = 0; // accepted configuration messages
    std::string configuredSsid;
    std::string configuredPassword;
    uint32_t configuredSecurity = 0;
    bool joined = false;
};

// The legacy scan answer's listing text (iwlist-like lines) for the given networks.
std::string legacyListingText(const std::vector<SimNetwork> &networks);

// The LX scan result list: head (byte length of the records, record count) and one record per network.
Bytes lxRecordList(const std::vector<SimNetwork> &networks);

} // namespace sim
