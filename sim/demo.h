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

// Serial of the laboratory unit: a model outside the catalogue, which the tool addresses as vendor 0, product 0
// and which alone offers the printer logs and network security.
constexpr const char *c_szLabUnitSerial = "SIMLAB1";

// A legacy Wi-Fi printer (TQ-101), an LX printer (TQ-108, product ID 172) and the laboratory unit.
std::vector<DemoPrinter> demoUsbPrinters();

// Gives a simulated printer lived-in state: network settings on both interfaces (the Wi-Fi one in use),
// the sample wireless networks, and some print and fault log records; the laboratory unit gets a few hundred
// of them and its network security protection switched on.
void setUpDemoPrinter(Printer &printer);

} // namespace sim
