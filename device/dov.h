#pragma once

#include <cstddef>
#include <string>

// DOV frames: the framed commands of the LX printers (magic "KWFR", CRC-32, time-stamp serial).
namespace DOV {

constexpr size_t c_nHeaderSize = 28;           // fixed request/answer header
constexpr size_t c_nBlockSize = 255;           // longest block of an answer
constexpr size_t c_nBlockStride = 256;         // block k of a multi-block answer starts at 256 * k
constexpr unsigned char c_ucMoreBlocks = 0x71; // block type: further blocks follow

// Writes the big-endian CRC-32 (IEEE 802.3) of len bytes at src to dst[0..3].
void GetCRC(unsigned char *src, size_t len, unsigned char *dst);

class CCmd
{
public:
    explicit CCmd(size_t capacity = 256);
    ~CCmd();
    CCmd(const CCmd &) = delete;
    CCmd &operator=(const CCmd &) = delete;

    bool GenerateCmd(unsigned char c1, unsigned char c2, unsigned char c3, unsigned char c4);
    void SetCmdData(const unsigned char *src, size_t len);
    void SetCmdPathLength(const std::string &path);
    void SetCmdPath(const std::string &path);
    void SetCmdProtocolType(unsigned char type);
    void SetCmdLength();
    void SetCmdCRC();

    unsigned char *m_pBuffer = nullptr;
    size_t m_nCapacity;
    size_t m_nLength = 0;
    size_t m_nPos = 0;
    unsigned char m_szSN[4] = {0, 0, 0, 0};
};

class CParse
{
public:
    CParse(const CCmd &cmd, size_t size);
    ~CParse();
    CParse(const CParse &) = delete;
    CParse &operator=(const CParse &) = delete;

    // The answer's frame is sound (size, magic, checksum, the request's serial) and its return value is 0.
    bool CheckResult(size_t received);
    // The frame alone is sound, so that its return value is the printer's own word; and that return value.
    bool FrameIntact(size_t received) const;
    int ReturnValue() const;
    bool GetData(unsigned char *&data, size_t &len);
    bool GetDataForMutil(unsigned char *&data, size_t &len);

    unsigned char *m_pRecvBuf = nullptr;
    unsigned char *m_pDataBuf = nullptr;
    size_t m_nSize;
    size_t m_nLen = 0;
    const CCmd &m_pCmd;

private:
    // Why the frame of an answer of received bytes is not sound; nullptr when it is.
    const char *FrameFault(size_t received) const;
};

} // namespace DOV
