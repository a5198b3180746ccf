#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// Fetching the printer's logs over USB: the printer packs its print and fault logs into compressed files, the
// host polls until packing ends and downloads both files.
namespace audit {

// Remote files in the printer's file system.
inline constexpr const char *c_szRemotePrintLog = "/logs/print.log.lz5";
inline constexpr const char *c_szRemoteFaultLog = "/logs/error.log.lz5";

// Local names of the fetched files inside the fetch's private directory.
inline constexpr const char *c_szPrintLz5 = "print.log.lz5";
inline constexpr const char *c_szFaultLz5 = "fault.log.lz5";

// Results of checkPackStatus (besides the transport, check and data failures 1, 2 and 3).
enum enPackState
{
    DOV_LOGPACK_PACKING = 6,
    DOV_LOGPACK_FINISHED = 7,
    DOV_LOGPACK_FAILED = 8,
};

// Results of fetchLogFiles.
enum enFetchResult
{
    FETCH_DONE = 0,            // both files downloaded
    FETCH_PACK_REFUSED = 1,    // pack request failed (transport, short answer or answer check)
    FETCH_PACK_FAILED = 3,     // the printer reported a packing failure, the status exchange failed, or packing
                               // never ended
    FETCH_DOWNLOAD_FAILED = 4, // a download failed
    FETCH_CANCELLED = 5        // the thread's cancel token (core/cancel.h) was cancelled: the fetch stopped
};

// Packing is polled at most this many times, one second apart, before the fetch gives up as a packing failure.
// The whole exchange is bounded by the deadline of the caller's zorvex::CancelScope (the log flow's total).
constexpr int c_nMaxPackPolls = 120;
constexpr int c_nPackPollMs = 1000;

// Called before each packing-state poll with its number (1 ... c_nMaxPackPolls) and the bound.
using PollReport = std::function<void(int poll, int maxPolls)>;

// Sends the pack request: 0 accepted, 1 transport failure or too short an answer, 2 answer check failed.
int sendPackLogs(int vid, int pid, const QString &port);
// Asks for the packing state: 1, 2 as above, 3 no data in the answer, else DOV_LOGPACK_*.
int checkPackStatus(int vid, int pid, const QString &port);
// Downloads remotePath into localPath: 0 done, 1 failed.
int downloadLog(int vid, int pid, const QString &port, const std::string &localPath, const std::string &remotePath);
// Packs and downloads both logs (enFetchResult). The USB IDs come from the port's model code; a port that names
// no catalogue model is addressed as vendor 0, product 0. Under a cancelled zorvex::CancelScope it stops within
// a fraction of a second with FETCH_CANCELLED (a file being downloaded is left incomplete for the caller to
// remove).
int fetchLogFiles(const QString &port, const std::string &printLz5Path, const std::string &faultLz5Path,
                  const PollReport &onPoll = PollReport());

// A directory of the caller's own (mode 0700, made with mkdtemp) for the files of one fetch, removed with
// everything in it when the object ends, whatever way the fetch ends. It is made in the first of the given base
// directories that nobody else can tamper with: owned by root or the caller, and either sticky or writable by
// its owner alone. Removal works through the directory's descriptor and never follows a link.
class PrivateDir
{
public:
    explicit PrivateDir(const QStringList &bases);
    ~PrivateDir();
    PrivateDir(const PrivateDir &) = delete;
    PrivateDir &operator=(const PrivateDir &) = delete;

    bool isValid() const { return !m_strPath.isEmpty(); }
    // The directory, without a trailing '/'; empty when none could be made.
    const QString &path() const { return m_strPath; }
    QString filePath(const char *name) const { return m_strPath + QLatin1Char('/') + QLatin1String(name); }
    // errno of the last failed attempt when no directory could be made.
    int error() const { return m_nError; }

    // Whether a base directory may hold a private directory (see above).
    static bool isTrustedBase(const QString &base);

private:
    QString m_strPath;
    int m_nError = 0;
};

// The base directories tried for a fetch's private directory, in order: the prefix's audit log directory, the
// user's runtime directory, the temporary directory.
QStringList fetchDirBases();

// A private directory nothing has been written in for this long is what a run that was killed left behind.
constexpr qint64 c_llStaleDirSeconds = 24 * 60 * 60;

// Removes this user's private directories (as PrivateDir makes them) in the trusted bases among bases when
// neither they nor anything in them changed for maxAgeSeconds; others' directories, links and other names are
// left alone. Returns how many were removed.
int removeStalePrivateDirs(const QStringList &bases, qint64 maxAgeSeconds = c_llStaleDirSeconds);

} // namespace audit
