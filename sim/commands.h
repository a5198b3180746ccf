#pragma once

#include "sim/printer.h"

#include <cstdint>

// Command handlers of the simulated printer. A handler gets the printer and the bytes of one request and
// returns the answer. Adding a printer command is one function plus one registration line in its own file:
//
//     // sim/cmd_net.cpp
//     #include "sim/commands.h"
//     static sim::Answer readNetInfo(sim::Printer &p, const sim::Bytes &rq)
//     {
//         return sim::Answer::dov(rq, 0, p.state<NetState>().encoded());
//     }
//     SIM_DOV_COMMAND(0x05, 0x00, 0x03, 0x01, readNetInfo);
//
// DOV handlers are keyed by the command bytes 21-24 of the request, legacy handlers by the service byte at 5.
// A request nobody handles gets no answer (the host's read then fails at once).
namespace sim {

using Handler = Answer (*)(Printer &printer, const Bytes &request);

void registerDovCommand(uint32_t command, Handler handler);
void registerLegacyService(uint8_t service, Handler handler);

Handler findDovHandler(uint32_t command);
Handler findLegacyHandler(uint8_t service);

constexpr uint32_t dovKey(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4)
{
    return uint32_t(c1) << 24 | uint32_t(c2) << 16 | uint32_t(c3) << 8 | c4;
}

struct DovRegistration
{
    DovRegistration(uint32_t command, Handler handler) { registerDovCommand(command, handler); }
};
struct LegacyRegistration
{
    LegacyRegistration(uint8_t service, Handler handler) { registerLegacyService(service, handler); }
};

} // namespace sim

#define SIM_CONCAT_(a, b) a##b
#define SIM_CONCAT(a, b) SIM_CONCAT_(a, b)
// Registers fn for the DOV command c1 c2 c3 c4 (bytes 21-24 of the request).
#define SIM_DOV_COMMAND(c1, c2, c3, c4, fn)                                                                            \
    static const sim::DovRegistration SIM_CONCAT(s_simDovReg_, __LINE__)(sim::dovKey(c1, c2, c3, c4), fn)
// Registers fn for legacy requests with the service byte (byte 5 of the request).
#define SIM_LEGACY_SERVICE(service, fn)                                                                                \
    static const sim::LegacyRegistration SIM_CONCAT(s_simLegacyReg_, __LINE__)(service, fn)
