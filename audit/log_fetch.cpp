#include "audit/log_fetch.h"

#include "core/cancel.h"
#include "core/clock.h"
#include "core/models.h"
#include "core/paths.h"
#include "core/safefile.h"
#include "device/UtilLibusb.h"
#include "core/UtilLog.h"
#include "device/dov.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audit {

namespace {

const char *const c_szSource = "../auditform"; // source name of the fetch's diagnostic lines

// DOV commands of the log fetch (protocol type 2, no payload).
const unsigned char c_szCmdPackLogs[4] = {7, 0, 15, 2};   // pack both logs into their compressed files
const unsigned char c_szCmdPackStatus[4] = {7, 0, 15, 1}; // packing state: data byte 0
constexpr unsigned char c_ucProtocolFile = 2;
constexpr size_t c_nFrameSize = 512;      // request frame buffer
constexpr int c_nAnswerSize = 1024;       // answer buffer
constexpr int c_nMinAnswer = 8;           // an answer of 7 bytes or fewer cannot be a frame
constexpr unsigned char c_ucPacking = 1;  // packing state: still packing
constexpr unsigned char c_ucPackDone = 2; // packing state: finished (any other value: failed)

// Result of one command exchange: 0 checked answer, 1 transport or length, 2 check; data byte 0 in *state when
// state is given (-1 when the answer carries no data).
int exchange(int vid, int pid, const QString &port, const unsigned char (&command)[4], const char *function,
             bool logSend, int *state)
{
    DOV::CCmd cmd(c_nFrameSize);
    cmd.GenerateCmd(command[0], command[1], command[2], command[3]);
    cmd.SetCmdProtocolType(c_ucProtocolFile);
    cmd.SetCmdLength();
    cmd.SetCmdCRC();
    if (logSend)
        WriteStringLog(c_szSource, __LINE__, function, "Try to send and recv usb data.");

    unsigned char answer[c_nAnswerSize];
    std::memset(answer, 0, sizeof answer);
    int received = 0;
    const int rc = USBSendRecvData(vid, pid, port, cmd.m_pBuffer, int(cmd.m_nLength), answer, c_nAnswerSize, &received);
    if (rc != 0 || received < c_nMinAnswer || received > c_nAnswerSize)
        return 1;

    DOV::CParse parse(cmd, c_nAnswerSize);
    std::memcpy(parse.m_pRecvBuf, answer, size_t(received));
    if (!parse.CheckResult(size_t(received))) {
        WriteStringLog(c_szSource, __LINE__, function, "CheckResult failed: Invalid response data.");
        return 2;
    }
    if (state) {
        unsigned char *data = nullptr;
        size_t len = 0;
        *state = parse.GetData(data, len) && data && len > 0 ? data[0] : -1;
    }
    return 0;
}

} // namespace

int sendPackLogs(int vid, int pid, const QString &port)
{
    return exchange(vid, pid, port, c_szCmdPackLogs, "SendDevCmd_PackLogs", true, nullptr);
}

int checkPackStatus(int vid, int pid, const QString &port)
{
    int state = -1;
    const int rc = exchange(vid, pid, port, c_szCmdPackStatus, "CheckDevStatus_PackLogs", false, &state);
    if (rc != 0)
        return rc;
    // An answer without a data byte has no state to read: a failed status.
    if (state < 0) {
        WriteStringLog(c_szSource, __LINE__, "CheckDevStatus_PackLogs", "Failed to get data from the response.");
        return 3;
    }
    if (state == c_ucPacking)
        return DOV_LOGPACK_PACKING;
    if (state == c_ucPackDone)
        return DOV_LOGPACK_FINISHED;
    return DOV_LOGPACK_FAILED;
}

int downloadLog(int vid, int pid, const QString &port, const std::string &localPath, const std::string &remotePath)
{
    WriteStringLog(c_szSource, __LINE__, "CommWithDeviceLoop", "Try to send and recv usb data.");
    int received = 0;
    const int rc = USBSendRecvDataLoop(vid, pid, port, &received, localPath, remotePath);
    if (rc != 0 || received < c_nMinAnswer)
        return 1;
    WriteStringLog(c_szSource, __LINE__, "CommWithDeviceLoop", "Get log file success!\n");
    return 0;
}

int fetchLogFiles(const QString &port, const std::string &printLz5Path, const std::string &faultLz5Path,
                  const PollReport &onPoll)
{
    const char *const fn = "getFileFromDev";
    int vid = 0;
    int pid = 0;
    zorvex::findPrinterVidPid(port, vid, pid);

    if (zorvex::CancelScope::cancelled())
        return FETCH_CANCELLED;
    const int packed = sendPackLogs(vid, pid, port);
    if (zorvex::CancelScope::cancelled())
        return FETCH_CANCELLED;
    if (packed != 0) {
        WriteStringLog(c_szSource, __LINE__, fn, "usblib fail, dovResult = %d\n", packed);
        return FETCH_PACK_REFUSED;
    }

    // Poll once a second while the printer reports packing, up to a bound (and the caller's deadline): a
    // printer stuck in packing must not hold the fetch for ever.
    for (int poll = 1;; ++poll) {
        if (onPoll)
            onPoll(poll, c_nMaxPackPolls);
        const int state = checkPackStatus(vid, pid, port);
        if (zorvex::CancelScope::cancelled())
            return FETCH_CANCELLED;
        if (state == DOV_LOGPACK_FINISHED) {
            WriteStringLog(c_szSource, __LINE__, fn, "DOV_LOGPACK_FINISHED");
            break;
        }
        if (state != DOV_LOGPACK_PACKING || poll >= c_nMaxPackPolls) {
            WriteStringLog(c_szSource, __LINE__, fn, "DOV_LOGPACK_FAILED");
            return FETCH_PACK_FAILED;
        }
        WriteStringLog(c_szSource, __LINE__, fn, "DOV_LOGPACK_PACKING");
        zorvex::sleepMs(c_nPackPollMs);
        if (zorvex::CancelScope::cancelled())
            return FETCH_CANCELLED;
    }

    int rc = downloadLog(vid, pid, port, printLz5Path, c_szRemotePrintLog);
    if (zorvex::CancelScope::cancelled())
        return FETCH_CANCELLED;
    if (rc != 0) {
        WriteStringLog(c_szSource, __LINE__, fn, "print log transfer failed, dovResult = %d\n", rc);
        return FETCH_DOWNLOAD_FAILED;
    }
    WriteStringLog(c_szSource, __LINE__, fn, "print log transfer successed! \n");
    rc = downloadLog(vid, pid, port, faultLz5Path, c_szRemoteFaultLog);
    if (zorvex::CancelScope::cancelled())
        return FETCH_CANCELLED;
    if (rc != 0) {
        WriteStringLog(c_szSource, __LINE__, fn, "error log transfer failed, dovResult = %d\n", rc);
        return FETCH_DOWNLOAD_FAILED;
    }
    WriteStringLog(c_szSource, __LINE__, fn, "error log transfer successed! \n");
    return FETCH_DONE;
}

// ---- private directory of a fetch ----

bool PrivateDir::isTrustedBase(const QString &base)
{
    const zorvex::NoFollowFd dir =
        zorvex::openNoFollowAt(AT_FDCWD, QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY);
    if (dir.fd < 0)
        return false;
    ::close(dir.fd);
    const struct stat &st = dir.st;
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return false;
    // In a sticky directory nobody but its owner and root can rename or remove our directory; elsewhere only
    // its owner may be able to write.
    return (st.st_mode & S_ISVTX) || !(st.st_mode & (S_IWGRP | S_IWOTH));
}

PrivateDir::PrivateDir(const QStringList &bases)
{
    m_nError = ENOENT;
    for (const QString &base : bases) {
        if (base.isEmpty() || !isTrustedBase(base)) {
            m_nError = EPERM;
            continue;
        }
        QByteArray name = QFile::encodeName(QDir::cleanPath(base)) + "/zorvex-logs-XXXXXX";
        // mkdtemp makes the directory 0700 with a name nobody could have taken before.
        if (!::mkdtemp(name.data())) {
            m_nError = errno;
            continue;
        }
        m_strPath = QFile::decodeName(name);
        m_nError = 0;
        return;
    }
}

namespace {

constexpr const char *c_szPrivatePrefix = "zorvex-logs-"; // followed by mkdtemp's six characters
constexpr int c_nPrivateNameLength = 18;

// The names in the directory open as fd, without "." and "..".
QList<QByteArray> entriesOf(int fd)
{
    QList<QByteArray> names;
    if (DIR *dir = ::fdopendir(::dup(fd))) {
        // The copy shares its reading position with fd: start from the first entry, whoever read before.
        ::rewinddir(dir);
        while (struct dirent *entry = ::readdir(dir)) {
            const QByteArray n(entry->d_name);
            if (n != "." && n != "..")
                names << n;
        }
        ::closedir(dir);
    }
    return names;
}

// Empties the directory open as fd; unlinkat removes a link itself, never what it points to.
void removeEntries(int fd)
{
    for (const QByteArray &n : entriesOf(fd))
        if (::unlinkat(fd, n.constData(), 0) != 0 && errno == EISDIR)
            ::unlinkat(fd, n.constData(), AT_REMOVEDIR);
}

} // namespace

PrivateDir::~PrivateDir()
{
    if (m_strPath.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(m_strPath);
    const int fd = zorvex::openNoFollowAt(AT_FDCWD, path.constData(), O_RDONLY | O_DIRECTORY).fd;
    if (fd >= 0) {
        removeEntries(fd);
        ::close(fd);
    }
    ::rmdir(path.constData());
}

int removeStalePrivateDirs(const QStringList &bases, qint64 maxAgeSeconds)
{
    const time_t now = ::time(nullptr);
    int removed = 0;
    for (const QString &base : bases) {
        if (base.isEmpty() || !PrivateDir::isTrustedBase(base))
            continue;
        const int baseFd =
            zorvex::openNoFollowAt(AT_FDCWD, QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY).fd;
        if (baseFd < 0)
            continue;
        for (const QByteArray &name : entriesOf(baseFd)) {
            if (!name.startsWith(c_szPrivatePrefix) || name.size() != c_nPrivateNameLength)
                continue;
            const zorvex::NoFollowFd dir = zorvex::openNoFollowAt(baseFd, name.constData(), O_RDONLY | O_DIRECTORY);
            const int fd = dir.fd;
            if (fd < 0)
                continue;
            bool stale = dir.st.st_uid == ::geteuid() && now - dir.st.st_mtime > maxAgeSeconds;
            // A directory still in use has files written lately (a session's database), even when its own
            // entry list has not changed.
            if (stale) {
                for (const QByteArray &n : entriesOf(fd)) {
                    struct stat est;
                    if (::fstatat(fd, n.constData(), &est, AT_SYMLINK_NOFOLLOW) == 0 &&
                        now - est.st_mtime <= maxAgeSeconds) {
                        stale = false;
                        break;
                    }
                }
            }
            if (stale) {
                removeEntries(fd);
                if (::unlinkat(baseFd, name.constData(), AT_REMOVEDIR) == 0)
                    ++removed;
            }
            ::close(fd);
        }
        ::close(baseFd);
    }
    return removed;
}

QStringList fetchDirBases()
{
    QStringList bases{zorvex::installPrefix() + QStringLiteral("auditlog")};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        bases << runtime;
    bases << QDir::tempPath();
    return bases;
}

} // namespace audit
