/*
 * Wraps the caller's pixels in a QImage without copying them, scales a premultiplied copy, and
 * copies the scaled rows into a new vector of newWidth × newHeight pixels.
 */
#include "platform/ArgbScaling.h"

#include "platform/Exceptions.h"

#include <QImage>

#include <cstring>

std::vector<uint32_t> ScaleArgbSmoothly(const std::vector<uint32_t>& pixels, int width, int height, int newWidth,
                                        int newHeight)
{
    // The QImage borrows the vector's memory, which stays valid for the whole call.
    const QImage source(reinterpret_cast<const uchar*>(pixels.data()), width, height,
                        static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32);
    const QImage scaled = source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    // Qt gives a null image when it cannot allocate the result; that is reported as running out of
    // memory.
    if (scaled.isNull()) {
        throw EOutOfMemory("Out of memory");
    }
    std::vector<uint32_t> result(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight));
    for (int y = 0; y < newHeight; ++y) {
        std::memcpy(result.data() + static_cast<size_t>(y) * static_cast<size_t>(newWidth), scaled.constScanLine(y),
                    static_cast<size_t>(newWidth) * 4);
    }
    return result;
}
