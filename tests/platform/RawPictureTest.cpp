// Reading the pictures a screen-cast stream sends: every byte order the stream may choose gives
// the same colours, rows padded beyond their pixels are read by their stride, and an area is cut
// at its place (black where it reaches beyond the picture).

#include "platform/RawPicture.h"

#include <spa/param/video/raw.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 3×2 picture keeps every case small, and five bytes of padding after each row keep the stride
// from being a multiple of the pixel size. kIgnored fills every byte that carries no colour, so
// the reader must skip it.
constexpr int kWidth = 3;
constexpr int kHeight = 2;
constexpr int kPadding = 5;
constexpr uint8_t kIgnored = 0xEE;

uint32_t Colour(int x, int y)
{
    // Red grows with x, green with y, and blue with both, so each pixel of the 3×2 picture
    // differs. For example, (2,1) gives red 0x12, green 0x41 and blue 0x80+8+1=0x89, which is
    // 0x124189.
    return uint32_t(0x10 + x) << 16 | uint32_t(0x40 + y) << 8 | uint32_t(0x80 + x * 4 + y);
}

// The picture's bytes in the order the format's name spells ("xBGR": an ignored byte, blue,
// green, red), each row followed by padding.
std::vector<uint8_t> RawBytes(const std::string& order, int stride)
{
    std::vector<uint8_t> bytes(size_t(stride) * kHeight, kIgnored);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (size_t i = 0; i < order.size(); ++i) {
                // R, G and B take bits 16, 8 and 0 of Colour(). Any other letter ('x' or 'A') gets
                // -1 and keeps kIgnored, so an alpha byte of 0xEE must not leak into the result.
                const int shift = order[i] == 'R' ? 16 : order[i] == 'G' ? 8 : order[i] == 'B' ? 0 : -1;
                if (shift >= 0) {
                    // A row starts at y*stride and a pixel at x times the bytes per pixel. For
                    // BGRx with stride 17, the green byte of pixel (1,1) is at 17+4+1=22.
                    bytes[size_t(y) * stride + x * order.size() + i] = uint8_t(Colour(x, y) >> shift);
                }
            }
        }
    }
    return bytes;
}

uint32_t PixelAt(const TScreenPicture& picture, int x, int y)
{
    // The read picture is packed as three bytes per pixel (red, green, blue) in rows of Width
    // pixels with no padding.
    const uint8_t* p = &picture.Rgb[(size_t(y) * picture.Width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

TEST(RawPicture, EveryByteOrderGivesTheSameColours)
{
    const struct {
        uint32_t Format;
        std::string Order;
    } formats[] = {
        {SPA_VIDEO_FORMAT_BGRx, "BGRx"}, {SPA_VIDEO_FORMAT_BGRA, "BGRA"}, {SPA_VIDEO_FORMAT_RGBx, "RGBx"},
        {SPA_VIDEO_FORMAT_RGBA, "RGBA"}, {SPA_VIDEO_FORMAT_xRGB, "xRGB"}, {SPA_VIDEO_FORMAT_ARGB, "ARGB"},
        {SPA_VIDEO_FORMAT_xBGR, "xBGR"}, {SPA_VIDEO_FORMAT_ABGR, "ABGR"}, {SPA_VIDEO_FORMAT_RGB, "RGB"},
        {SPA_VIDEO_FORMAT_BGR, "BGR"},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.Order);
        const std::optional<TRawPixelLayout> layout = RawPixelLayoutOf(format.Format);
        ASSERT_TRUE(layout.has_value());
        // For BGRx the stride is 3*4+5=17 bytes; for RGB it is 3*3+5=14.
        const int stride = kWidth * int(format.Order.size()) + kPadding;
        const std::vector<uint8_t> bytes = RawBytes(format.Order, stride);
        const TRawPicture raw{bytes.data(), kWidth, kHeight, stride, *layout};
        TScreenPicture picture;
        picture.Width = kWidth;
        picture.Height = kHeight;
        // An area at 0,0 with the raw picture's own size takes the whole picture.
        CopyRawArea(raw, 0, 0, picture);
        ASSERT_EQ(picture.Rgb.size(), size_t(kWidth * kHeight * 3));
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                EXPECT_EQ(PixelAt(picture, x, y), Colour(x, y)) << x << "," << y;
            }
        }
    }
    // Planar and high-depth formats are refused, not misread.
    EXPECT_FALSE(RawPixelLayoutOf(SPA_VIDEO_FORMAT_I420).has_value());
    // Both formats must give no layout.
    EXPECT_FALSE(RawPixelLayoutOf(SPA_VIDEO_FORMAT_xRGB_210LE).has_value());
}

TEST(RawPicture, AnAreaIsCutAtItsPlaceAndBlackBeyondThePicture)
{
    // Four bytes per pixel plus padding, 17 bytes a row.
    const int stride = kWidth * 4 + kPadding;
    const std::vector<uint8_t> bytes = RawBytes("BGRx", stride);
    const TRawPicture raw{bytes.data(), kWidth, kHeight, stride, *RawPixelLayoutOf(SPA_VIDEO_FORMAT_BGRx)};
    // The areas are: one wholly inside; the last column; one reaching past the right and bottom
    // edges; and one starting before the origin, where only its pixel (1,1) falls on raw pixel
    // (0,0).
    const struct {
        int X;
        int Y;
        int Width;
        int Height;
    } areas[] = {{1, 1, 2, 1}, {2, 0, 1, 2}, {1, 0, 4, 3}, {-1, -1, 2, 2}};
    for (const auto& area : areas) {
        SCOPED_TRACE(std::to_string(area.X) + "," + std::to_string(area.Y) + " " + std::to_string(area.Width) + "x" +
                     std::to_string(area.Height));
        TScreenPicture picture;
        picture.Width = area.Width;
        picture.Height = area.Height;
        // Three stale bytes of the wrong count check that Rgb is resized to Width*Height*3 and
        // overwritten.
        picture.Rgb.assign(3, 0x77);  // whatever was there before goes
        CopyRawArea(raw, area.X, area.Y, picture);
        ASSERT_EQ(picture.Rgb.size(), size_t(area.Width * area.Height * 3));
        for (int y = 0; y < area.Height; ++y) {
            for (int x = 0; x < area.Width; ++x) {
                const int rawX = x + area.X;
                const int rawY = y + area.Y;
                const bool inside = rawX >= 0 && rawX < kWidth && rawY >= 0 && rawY < kHeight;
                // Outside pixels must be black. For area 1,0 4x3 at x=2, rawX is 3, which is at
                // least kWidth, so 0 is expected.
                EXPECT_EQ(PixelAt(picture, x, y), inside ? Colour(rawX, rawY) : 0u) << x << "," << y;
            }
        }
    }
}

}  // namespace
