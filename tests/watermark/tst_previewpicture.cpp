#include "watermark/watermarkpicture.h"
#include "tests/support/greypicture.h"

#include <QColorSpace>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// A page of the given size; pixel (x, y) from fill, and the bytes between width and pitch set to 0 (never part
// of the picture).
template <class F> Water::CWaterImage makePage(uint32_t width, uint32_t height, F fill)
{
    Water::CWaterImage page;
    page.width = width;
    page.height = height;
    page.pitch = (width + 3) & ~3u;
    page.pixels.assign(size_t(page.pitch) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            page.pixels[size_t(y) * page.pitch + x] = fill(x, y);
    return page;
}

// The picture worked out pixel by pixel: target (tx, ty) is the rounded mean of the page's box of columns
// [tx * W / w, (tx + 1) * W / w) and rows likewise, each box holding at least one pixel.
QImage naivePicture(const Water::CWaterImage &page, int w, int h)
{
    QImage picture(w, h, QImage::Format_Grayscale8);
    const auto range = [](uint64_t i, uint64_t n, uint64_t total) {
        const uint64_t start = std::min(i * total / n, total - 1);
        return std::make_pair(start, std::max((i + 1) * total / n, start + 1));
    };
    for (int ty = 0; ty < h; ++ty) {
        const auto [y0, y1] = range(uint64_t(ty), uint64_t(h), page.height);
        for (int tx = 0; tx < w; ++tx) {
            const auto [x0, x1] = range(uint64_t(tx), uint64_t(w), page.width);
            uint64_t sum = 0;
            for (uint64_t y = y0; y < y1; ++y)
                for (uint64_t x = x0; x < x1; ++x)
                    sum += page.pixels[y * page.pitch + x];
            const uint64_t count = (x1 - x0) * (y1 - y0);
            picture.scanLine(ty)[tx] = uchar((sum + count / 2) / count);
        }
    }
    return picture;
}

} // namespace

class TestPreviewPicture : public QObject
{
    Q_OBJECT

private slots:
    // The fast reduction gives what the box means give, for the preview's own page and label sizes, for widths
    // that do not fill the last 16 columns, for bands of rows too tall for 16-bit sums, and for a picture larger
    // than its page.
    void matchesBoxMeans_data()
    {
        QTest::addColumn<uint>("pageWidth");
        QTest::addColumn<uint>("pageHeight");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("content"); // 0 random, 1 all 255, 2 random 0/255 blocks
        QTest::newRow("preview page, random") << 4768u << 6824u << 105 << 149 << 0;
        QTest::newRow("preview page, white") << 4768u << 6824u << 105 << 149 << 1;
        QTest::newRow("width with a tail") << 4770u << 683u << 105 << 15 << 0;
        QTest::newRow("bands of 257 white rows") << 37u << 514u << 3 << 2 << 1;
        QTest::newRow("bands of 258 white rows") << 37u << 516u << 3 << 2 << 1;
        QTest::newRow("tall bands, random") << 53u << 3001u << 5 << 2 << 0;
        QTest::newRow("odd bands, blocks") << 1001u << 999u << 7 << 333 << 2;
        QTest::newRow("picture larger than page") << 3u << 3u << 5 << 7 << 0;
    }
    void matchesBoxMeans()
    {
        QFETCH(uint, pageWidth);
        QFETCH(uint, pageHeight);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, content);
        QRandomGenerator rng(pageWidth * 31 + pageHeight);
        const Water::CWaterImage page = makePage(pageWidth, pageHeight, [&](uint32_t x, uint32_t y) {
            if (content == 1)
                return uint8_t(255);
            if (content == 2)
                return uint8_t(((x / 17) ^ (y / 13)) & 1 ? 255 : 0);
            return uint8_t(rng.bounded(256));
        });
        const QImage expected = naivePicture(page, width, height);
        // With the widest vectors this processor has, and with those every processor has.
        for (bool widest : {true, false}) {
            Water::AllowWidestVectors(widest);
            const Water::GreyPicture picture = Water::PreviewPicture(page, width, height);
            Water::AllowWidestVectors(true);
            QCOMPARE(QSize(picture.width, picture.height), QSize(width, height));
            QCOMPARE(picture.pixels.size(), size_t(width) * size_t(height));
            QCOMPARE(testsupport::imageOf(picture), expected);
        }
    }

    void emptyInputs()
    {
        const Water::CWaterImage empty;
        QVERIFY(Water::PreviewPicture(empty, 105, 149).isNull());
        const Water::CWaterImage page = makePage(8, 8, [](uint32_t, uint32_t) { return uint8_t(1); });
        QVERIFY(Water::PreviewPicture(page, 0, 149).isNull());
        QVERIFY(Water::PreviewPicture(page, 105, -1).isNull());
        QVERIFY(Water::PngOf(Water::GreyPicture()).isEmpty());
    }

    // The PNG file holds the picture's grey levels exactly, also for widths that are not a multiple of four.
    void pngHoldsThePicture_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("one pixel") << 1 << 1;
        QTest::newRow("odd width") << 105 << 149;
        QTest::newRow("wide") << 1024 << 3;
    }
    void pngHoldsThePicture()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        Water::GreyPicture picture;
        picture.width = width;
        picture.height = height;
        picture.pixels.resize(size_t(width) * size_t(height));
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = static_cast<unsigned char>((i * 37) % 256);
        const QByteArray png = Water::PngOf(picture);
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QImage decoded = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(decoded.size(), QSize(width, height));
        // The file marks its levels as sRGB, which the picture in memory does not carry.
        QVERIFY(decoded.colorSpace().isValid());
        decoded.setColorSpace(QColorSpace());
        QCOMPARE(decoded, testsupport::imageOf(picture));
    }
};

QTEST_GUILESS_MAIN(TestPreviewPicture)
#include "tst_previewpicture.moc"
