#pragma once

#include "watermark/watermark.h"

#include <QImage>

namespace Water {

// The preview page reduced to width x height by averaging each covered area, as an 8-bit picture through a
// 256-entry grey palette (entry i is grey level i). Runs off the GUI thread: only the small picture is
// handed to the preview label. A null image when the page is empty or the size is not positive.
// The page is read once, row by row, with the widest vector instructions the processor has.
QImage PreviewPicture(const CWaterImage &page, int width, int height);

// Tests: false limits PreviewPicture to the vector instructions every processor of the architecture has.
void AllowWidestVectors(bool allowed);

} // namespace Water
