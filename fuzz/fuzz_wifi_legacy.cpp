// Legacy Wi-Fi scan listing: the in-place cleaner followed by the line parser, as the page runs them.
#include "flows/wifiproto.h"

#include <cstdint>
#include <vector>

using namespace wifi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<unsigned char> buf(data, data + size);
    if (FormatWifiBuf(buf.data(), static_cast<int>(buf.size()))) {
        QVector<WifiInfo> list = parseLegacyListing(buf.data(), static_cast<int>(buf.size()));
        sortBySignal(list);
        for (const WifiInfo &w : list)
            displayName(w.ssid);
    }
    parseLegacyListing(data, static_cast<int>(size));
    return 0;
}
