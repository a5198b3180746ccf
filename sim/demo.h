#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The printers of the demo and of the end-to-end tests, matching packaging/demo-printerlist.ini.
namespace sim {

class Printer;

struct DemoPrinter
{
    uint16_t vid;
    uint16_t pid;
    std::string serial;
};

// A legacy Wi-Fi printer (TQ-101) and an LX printer (TQ-108, product ID 172).
std::vector<DemoPrinter> demoUsbPrinters();

// Gives a simulated printer lived-in state: network settings on both interfaces (the Wi-Fi one in use),
// the sample wireless networks, and some print and fault log records.
void setUpDemoPrinter(Printer &printer);

} // namespace sim
