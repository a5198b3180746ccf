#pragma once

#include <QByteArray>
#include <QString>

// The tool's standard streams. Everything the tool prints goes through here, as UTF-8.
namespace cli {

class Console
{
public:
    // A standard stream the tool was started without (closed by the caller) gets /dev/null, so that no file the
    // tool opens later takes its number and receives its output; a closed standard output counts as failed.
    Console();

    // Writes to standard output / standard error as given (no newline added) and flushes.
    void out(const QString &text);
    void err(const QString &text);

    // Writes bytes to standard output without flushing (for long streams); flush() ends such a stream. Both are
    // false once standard output has failed.
    bool write(const QByteArray &bytes);
    bool flush();

    // Whether everything written to standard output so far went out; otherwise outErrno() says why. Checked by
    // the tool at its end (after a last flush), so that output lost on a full disk or a closed pipe end is a
    // failure (exit 1).
    bool outOk() const { return m_outErrno == 0; }
    int outErrno() const { return m_outErrno; }

    bool outIsTerminal() const;
    bool inIsTerminal() const;

    // Reads one line from standard input without its line end. A line longer than maxBytes is refused (the
    // rest of it is read and dropped). False at end of input, on a read error or for an over-long line.
    bool readLine(QString &line, int maxBytes);

    // Shows prompt on the terminal and reads one line from it with echo switched off; the echo comes back
    // also when the user interrupts. False when standard input is not a terminal or nothing could be read.
    bool readSecret(const QString &prompt, QString &secret, int maxBytes);

private:
    void outFailed(int code);

    int m_outErrno = 0;
};

} // namespace cli
