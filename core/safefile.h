#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

// Files in the shared directories under the install prefix (watermark/, userid/, tool/, auditlog/).
//
// Other local users can write into these directories, so a fixed file name there may be a planted symbolic link,
// a FIFO that blocks whoever opens it, or another user's file. Every reader and writer of such a file goes
// through SharedDir:
//
// - The directory is opened once (O_DIRECTORY | O_NOFOLLOW) and trusted only when it is owned by root or by the
//   caller and is either not writable by others or sticky (the old world-writable layout, and test prefixes).
// - Names are opened relative to it with O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, so no link is followed and no open
//   waits; the file is then checked with fstat. It is accepted only when it is a regular file with a single
//   name, not writable by others, and owned by the caller or root, or, in a setgid directory not writable by
//   others, carrying the directory's group (a file another member of the installation's group wrote).
// - Reads are bounded by a size cap given by the caller.
// - A write never touches the old file: the complete new content goes to a new file beside it (O_EXCL, the
//   exact mode given), which is synced and renamed over the name, and the directory is synced. A reader sees
//   the old file or the new one, whole, whenever the writer is stopped. In a sticky directory the kernel refuses
//   to replace another user's file (EPERM): that is reported, never silently skipped.
//
// Every failure is a FileError with the errno and a reason for the diagnostic log; fileErrorText() gives the
// text the user is shown. The unit decides trust only from what it finds on disk; no group name is compiled in.
// Nothing here touches widgets or waits.
namespace zorvex {

struct FileError
{
    enum Kind
    {
        None,       // success
        Missing,    // the directory or the file does not exist
        Permission, // the system refused access (EACCES, EPERM): the user is not allowed to do this
        Untrusted,  // refused by the rules above: a link, a FIFO, another user's file, an unsafe directory
        TooLarge,   // the file is larger than the reader accepts
        Failed      // any other failure of the system (no space, I/O error, name too long, ...)
    };

    Kind kind = None;
    int code = 0;   // errno of the failing call, 0 when the refusal is the unit's own
    QString reason; // what failed, with the name, for the diagnostic log
    QString path;   // the file concerned, when known: named in the text the user is shown

    bool ok() const { return kind == None; }
    bool missing() const { return kind == Missing; }
    // The reason with the system's wording of the errno.
    QString describe() const;
};

// The text shown to the user for a failed read or write of a shared file (empty for success); a failure of the
// system (no space, I/O error) names the file and the cause.
QString fileErrorText(const FileError &error);

// One opened shared directory. Move-only; closes the directory when destroyed.
class SharedDir
{
public:
    SharedDir() = default;
    // Opens and checks the directory; see error() when isOpen() is false.
    explicit SharedDir(const QString &path);
    ~SharedDir();
    SharedDir(SharedDir &&other) noexcept;
    SharedDir &operator=(SharedDir &&other) noexcept;
    SharedDir(const SharedDir &) = delete;
    SharedDir &operator=(const SharedDir &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const FileError &error() const { return m_error; }
    const QString &path() const { return m_path; }

    // Reads the whole file called name (a plain name, no '/'), refusing files larger than maxSize bytes.
    FileError read(const QString &name, QByteArray &contents, qint64 maxSize) const;

    // Replaces (or creates) the file called name with contents; the new file gets exactly mode.
    FileError write(const QString &name, const QByteArray &contents, mode_t mode) const;

    // Removes the file called name; a missing file gives a Missing error, which callers usually accept.
    FileError remove(const QString &name) const;

    // Opens the file called name for reading or for appending (flags: O_RDONLY, or O_WRONLY | O_APPEND with
    // O_CREAT to create it with mode) after the same checks as read(); the caller owns the returned descriptor.
    // Returns -1 and sets error on failure. For files that are written in pieces, such as a log.
    int openChecked(const QString &name, int flags, mode_t mode, FileError &error) const;

private:
    int m_fd = -1;
    gid_t m_gid = 0;
    bool m_groupShared = false; // setgid and not writable by others: files of the directory's group are trusted
    QString m_path;
    FileError m_error;
};

// One-call forms for a single file in the directory dirPath.
FileError readSharedFile(const QString &dirPath, const QString &name, QByteArray &contents, qint64 maxSize);
FileError writeSharedFile(const QString &dirPath, const QString &name, const QByteArray &contents, mode_t mode);
FileError removeSharedFile(const QString &dirPath, const QString &name);

// What openNoFollowAt gave. Refused (fd -1) with opened set: the name opened but fstat or the truncation failed
// (error: their errno) or it is not of the type asked (error 0).
struct NoFollowFd
{
    int fd = -1;         // the descriptor, owned by the caller; -1 when refused
    bool opened = false; // the open itself succeeded
    int error = 0;       // errno of the call that failed
    // The file's status, once read.
    struct stat st = {};
};

// The one open of a name that someone else may have planted as a symbolic link, a FIFO or a device: path
// (relative to dirFd, AT_FDCWD for the working directory) is opened with flags plus O_NOFOLLOW, O_NONBLOCK,
// O_CLOEXEC and O_NOCTTY, so no link at its last step is followed and no open waits, and kept only when fstat
// shows a regular file (a directory when flags hold O_DIRECTORY). O_TRUNC empties the file only after that
// check; mode is for a file O_CREAT makes.
NoFollowFd openNoFollowAt(int dirFd, const char *path, int flags, mode_t mode = 0);

// Opens path like QFile::open(mode), but never through a symbolic link, never waiting on a FIFO, and only a
// regular file. New files get mode 0666 less the umask. For files that are not in a shared directory of the
// installation; files there go through SharedDir.
bool openNoFollow(QFile &file, const QString &path, QIODevice::OpenMode mode);

} // namespace zorvex
