#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// Maintenance commands of the cleaning and alignment pages: short 0xA5 messages of the maintenance service,
// sent over USB or UDP. The printer's answer is not examined, but over UDP one must come.
namespace maint {

constexpr int c_iAnswerSize = 1024; // answer buffer handed to the exchange (never read)

constexpr int c_iAlignmentRows = 7;      // alignment samples
constexpr int c_iAlignmentMin = -6;      // smallest value of a sample
constexpr int c_iAlignmentMax = 6;       // largest value of a sample
constexpr int c_iAlignmentValuesAt = 11; // offset of the first 4-byte value in the values command

using AlignmentValues = std::array<int, c_iAlignmentRows>;

// First cleaning of a printer (10 bytes).
QByteArray cleanCommand();
// Every further cleaning once one was sent (11 bytes).
QByteArray reCleanCommand();
// Prints the alignment page (10 bytes).
QByteArray alignmentPageCommand();
// Sends the seven alignment values (39 bytes): big-endian 32-bit two's-complement numbers, rows 1-6 the value
// times 8, row 7 the value times 512.
QByteArray alignmentValuesCommand(const AlignmentValues &values);

// True when a USB exchange result means the command reached the printer: 0, or -7 (written, no answer).
bool usbCommandSent(int code);
// True when a UDP exchange result means the printer took the command: 0 with an answer (received, the answer's
// length, not negative). A datagram may be lost, so no answer within the deadline is a failure.
bool udpCommandSent(int code, int received);
// Message for a USB result that is not counted as sent.
QString usbFailureText(int code);
// Message for a UDP result that is not counted as sent: no answer, or the exchange itself failed.
QString udpFailureText(int code, int received);

} // namespace maint
