#include "device/dov.h"

#include "core/UtilLog.h"

#include <zlib.h>

#include <cstring>
#include <ctime>

namespace DOV {

namespace {

const unsigned char c_szMagic[4] = {0x4B, 0x57, 0x46, 0x52}; // "KWFR", first four bytes of every frame
constexpr size_t c_nOffCRC = 4;                 // CRC-32 of bytes 8 to the end of the frame (or first block)
constexpr size_t c_nOffSN = 8;                  // time-stamp serial, echoed by the printer
constexpr size_t c_nOffLength = 16;             // 16-bit frame/block length minus 18
constexpr size_t c_nLengthBase = 18;            // the length field counts the bytes after offset 18
constexpr size_t c_nOffType = 18;               // request: 0x50; answer: block type (0x71 = more blocks follow)
constexpr size_t c_nOffProtocol = 20;           // protocol type: 0x01, or 0x02 for the file commands
constexpr size_t c_nOffCommand = 21;            // four command bytes
constexpr size_t c_nOffPathLength = 28;         // file commands: 1-byte path length ...
constexpr size_t c_nOffPath = 29;               // ... followed by the path bytes
constexpr size_t c_nOffReturn = 28;             // answer: return value, 0 = success
constexpr size_t c_nOffData = 29;               // answer: data of the first block
constexpr size_t c_nFirstBlockExtra = 11;       // first block: length field = data length + 11 (bytes 18..28)
constexpr size_t c_nNextBlockExtra = 10;        // further blocks: length field = data length + 10 (bytes 18..27)
constexpr unsigned char c_ucRequestType = 0x50; // request bytes 18..19
constexpr unsigned char c_ucRequestSubType = 0xA1;
constexpr unsigned char c_ucProtocolDefault = 0x01;
const unsigned char c_szRequestTail[3] = {0x56, 0x00, 0x01}; // request bytes 25..27

unsigned readBE16(const unsigned char *p)
{
    return (unsigned(p[0]) << 8) | unsigned(p[1]);
}

void writeBE16(unsigned char *p, unsigned value)
{
    p[0] = static_cast<unsigned char>(value >> 8);
    p[1] = static_cast<unsigned char>(value);
}

} // namespace

void GetCRC(unsigned char *src, size_t len, unsigned char *dst)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes the length as uInt: feed very long inputs in pieces.
    while (len > 0) {
        const uInt chunk = len > 0x40000000u ? 0x40000000u : static_cast<uInt>(len);
        crc = crc32(crc, src, chunk);
        src += chunk;
        len -= chunk;
    }
    dst[0] = static_cast<unsigned char>(crc >> 24);
    dst[1] = static_cast<unsigned char>(crc >> 16);
    dst[2] = static_cast<unsigned char>(crc >> 8);
    dst[3] = static_cast<unsigned char>(crc);
}

CCmd::CCmd(size_t capacity) : m_nCapacity(capacity) {}

CCmd::~CCmd()
{
    delete[] m_pBuffer;
}

bool CCmd::GenerateCmd(unsigned char c1, unsigned char c2, unsigned char c3, unsigned char c4)
{
    if (m_nCapacity < c_nHeaderSize)
        return false;

    // A second call starts over with a fresh zero-filled frame.
    delete[] m_pBuffer;
    m_pBuffer = new unsigned char[m_nCapacity]();
    m_nLength = 0;

    std::memcpy(m_pBuffer, c_szMagic, sizeof(c_szMagic));
    const unsigned long long now = static_cast<unsigned long long>(time(nullptr));
    m_szSN[0] = static_cast<unsigned char>(now >> 24);
    m_szSN[1] = static_cast<unsigned char>(now >> 16);
    m_szSN[2] = static_cast<unsigned char>(now >> 8);
    m_szSN[3] = static_cast<unsigned char>(now);
    std::memcpy(m_pBuffer + c_nOffSN, m_szSN, sizeof(m_szSN));

    m_pBuffer[c_nOffType] = c_ucRequestType;
    m_pBuffer[c_nOffType + 1] = c_ucRequestSubType;
    m_pBuffer[c_nOffProtocol] = c_ucProtocolDefault;
    m_pBuffer[c_nOffCommand] = c1;
    m_pBuffer[c_nOffCommand + 1] = c2;
    m_pBuffer[c_nOffCommand + 2] = c3;
    m_pBuffer[c_nOffCommand + 3] = c4;
    std::memcpy(m_pBuffer + c_nOffCommand + 4, c_szRequestTail, sizeof(c_szRequestTail));
    m_nPos = c_nHeaderSize;
    return true;
}

void CCmd::SetCmdData(const unsigned char *src, size_t len)
{
    // Payload that does not fit is dropped.
    if (!m_pBuffer || m_nPos > m_nCapacity || len > m_nCapacity - m_nPos)
        return;
    if (len > 0)
        std::memcpy(m_pBuffer + m_nPos, src, len);
    m_nPos += len;
}

void CCmd::SetCmdPathLength(const std::string &path)
{
    if (m_nCapacity < m_nPos + 1 || m_nCapacity <= c_nOffPathLength) {
        LOG_WRITE("Buffer size is too small to modify the 29th byte!");
        return;
    }
    if (!m_pBuffer)
        return;
    m_pBuffer[c_nOffPathLength] = static_cast<unsigned char>(path.size() & 0xFF);
    m_nPos += 1;
}

void CCmd::SetCmdPath(const std::string &path)
{
    // The path always goes to offset 29 on, so both the write position and that range must fit.
    const size_t len = path.size();
    if (m_nPos > m_nCapacity || len > m_nCapacity - m_nPos || c_nOffPath > m_nCapacity ||
        len > m_nCapacity - c_nOffPath) {
        LOG_WRITE("Buffer size is too small to store the file path!");
        return;
    }
    if (!m_pBuffer)
        return;
    if (len > 0)
        std::memcpy(m_pBuffer + c_nOffPath, path.data(), len);
    m_nPos += len;
}

void CCmd::SetCmdProtocolType(unsigned char type)
{
    if (m_nCapacity <= c_nOffProtocol) {
        LOG_WRITE("Buffer size is too small to modify the 21st byte!");
        return;
    }
    if (!m_pBuffer)
        return;
    m_pBuffer[c_nOffProtocol] = type;
}

void CCmd::SetCmdLength()
{
    // Without a frame there is nothing to send.
    if (!m_pBuffer) {
        m_nLength = 0;
        return;
    }
    m_nLength = m_nPos;
    writeBE16(m_pBuffer + c_nOffLength, static_cast<unsigned>(m_nLength - c_nLengthBase));
}

void CCmd::SetCmdCRC()
{
    if (!m_pBuffer || m_nLength <= c_nOffSN || m_nLength > m_nCapacity)
        return;
    GetCRC(m_pBuffer + c_nOffSN, m_nLength - c_nOffSN, m_pBuffer + c_nOffCRC);
}

CParse::CParse(const CCmd &cmd, size_t size) : m_nSize(size), m_pCmd(cmd)
{
    m_pRecvBuf = new unsigned char[m_nSize]();
}

CParse::~CParse()
{
    delete[] m_pRecvBuf;
    delete[] m_pDataBuf;
}

const char *CParse::FrameFault(size_t received) const
{
    // A count beyond the receive buffer cannot be genuine: checking it would read past the buffer.
    if (!m_pRecvBuf || received <= c_nHeaderSize || received > m_nSize)
        return "Invalid memory or memory size.";
    if (std::memcmp(m_pRecvBuf, c_szMagic, sizeof(c_szMagic)) != 0)
        return "Invalid header of the frame.";
    // Only the first block (at most 255 bytes) is covered by the CRC.
    const size_t crcEnd = received < c_nBlockSize ? received : c_nBlockSize;
    unsigned char crc[4];
    GetCRC(m_pRecvBuf + c_nOffSN, crcEnd - c_nOffSN, crc);
    if (std::memcmp(crc, m_pRecvBuf + c_nOffCRC, sizeof(crc)) != 0)
        return "CRC is incorrect.";
    if (std::memcmp(m_pRecvBuf + c_nOffSN, m_pCmd.m_szSN, sizeof(m_pCmd.m_szSN)) != 0)
        return "SN is incorrect.";
    return nullptr;
}

bool CParse::FrameIntact(size_t received) const
{
    return FrameFault(received) == nullptr;
}

int CParse::ReturnValue() const
{
    return m_pRecvBuf ? m_pRecvBuf[c_nOffReturn] : -1;
}

bool CParse::CheckResult(size_t received)
{
    m_nLen = received;
    if (const char *fault = FrameFault(received)) {
        LOG_WRITE("%s", fault);
        return false;
    }
    if (m_pRecvBuf[c_nOffReturn] != 0) {
        LOG_WRITE("return value is NOT 0!");
        return false;
    }
    return true;
}

bool CParse::GetData(unsigned char *&data, size_t &len)
{
    data = nullptr;
    len = 0;
    // Nothing to hand out unless a whole header and the return value arrived into the buffer.
    if (!m_pRecvBuf || m_nLen <= c_nHeaderSize || m_nLen > m_nSize)
        return false;

    if (m_pRecvBuf[c_nOffType] == c_ucMoreBlocks && m_nLen >= c_nBlockStride)
        return GetDataForMutil(data, len) && data != nullptr && len != 0;

    // The length field must cover the header it describes and claim no more than arrived.
    const size_t field = readBE16(m_pRecvBuf + c_nOffLength);
    if (field <= c_nFirstBlockExtra)
        return false;
    const size_t dataLen = field - c_nFirstBlockExtra;
    if (dataLen > m_nLen - c_nOffData)
        return false;
    data = m_pRecvBuf + c_nOffData;
    len = dataLen;
    return true;
}

bool CParse::GetDataForMutil(unsigned char *&data, size_t &len)
{
    data = nullptr;
    len = 0;
    if (!m_pRecvBuf || m_nLen <= c_nHeaderSize || m_nLen > m_nSize)
        return false;

    delete[] m_pDataBuf;
    m_pDataBuf = new unsigned char[m_nSize]();
    data = m_pDataBuf;

    // First block: data from offset 29, as long as its length field says, within what arrived.
    const size_t field0 = readBE16(m_pRecvBuf + c_nOffLength);
    if (field0 < c_nFirstBlockExtra || field0 - c_nFirstBlockExtra > m_nLen - c_nOffData) {
        LOG_WRITE("recv data size is greater then buff size.");
        return false;
    }
    const size_t first = field0 - c_nFirstBlockExtra;
    std::memcpy(m_pDataBuf, m_pRecvBuf + c_nOffData, first);
    len = first;

    if (m_nLen <= c_nBlockStride)
        return true;

    // Further blocks at multiples of 256: each header and its data must lie within the bytes received.
    for (size_t block = c_nBlockStride;; block += c_nBlockStride) {
        if (block + c_nHeaderSize > m_nLen) {
            LOG_WRITE("recv data size is greater then buff size.");
            return false;
        }
        const unsigned char type = m_pRecvBuf[block + c_nOffType];
        const size_t field = readBE16(m_pRecvBuf + block + c_nOffLength);
        if (field < c_nNextBlockExtra) {
            LOG_WRITE("recv data size is greater then buff size.");
            return false;
        }
        const size_t chunk = field - c_nNextBlockExtra;
        if (len + chunk >= m_nLen || chunk > m_nLen - block - c_nHeaderSize) {
            LOG_WRITE("recv data size is greater then buff size.");
            return false;
        }
        std::memcpy(m_pDataBuf + len, m_pRecvBuf + block + c_nHeaderSize, chunk);
        len += chunk;
        if (m_nLen < block + c_nBlockStride + 1 || type != c_ucMoreBlocks)
            return true;
    }
}

} // namespace DOV
