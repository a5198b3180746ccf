// DOV network information data and connect mode.
#include "flows/netproto.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<unsigned char> raw(data, data + size);
    stIPInfo info;
    // Both calls get the same raw bytes and drop their results; only getting through arbitrary
    // input matters here.
    Net::ParseRecvData_NetInfo_LX(raw.data(), static_cast<int>(raw.size()), &info);
    Net::connectModeFromData(raw.data(), static_cast<int>(raw.size()));
    return 0;
}
