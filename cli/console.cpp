/*
 * Wraps the C standard streams for the tool. Writes to standard output record their first error
 * instead of stopping, and writes to standard error are best effort. It also reads lines from
 * standard input and shows a prompt with echo switched off. The constructor opens /dev/null on any
 * closed standard descriptor, so a file opened later cannot take those numbers, and it marks
 * standard output as failed when that descriptor was closed. readSecret and the signal handler
 * share the saved terminal state, so a signal during the prompt still restores echo.
 */
#include "cli/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

// Writes and flushes; errno of the first failure, 0 when all went out.
int writeAll(FILE *stream, const QByteArray &bytes)
{
    errno = 0;
    // fwrite or fflush may fail with errno left at 0. EIO is returned then, so a failure never
    // yields 0.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()) ||
        std::fflush(stream) != 0)
        return errno ? errno : EIO;
    return 0;
}

// Whether file descriptor fd is open.
bool isOpen(int fd)
{
    // fcntl fails with EBADF only for a closed descriptor; any other error counts as open.
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Terminal settings to restore when a signal ends the program during a hidden prompt.
struct termios s_savedTerminal;
// Non-zero only while echo is off, so the handler restores the terminal only then.
volatile sig_atomic_t s_bEchoOff = 0;

void restoreEchoAndReraise(int sig)
{
    if (s_bEchoOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &s_savedTerminal);
    // Resetting to the default action and raising again ends the process with the signal's usual
    // status.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

Console::Console()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (isOpen(fd))
            continue;
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // open returns the lowest free number, which can be fd itself; then nothing needs moving.
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
        if (fd == STDOUT_FILENO)
            outFailed(EBADF);
    }
}

void Console::outFailed(int code)
{
    // Only the first error is kept; later ones do not overwrite it.
    if (m_outErrno == 0)
        m_outErrno = code;
}

void Console::out(const QString &text)
{
    if (const int code = writeAll(stdout, text.toUtf8()))
        outFailed(code);
}

void Console::err(const QString &text)
{
    // Nothing is left to tell when standard error itself fails.
    writeAll(stderr, text.toUtf8());
}

bool Console::write(const QByteArray &bytes)
{
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        outFailed(errno ? errno : EIO);
    return outOk();
}

bool Console::flush()
{
    errno = 0;
    if (std::fflush(stdout) != 0)
        outFailed(errno ? errno : EIO);
    return outOk();
}

bool Console::outIsTerminal() const
{
    return isatty(STDOUT_FILENO) == 1;
}

bool Console::inIsTerminal() const
{
    return isatty(STDIN_FILENO) == 1;
}

bool Console::readLine(QString &line, int maxBytes)
{
    QByteArray bytes;
    bool tooLong = false;
    int c;
    // Bytes beyond maxBytes are read and dropped up to the newline, so the next read starts after
    // this line, but the line is refused.
    while ((c = std::getchar()) != EOF && c != '\n') {
        if (bytes.size() < maxBytes)
            bytes.append(char(c));
        else
            tooLong = true;
    }
    // A last line without a newline is accepted: "abc" followed by end of input returns "abc". End
    // of input with nothing read, or a stream error, returns false.
    if (c == EOF && (bytes.isEmpty() || std::ferror(stdin)))
        return false;
    if (tooLong)
        return false;
    // A trailing CR from a CRLF line is dropped.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromUtf8(bytes);
    return true;
}

bool Console::readSecret(const QString &prompt, QString &secret, int maxBytes)
{
    if (!inIsTerminal())
        return false;
    struct termios hidden;
    if (tcgetattr(STDIN_FILENO, &s_savedTerminal) != 0)
        return false;
    hidden = s_savedTerminal;
    hidden.c_lflag &= tcflag_t(~ECHO);
    // ECHONL still echoes the newline, so output continues on a fresh line after the hidden entry.
    hidden.c_lflag |= ECHONL;

    auto oldInt = std::signal(SIGINT, restoreEchoAndReraise);
    auto oldTerm = std::signal(SIGTERM, restoreEchoAndReraise);
    auto oldHup = std::signal(SIGHUP, restoreEchoAndReraise);
    s_bEchoOff = 1;
    // TCSAFLUSH drops input typed ahead, so nothing entered before the prompt is taken as the
    // secret.
    const bool hiddenOk = tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) == 0;
    err(prompt);
    const bool read = hiddenOk && readLine(secret, maxBytes);
    // The saved settings and the old handlers are restored whether or not the read succeeded.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &s_savedTerminal);
    s_bEchoOff = 0;
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    std::signal(SIGHUP, oldHup);
    return read;
}

} // namespace cli
