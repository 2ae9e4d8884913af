/*
 * Maps a PipeWire raw video format to the byte positions of red, green and blue in one pixel, and
 * copies a clipped rectangle of a raw picture into a packed 3-byte RGB picture. RawPixelLayoutOf
 * gives the TRawPixelLayout that CopyRawArea reads through.
 */
#include "platform/RawPicture.h"

#include <spa/param/video/raw.h>

#include <algorithm>
#include <cstring>

std::optional<TRawPixelLayout> RawPixelLayoutOf(uint32_t spaVideoFormat)
{
    // The formats are named by their bytes in memory order: BGRx is blue at byte 0.
    switch (spaVideoFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
        return TRawPixelLayout{4, 2, 1, 0};
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
        return TRawPixelLayout{4, 0, 1, 2};
    // In the x and A formats the unused or alpha byte comes first, so every colour moves one byte
    // along.
    case SPA_VIDEO_FORMAT_xRGB:
    case SPA_VIDEO_FORMAT_ARGB:
        return TRawPixelLayout{4, 1, 2, 3};
    case SPA_VIDEO_FORMAT_xBGR:
    case SPA_VIDEO_FORMAT_ABGR:
        return TRawPixelLayout{4, 3, 2, 1};
    case SPA_VIDEO_FORMAT_RGB:
        return TRawPixelLayout{3, 0, 1, 2};
    case SPA_VIDEO_FORMAT_BGR:
        return TRawPixelLayout{3, 2, 1, 0};
    default:
        return std::nullopt;
    }
}

void CopyRawArea(const TRawPicture& raw, int x, int y, TScreenPicture& picture)
{
    // Sets Rgb to Width * Height * 3 bytes and clears them all first, so pixels the loops below
    // never reach stay black.
    picture.Rgb.assign(size_t(picture.Width) * picture.Height * 3, 0);
    // The rectangle both pictures cover, in picture's coordinates.
    const int left = std::max(0, -x);
    const int top = std::max(0, -y);
    // For example, with x = -2, a 10-wide picture and a 6-wide raw picture, left = 2 and right =
    // min(10, 8) = 8. Picture columns 2..7 come from raw columns 0..5, and columns 0, 1, 8 and 9
    // stay black.
    const int right = std::min(picture.Width, raw.Width - x);
    const int bottom = std::min(picture.Height, raw.Height - y);
    const TRawPixelLayout& layout = raw.Layout;
    for (int row = top; row < bottom; ++row) {
        const uint8_t* from = raw.Pixels + size_t(row + y) * raw.Stride + size_t(left + x) * layout.BytesPerPixel;
        uint8_t* to = &picture.Rgb[(size_t(row) * picture.Width + left) * 3];
        for (int column = left; column < right; ++column) {
            to[0] = from[layout.Red];
            to[1] = from[layout.Green];
            to[2] = from[layout.Blue];
            from += layout.BytesPerPixel;
            to += 3;
        }
    }
}
