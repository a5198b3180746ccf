// Time to render one watermark preview on the 4768 x 6824 page, against the time of just filling and
// copying that page once. Run by hand: bench_watermark_preview [iterations]
#include "pages/watermarkform.h"
#include "watermark/watermark.h"
#include "watermark/watermarkinfo.h"
#include "watermark/watermarkpicture.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

double medianMs(int iterations, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < iterations; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const unsigned width = WatermarkForm::c_uPreviewPageWidth;
    const unsigned height = WatermarkForm::c_uPreviewPageHeight;
    unsigned long sink = 0;

    // The page filled white and copied once into a second page, both buffers already allocated.
    const size_t pageBytes = static_cast<size_t>((width + 3) & ~3u) * height;
    std::vector<uint8_t> pageA(pageBytes), pageB(pageBytes);
    const double baseline = medianMs(iterations, [&] {
        std::memset(pageA.data(), 255, pageBytes);
        std::memcpy(pageB.data(), pageA.data(), pageBytes);
        sink += pageB[pageBytes / 2];
    });
    // The same with both pages freshly allocated, as a first render meets them.
    const double freshBaseline = medianMs(iterations, [&] {
        std::vector<uint8_t> page(pageBytes, 255);
        std::vector<uint8_t> copy(page);
        sink += copy[pageBytes / 2];
    });

    Water::stWatermarkInfo info;
    Water::GetInitInfo(info); // font "宋体", angle 45
    info.text = QString::fromUtf8("机密");
    const QString font = Water::GetFontPath(info.font);
    std::printf("font: %s\n", font.toLocal8Bit().constData());
    if (font.isEmpty())
        return 1;

    std::printf("fill and copy the page once: %.2f ms; with freshly allocated pages: %.2f ms (medians of %d)\n",
                baseline, freshBaseline, iterations);
    for (int pixelSize : {72, 144}) {
        Water::CWatermark watermark;
        Water::ConfigureWatermark(watermark, info);
        watermark.size = pixelSize;
        Water::CWaterImage page;
        const double preview = medianMs(iterations, [&] {
            if (!watermark.preview(page, width, height))
                std::abort();
            sink += page.pixels[page.pixels.size() / 2];
        });
        const double picture = medianMs(iterations, [&] {
            sink += Water::PreviewPicture(page, WatermarkForm::c_iPreviewWidth, WatermarkForm::c_iPreviewHeight)
                        .pixelIndex(50, 70);
        });
        std::printf("preview, \"机密\" at %d px, angle 45: %.2f ms (%.2f x the fill and copy); "
                    "reduction to the %dx%d label picture: %.2f ms\n",
                    pixelSize, preview, preview / baseline, WatermarkForm::c_iPreviewWidth,
                    WatermarkForm::c_iPreviewHeight, picture);
    }
    return sink == 42 ? 2 : 0;
}
