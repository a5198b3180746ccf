// Watermark preview on the 4768 x 6824 page: the reduction to the 105 x 149 label picture against its floor, one
// read pass over the page, and against the reduction before (32-bit column sums, one row at a time); the render
// into a page allocated afresh against one page buffer reused, beside filling and copying the page once.
// Run by hand: bench_watermark_preview [iterations]
//
// Times are CPU seconds of this thread, the fastest of the iterations (the machine may be shared); the work of
// each figure is interleaved with the others.
#include "pages/watermarkform.h"
#include "watermark/watermark.h"
#include "watermark/watermarkinfo.h"
#include "watermark/watermarkpicture.h"
#include "tests/support/greypicture.h"

#include <QCoreApplication>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

double cpuNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Best
{
    double ms = 1e30;
    void run(const std::function<void()> &work)
    {
        const double start = cpuNow();
        work();
        ms = std::min(ms, (cpuNow() - start) * 1e3);
    }
};

// The floor: every byte of the page read once and summed, 16 at a time.
uint64_t readPass(const std::vector<uint8_t> &pixels)
{
    uint64_t total = 0;
    size_t i = 0;
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= pixels.size(); i += 16)
        acc = _mm_add_epi64(acc,
                            _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels.data() + i)), zero));
    uint64_t lanes[2];
    std::memcpy(lanes, &acc, sizeof lanes);
    total = lanes[0] + lanes[1];
#endif
    for (; i < pixels.size(); ++i)
        total += pixels[i];
    return total;
}

// The reduction as it was before: 32-bit column sums, one row at a time.
QImage previewPictureBefore(const Water::CWaterImage &page, int width, int height)
{
    const auto binStart = [](uint32_t i, uint32_t n, uint32_t total) {
        return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(i) * total / n, total - 1));
    };
    const auto binEnd = [&](uint32_t i, uint32_t n, uint32_t total) {
        return std::max(static_cast<uint32_t>(static_cast<uint64_t>(i + 1) * total / n), binStart(i, n, total) + 1);
    };
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    QImage picture(width, height, QImage::Format_Indexed8);
    QVector<QRgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = qRgb(i, i, i);
    picture.setColorTable(palette);
    std::vector<uint32_t> columnSums(page.width);
    for (uint32_t ty = 0; ty < h; ++ty) {
        const uint32_t y0 = binStart(ty, h, page.height);
        const uint32_t y1 = binEnd(ty, h, page.height);
        std::fill(columnSums.begin(), columnSums.end(), 0u);
        for (uint32_t y = y0; y < y1; ++y) {
            const uint8_t *row = page.pixels.data() + static_cast<size_t>(y) * page.pitch;
            for (uint32_t x = 0; x < page.width; ++x)
                columnSums[x] += row[x];
        }
        uchar *out = picture.scanLine(static_cast<int>(ty));
        for (uint32_t tx = 0; tx < w; ++tx) {
            const uint32_t x0 = binStart(tx, w, page.width);
            const uint32_t x1 = binEnd(tx, w, page.width);
            uint64_t sum = 0;
            for (uint32_t x = x0; x < x1; ++x)
                sum += columnSums[x];
            const uint64_t count = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
            out[tx] = static_cast<uchar>((sum + count / 2) / count);
        }
    }
    return picture;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const unsigned width = flow::c_uWatermarkPageWidth;
    const unsigned height = flow::c_uWatermarkPageHeight;
    const int pw = WatermarkForm::c_iPreviewWidth;
    const int ph = WatermarkForm::c_iPreviewHeight;
    unsigned long sink = 0;

    Water::stWatermarkInfo info;
    Water::GetInitInfo(info); // font "宋体", angle 45
    info.text = QString::fromUtf8("机密");
    const QString font = Water::GetFontPath(info.font);
    std::printf("font: %s\n", font.toLocal8Bit().constData());
    if (font.isEmpty())
        return 1;

    Water::CWatermark watermark;
    Water::ConfigureWatermark(watermark, info);
    watermark.size = 144;
    Water::CWaterImage page;
    if (!watermark.preview(page, width, height))
        return 1;
    if (previewPictureBefore(page, pw, ph).convertToFormat(QImage::Format_Grayscale8) !=
        testsupport::imageOf(Water::PreviewPicture(page, pw, ph))) {
        std::printf("the two reductions differ\n");
        return 1;
    }

    const size_t pageBytes = page.pixels.size();
    std::vector<uint8_t> copy(pageBytes);
    Best floor, reduction, before, fillCopy, fresh, reused;
    Water::CWaterImage kept;
    for (int i = 0; i < iterations; ++i) {
        floor.run([&] { sink += readPass(page.pixels); });
        reduction.run([&] { sink += Water::PreviewPicture(page, pw, ph).pixel(50, 70); });
        before.run([&] { sink += previewPictureBefore(page, pw, ph).pixelIndex(50, 70); });
        fillCopy.run([&] {
            std::memset(copy.data(), 255, pageBytes);
            std::memcpy(page.pixels.data(), copy.data(), pageBytes);
        });
        fresh.run([&] {
            Water::CWaterImage p;
            if (!watermark.preview(p, width, height))
                std::abort();
            sink += p.pixels[pageBytes / 2];
        });
        reused.run([&] {
            if (!watermark.preview(kept, width, height))
                std::abort();
            sink += kept.pixels[pageBytes / 2];
        });
        if (!watermark.preview(page, width, height)) // the page again, after the fill and copy
            return 1;
    }
    std::printf("reduction to the %dx%d label picture (fastest of %d, CPU ms):\n", pw, ph, iterations);
    std::printf("  floor, one read pass over the %zu-byte page: %7.2f ms\n", pageBytes, floor.ms);
    std::printf("  before:  %7.2f ms  (%.2f x the read pass)\n", before.ms, before.ms / floor.ms);
    std::printf("  after:   %7.2f ms  (%.2f x the read pass)\n", reduction.ms, reduction.ms / floor.ms);
    std::printf("preview of \"机密\" at 144 px, angle 45:\n");
    std::printf("  fill and copy the page once:   %7.2f ms\n", fillCopy.ms);
    std::printf("  into a page allocated afresh:  %7.2f ms\n", fresh.ms);
    std::printf("  into one page buffer reused:   %7.2f ms\n", reused.ms);
    return sink == 42 ? 2 : 0;
}
