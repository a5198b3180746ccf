// The LZ5 block decoder as it was before the fast path for sequences far from both ends (commit 304adf7),
// kept only so that bench_lz5_decode can measure both in one run and check that they agree.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>

namespace before {

// Block layout margins: every sequence but the last leaves more than c_nInputTail bytes after its literals and
// ends them at least c_nLiteralMargin bytes before the output bound; every match ends at least c_nLastLiterals
// bytes before the output bound (those bytes are left for the final literals).
constexpr int64_t c_nLiteralMargin = 8;
constexpr int64_t c_nInputTail = 6;
constexpr int64_t c_nLastLiterals = 5;
constexpr int64_t c_nMinMatch = 3;      // shortest match
constexpr unsigned c_nMatchMask = 0x07; // match-length field, token bits 2-0
constexpr unsigned c_nRunMask2 = 0x03;  // 2-bit literal-length field (tokens 0x40-0xFF), token bits 4-3
constexpr unsigned c_nRunMask3 = 0x07;  // 3-bit literal-length field (tokens 0x00-0x3F), token bits 5-3

// Copies len bytes from src to dst; when the caller allows writing past dst + len (slack), copies whole
// 8-byte words. src and dst must not overlap within 8 bytes of each other.
inline void copyWords(unsigned char *dst, const unsigned char *src, int64_t len)
{
    unsigned char *const end = dst + len;
    do {
        std::memcpy(dst, src, 8);
        dst += 8;
        src += 8;
    } while (dst < end);
}

__attribute__((noinline)) int LZ5_decompress_safe(const char *source, char *dest, int compressedSize,
                                                  int maxDecompressedSize)
{
    const unsigned char *const in = reinterpret_cast<const unsigned char *>(source);
    unsigned char *const out = reinterpret_cast<unsigned char *>(dest);
    if (compressedSize < 0 || maxDecompressedSize < 0 || (compressedSize > 0 && !source) ||
        (maxDecompressedSize > 0 && !dest))
        return -1;

    // An empty output bound accepts only the empty block, the single byte 00.
    if (maxDecompressedSize == 0)
        return (compressedSize == 1 && in[0] == 0) ? 0 : -1;

    // Positions are offsets into the two buffers, kept signed and 64 bits wide so that no sum can wrap.
    const int64_t iend = compressedSize;
    const int64_t oend = maxDecompressedSize;
    int64_t ip = 0;
    int64_t op = 0;
    int64_t lastOffset = 1;
    bool matched = false; // a match was copied: the block must end with at least c_nLastLiterals literals

    for (;;) {
        if (ip >= iend)
            goto fault; // no token to read (empty block, or a block cut after a match)
        {
            const unsigned token = in[ip++];

            // Literal length.
            const bool wideField = token < 0x40;
            const unsigned runMask = wideField ? c_nRunMask3 : c_nRunMask2;
            int64_t litLen = wideField ? ((token >> 3) & c_nRunMask3) : ((token >> 3) & c_nRunMask2);
            if (litLen == runMask) {
                const int64_t limit = iend - runMask;
                unsigned s;
                do {
                    if (ip >= iend)
                        goto fault;
                    s = in[ip++];
                    litLen += s;
                } while (s == 255 && ip < limit);
            }

            // End test: a sequence too close to either end is the last one and must end the block exactly.
            if (op + litLen > oend - c_nLiteralMargin || ip + litLen > iend - c_nInputTail) {
                // After a match the last literals must be at least c_nLastLiterals long whatever the bound:
                // otherwise the same block would decode into a large buffer and fail in one of its exact size.
                if (ip + litLen != iend || op + litLen > oend || (matched && litLen < c_nLastLiterals))
                    goto fault;
                std::memcpy(out + op, in + ip, static_cast<size_t>(litLen));
                return static_cast<int>(op + litLen);
            }

            // Literals. Here op + litLen <= oend - 8, so whole words never cross the output bound; the input
            // may end within the last word, so that case is copied exactly.
            if (litLen <= 16 && ip + 16 <= iend && op + 16 <= oend) {
                // Short run with room for two whole words on both sides.
                std::memcpy(out + op, in + ip, 8);
                if (litLen > 8)
                    std::memcpy(out + op + 8, in + ip + 8, 8);
                op += litLen;
                ip += litLen;
            } else if (litLen > 0) {
                if (ip + litLen + 8 <= iend)
                    copyWords(out + op, in + ip, litLen);
                else
                    std::memcpy(out + op, in + ip, static_cast<size_t>(litLen));
                op += litLen;
                ip += litLen;
            }

            // Offset, in the token's form. At least 6 input bytes remain, so up to 3 offset bytes are there.
            int64_t offset;
            if (token >= 0x80) { // 10 bits: token bits 6-5 then one byte
                offset = (static_cast<int64_t>((token >> 5) & 0x03) << 8) | in[ip];
                ip += 1;
            } else if (token >= 0x60) { // the previous sequence's offset again
                offset = lastOffset;
            } else if (token >= 0x40) { // 24 bits, low byte first
                offset = in[ip] | (static_cast<int64_t>(in[ip + 1]) << 8) | (static_cast<int64_t>(in[ip + 2]) << 16);
                ip += 3;
            } else { // 16 bits, low byte first
                offset = in[ip] | (static_cast<int64_t>(in[ip + 1]) << 8);
                ip += 2;
            }
            lastOffset = offset;

            // Offset 0 names no byte already written; a start before the output is outside it.
            if (offset == 0 || offset > op)
                goto fault;

            // Match length.
            int64_t matchLen = token & c_nMatchMask;
            if (matchLen == c_nMatchMask) {
                unsigned s;
                do {
                    if (ip > iend - c_nLastLiterals)
                        goto fault;
                    s = in[ip++];
                    matchLen += s;
                } while (s == 255);
            }
            matchLen += c_nMinMatch;
            if (op + matchLen > oend - c_nLastLiterals)
                goto fault;

            // Match copy; it may overlap its own output (offset below its length) and then repeats a pattern.
            unsigned char *dst = out + op;
            const unsigned char *src = dst - offset;
            const bool slack = op + matchLen + 8 <= oend;
            if (offset >= 8) {
                if (matchLen <= 16 && op + 16 <= oend) {
                    std::memcpy(dst, src, 8);
                    std::memcpy(dst + 8, src + 8, 8);
                } else if (slack)
                    copyWords(dst, src, matchLen);
                else if (offset >= matchLen)
                    std::memcpy(dst, src, static_cast<size_t>(matchLen));
                else
                    for (int64_t i = 0; i < matchLen; ++i)
                        dst[i] = src[i];
            } else {
                // Short period: the first bytes one at a time, then whole words from a multiple of the period
                // at least 8 bytes back, which holds the same pattern.
                const int64_t head = matchLen < 16 ? matchLen : 16;
                for (int64_t i = 0; i < head; ++i)
                    dst[i] = src[i];
                if (matchLen > head) {
                    int64_t period = offset;
                    while (period < 8)
                        period += offset;
                    unsigned char *d = dst + head;
                    const unsigned char *s = d - period;
                    const int64_t rest = matchLen - head;
                    if (slack) {
                        copyWords(d, s, rest);
                    } else {
                        int64_t i = 0;
                        for (; i + 8 <= rest; i += 8)
                            std::memcpy(d + i, s + i, 8);
                        for (; i < rest; ++i)
                            d[i] = s[i];
                    }
                }
            }
            op += matchLen;
            matched = true;
        }
    }

fault:
    return static_cast<int>(-1 - ip);
}

} // namespace before
