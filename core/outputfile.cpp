#include "core/outputfile.h"

#include "core/language.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvex {

namespace {

const char c_szRefused[] = QT_TRANSLATE_NOOP("zorvex", "不会覆盖符号链接或其他用户的文件：%1");
const char c_szWriteFailed[] = QT_TRANSLATE_NOOP("zorvex", "文件写入失败（%2）：%1");
// Causes named in the failure text; anything else is given in the system's words.
const char c_szNoSpace[] = QT_TRANSLATE_NOOP("zorvex", "磁盘空间不足");
const char c_szNoPermission[] = QT_TRANSLATE_NOOP("zorvex", "没有写入权限");
const char c_szReadOnly[] = QT_TRANSLATE_NOOP("zorvex", "文件系统只读");
const char c_szNoDirectory[] = QT_TRANSLATE_NOOP("zorvex", "目录不存在");
const char c_szIsDirectory[] = QT_TRANSLATE_NOOP("zorvex", "这是一个目录");
const char c_szNotOpen[] = QT_TRANSLATE_NOOP("zorvex", "未打开");
const char c_szNameTooLong[] = QT_TRANSLATE_NOOP("zorvex", "文件名过长");

// Attempts at a free name for the new file; the names are random, so a clash means someone guesses them.
constexpr int c_iTempNameAttempts = 16;

FileError makeError(FileError::Kind kind, int code, const QString &reason)
{
    FileError error;
    error.kind = kind;
    error.code = code;
    error.reason = reason;
    return error;
}

FileError systemError(int code, const QString &what)
{
    switch (code) {
    case ENOENT:
        return makeError(FileError::Missing, code, what);
    case EACCES:
    case EPERM:
        return makeError(FileError::Permission, code, what);
    default:
        return makeError(FileError::Failed, code, what);
    }
}

} // namespace

QString writeFailureCause(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return zorvex::text(c_szNoSpace);
    case EACCES:
    case EPERM:
        return zorvex::text(c_szNoPermission);
    case EROFS:
        return zorvex::text(c_szReadOnly);
    case ENOENT:
    case ENOTDIR:
        return zorvex::text(c_szNoDirectory);
    case EISDIR:
        return zorvex::text(c_szIsDirectory);
    case EBADF:
        return zorvex::text(c_szNotOpen);
    case ENAMETOOLONG:
        return zorvex::text(c_szNameTooLong);
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

namespace {

// The process's umask, read without changing it (umask() would change it for every thread for a moment).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 077; // unknown: the narrowest mode
}

} // namespace

OutputFile::OutputFile(const QString &path) : m_path(path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int slash = encoded.lastIndexOf('/');
    if (slash < 0) {
        m_dirName = ".";
        m_baseName = encoded;
    } else {
        m_dirName = slash == 0 ? QByteArray("/") : encoded.left(slash);
        m_baseName = encoded.mid(slash + 1);
    }
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::fail(const FileError &error)
{
    if (m_error.ok())
        m_error = error;
    return false;
}

bool OutputFile::open()
{
    if (m_dirFd >= 0 || !m_error.ok())
        return fail(makeError(FileError::Failed, EINVAL, QStringLiteral("%1 opened twice").arg(m_path)));
    if (m_baseName.isEmpty() || m_baseName == "." || m_baseName == ".." || m_baseName.contains('\0'))
        return fail(makeError(FileError::Failed, EISDIR, QStringLiteral("%1 names no file").arg(m_path)));

    // The directory as given: a link in it is the user's own choice of where the file goes.
    m_dirFd = ::open(m_dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0)
        return fail(systemError(errno, QStringLiteral("open the directory of %1").arg(m_path)));

    // What stands at the name now. Only the user's own regular file is replaced; the rename below replaces the
    // name itself, so a link put there after this look is dropped, not followed, and in a sticky directory the
    // kernel refuses to rename over another user's file.
    struct stat st;
    m_finalMode = 0666 & ~currentUmask();
    if (::fstatat(m_dirFd, m_baseName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(makeError(FileError::Failed, EISDIR, QStringLiteral("%1 is a directory").arg(m_path)));
        QString refusal;
        if (S_ISLNK(st.st_mode))
            refusal = QStringLiteral("a symbolic link");
        else if (!S_ISREG(st.st_mode))
            refusal = QStringLiteral("not a regular file (mode %1)").arg(st.st_mode & S_IFMT, 0, 8);
        else if (st.st_uid != ::geteuid())
            refusal = QStringLiteral("owned by uid %1").arg(st.st_uid);
        if (!refusal.isEmpty())
            return fail(makeError(FileError::Untrusted, 0, QStringLiteral("%1 refused: %2").arg(m_path, refusal)));
        m_finalMode = st.st_mode & 0777;
    } else if (errno != ENOENT) {
        return fail(systemError(errno, QStringLiteral("stat %1").arg(m_path)));
    }

    NoFollowFd created;
    for (int attempt = 0; attempt < c_iTempNameAttempts && m_fd < 0; ++attempt) {
        m_tempName = '.' + m_baseName.left(200) + '.' +
                     QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
        created = openNoFollowAt(m_dirFd, m_tempName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        m_fd = created.fd;
        if (m_fd < 0 && created.error != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_tempName.clear();
        return fail(systemError(created.error, QStringLiteral("create a new file beside %1").arg(m_path)));
    }
    m_buffer.reserve(c_nOutputBuffer);
    return true;
}

bool OutputFile::flushBuffer()
{
    const char *data = m_buffer.constData();
    qint64 left = m_buffer.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(systemError(errno, QStringLiteral("write %1").arg(m_path)));
        }
        // A write of 0 bytes makes no progress; the file system has no room for more.
        if (n == 0)
            return fail(systemError(ENOSPC, QStringLiteral("write %1").arg(m_path)));
        data += n;
        left -= n;
    }
    m_buffer.clear();
    return true;
}

bool OutputFile::write(const QByteArray &bytes)
{
    if (m_fd < 0 || !m_error.ok())
        return fail(makeError(FileError::Failed, EBADF, QStringLiteral("%1 is not open").arg(m_path)));
    m_buffer.append(bytes);
    if (m_buffer.size() >= c_nOutputBuffer)
        return flushBuffer();
    return true;
}

bool OutputFile::commit()
{
    if (m_fd < 0 || !m_error.ok()) {
        discard();
        return fail(makeError(FileError::Failed, EBADF, QStringLiteral("%1 is not open").arg(m_path)));
    }
    bool ok = flushBuffer();
    if (ok && ::fsync(m_fd) != 0)
        ok = fail(systemError(errno, QStringLiteral("sync %1").arg(m_path)));
    if (ok && ::fchmod(m_fd, m_finalMode) != 0)
        ok = fail(systemError(errno, QStringLiteral("chmod %1").arg(m_path)));
    // close() reports errors of writes that a network file system delays until then.
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (ok && closed != 0)
        ok = fail(systemError(errno, QStringLiteral("close %1").arg(m_path)));
    if (ok && ::renameat(m_dirFd, m_tempName.constData(), m_dirFd, m_baseName.constData()) != 0) {
        const int err = errno;
        // In a sticky directory the kernel refuses to replace another user's file planted after the check.
        ok = fail(err == EPERM ? makeError(FileError::Untrusted, err,
                                           QStringLiteral("replace %1: another user's file").arg(m_path))
                               : systemError(err, QStringLiteral("replace %1").arg(m_path)));
    }
    if (!ok) {
        discard();
        return false;
    }
    m_tempName.clear();
    m_committed = true;
    // Makes the rename itself durable; file systems that cannot sync a directory say EINVAL.
    const bool synced = ::fsync(m_dirFd) == 0 || errno == EINVAL;
    const int err = errno;
    ::close(m_dirFd);
    m_dirFd = -1;
    if (!synced)
        return fail(systemError(err, QStringLiteral("sync the directory of %1").arg(m_path)));
    return true;
}

void OutputFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_dirFd >= 0) {
        if (!m_tempName.isEmpty())
            ::unlinkat(m_dirFd, m_tempName.constData(), 0);
        ::close(m_dirFd);
        m_dirFd = -1;
    }
    m_tempName.clear();
    m_buffer.clear();
}

QString OutputFile::outputErrorText(const FileError &error, const QString &path)
{
    if (error.ok())
        return QString();
    if (error.kind == FileError::Untrusted)
        return zorvex::text(c_szRefused).arg(path);
    return zorvex::text(c_szWriteFailed).arg(path, writeFailureCause(error.code));
}

FileError writeOutputFile(const QString &path, const QByteArray &contents)
{
    OutputFile file(path);
    if (file.open() && file.write(contents))
        file.commit();
    return file.error();
}

} // namespace zorvex
