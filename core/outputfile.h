#pragma once

#include "core/safefile.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A file whose path the user gave: "-o FILE" of the command-line tool, or a path chosen in a save dialog.
//
// The path may lie in a directory other users can write (the shared temporary directory), so whatever stands
// at the name may have been planted there:
//
// - A symbolic link at the name, a FIFO, a device, a socket, a directory or a file owned by another user is
//   refused before anything is written (the user-visible text says so and names the file). Links in the
//   directory part of the path are the user's own words and are followed; the final name is never followed.
// - The new content goes to a new file in the directory of the path as given (never a link target's
//   directory), made with O_EXCL and mode 0600, so nobody else can open it while it is written. Every write is
//   checked; at the end the file is flushed, synced, given its final mode and renamed over the name, and the
//   directory is synced. Only then does the name hold the new content; on any failure the name keeps the old
//   file (or none) and the new file is removed.
// - The final mode is the replaced file's, or 0666 less the umask for a new file.
//
// Not thread-safe; one OutputFile writes one file once. Nothing here touches widgets or waits on anything
// but the file system.
namespace zorvex {

class OutputFile
{
public:
    explicit OutputFile(const QString &path);
    // Removes the new file unless commit() succeeded.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Checks the name and creates the new file. False with error() set when the name is refused or the file
    // cannot be made.
    bool open();

    // Appends bytes to the new file (collected in a buffer of c_nOutputBuffer bytes, written when full).
    // False once any write has failed; later writes do nothing.
    bool write(const QByteArray &bytes);

    // Writes what is left, syncs, sets the final mode and puts the file in place. False with error() set
    // when any step failed; the name then still holds what it held before.
    bool commit();

    // Drops the new file; the name keeps what it held.
    void discard();

    const QString &path() const { return m_path; }
    const FileError &error() const { return m_error; }
    // The text shown to the user for error() (empty when there is none); names the file.
    QString errorText() const { return outputErrorText(m_error, m_path); }

    // The text for a failed output file: the refusal of a planted name, or a failed write naming the file.
    static QString outputErrorText(const FileError &error, const QString &path);

private:
    bool fail(const FileError &error);
    bool flushBuffer();

    QString m_path;
    QByteArray m_dirName;  // directory part of the path, as given
    QByteArray m_baseName; // the final name inside it
    QByteArray m_tempName;
    int m_dirFd = -1;
    int m_fd = -1;
    mode_t m_finalMode = 0644;
    QByteArray m_buffer;
    FileError m_error;
    bool m_committed = false;
};

// Bytes collected before a write to the file.
constexpr int c_nOutputBuffer = 64 * 1024;

// The cause of a failed write in the user's words ("磁盘空间不足", ...), from its errno.
QString writeFailureCause(int code);

// Writes contents to the user's path in one call, with the checks above.
FileError writeOutputFile(const QString &path, const QByteArray &contents);

} // namespace zorvex
