#pragma once

#include "sim/frames.h"

#include <cstdint>

// Network security protection of the simulated printer: DOV 05 00 0B 01 (read) and 05 00 0B 02 (write).
namespace sim {

struct NetSecState
{
    uint8_t state = 0;            // the protection byte reported by a read: 1 on, 0 off (tests may set others)
    uint8_t writeResult = 0;      // return value of a write answer; only 0 makes the printer take the new state
    uint8_t readResult = 0;       // return value of a read answer
    bool readWithoutData = false; // the read answer carries no data part
    Bytes writeAnswerRaw;         // when not empty, a write is answered with these bytes as they are
    int writes = 0;               // write requests received
    int lastWritten = -1;         // payload byte of the last write request, -1 before any
};

} // namespace sim
