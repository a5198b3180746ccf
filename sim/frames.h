#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The printer's side of the byte formats: DOV answers, legacy answers and file-download packets.
namespace sim {

using Bytes = std::vector<uint8_t>;

// DOV frames (both directions share the 28-byte header layout).
constexpr size_t c_dovHeader = 28;        // fixed header of a request and of every answer block
constexpr size_t c_dovBlockMax = 255;     // longest answer block
constexpr uint8_t c_dovMoreBlocks = 0x71; // block type at 18: further blocks follow
constexpr size_t c_dovLengthBias = 18;    // the length field at 16-17 counts the bytes after offset 17
constexpr size_t c_dovReturnOffset = 28;  // return value of the first answer block
constexpr size_t c_dovDataOffset = 29;    // data of the first answer block
constexpr size_t c_dovCommandOffset = 21; // four command bytes of a request
constexpr size_t c_dovSerialOffset = 8;   // time-stamp serial, echoed by the printer
constexpr size_t c_dovPathLenOffset = 28; // file commands: path length, path from 29
extern const uint8_t c_dovMagic[4];       // "KWFR"

// Legacy messages: 0xA5, 16-bit length, 0x50 0xE0, service byte; answers come in 64-byte packets.
constexpr uint8_t c_legacyMark = 0xA5;      // first byte of a request and of every answer packet
constexpr size_t c_legacyServiceOffset = 5; // service byte of a request
constexpr size_t c_legacyPacket = 64;       // answer packet size
constexpr size_t c_legacyPacketHeader = 5;  // header at the start of every answer packet

// File download packets (answers to the DOV "read a file block" command).
constexpr uint8_t c_dlLastPacket = 0x51;               // byte 18 of the last packet of a file
constexpr uint8_t c_dlMorePackets = 0x71;              // byte 18 of every other packet
constexpr size_t c_dlLengthOffset = 29;                // data length of the packet, little-endian
constexpr size_t c_dlDataOffset = 33;                  // file data of the packet
constexpr size_t c_dlMaxData = 65535 - c_dlDataOffset; // the length field is 16 bits and the host buffer 64 KiB

// Big-endian CRC-32 (zlib's crc32) of len bytes, as the DOV header carries it.
uint32_t dovCrc(const uint8_t *data, size_t len);

// Recomputes the CRC of one DOV block (bytes 8..end) and stores it at 4-7.
void dovSealBlock(uint8_t *block, size_t len);

// True when request is long enough to be a DOV request and starts with the magic.
bool isDovRequest(const Bytes &request);
// True when request starts with the legacy mark and has a service byte.
bool isLegacyRequest(const Bytes &request);

// Command bytes 21-24 of a DOV request as one number (0x05000301 for 05 00 03 01).
uint32_t dovCommand(const Bytes &request);
// Path of a DOV file command (length at 28, bytes from 29); empty when the request is too short for it.
std::string dovPath(const Bytes &request);
// Payload of a DOV request (bytes from 28 up to the length the header gives, bounded by the request).
Bytes dovPayload(const Bytes &request);

// A DOV answer to request with return value ret and data. Up to 255 bytes it is one block; a longer answer is
// cut into blocks of at most 255 bytes: the first carries the return value at 28 and data from 29, every
// further block its own 28-byte header and data from 28. Every block but the last has type 0x71 at 18.
// Each block is one entry of the result (one IN transfer each).
std::vector<Bytes> dovAnswer(const Bytes &request, uint8_t ret, const Bytes &data = {});

// A legacy answer: body cut into 64-byte packets, each starting with the 5-byte header A5 <len hi> <len lo>
// 50 E0 (len = bytes of that packet after its first three), concatenated into one IN transfer.
Bytes legacyAnswer(const Bytes &body);

// One file-download packet: DOV header echoing request's serial, byte 18 = 0x51 when last, the data length
// little-endian at 29-30, packet number at 31-32, data from 33.
Bytes downloadPacket(const Bytes &request, const uint8_t *data, size_t len, bool last, uint16_t number);

// Writes a 16-bit value big-endian.
inline void putBe16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline uint16_t getBe16(const uint8_t *p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

} // namespace sim
