#pragma once

#include "watermark/watermark.h"

#include <QByteArray>

#include <cstddef>
#include <vector>

namespace Water {

// An 8-bit grey picture: one byte a pixel, 0 black to 255 white, rows of width bytes one after another. Plain
// memory rather than a toolkit image, so that the command-line tool renders and writes previews without the
// graphical libraries.
struct GreyPicture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    bool isNull() const { return pixels.empty(); }
    unsigned char *scanLine(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const unsigned char *scanLine(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    unsigned char pixel(int x, int y) const { return scanLine(y)[x]; }
};

// The preview page reduced to width x height by averaging each covered area. Runs off the GUI thread: only the
// small picture is handed to the preview label. A null picture when the page is empty or the size is not
// positive. The page is read once, row by row, with the widest vector instructions the processor has.
GreyPicture PreviewPicture(const CWaterImage &page, int width, int height);

// The picture as a PNG file's bytes (8-bit greyscale); empty when it cannot be encoded.
QByteArray PngOf(const GreyPicture &picture);

// Tests: false limits PreviewPicture to the vector instructions every processor of the architecture has.
void AllowWidestVectors(bool allowed);

} // namespace Water
