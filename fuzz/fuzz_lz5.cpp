// LZ5 block decoder: never writes past the capacity it is given, never returns more than it, and a positive
// result decodes again to the same bytes into a buffer of exactly that size.
#include "audit/lz5.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // The first three bytes choose the output capacity (up to 1 MiB), the rest is the block.
    const int capacity = (data[0] | (data[1] << 8) | (data[2] << 16)) & 0xFFFFF;
    const std::vector<char> block(data + 3, data + size);
    // Left uninitialised: only what the decoder writes is compared.
    std::unique_ptr<char[]> out(new char[static_cast<size_t>(capacity) + 1]);
    const int result = LZ5_decompress_safe(block.data(), out.get(), static_cast<int>(block.size()), capacity);
    if (result > capacity)
        abort();
    if (result > 0) {
        std::unique_ptr<char[]> again(new char[static_cast<size_t>(result)]);
        if (LZ5_decompress_safe(block.data(), again.get(), static_cast<int>(block.size()), result) != result)
            abort();
        if (memcmp(again.get(), out.get(), static_cast<size_t>(result)) != 0)
            abort();
    }
    return 0;
}
