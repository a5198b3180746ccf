#include "sim/cmd_cleanalign.h"
#include "sim/commands.h"

#include <cstring>

namespace {

constexpr uint8_t c_maintService = 0x2E; // cleaning and alignment
constexpr size_t c_bodyOffset = 6;       // the job bytes follow the service byte

const uint8_t c_clean[] = {0x02, 0x01, 0x01, 0x01};
const uint8_t c_reClean[] = {0x02, 0x01, 0x01, 0x12, 0x02};
const uint8_t c_alignPage[] = {0x02, 0x01, 0x01, 0x43};
const uint8_t c_alignValues[] = {0x11, 0x00, 0x00, 0x00, 0x0D}; // then seven big-endian 32-bit values
constexpr int c_rows = 7;
constexpr int c_rowUnit = 8;       // rows 1-6 carry the value times 8
constexpr int c_lastRowUnit = 512; // row 7 carries the value times 512

bool bodyIs(const sim::Bytes &rq, const uint8_t *body, size_t len, size_t extra = 0)
{
    return rq.size() == c_bodyOffset + len + extra && std::memcmp(rq.data() + c_bodyOffset, body, len) == 0;
}

int32_t be32(const uint8_t *p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

// Legacy service 0x2E. The printer runs the job and acknowledges it with a short answer: the service and
// operation bytes and a zero status.
sim::Answer maintenance(sim::Printer &printer, const sim::Bytes &rq)
{
    using Job = sim::MaintState::Job;
    sim::MaintState &s = printer.state<sim::MaintState>();
    Job job = Job::Unknown;
    if (bodyIs(rq, c_clean, sizeof(c_clean))) {
        job = Job::Clean;
    } else if (bodyIs(rq, c_reClean, sizeof(c_reClean))) {
        job = Job::ReClean;
    } else if (bodyIs(rq, c_alignPage, sizeof(c_alignPage))) {
        job = Job::AlignmentPage;
    } else if (bodyIs(rq, c_alignValues, sizeof(c_alignValues), 4 * c_rows)) {
        job = Job::AlignmentValues;
        const uint8_t *values = rq.data() + c_bodyOffset + sizeof(c_alignValues);
        for (int row = 0; row < c_rows; ++row)
            s.alignment[size_t(row)] = be32(values + 4 * row) / (row == c_rows - 1 ? c_lastRowUnit : c_rowUnit);
        ++s.alignmentCount;
    }
    s.jobs.push_back(job);
    if (job == Job::Unknown)
        return sim::Answer::none();
    return sim::Answer::legacy({c_maintService, rq[c_bodyOffset], 0x00});
}

} // namespace

SIM_LEGACY_SERVICE(c_maintService, maintenance);
