#include "sim/cmd_netsec.h"
#include "sim/commands.h"

namespace {

// DOV 05 00 0B 01: read the protection state; the data part is the state byte.
sim::Answer readNetSec(sim::Printer &printer, const sim::Bytes &rq)
{
    const sim::NetSecState &s = printer.state<sim::NetSecState>();
    if (s.readWithoutData)
        return sim::Answer::dov(rq, s.readResult);
    return sim::Answer::dov(rq, s.readResult, {s.state});
}

// DOV 05 00 0B 02: write the protection state (payload byte 1 on, 0 off).
sim::Answer writeNetSec(sim::Printer &printer, const sim::Bytes &rq)
{
    sim::NetSecState &s = printer.state<sim::NetSecState>();
    const sim::Bytes payload = sim::dovPayload(rq);
    ++s.writes;
    s.lastWritten = payload.empty() ? -1 : payload[0];
    if (s.writeResult == 0 && !payload.empty())
        s.state = payload[0];
    if (!s.writeAnswerRaw.empty())
        return sim::Answer::raw(s.writeAnswerRaw);
    return sim::Answer::dov(rq, s.writeResult);
}

} // namespace

SIM_DOV_COMMAND(0x05, 0x00, 0x0B, 0x01, readNetSec);
SIM_DOV_COMMAND(0x05, 0x00, 0x0B, 0x02, writeNetSec);
