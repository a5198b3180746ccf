// Log packing: DOV 07 00 0F 02 packs both logs into compressed files, DOV 07 00 0F 01 reports the packing state
// in data byte 0. The packed files are then downloaded with the file download command.
#include "sim/cmd_logs.h"

#include "sim/commands.h"
#include "sim/lz5_encoder.h"

namespace sim {

// Each field is written as [key_value] with keys 0 to 8 in order; printLogLine(1, 2, 3, "u", "h",
// "f", 1, 1, 0) gives "[0_1][1_2][2_3][3_u][4_h][5_f][6_1][7_1][8_0]".
std::string printLogLine(long id, long logTime, long printTime, const std::string &user, const std::string &host,
                         const std::string &file, int pages, int copies, int result)
{
    return "[0_" + std::to_string(id) + "][1_" + std::to_string(logTime) + "][2_" + std::to_string(printTime) + "][3_" +
           user + "][4_" + host + "][5_" + file + "][6_" + std::to_string(pages) + "][7_" + std::to_string(copies) +
           "][8_" + std::to_string(result) + "]";
}

// Same layout with eleven fields; the eleventh key is the hex digit A.
std::string faultLogLine(long id, long logTime, long faultTime, const std::string &fault, const std::string &state,
                         long printTime, const std::string &user, const std::string &host, const std::string &file,
                         int pages, int copies)
{
    return "[0_" + std::to_string(id) + "][1_" + std::to_string(logTime) + "][2_" + std::to_string(faultTime) + "][3_" +
           fault + "][4_" + state + "][5_" + std::to_string(printTime) + "][6_" + user + "][7_" + host + "][8_" + file +
           "][9_" + std::to_string(pages) + "][A_" + std::to_string(copies) + "]";
}

} // namespace sim

namespace {

constexpr uint8_t c_statePacking = 1; // packing state: still packing
const char *const c_printFile = "/logs/print.log.lz5";
const char *const c_faultFile = "/logs/error.log.lz5";

// Ends every record with a line feed and compresses the joined text as one block.
sim::Bytes packed(const std::vector<std::string> &records)
{
    std::string text;
    for (const std::string &line : records)
        text += line + "\n";
    return sim::lz5Compress(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

// Every pack request is counted, refused ones too, and a refused one leaves both files and
// pollsLeft as they were.
sim::Answer packLogs(sim::Printer &printer, const sim::Bytes &request)
{
    sim::LogsState &s = printer.state<sim::LogsState>();
    ++s.packRequests;
    if (s.packReturn != 0)
        return sim::Answer::dov(request, s.packReturn);
    // Re-arms the packing answers for the status command to count down.
    s.pollsLeft = s.packingPolls;
    if (s.keepFiles)
        return sim::Answer::dov(request, 0);
    // Eight bytes that read as a 10-bit match reaching before the start of the output.
    printer.putFile(c_printFile, s.corruptPrint ? sim::Bytes{0x88, 'a', 0x05, 0x28, 'b', 'c', 'd', 'e', 'f'}
                                                : packed(s.printRecords));
    printer.putFile(c_faultFile, packed(s.faultRecords));
    return sim::Answer::dov(request, 0);
}

// With packingPolls = 2 the status answers report 1, 1, then finalState on every later request; an
// empty status answer does not use up a packing answer.
sim::Answer packState(sim::Printer &printer, const sim::Bytes &request)
{
    sim::LogsState &s = printer.state<sim::LogsState>();
    ++s.statusRequests;
    if (s.emptyStatus)
        return sim::Answer::dov(request, 0);
    if (s.pollsLeft > 0) {
        --s.pollsLeft;
        return sim::Answer::dov(request, 0, {c_statePacking});
    }
    return sim::Answer::dov(request, 0, {s.finalState});
}

} // namespace

// The pack command and the status command share the first three key bytes and differ in the last.
SIM_DOV_COMMAND(0x07, 0x00, 0x0F, 0x02, packLogs);
SIM_DOV_COMMAND(0x07, 0x00, 0x0F, 0x01, packState);
