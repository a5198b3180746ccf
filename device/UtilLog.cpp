/*
 * Writes timestamped diagnostic lines to numbered log files under the install prefix's tool folder
 * while logging is enabled. SetLogEnable builds a name stem from the current time and starts at
 * index 0. WriteStringLog formats each message, prefixes time, source, line and function, and
 * appends it, moving to the next index once the current file passes the rotation size. One mutex
 * guards the index and the names.
 */
#include "device/UtilLog.h"

#include "core/paths.h"
#include "core/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr qint64 c_llLogRotateSize = 0x100000; // a file past 1 MiB moves on to the next number
constexpr int c_iLogMessageSize = 1024;        // formatted message buffer; messages are cut at 1023 bytes

std::atomic<bool> s_bEnable{false};
int s_iLogIndex = 0;
QString s_strLogNameTmp;
QString s_strLogName;
QMutex s_mutexLog;

} // namespace

void SetLogEnable(bool enable)
{
    QMutexLocker lock(&s_mutexLog);
    s_bEnable = enable;
    if (enable) {
        s_iLogIndex = 0;
        s_strLogNameTmp = zorvex::installPrefix() + QStringLiteral("tool/");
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
    // Checked again under the lock, since SetLogEnable(false) may run between the unlocked check
    // and taking the lock.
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

    // Size is checked before writing, so a file can end up past 1 MiB by one entry; a file not yet
    // created reads as size 0.
    if (QFileInfo(s_strLogName).size() > c_llLogRotateSize) {
        ++s_iLogIndex;
        s_strLogName = s_strLogNameTmp + QString::number(s_iLogIndex) + QStringLiteral(".log");
    }

    QFile out;
    // When the file cannot be opened, the entry is dropped without notice.
    if (zorvex::openNoFollow(out, s_strLogName, QIODevice::Append | QIODevice::Text)) {
        out.write(entry.toLocal8Bit());
        out.close();
    }
}
