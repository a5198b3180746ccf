#include "watermark/watermarkpicture.h"

#include <QVector>

#include <algorithm>

namespace Water {

namespace {

QVector<QRgb> greyPalette()
{
    QVector<QRgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = qRgb(i, i, i);
    return palette;
}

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

} // namespace

QImage PreviewPicture(const CWaterImage &page, int width, int height)
{
    if (width <= 0 || height <= 0 || page.width == 0 || page.height == 0 || page.pixels.empty())
        return QImage();
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);

    QImage picture(width, height, QImage::Format_Indexed8);
    if (picture.isNull())
        return picture;
    picture.setColorTable(greyPalette());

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

} // namespace Water
