#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The printer's logs: packing on request, the packing state, and the two packed files it then serves for
// download ("/logs/print.log.lz5", "/logs/error.log.lz5"), built from the records below.
namespace sim {

struct LogsState
{
    // Records of the two logs, one line each without the line feed (see printLogLine / faultLogLine).
    std::vector<std::string> printRecords;
    std::vector<std::string> faultRecords;

    int packingPolls = 0;      // status answers reporting state 1 (packing) after each pack request
    uint8_t finalState = 2;    // state reported once packing ends: 2 finished, anything else a failure
    bool emptyStatus = false;  // status answers carry no data byte
    uint8_t packReturn = 0;    // return value of the pack answer; not 0: the request is refused
    bool corruptPrint = false; // the packed print log is not a valid block
    bool keepFiles = false;    // packing leaves the files already put in place (large generated logs)

    // What the printer saw.
    int packRequests = 0;
    int statusRequests = 0;

    int pollsLeft = 0; // packing answers still to give
};

std::string printLogLine(long id, long logTime, long printTime, const std::string &user, const std::string &host,
                         const std::string &file, int pages, int copies, int result);
std::string faultLogLine(long id, long logTime, long faultTime, const std::string &fault, const std::string &state,
                         long printTime, const std::string &user, const std::string &host, const std::string &file,
                         int pages, int copies);

} // namespace sim
