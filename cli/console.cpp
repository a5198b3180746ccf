#include "cli/console.h"

#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

void writeAll(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Terminal settings to restore when a signal ends the program during a hidden prompt.
struct termios s_savedTerminal;
volatile sig_atomic_t s_bEchoOff = 0;

void restoreEchoAndReraise(int sig)
{
    if (s_bEchoOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &s_savedTerminal);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

void Console::out(const QString &text)
{
    writeAll(stdout, text);
}

void Console::err(const QString &text)
{
    writeAll(stderr, text);
}

void Console::write(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void Console::flush()
{
    std::fflush(stdout);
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
    while ((c = std::getchar()) != EOF && c != '\n') {
        if (bytes.size() < maxBytes)
            bytes.append(char(c));
        else
            tooLong = true;
    }
    if (c == EOF && (bytes.isEmpty() || std::ferror(stdin)))
        return false;
    if (tooLong)
        return false;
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
    hidden.c_lflag |= ECHONL;

    auto oldInt = std::signal(SIGINT, restoreEchoAndReraise);
    auto oldTerm = std::signal(SIGTERM, restoreEchoAndReraise);
    auto oldHup = std::signal(SIGHUP, restoreEchoAndReraise);
    s_bEchoOff = 1;
    const bool hiddenOk = tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) == 0;
    err(prompt);
    const bool read = hiddenOk && readLine(secret, maxBytes);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &s_savedTerminal);
    s_bEchoOff = 0;
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    std::signal(SIGHUP, oldHup);
    return read;
}

} // namespace cli
