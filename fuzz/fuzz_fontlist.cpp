// Font list: one chunk of fc-list output parsed into a font record, and the family name's UTF-8 round trip.
#include "watermark/watermark.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string chunk(reinterpret_cast<const char *>(data), size);
    Water::CFont font;
    if (!Water::ParseFontListChunk(chunk, font))
        return 0;
    if (font.path.empty() || font.style.empty() || font.family.empty())
        __builtin_trap();
    // The path and the style are taken from the chunk as they are.
    if (chunk.find(font.path) != 0 || chunk.find(font.style) == std::string::npos)
        __builtin_trap();
    // A family that came back from UTF-8 converts to it and back unchanged.
    const std::string utf8 = Water::CWatermark::ws2s(font.family);
    if (Water::CWatermark::s2ws(utf8) != font.family)
        __builtin_trap();
    return 0;
}
