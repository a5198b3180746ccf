/*
 * Mounts a size-limited tmpfs in a fresh directory under /tmp for one test, fills it with one
 * filler file and frees it again. m_why records why no mount happened.
 */
#include "tests/support/smalltmpfs.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {
const char c_szFiller[] = "/.filler";
}

SmallTmpfs::SmallTmpfs(int sizeKiB)
{
    // Without root the object stays unmounted, with a reason and an empty path.
    if (::geteuid() != 0) {
        m_why = QStringLiteral("mounting a small tmpfs needs root (CI runs the tests as root)");
        return;
    }
    char pattern[] = "/tmp/zorvex-fulltmpfs-XXXXXX";
    if (!::mkdtemp(pattern)) {
        m_why = QStringLiteral("mkdtemp: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_path = QString::fromLocal8Bit(pattern);
    // A size of 256 gives "size=256k,mode=1777", and the mount also gets nosuid and nodev.
    const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=1777";
    if (::mount("tmpfs", pattern, "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_why = QStringLiteral("mount tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::rmdir(pattern);
        return;
    }
    m_mounted = true;
}

SmallTmpfs::~SmallTmpfs()
{
    // The detached unmount lets the mount go even while a child still holds a file; the empty
    // directory is then removed.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (!m_path.isEmpty())
        ::rmdir(QFile::encodeName(m_path).constData());
}

bool SmallTmpfs::fill()
{
    if (!m_mounted)
        return false;
    const QByteArray name = QFile::encodeName(m_path + QLatin1String(c_szFiller));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Large pieces first, then single bytes, until not even one byte fits.
    static const char block[4096] = {};
    // Each size is written until a write falls short or fails, then halved, so pieces from 4096
    // bytes down to 1 use up the space left.
    for (size_t size = sizeof block; size > 0; size /= 2) {
        while (::write(fd, block, size) == ssize_t(size)) {
        }
    }
    // The file system counts as full only when a further one-byte write fails with ENOSPC.
    const bool full = ::write(fd, block, 1) < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

void SmallTmpfs::drain()
{
    if (m_mounted)
        ::unlink(QFile::encodeName(m_path + QLatin1String(c_szFiller)).constData());
}

} // namespace testsupport
