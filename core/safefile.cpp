#include "core/safefile.h"

#include <fcntl.h>
#include <unistd.h>

namespace zorvex {

bool openNoFollow(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    int flags = O_NOFOLLOW | O_CLOEXEC;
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
    // QFile truncates a file opened for writing only unless it appends or reads too.
    if ((mode & QIODevice::Truncate) || (writes && !reads && !(mode & QIODevice::Append)))
        flags |= O_TRUNC;

    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0)
        return false;
    file.setFileName(path);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace zorvex
