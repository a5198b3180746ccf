#pragma once

#include "sim/printer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Simulated USB printers for the real libusb: a umockdev testbed whose device nodes are served by Printer
// models. The program must run under umockdev-wrapper (test programs named *_usb do), and the testbed must
// exist before the first libusb_init of the process, because libusb caches its view of the system.
//
//     sim::Testbed tb;                                      // once per test program, e.g. a test class member
//     sim::Printer &p = tb.attach(0x2C7E, 172, "SER1");
//     p.faults().refuseClaim = true;                        // optional: state, files, faults
//     ... call the code under test ...
//     tb.unplugAll();                                       // between tests
namespace sim {

class Testbed
{
public:
    Testbed();
    ~Testbed();
    Testbed(const Testbed &) = delete;
    Testbed &operator=(const Testbed &) = delete;

    // Plugs in a printer. libusb lists the printers in an order of its own, not necessarily this one.
    Printer &attach(uint16_t vid, uint16_t pid, const std::string &serial, const UsbShape &shape = {});
    // Removes one printer, or all; references to them become invalid.
    void unplug(Printer &printer);
    void unplugAll();
    std::vector<Printer *> printers() const;

    // True when the program runs under umockdev-wrapper (the preload library is active).
    static bool preloadActive();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace sim
