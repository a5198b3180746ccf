#pragma once

#include <QString>

#include <string>

// Fetching the printer's logs over USB: the printer packs its print and fault logs into compressed files, the
// host polls until packing ends and downloads both files.
namespace audit {

// Remote files in the printer's file system.
inline constexpr const char *c_szRemotePrintLog = "/logs/print.log.lz5";
inline constexpr const char *c_szRemoteFaultLog = "/logs/error.log.lz5";

// Results of checkPackStatus (besides the transport, check and data failures 1, 2 and 3).
enum enPackState
{
    DOV_LOGPACK_PACKING = 6,
    DOV_LOGPACK_FINISHED = 7,
    DOV_LOGPACK_FAILED = 8,
};

// Packing is polled at most this many times, one second apart, before the fetch gives up as a packing failure.
constexpr int c_nMaxPackPolls = 120;
constexpr int c_nPackPollMs = 1000;

// Sends the pack request: 0 accepted, 1 transport failure or too short an answer, 2 answer check failed.
int sendPackLogs(int vid, int pid, const QString &port);
// Asks for the packing state: 1, 2 as above, 3 no data in the answer, else DOV_LOGPACK_*.
int checkPackStatus(int vid, int pid, const QString &port);
// Downloads remotePath into localPath: 0 done, 1 failed.
int downloadLog(int vid, int pid, const QString &port, const std::string &localPath, const std::string &remotePath);
// Packs and downloads both logs: 0 both downloaded, 1 pack request failed, 3 packing failed (or never ended),
// 4 a download failed.
int fetchLogFiles(const QString &port, const std::string &printLz5Path, const std::string &faultLz5Path);

} // namespace audit
