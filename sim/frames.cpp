/*
 * Builds the simulated printer's outgoing byte frames and reads fields out of incoming requests. A
 * request is classed as DOV (magic at 0, full 28-byte header) or legacy (mark byte, service byte
 * at 5). The DOV readers check bounds and give 0 or empty rather than read past the request. Each
 * DOV answer block or download packet gets its header from putDovHeader first and its CRC from
 * dovSealBlock last, once every other byte is final. Legacy answers carry no CRC and are packed
 * into 64-byte packets.
 */
#include "sim/frames.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace sim {

const uint8_t c_dovMagic[4] = {'K', 'W', 'F', 'R'};

namespace {

// Four big-endian CRC bytes at 4-7; the CRC itself starts at byte 8, so it never covers these.
constexpr size_t c_dovCrcOffset = 4;              // CRC of bytes 8..end of the block
constexpr size_t c_dovLengthOffset = 16;          // block length - 18, big-endian
constexpr size_t c_dovTypeOffset = 18;            // block type
constexpr size_t c_dovEchoFrom = 19;              // bytes 19-27 of the request (protocol type, command) are echoed
constexpr size_t c_dlNumberOffset = 31;           // packet number, little-endian (not read by the host)
constexpr size_t c_legacyLengthBias = 3;          // a packet's length field counts the bytes after its first three
constexpr uint8_t c_legacyTail[2] = {0x50, 0xE0}; // bytes 3-4 of every answer packet

// A 28-byte DOV header for a block of blockLen bytes answering request.
void putDovHeader(uint8_t *block, size_t blockLen, const Bytes &request, uint8_t type)
{
    std::memcpy(block, c_dovMagic, 4);
    // The serial at 8-11 is echoed only when the request holds all four bytes; otherwise it stays
    // as the caller left it (zero in every caller here).
    if (request.size() >= c_dovSerialOffset + 4)
        std::memcpy(block + c_dovSerialOffset, request.data() + c_dovSerialOffset, 4);
    // For example, a 255-byte block stores 237 (0x00ED).
    putBe16(block + c_dovLengthOffset, uint16_t(blockLen - c_dovLengthBias));
    block[c_dovTypeOffset] = type;
    // Copies bytes 19..27 but stops at the request's end, so a short request leaves the rest of
    // them zero.
    for (size_t i = c_dovEchoFrom; i < c_dovHeader && i < request.size(); ++i)
        block[i] = request[i];
}

} // namespace

uint32_t dovCrc(const uint8_t *data, size_t len)
{
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), data, uInt(len)));
}

void dovSealBlock(uint8_t *block, size_t len)
{
    // A block of 8 bytes or fewer has nothing after the serial offset to checksum and is left
    // unchanged.
    if (len <= c_dovSerialOffset)
        return;
    // The CRC spans the serial, length, type and data, so any edit to those bytes needs a fresh
    // seal afterwards.
    const uint32_t crc = dovCrc(block + c_dovSerialOffset, len - c_dovSerialOffset);
    block[c_dovCrcOffset] = uint8_t(crc >> 24);
    block[c_dovCrcOffset + 1] = uint8_t(crc >> 16);
    block[c_dovCrcOffset + 2] = uint8_t(crc >> 8);
    block[c_dovCrcOffset + 3] = uint8_t(crc);
}

bool isDovRequest(const Bytes &request)
{
    return request.size() >= c_dovHeader && std::memcmp(request.data(), c_dovMagic, 4) == 0;
}

bool isLegacyRequest(const Bytes &request)
{
    return request.size() > c_legacyServiceOffset && request[0] == c_legacyMark;
}

uint32_t dovCommand(const Bytes &request)
{
    if (request.size() < c_dovCommandOffset + 4)
        return 0;
    const uint8_t *c = request.data() + c_dovCommandOffset;
    return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
}

std::string dovPath(const Bytes &request)
{
    if (request.size() <= c_dovPathLenOffset)
        return {};
    // The path length is one byte, so a path is at most 255 bytes; a length running past the
    // request gives an empty path.
    const size_t len = request[c_dovPathLenOffset];
    const size_t from = c_dovPathLenOffset + 1;
    if (request.size() < from + len)
        return {};
    return std::string(request.begin() + from, request.begin() + from + len);
}

Bytes dovPayload(const Bytes &request)
{
    if (request.size() <= c_dovHeader)
        return {};
    // For example, a length field of 14 gives end 32 and a payload of bytes 28..31; a field of 10
    // gives end 28 and no payload.
    size_t end = size_t(getBe16(request.data() + c_dovLengthOffset)) + c_dovLengthBias;
    end = std::min(end, request.size());
    if (end <= c_dovHeader)
        return {};
    return Bytes(request.begin() + c_dovHeader, request.begin() + end);
}

std::vector<Bytes> dovAnswer(const Bytes &request, uint8_t ret, const Bytes &data)
{
    std::vector<Bytes> blocks;
    size_t taken = 0;
    // The do-while gives even empty data one 29-byte block that carries just the return value.
    do {
        const bool first = blocks.empty();
        const size_t dataFrom = first ? c_dovDataOffset : c_dovHeader;
        // For example, 500 data bytes fill 226 in the first block, 227 in the second and 47 in a
        // third: blocks of 255, 255 and 75 bytes.
        const size_t room = c_dovBlockMax - dataFrom;
        const size_t n = std::min(room, data.size() - taken);
        Bytes block(dataFrom + n, 0);
        if (first)
            block[c_dovReturnOffset] = ret;
        if (n)
            std::memcpy(block.data() + dataFrom, data.data() + taken, n);
        taken += n;
        // Every block but the last gets type 0x71; the last gets 0x00.
        const bool more = taken < data.size();
        putDovHeader(block.data(), block.size(), request, more ? c_dovMoreBlocks : 0x00);
        dovSealBlock(block.data(), block.size());
        blocks.push_back(std::move(block));
    } while (taken < data.size());
    return blocks;
}

Bytes legacyAnswer(const Bytes &body)
{
    // Fifty-nine body bytes fit each packet. For example, a 100-byte body gives a 64-byte packet
    // (length field 61) and a 46-byte packet (length field 43); an empty body gives one 5-byte
    // packet with length 2.
    const size_t perPacket = c_legacyPacket - c_legacyPacketHeader;
    Bytes out;
    size_t taken = 0;
    do {
        const size_t n = std::min(perPacket, body.size() - taken);
        const size_t packetLen = c_legacyPacketHeader + n;
        out.push_back(c_legacyMark);
        out.push_back(uint8_t((packetLen - c_legacyLengthBias) >> 8));
        out.push_back(uint8_t(packetLen - c_legacyLengthBias));
        out.push_back(c_legacyTail[0]);
        out.push_back(c_legacyTail[1]);
        out.insert(out.end(), body.begin() + taken, body.begin() + taken + n);
        taken += n;
    } while (taken < body.size());
    return out;
}

Bytes downloadPacket(const Bytes &request, const uint8_t *data, size_t len, bool last, uint16_t number)
{
    // The length is clamped so the data fits the 16-bit field; data must hold at least the clamped
    // number of bytes.
    len = std::min(len, c_dlMaxData);
    Bytes packet(c_dlDataOffset + len, 0);
    putDovHeader(packet.data(), packet.size(), request, last ? c_dlLastPacket : c_dlMorePackets);
    // Little-endian, unlike the big-endian length in the header.
    packet[c_dlLengthOffset] = uint8_t(len);
    packet[c_dlLengthOffset + 1] = uint8_t(len >> 8);
    packet[c_dlNumberOffset] = uint8_t(number);
    packet[c_dlNumberOffset + 1] = uint8_t(number >> 8);
    if (len)
        std::memcpy(packet.data() + c_dlDataOffset, data, len);
    dovSealBlock(packet.data(), packet.size());
    return packet;
}

} // namespace sim
