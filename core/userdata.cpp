/*
 * Finds the user's data directory and makes sure a directory is private to the user. userDataHome
 * takes an absolute $XDG_DATA_HOME, else the home directory (HOME, or the password database) plus
 * /.local/share. ensurePrivateDir makes the missing parents, then the directory itself at 0700,
 * opens it without following a link, and checks who owns it and who may write it. Each failure
 * comes back as a FileError with kind, errno code and reason; success is a default FileError.
 */
#include "core/userdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvex {

QString userDataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path is invalid there and is ignored, as the base directory rules say.
    if (xdg.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(xdg);
    QString home = qEnvironmentVariable("HOME");
    // A relative or unset HOME is not used: the effective user's password entry gives the home
    // directory instead.
    if (!home.startsWith(QLatin1Char('/'))) {
        const struct passwd *pw = ::getpwuid(::geteuid());
        home = pw && pw->pw_dir ? QFile::decodeName(pw->pw_dir) : QString();
    }
    if (!home.startsWith(QLatin1Char('/')))
        return QString();
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

FileError ensurePrivateDir(const QString &dir)
{
    FileError error;
    error.path = dir;
    if (!dir.startsWith(QLatin1Char('/'))) {
        error.kind = FileError::Missing;
        error.code = ENOENT;
        error.reason = QStringLiteral("no data directory (no home directory known)");
        return error;
    }
    const QByteArray encoded = QFile::encodeName(QDir::cleanPath(dir));
    const QString parent = QFileInfo(QDir::cleanPath(dir)).path();
    // Cleared first, so a mkpath failure that sets no errno reports EACCES and not a stale code.
    errno = 0;
    if (!QDir().mkpath(parent)) {
        error.kind = FileError::Failed;
        error.code = errno ? errno : EACCES;
        error.reason = QStringLiteral("make directory %1").arg(parent);
        return error;
    }
    // EEXIST is accepted: an existing entry is judged by the open and checks below.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        error.kind = errno == EACCES || errno == EPERM ? FileError::Permission : FileError::Failed;
        error.code = errno;
        error.reason = QStringLiteral("make directory %1").arg(dir);
        return error;
    }
    const NoFollowFd opened = openNoFollowAt(AT_FDCWD, encoded.constData(), O_RDONLY | O_DIRECTORY);
    if (opened.fd < 0) {
        // A link (ELOOP) or a non-directory in its place (ENOTDIR) counts as untrusted, not as a
        // plain failure.
        error.kind = opened.error == ELOOP || opened.error == ENOTDIR ? FileError::Untrusted : FileError::Failed;
        error.code = opened.error;
        error.reason = QStringLiteral("open directory %1").arg(dir);
        return error;
    }
    ::close(opened.fd);
    const struct stat &st = opened.st;
    // For example mode 0775 has the group write bit, so it fails even when the caller owns the
    // directory.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        error.kind = FileError::Untrusted;
        error.reason = QStringLiteral("directory %1 (owner %2, mode %3) is not the user's alone")
                           .arg(dir)
                           .arg(st.st_uid)
                           .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return error;
    }
    return FileError();
}

} // namespace zorvex
