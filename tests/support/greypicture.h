#pragma once

#include "watermark/watermarkpicture.h"

#include <QImage>

#include <cstring>

namespace testsupport {

// A grey picture as an image, to compare and inspect with the toolkit's means.
inline QImage imageOf(const Water::GreyPicture &picture)
{
    if (picture.isNull())
        return QImage();
    QImage image(picture.width, picture.height, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.scanLine(y), static_cast<size_t>(picture.width));
    return image;
}

} // namespace testsupport
