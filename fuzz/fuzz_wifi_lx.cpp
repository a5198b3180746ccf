// LX Wi-Fi scan result records.
#include "flows/wifiproto.h"

#include <cstdint>
#include <vector>

using namespace wifi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<unsigned char> buf(data, data + size);
    QVector<WifiInfo> list = parseLxRecords(buf.data(), static_cast<int>(buf.size()));
    sortBySignal(list);
    return 0;
}
