#pragma once

#include "core/language.h"

#include <QByteArray>
#include <QString>

namespace DOV {
class CCmd;
}

// Network security protection: the DOV read and write of the printer's protection state, the parsing of the
// read answer and the classification of the write answer.

// The protection state as read from the printer.
struct stNetSec
{
    int iNetSecStatus = 0; // 0 = protection off, 1 = protection on, 2 = the printer reported another value
};

namespace netsec {

constexpr int c_iStatusOff = 0;   // protection off: the printer's network may be used
constexpr int c_iStatusOn = 1;    // protection on: the printer's network interface is closed
constexpr int c_iStatusOther = 2; // the printer reported a value other than 0 or 1

constexpr int c_iFrameCapacity = 512; // frame buffer of both commands
constexpr int c_iAnswerSize = 1024;   // answer buffer of both exchanges
constexpr int c_iMinReadAnswer = 8;   // a read answer of 7 bytes or fewer is a transport failure

// Refusal of a selection that is neither off nor on.
inline constexpr const char *c_szUnknownOption = QT_TRANSLATE_NOOP("zorvex", "未知选项");

// Command bytes given to the frame builder.
constexpr unsigned char c_szReadCmd[4] = {5, 0, 11, 1};  // read the protection state
constexpr unsigned char c_szWriteCmd[4] = {5, 0, 11, 2}; // write the protection state
constexpr unsigned char c_ucReadPayload[1] = {0x00};     // the read carries one zero byte

// Write frame: payload one byte, 1 to switch the protection on, 0 to switch it off.
QByteArray buildWriteFrame(bool on);

// Outcomes of reading the state (CheckNetSecStatusUSB).
enum enReadResult
{
    READ_OK = 0,        // the data part was taken
    READ_TRANSPORT = 1, // transport failure or an answer of 7 bytes or fewer
    READ_BAD_FRAME = 2, // the answer failed the frame check
    READ_NO_DATA = 3,   // the answer had no data part
    READ_UNKNOWN = 4,   // the state byte was neither 0 nor 1
};

// Classification of the raw answer to a write (CheckRecData), checked in this order.
enum enWriteCheck
{
    WRITE_OK = 0,         // a well-formed answer to this request with result byte 0
    WRITE_BAD_MAGIC = 2,  // the first four bytes are not the frame magic
    WRITE_SHORT = 4,      // 28 bytes or fewer: no result byte
    WRITE_REFUSED = 5,    // the result byte at offset 28 is not 0
    WRITE_BAD_CRC = 6,    // the CRC does not match the bytes received
    WRITE_BAD_SERIAL = 7, // the answer does not echo the request's serial
};

constexpr int c_iCrcAt = 4;         // CRC-32 of a frame from its serial on
constexpr int c_iSerialAt = 8;      // serial of the request, echoed by the answer
constexpr int c_iResultByteAt = 28; // result byte of an answer frame

// State from the first byte of the data part: 1 -> on, 0 -> off, anything else -> other.
// With no data the state is off and the result false.
bool parseState(const unsigned char *data, int len, stNetSec *sec);

// Classifies the raw write answer of len bytes against the request's serial (its bytes 8-11): length, magic,
// CRC (over bytes 8 up to the end of the first block, as every DOV answer) and serial before the result byte,
// since the result byte of a damaged or foreign answer means nothing.
int classifyWriteAnswer(const unsigned char *answer, int len, const unsigned char serial[4]);

// Message for a failed read (result 2, 3, 4 or any other than 0 and 1); empty for 0 and 1. stateByte is the
// byte read, named in the message for result 4.
QString readFailureText(int result, unsigned char stateByte = 0);

// Message after a write: transport code, answer classification, whether the protection was switched off,
// and the answer's result byte (used for a refused write).
QString writeResultText(int code, int check, bool switchedOff, unsigned char resultByte);

} // namespace netsec
