#pragma once

#include <array>
#include <vector>

// The maintenance service (legacy service 0x2E) of the simulated printer: cleaning and alignment jobs.
namespace sim {

struct MaintState
{
    enum class Job
    {
        Clean,
        ReClean,
        AlignmentPage,
        AlignmentValues,
        Unknown
    };
    std::vector<Job> jobs;          // every maintenance request received, in order
    std::array<int, 7> alignment{}; // the last alignment values received, in the page's units (-6 .. 6)
    int alignmentCount = 0;         // how many value sets were received
};

} // namespace sim
