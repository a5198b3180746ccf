// DOV answer checking and data extraction on arbitrary received bytes.
#include "device/dov.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0 chooses the receive capacity; bit 0 of byte 1 gives the answer the request's serial and bit 1 a
    // correct CRC, so the checks past them are reached.
    static const size_t capacities[] = {256, 512, 1024, 8196};
    const size_t capacity = capacities[data[0] & 3];
    const bool fixSerial = data[1] & 1;
    const bool fixCrc = data[1] & 2;
    data += 2;
    size -= 2;

    DOV::CCmd cmd(256);
    cmd.GenerateCmd(5, 0, 5, 1);
    cmd.SetCmdLength();
    cmd.SetCmdCRC();
    DOV::CParse parse(cmd, capacity);
    const size_t received = std::min(size, capacity);
    memcpy(parse.m_pRecvBuf, data, received);
    if (fixSerial && received >= 12)
        memcpy(parse.m_pRecvBuf + 8, cmd.m_szSN, 4);
    if (fixCrc && received > 8)
        DOV::GetCRC(parse.m_pRecvBuf + 8, std::min<size_t>(received, 255) - 8, parse.m_pRecvBuf + 4);

    if (parse.CheckResult(received)) {
        unsigned char *out = nullptr;
        size_t len = 0;
        if (parse.GetData(out, len)) {
            // Touch every byte handed out: ASan reports any that lie outside the buffers.
            volatile unsigned sum = 0;
            for (size_t i = 0; i < len; ++i)
                sum += out[i];
            if (len > capacity)
                abort();
        }
    }
    return 0;
}
