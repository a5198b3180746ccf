/*
 * Reads, replaces and removes files in directories other accounts may share, without following a
 * planted final link. SharedDir opens the directory once without following its last name and
 * checks its owner and mode. It then reaches every file through that descriptor with *at calls, so
 * the directory that was checked is the one used. Each operation returns a FileError whose kind
 * fileErrorText turns into a user text. openNoFollowAt is the common open, and openNoFollow gives
 * the same no-follow open to a QFile.
 */
#include "core/safefile.h"

#include "core/language.h"
#include "core/outputfile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvex {

namespace {

// Texts shown to the user, one per kind of failure.
const char c_szMissing[] = QT_TRANSLATE_NOOP("zorvex", "目录或文件不存在，请重新安装本工具！");
const char c_szPermission[] =
    QT_TRANSLATE_NOOP("zorvex", "没有访问权限，请联系管理员将当前用户加入zorvex用户组，并重新登录后再试！");
const char c_szUntrusted[] = QT_TRANSLATE_NOOP("zorvex", "文件不安全，已拒绝访问，请联系管理员检查安装目录！");
const char c_szTooLarge[] = QT_TRANSLATE_NOOP("zorvex", "文件过大，已拒绝读取！");
const char c_szFailed[] = QT_TRANSLATE_NOOP("zorvex", "文件读写失败，请检查磁盘空间后重新尝试！");
// %1 is the file's path and %2 the cause from writeFailureCause, as fileErrorText fills them.
const char c_szFailedNamed[] = QT_TRANSLATE_NOOP("zorvex", "文件读写失败（%2）：%1");

// Flags of every open below the directory: never follow a link, never wait on a FIFO or a device.
constexpr int c_iOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
// Attempts at a free name for the new file of a write; the names are random, so a clash means someone
// guesses them on purpose.
constexpr int c_iTempNameAttempts = 16;

FileError makeError(FileError::Kind kind, int code, const QString &reason, const QString &path = QString())
{
    FileError error;
    error.kind = kind;
    error.code = code;
    error.reason = reason;
    error.path = path;
    return error;
}

// A failed system call, sorted by what the user can do about it.
FileError systemError(int code, const QString &what, const QString &path = QString())
{
    switch (code) {
    case ENOENT:
        return makeError(FileError::Missing, code, what, path);
    case EACCES:
    case EPERM:
        return makeError(FileError::Permission, code, what, path);
    case ELOOP: // O_NOFOLLOW met a symbolic link
    case ENXIO: // a FIFO without reader, or a device
    case ENOTDIR:
    case EISDIR:
        return makeError(FileError::Untrusted, code, what, path);
    // Any other errno, EEXIST and ENOSPC among them, counts as a plain failure shown with its
    // cause.
    default:
        return makeError(FileError::Failed, code, what, path);
    }
}

// A name directly inside the directory: no path, not the directory itself or its parent.
bool isPlainName(const QByteArray &name)
{
    // An embedded NUL would cut the C string short and open a different name; a slash would leave
    // the directory.
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0') && name != "." && name != "..";
}

FileError badName(const QString &name)
{
    return makeError(FileError::Failed, EINVAL, QStringLiteral("unusable file name \"%1\"").arg(name));
}

bool writeAll(int fd, const char *data, qint64 size)
{
    // Loops because write may take fewer bytes than asked; EINTR retries, and any other failure
    // returns with errno still set for the caller's systemError.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

QString FileError::describe() const
{
    if (ok())
        return QString();
    // Refusals and size limits are made with code 0, so they read as the reason alone without a
    // system message.
    if (code == 0)
        return reason;
    return reason + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

QString fileErrorText(const FileError &error)
{
    switch (error.kind) {
    case FileError::None:
        return QString();
    case FileError::Missing:
        return zorvex::text(c_szMissing);
    case FileError::Permission:
        return zorvex::text(c_szPermission);
    case FileError::Untrusted:
        return zorvex::text(c_szUntrusted);
    case FileError::TooLarge:
        return zorvex::text(c_szTooLarge);
    case FileError::Failed:
        break;
    }
    // A Failed error with a path names the file and its cause; one without a path, such as from
    // badName, gets the generic text.
    if (!error.path.isEmpty())
        return zorvex::text(c_szFailedNamed).arg(error.path, writeFailureCause(error.code));
    return zorvex::text(c_szFailed);
}

SharedDir::SharedDir(const QString &path) : m_path(path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // The last name of the path must not be a link; links earlier in the path are followed by the
    // open.
    const NoFollowFd dir = openNoFollowAt(AT_FDCWD, encoded.constData(), O_RDONLY | O_DIRECTORY);
    if (dir.fd < 0) {
        m_error = systemError(
            dir.error,
            (dir.opened ? QStringLiteral("stat directory %1") : QStringLiteral("open directory %1")).arg(path));
        return;
    }
    const int fd = dir.fd;
    const struct stat &st = dir.st;
    // The owner must be root or this user; others may write only with the sticky bit set: mode
    // 1777 passes, 0777 is refused.
    const bool ownerTrusted = st.st_uid == 0 || st.st_uid == ::geteuid();
    const bool othersWrite = st.st_mode & S_IWOTH;
    const bool sticky = st.st_mode & S_ISVTX;
    if (!S_ISDIR(st.st_mode) || !ownerTrusted || (othersWrite && !sticky)) {
        m_error = makeError(FileError::Untrusted, 0,
                            QStringLiteral("directory %1 (owner %2, mode %3) is not safe")
                                .arg(path)
                                .arg(st.st_uid)
                                .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_gid = st.st_gid;
    // A setgid directory closed to others, such as mode 2775, lets openChecked accept files owned
    // by any user when the file's group is the directory's.
    m_groupShared = (st.st_mode & S_ISGID) && !othersWrite;
}

SharedDir::~SharedDir()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

SharedDir::SharedDir(SharedDir &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_gid(other.m_gid), m_groupShared(other.m_groupShared),
      m_path(std::move(other.m_path)), m_error(std::move(other.m_error))
{
}

SharedDir &SharedDir::operator=(SharedDir &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_gid = other.m_gid;
        m_groupShared = other.m_groupShared;
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
    }
    return *this;
}

int SharedDir::openChecked(const QString &name, int flags, mode_t mode, FileError &error) const
{
    if (!isOpen()) {
        // A directory that failed its checks reports the constructor's error for every file.
        error = m_error;
        return -1;
    }
    const QByteArray encoded = QFile::encodeName(name);
    if (!isPlainName(encoded)) {
        error = badName(name);
        return -1;
    }
    // Only reading or appending: truncating before the checks below would already change another's file.
    const int access = (flags & O_ACCMODE) == O_RDONLY ? O_RDONLY : (O_WRONLY | O_APPEND | (flags & O_CREAT));
    // For example O_RDWR | O_TRUNC arrives as O_WRONLY | O_APPEND; O_EXCL is dropped and O_CREAT
    // is kept only for writes.
    const NoFollowFd opened = openNoFollowAt(m_fd, encoded.constData(), access, mode);
    if (!opened.opened) {
        error = systemError(opened.error, QStringLiteral("open %1/%2").arg(m_path, name), m_path + '/' + name);
        return -1;
    }
    if (opened.error) {
        error = systemError(opened.error, QStringLiteral("stat %1/%2").arg(m_path, name), m_path + '/' + name);
        return -1;
    }
    const int fd = opened.fd;
    const struct stat &st = opened.st;
    // fd below zero with error 0 is openNoFollowAt's sign that the name is not a regular file.
    QString refusal;
    // A second hard link means the same inode is reachable under another name; the owner must be
    // this user or root, or, in a group-shared directory, the file's group must be the
    // directory's.
    if (fd < 0)
        refusal = QStringLiteral("not a regular file");
    else if (st.st_nlink != 1)
        refusal = QStringLiteral("has %1 names").arg(st.st_nlink);
    else if (st.st_mode & S_IWOTH)
        refusal = QStringLiteral("writable by others");
    else if (st.st_uid != ::geteuid() && st.st_uid != 0 && !(m_groupShared && st.st_gid == m_gid))
        refusal = QStringLiteral("owned by uid %1, group %2").arg(st.st_uid).arg(st.st_gid);
    if (!refusal.isEmpty()) {
        error = makeError(FileError::Untrusted, 0, QStringLiteral("%1/%2 refused: %3").arg(m_path, name, refusal),
                          m_path + '/' + name);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    error = FileError();
    return fd;
}

FileError SharedDir::read(const QString &name, QByteArray &contents, qint64 maxSize) const
{
    FileError error;
    const int fd = openChecked(name, O_RDONLY, 0, error);
    if (fd < 0)
        return error;
    QByteArray data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = systemError(errno, QStringLiteral("read %1/%2").arg(m_path, name), m_path + '/' + name);
            break;
        }
        if (n == 0)
            break;
        // Checked before appending, so data never exceeds maxSize: with a 1 MiB limit, the chunk
        // that would pass it stops the read as TooLarge.
        if (data.size() + n > maxSize) {
            error = makeError(FileError::TooLarge, 0,
                              QStringLiteral("%1/%2 is larger than %3 bytes").arg(m_path, name).arg(maxSize));
            break;
        }
        data.append(buffer, static_cast<int>(n));
    }
    ::close(fd);
    // contents is assigned only on success; on any failure the caller's buffer keeps what it held.
    if (error.ok())
        contents = data;
    return error;
}

FileError SharedDir::write(const QString &name, const QByteArray &contents, mode_t mode) const
{
    if (!isOpen())
        return m_error;
    const QByteArray encoded = QFile::encodeName(name);
    if (!isPlainName(encoded))
        return badName(name);

    // The new file gets a random hidden name beside the old one, so the rename below replaces it in one step.
    QByteArray tempName;
    NoFollowFd created;
    // Retries only when the random name already exists, at most 16 times; any other error ends the
    // loop at once.
    for (int attempt = 0; attempt < c_iTempNameAttempts && created.fd < 0; ++attempt) {
        // Names look like ".report.csv." followed by a random base-36 number; the leading dot
        // hides them from plain listings.
        tempName = '.' + encoded + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        // O_EXCL with O_NOFOLLOW makes creation fail on anything already at the name, links
        // included, instead of opening it.
        created = openNoFollowAt(m_fd, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL, mode);
        if (created.fd < 0 && created.error != EEXIST)
            break;
    }
    const int fd = created.fd;
    if (fd < 0)
        return systemError(created.error, QStringLiteral("create a new file for %1/%2").arg(m_path, name),
                           m_path + '/' + name);

    FileError error;
    // The umask must not narrow the mode: the print path reads these files under another account.
    if (::fchmod(fd, mode) != 0)
        error = systemError(errno, QStringLiteral("chmod new %1/%2").arg(m_path, name), m_path + '/' + name);
    else if (!writeAll(fd, contents.constData(), contents.size()))
        error = systemError(errno, QStringLiteral("write new %1/%2").arg(m_path, name), m_path + '/' + name);
    else if (::fsync(fd) != 0)
        error = systemError(errno, QStringLiteral("sync new %1/%2").arg(m_path, name), m_path + '/' + name);
    // A close error is recorded only when nothing failed earlier, so the first cause is what the
    // caller sees.
    if (::close(fd) != 0 && error.ok())
        error = systemError(errno, QStringLiteral("close new %1/%2").arg(m_path, name), m_path + '/' + name);
    if (error.ok() && ::renameat(m_fd, tempName.constData(), m_fd, encoded.constData()) != 0)
        error = systemError(errno, QStringLiteral("replace %1/%2").arg(m_path, name), m_path + '/' + name);
    // Until the rename succeeds the old name is untouched and the new file is removed; past this
    // block a failure comes only from the directory sync, when the name already holds the new
    // contents.
    if (!error.ok()) {
        ::unlinkat(m_fd, tempName.constData(), 0);
        return error;
    }
    // Makes the rename itself durable; file systems that cannot sync a directory say EINVAL.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        return systemError(errno, QStringLiteral("sync directory %1").arg(m_path), m_path);
    return FileError();
}

FileError SharedDir::remove(const QString &name) const
{
    if (!isOpen())
        return m_error;
    const QByteArray encoded = QFile::encodeName(name);
    if (!isPlainName(encoded))
        return badName(name);
    // Removes whatever stands at the name, a link included, without following it; the directory
    // sync makes the removal durable.
    if (::unlinkat(m_fd, encoded.constData(), 0) != 0)
        return systemError(errno, QStringLiteral("remove %1/%2").arg(m_path, name), m_path + '/' + name);
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        return systemError(errno, QStringLiteral("sync directory %1").arg(m_path), m_path);
    return FileError();
}

FileError readSharedFile(const QString &dirPath, const QString &name, QByteArray &contents, qint64 maxSize)
{
    // Each helper opens and checks the directory anew for one call; a SharedDir kept by the caller
    // serves several files.
    return SharedDir(dirPath).read(name, contents, maxSize);
}

FileError writeSharedFile(const QString &dirPath, const QString &name, const QByteArray &contents, mode_t mode)
{
    return SharedDir(dirPath).write(name, contents, mode);
}

FileError removeSharedFile(const QString &dirPath, const QString &name)
{
    return SharedDir(dirPath).remove(name);
}

NoFollowFd openNoFollowAt(int dirFd, const char *path, int flags, mode_t mode)
{
    NoFollowFd r;
    // O_TRUNC is taken out here and applied by ftruncate only after fstat shows the expected file
    // type, so nothing else at the name is truncated.
    r.fd = ::openat(dirFd, path, (flags & ~O_TRUNC) | c_iOpenFlags, mode);
    if (r.fd < 0) {
        r.error = errno;
        return r;
    }
    r.opened = true;
    // Results: opened false means openat failed with error set; opened true with fd -1 means fstat
    // or ftruncate failed (error set) or the type was wrong (error 0).
    if (::fstat(r.fd, &r.st) != 0)
        r.error = errno;
    else if (!((flags & O_DIRECTORY) ? S_ISDIR(r.st.st_mode) : S_ISREG(r.st.st_mode)))
        r.error = 0;
    else if ((flags & O_TRUNC) && ::ftruncate(r.fd, 0) != 0)
        r.error = errno;
    else
        return r;
    ::close(r.fd);
    r.fd = -1;
    return r;
}

bool openNoFollow(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    // Example: WriteOnly gives O_WRONLY | O_CREAT | O_TRUNC, ReadWrite gives O_RDWR | O_CREAT
    // without truncation, and WriteOnly | Append gives O_WRONLY | O_CREAT | O_APPEND.
    int flags = 0;
    const bool reads = mode & QIODevice::ReadOnly;
    const bool writes = mode & (QIODevice::WriteOnly | QIODevice::Append);
    if (reads && writes)
        flags |= O_RDWR;
    else if (writes)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (writes && !(mode & QIODevice::ExistingOnly))
        flags |= O_CREAT;
    if (mode & QIODevice::NewOnly)
        flags |= O_EXCL;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    // QFile truncates a file opened for writing only unless it appends or reads too; the open truncates once the
    // file is known to be a regular one.
    if ((mode & QIODevice::Truncate) || (writes && !reads && !(mode & QIODevice::Append)))
        flags |= O_TRUNC;

    // A created file gets 0666 less the umask; unlike SharedDir, no owner or link-count check is
    // made here.
    const int fd = openNoFollowAt(AT_FDCWD, QFile::encodeName(path).constData(), flags, 0666).fd;
    if (fd < 0)
        return false;
    file.setFileName(path);
    // After a successful open the QFile owns the descriptor and closes it; on failure it is closed
    // here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace zorvex
