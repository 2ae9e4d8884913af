/*
 * Copies width × height pixels from the caller's buffer into a new ARGB32 QImage, row by row
 * through scanLine, and wraps that image in a TQtImage that owns it.
 */
#include "platform/ArgbPicture.h"

#include "platform/TQtImage.h"

#include <QImage>

#include <cstring>

std::unique_ptr<TGraphic> MakeArgbPicture(const uint32_t* pixels, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), pixels + static_cast<size_t>(y) * static_cast<size_t>(width),
                    static_cast<size_t>(width) * sizeof(uint32_t));
    }
    auto picture = std::make_unique<TQtImage>("webp");
    picture->SetImage(image);
    return picture;
}
