#include "core/UtilLog.h"

#include "core/paths.h"
#include "core/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr qint64 c_llLogRotateSize = 0x100000; // a file past 1 MiB moves on to the next number
constexpr int c_iLogMessageSize = 1024;        // formatted message buffer; messages are cut at 1023 bytes
// The log tells which printers a user talked to and how: for the user only, although tool/ is shared.
constexpr mode_t c_logFileMode = 0600;

std::atomic<bool> s_bEnable{false};
int s_iLogIndex = 0;
QString s_strLogNameTmp;
QString s_strLogName;
QString s_strLogDir; // tool/ under the prefix, which every user may write into
QMutex s_mutexLog;

// Opens the current log file for appending in the shared directory: never through a link, never another
// user's file, never waiting on a FIFO. Moves on to the next file first when the current one is past 1 MiB.
int openCurrentLog()
{
    const zorvex::SharedDir dir(s_strLogDir);
    for (;;) {
        zorvex::FileError error;
        const int fd =
            dir.openChecked(QFileInfo(s_strLogName).fileName(), O_WRONLY | O_APPEND | O_CREAT, c_logFileMode, error);
        if (fd < 0)
            return -1;
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_size <= c_llLogRotateSize)
            return fd;
        ::close(fd);
        ++s_iLogIndex;
        s_strLogName = s_strLogNameTmp + QString::number(s_iLogIndex) + QStringLiteral(".log");
    }
}

} // namespace

void SetLogEnable(bool enable)
{
    QMutexLocker lock(&s_mutexLog);
    s_bEnable = enable;
    if (enable) {
        s_iLogIndex = 0;
        s_strLogNameTmp = zorvex::installPrefix() + QStringLiteral("tool/");
        s_strLogDir = s_strLogNameTmp;
        QDir().mkpath(s_strLogNameTmp);
        s_strLogNameTmp +=
            QStringLiteral("/log_nettool") + QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_hhmmss_"));
        s_strLogName = s_strLogNameTmp + QString::number(s_iLogIndex) + QStringLiteral(".log");
    } else {
        s_strLogName.clear();
    }
}

QString CurrentLogFileName()
{
    QMutexLocker lock(&s_mutexLog);
    return s_strLogName;
}

void WriteStringLog(const char *file, int line, const char *function, QString format, ...)
{
    if (!s_bEnable)
        return;
    QMutexLocker lock(&s_mutexLog);
    if (!s_bEnable)
        return;

    char message[c_iLogMessageSize] = {};
    const QByteArray fmt = format.toLocal8Bit();
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), fmt.constData(), args);
    va_end(args);

    const QString entry = QDateTime::currentDateTime().toString(QStringLiteral("[yyyy-MM-dd hh:mm:ss.zzz] (")) +
                          QString::fromLocal8Bit(file) + QLatin1Char('@') + QString::number(line) + QLatin1Char(' ') +
                          QString::fromLocal8Bit(function) + QStringLiteral(") ") + QString::fromLocal8Bit(message) +
                          QLatin1Char('\n');

    const int fd = openCurrentLog();
    if (fd < 0)
        return; // the entry is dropped, as when the file cannot be opened at all
    const QByteArray bytes = entry.toLocal8Bit();
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
}
