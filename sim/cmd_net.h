#pragma once

#include <cstdint>
#include <string>

// Network settings of a simulated printer, as its network commands report and change them. Tests set it up
// through printer.state<sim::NetState>() and read back what a write stored.
namespace sim {

// One interface's settings, as the texts the printer reports (any text may be set to model a bad answer).
struct NetSettings
{
    std::string source = "DHCP"; // "DHCP" or "Static"
    std::string ip = "0.0.0.0";
    std::string mask = "0.0.0.0";
    std::string gateway = "0.0.0.0";
    std::string dns1 = "0.0.0.0";
    std::string dns2 = "0.0.0.0";
    std::string wins1 = "0.0.0.0";
    std::string wins2 = "0.0.0.0";

    // Address number pos (1 = ip ... 7 = wins2); nullptr outside 1..7.
    std::string *address(int pos);
};

struct NetState
{
    bool onWifi = false;                // the interface in use: Wi-Fi, else Ethernet
    std::string wifiConnType = "wlan0"; // legacy connection-type text while on Wi-Fi (empty on Ethernet)
    int connectModeByte = 0;            // LX connect mode answer's last byte; 0: 1 on Wi-Fi, 2 on Ethernet
    NetSettings ethernet;
    NetSettings wifi;
    bool answerSettingsQuery = true; // false: a legacy read of the address attributes gets no answer
    bool answerConnectMode = true;   // false: the LX connect mode query gets no answer
    int writeReturnValue = 0;        // LX: return value of the answer to a well-formed write; not 0: nothing changes
    int writes = 0;                  // settings writes applied (legacy and LX)
    int rejectedWrites = 0;          // settings writes the printer could not read

    NetSettings &inUse() { return onWifi ? wifi : ethernet; }
};

} // namespace sim
