#pragma once

#include <QByteArray>
#include <QString>

// The tool's standard streams. Everything the tool prints goes through here, as UTF-8.
namespace cli {

class Console
{
public:
    // Writes to standard output / standard error as given (no newline added) and flushes.
    void out(const QString &text);
    void err(const QString &text);

    // Writes bytes to standard output without flushing (for long streams); flush() ends such a stream.
    void write(const QByteArray &bytes);
    void flush();

    bool outIsTerminal() const;
    bool inIsTerminal() const;

    // Reads one line from standard input without its line end. A line longer than maxBytes is refused (the
    // rest of it is read and dropped). False at end of input, on a read error or for an over-long line.
    bool readLine(QString &line, int maxBytes);

    // Shows prompt on the terminal and reads one line from it with echo switched off; the echo comes back
    // also when the user interrupts. False when standard input is not a terminal or nothing could be read.
    bool readSecret(const QString &prompt, QString &secret, int maxBytes);
};

} // namespace cli
