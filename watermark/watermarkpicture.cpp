#include "watermark/watermarkpicture.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace Water {

namespace {

// Start of the source range that target index i of n covers in a source of length total; every range holds
// at least one source index.
uint32_t binStart(uint32_t i, uint32_t n, uint32_t total)
{
    return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(i) * total / n, total - 1));
}

uint32_t binEnd(uint32_t i, uint32_t n, uint32_t total)
{
    const uint32_t end = static_cast<uint32_t>(static_cast<uint64_t>(i + 1) * total / n);
    return std::max(end, binStart(i, n, total) + 1);
}

// Adds one row of bytes to the column sums.
template <class Sum> void addRow(Sum *sums, const uint8_t *row, uint32_t count)
{
    for (uint32_t x = 0; x < count; ++x)
        sums[x] = static_cast<Sum>(sums[x] + row[x]);
}

#if defined(__SSE2__)
// Adds rows [0, rows) of a band, pitch bytes apart, to 16-bit column sums: two rows per pass over the sums, 16
// columns at a time.
void addBandSse2(uint16_t *sums, const uint8_t *row, size_t pitch, uint32_t rows, uint32_t count)
{
    const __m128i zero = _mm_setzero_si128();
    uint32_t y = 0;
    for (; y + 2 <= rows; y += 2, row += 2 * pitch) {
        const uint8_t *a = row;
        const uint8_t *b = row + pitch;
        uint32_t x = 0;
        for (; x + 16 <= count; x += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + x));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x));
            const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
            const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
            __m128i *s = reinterpret_cast<__m128i *>(sums + x);
            _mm_storeu_si128(s, _mm_add_epi16(_mm_loadu_si128(s), lo));
            _mm_storeu_si128(s + 1, _mm_add_epi16(_mm_loadu_si128(s + 1), hi));
        }
        for (; x < count; ++x)
            sums[x] = static_cast<uint16_t>(sums[x] + a[x] + b[x]);
    }
    if (y < rows)
        addRow(sums, row, count);
}
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZORVEX_PREVIEW_AVX2 1
// 16 bytes widened to 16-bit numbers.
__attribute__((target("avx2"))) inline __m256i widen(const uint8_t *p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

// N rows (1 to 8) of 16 columns, pitch bytes apart, widened and added up in pairs.
template <int N> __attribute__((target("avx2"))) inline __m256i rowsAvx2(const uint8_t *p, size_t pitch)
{
    if constexpr (N == 1)
        return widen(p);
    else
        return _mm256_add_epi16(rowsAvx2<N / 2>(p, pitch), rowsAvx2<N - N / 2>(p + (N / 2) * pitch, pitch));
}

// Adds N rows to the column sums (or, for the first rows of a band, sets them), 16 columns at a time.
template <int N, bool First>
__attribute__((target("avx2"))) void addRowsAvx2(uint16_t *sums, const uint8_t *row, size_t pitch, uint32_t count)
{
    uint32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        __m256i *s = reinterpret_cast<__m256i *>(sums + x);
        const __m256i rows = rowsAvx2<N>(row + x, pitch);
        _mm256_storeu_si256(s, First ? rows : _mm256_add_epi16(_mm256_loadu_si256(s), rows));
    }
    for (; x < count; ++x) {
        uint32_t v = First ? 0 : sums[x];
        for (int k = 0; k < N; ++k)
            v += row[x + k * pitch];
        sums[x] = static_cast<uint16_t>(v);
    }
}

template <bool First>
__attribute__((target("avx2"))) void addSomeRowsAvx2(uint16_t *sums, const uint8_t *row, size_t pitch, uint32_t rows,
                                                     uint32_t count)
{
    switch (rows) {
    case 1:
        addRowsAvx2<1, First>(sums, row, pitch, count);
        break;
    case 2:
        addRowsAvx2<2, First>(sums, row, pitch, count);
        break;
    case 3:
        addRowsAvx2<3, First>(sums, row, pitch, count);
        break;
    case 4:
        addRowsAvx2<4, First>(sums, row, pitch, count);
        break;
    case 5:
        addRowsAvx2<5, First>(sums, row, pitch, count);
        break;
    case 6:
        addRowsAvx2<6, First>(sums, row, pitch, count);
        break;
    case 7:
        addRowsAvx2<7, First>(sums, row, pitch, count);
        break;
    default:
        addRowsAvx2<8, First>(sums, row, pitch, count);
        break;
    }
}

// Sets 16-bit column sums to the sums of rows [0, rows) of a band (rows > 0) with 256-bit registers: eight rows
// per pass over the sums, each 16 bytes widened to 16 sums by one instruction. Used when the processor has it.
__attribute__((target("avx2"))) void sumBandAvx2(uint16_t *sums, const uint8_t *row, size_t pitch, uint32_t rows,
                                                 uint32_t count)
{
    const uint32_t first = std::min(rows, 8u);
    addSomeRowsAvx2<true>(sums, row, pitch, first, count);
    uint32_t y = first;
    for (; y + 8 <= rows; y += 8)
        addRowsAvx2<8, false>(sums, row + y * pitch, pitch, count);
    if (y < rows)
        addSomeRowsAvx2<false>(sums, row + y * pitch, pitch, rows - y, count);
}

// Sums of the column sums over each target column's range [start[t], end[t]), 16 columns at a time with the
// columns beyond the range masked off. sums must have 16 readable entries past the last column.
__attribute__((target("avx2"))) void sumBinsAvx2(const uint16_t *sums, const uint32_t *start, const uint32_t *end,
                                                 uint32_t bins, uint64_t *out)
{
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i zero = _mm256_setzero_si256();
    for (uint32_t t = 0; t < bins; ++t) {
        __m256i acc = zero;
        for (uint32_t x = start[t]; x < end[t]; x += 16) {
            const uint32_t left = std::min(end[t] - x, 16u);
            const __m256i keep = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(left)), lane);
            const __m256i v = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(sums + x)), keep);
            acc =
                _mm256_add_epi32(acc, _mm256_add_epi32(_mm256_unpacklo_epi16(v, zero), _mm256_unpackhi_epi16(v, zero)));
        }
        const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        const __m128i quarter = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
        const __m128i one = _mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, 0xB1));
        out[t] = static_cast<uint32_t>(_mm_cvtsi128_si32(one));
    }
}

std::atomic<bool> s_bAvx2Allowed{true};

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have && s_bAvx2Allowed.load(std::memory_order_relaxed);
}
#endif

// Sets the column sums to the sums of the rows of a band, whichever way the processor does fastest.
void sumBand(uint16_t *sums, const uint8_t *row, size_t pitch, uint32_t rows, uint32_t count)
{
#if defined(ZORVEX_PREVIEW_AVX2)
    if (haveAvx2()) {
        sumBandAvx2(sums, row, pitch, rows, count);
        return;
    }
#endif
    std::fill(sums, sums + count, uint16_t(0));
#if defined(__SSE2__)
    addBandSse2(sums, row, pitch, rows, count);
#else
    for (uint32_t y = 0; y < rows; ++y, row += pitch)
        addRow(sums, row, count);
#endif
}

void sumBand(uint32_t *sums, const uint8_t *row, size_t pitch, uint32_t rows, uint32_t count)
{
    std::fill(sums, sums + count, 0u);
    for (uint32_t y = 0; y < rows; ++y, row += pitch)
        addRow(sums, row, count);
}

// Sums of the column sums over each target column's range.
void sumBins(const uint16_t *sums, const uint32_t *start, const uint32_t *end, uint32_t bins, uint64_t *out)
{
#if defined(ZORVEX_PREVIEW_AVX2)
    if (haveAvx2()) {
        sumBinsAvx2(sums, start, end, bins, out);
        return;
    }
#endif
    for (uint32_t t = 0; t < bins; ++t) {
        uint64_t sum = 0;
        for (uint32_t x = start[t]; x < end[t]; ++x)
            sum += sums[x];
        out[t] = sum;
    }
}

void sumBins(const uint32_t *sums, const uint32_t *start, const uint32_t *end, uint32_t bins, uint64_t *out)
{
    for (uint32_t t = 0; t < bins; ++t) {
        uint64_t sum = 0;
        for (uint32_t x = start[t]; x < end[t]; ++x)
            sum += sums[x];
        out[t] = sum;
    }
}

// The reduction with column sums of type Sum, which must hold 255 times the tallest band of rows (and, for
// 16-bit sums, a target column's range of them 32 bits).
template <class Sum> void reduce(const CWaterImage &page, GreyPicture &picture, uint32_t w, uint32_t h)
{
    std::vector<uint32_t> columnStart(w);
    std::vector<uint32_t> columnEnd(w);
    for (uint32_t tx = 0; tx < w; ++tx) {
        columnStart[tx] = binStart(tx, w, page.width);
        columnEnd[tx] = binEnd(tx, w, page.width);
    }
    // 16 more, zero, so that whole 16-column pieces can be read up to the last column.
    std::vector<Sum> columnSums(size_t(page.width) + 16, Sum(0));
    std::vector<uint64_t> binSums(w);
    for (uint32_t ty = 0; ty < h; ++ty) {
        const uint32_t y0 = binStart(ty, h, page.height);
        const uint32_t y1 = binEnd(ty, h, page.height);
        sumBand(columnSums.data(), page.pixels.data() + static_cast<size_t>(y0) * page.pitch, page.pitch, y1 - y0,
                page.width);
        sumBins(columnSums.data(), columnStart.data(), columnEnd.data(), w, binSums.data());
        uchar *out = picture.scanLine(static_cast<int>(ty));
        for (uint32_t tx = 0; tx < w; ++tx) {
            const uint64_t count = static_cast<uint64_t>(columnEnd[tx] - columnStart[tx]) * (y1 - y0);
            out[tx] = static_cast<uchar>((binSums[tx] + count / 2) / count);
        }
    }
}

} // namespace

void AllowWidestVectors(bool allowed)
{
#if defined(ZORVEX_PREVIEW_AVX2)
    s_bAvx2Allowed = allowed;
#else
    (void)allowed;
#endif
}

GreyPicture PreviewPicture(const CWaterImage &page, int width, int height)
{
    if (width <= 0 || height <= 0 || page.width == 0 || page.height == 0 || page.pixels.empty())
        return GreyPicture();
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);

    GreyPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(w) * h);

    // The page is read once, row by row, into sums per column over each band of rows; a band of at most 257
    // rows sums to at most 65535 per column, so the sums take 16 bits and go 16 columns at a time.
    uint32_t tallest = 0;
    for (uint32_t ty = 0; ty < h; ++ty)
        tallest = std::max(tallest, binEnd(ty, h, page.height) - binStart(ty, h, page.height));
    if (tallest <= 65535 / 255 && page.width <= 65536)
        reduce<uint16_t>(page, picture, w, h);
    else
        reduce<uint32_t>(page, picture, w, h);
    return picture;
}

QByteArray PngOf(const GreyPicture &picture)
{
    if (picture.isNull())
        return QByteArray();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // Asked for the size first, then written into a buffer of that size.
    if (!png_image_write_get_memory_size(image, size, 0, picture.pixels.data(), picture.width, nullptr) ||
        size > static_cast<png_alloc_size_t>(std::numeric_limits<int>::max())) {
        png_image_free(&image);
        return QByteArray();
    }
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), picture.width, nullptr)) {
        png_image_free(&image);
        return QByteArray();
    }
    bytes.resize(static_cast<int>(size));
    return bytes;
}

} // namespace Water
