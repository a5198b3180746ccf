// Legacy network answers: header removal and the attribute-record parser.
#include "flows/netproto.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<unsigned char> raw(data, data + size);
    stIPInfo info;
    Net::ParseRecvData(raw.data(), static_cast<int>(raw.size()), &info);
    unsigned char body[1024];
    int bodyLen = 0;
    // The body buffer is a fixed 1024 bytes and that size is its limit, so longer inputs put the
    // formatter's bound to the test.
    Net::FormatRecvData(raw.data(), static_cast<int>(raw.size()), body, sizeof(body), &bodyLen);
    return 0;
}
