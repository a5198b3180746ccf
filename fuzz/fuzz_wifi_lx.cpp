// LX Wi-Fi scan result records, their order and their shown names.
#include "flows/wifiproto.h"

#include <cstdint>
#include <vector>

using namespace wifi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<unsigned char> buf(data, data + size);
    QVector<WifiInfo> list = parseLxRecords(buf.data(), static_cast<int>(buf.size()));
    sortBySignal(list);
    // The names as the list shows them: any bytes, decoded as UTF-8, GB18030 or one character per byte.
    for (const WifiInfo &w : list)
        displayName(w.ssid);
    return 0;
}
