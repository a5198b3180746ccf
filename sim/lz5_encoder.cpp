#include "sim/lz5_encoder.h"

#include <cstring>

namespace sim {

namespace {

constexpr size_t c_minMatch = 3;        // shortest match the block format has
constexpr size_t c_lastLiterals = 5;    // the last five bytes are always literals
constexpr size_t c_hashMinInput = 13;   // shorter inputs are stored as literals only
constexpr size_t c_max10Bit = 1u << 10; // offsets below this fit the one-byte form
constexpr size_t c_max16Bit = 1u << 16; // ... the two-byte form
constexpr size_t c_max24Bit = 1u << 24; // ... the three-byte form (the farthest a match can reach)
constexpr int c_hashBits = 18;

uint32_t read32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t hash4(const uint8_t *p)
{
    return (read32(p) * 2654435761u) >> (32 - c_hashBits);
}

void putLength(std::vector<uint8_t> &out, size_t rest)
{
    while (rest >= 255) {
        out.push_back(255);
        rest -= 255;
    }
    out.push_back(uint8_t(rest));
}

// One sequence: literals then, unless last, a match of the given offset and length.
void putSequence(std::vector<uint8_t> &out, const uint8_t *lit, size_t litLen, size_t offset, size_t matchLen,
                 size_t lastOffset, bool last)
{
    // Form: repeat (no offset bytes), 10-bit, 16-bit or 24-bit offset. The last sequence uses the 16-bit form's
    // wide literal field.
    enum
    {
        Repeat,
        Off10,
        Off16,
        Off24
    } form = Off16;
    if (!last) {
        if (offset == lastOffset)
            form = Repeat;
        else if (offset < c_max10Bit)
            form = Off10;
        else if (offset < c_max16Bit)
            form = Off16;
        else
            form = Off24;
    }
    const size_t litMax = form == Off16 ? 7 : 3;
    const size_t litField = litLen < litMax ? litLen : litMax;
    const size_t ml = last ? 0 : matchLen - c_minMatch;
    const size_t mlField = ml < 7 ? ml : 7;

    uint8_t token = uint8_t(mlField);
    switch (form) {
    case Repeat:
        token |= uint8_t(0x60 | litField << 3);
        break;
    case Off10:
        token |= uint8_t(0x80 | (offset >> 8) << 5 | litField << 3);
        break;
    case Off16:
        token |= uint8_t(litField << 3);
        break;
    case Off24:
        token |= uint8_t(0x40 | litField << 3);
        break;
    }
    out.push_back(token);
    if (litField == litMax)
        putLength(out, litLen - litMax);
    out.insert(out.end(), lit, lit + litLen);
    if (last)
        return;
    switch (form) {
    case Repeat:
        break;
    case Off10:
        out.push_back(uint8_t(offset));
        break;
    case Off16:
        out.push_back(uint8_t(offset));
        out.push_back(uint8_t(offset >> 8));
        break;
    case Off24:
        out.push_back(uint8_t(offset));
        out.push_back(uint8_t(offset >> 8));
        out.push_back(uint8_t(offset >> 16));
        break;
    }
    if (mlField == 7)
        putLength(out, ml - 7);
}

size_t matchLength(const uint8_t *data, size_t pos, size_t from, size_t limit)
{
    size_t len = 0;
    while (pos + len < limit && data[from + len] == data[pos + len])
        ++len;
    return len;
}

} // namespace

std::vector<uint8_t> lz5Compress(const uint8_t *data, size_t n)
{
    std::vector<uint8_t> out;
    out.reserve(n / 2 + 16);
    size_t anchor = 0;
    if (n >= c_hashMinInput) {
        std::vector<uint32_t> table(size_t(1) << c_hashBits, 0); // position + 1, 0 = empty
        size_t lastOffset = 1;
        // A match must end at least five bytes before the end; so must the four bytes hashed at its start.
        const size_t matchLimit = n - c_lastLiterals;
        size_t pos = 0;
        while (pos + 4 <= matchLimit) {
            size_t offset = 0;
            size_t len = 0;
            if (pos >= lastOffset) {
                len = matchLength(data, pos, pos - lastOffset, matchLimit);
                offset = lastOffset;
            }
            const uint32_t h = hash4(data + pos);
            const size_t candidate = table[h];
            table[h] = uint32_t(pos + 1);
            if (len < c_minMatch + 1 && candidate) {
                const size_t from = candidate - 1;
                if (pos - from < c_max24Bit) {
                    const size_t l = matchLength(data, pos, from, matchLimit);
                    if (l > len) {
                        len = l;
                        offset = pos - from;
                    }
                }
            }
            if (len < c_minMatch) {
                ++pos;
                continue;
            }
            putSequence(out, data + anchor, pos - anchor, offset, len, lastOffset, false);
            lastOffset = offset;
            // Index a few positions inside the match so that later repeats find it.
            for (size_t p = pos + 1; p < pos + len && p + 4 <= matchLimit; p += 3)
                table[hash4(data + p)] = uint32_t(p + 1);
            pos += len;
            anchor = pos;
        }
    }
    putSequence(out, data + anchor, n - anchor, 0, 0, 0, true);
    return out;
}

} // namespace sim
