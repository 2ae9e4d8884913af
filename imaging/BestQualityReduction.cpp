/*
 * Reduces a bitmap to an 8-bit paletted one. Its pixels are unpacked to red, green, blue bytes, a
 * palette is chosen from them and refined against the same pixels, and each pixel is then mapped
 * to an index written row by row into a new bitmap.
 */
#include "imaging/BestQualityReduction.h"

#include "imaging/PaletteRefinement.h"
#include "imaging/TBestPalette.h"
#include "imaging/TBestRemapper.h"
#include "imaging/TDIBReader.h"
#include "imaging/TDIBWriter.h"
#include "platform/TBitmap.h"

#include <cstring>

// Reads through a 24-bit view, so any source format gives tightly packed triples with three bytes
// a pixel.
std::vector<uint8_t> RgbPixels(TBitmap& picture)
{
    TDIBReader reader(picture, TPixelFormat::pf24bit);
    const int width = picture.Width();
    const int height = picture.Height();
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(width) * static_cast<size_t>(height));
    uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        // Rows of a 24-bit bitmap hold blue, green, red.
        const uint8_t* in = reader.DIBRow(y);
        for (int x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return rgb;
}

// Each screen pixel's top byte is dropped. For example, 0xFF102030 becomes the bytes 0x10, 0x20,
// 0x30.
std::vector<uint8_t> RgbPixels(const uint32_t* screen, size_t pixels)
{
    std::vector<uint8_t> rgb(3 * pixels);
    uint8_t* out = rgb.data();
    for (size_t i = 0; i < pixels; ++i) {
        *out++ = static_cast<uint8_t>(screen[i] >> 16);
        *out++ = static_cast<uint8_t>(screen[i] >> 8);
        *out++ = static_cast<uint8_t>(screen[i]);
    }
    return rgb;
}

std::unique_ptr<TBitmap> ReduceToBestPalette(TBitmap& source, int maxColors, int maxExactColors, const uint8_t* transparent)
{
    auto result = std::make_unique<TBitmap>();
    const int width = source.Width();
    const int height = source.Height();
    const std::vector<uint8_t> rgb = RgbPixels(source);
    std::vector<uint8_t> importance;
    // When given, transparent holds one byte per pixel; a nonzero byte gives that pixel weight 0
    // and every other pixel weight 255. Without it, null weights are passed to both the chooser
    // and the refinement.
    if (transparent != nullptr) {
        importance.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (size_t i = 0; i < importance.size(); ++i) {
            importance[i] = transparent[i] != 0 ? 0 : 255;
        }
    }
    TBestPalette chooser(maxColors, maxExactColors);
    chooser.AddPicture(rgb.data(), width, height, importance.empty() ? nullptr : importance.data());
    std::vector<TPaletteEntry> palette = chooser.Build();
    // With no palette chosen, the caller gets an empty bitmap with no size.
    if (palette.empty()) {
        return result;
    }
    TPaletteRefinement refinement(palette);
    refinement.AddPixels(rgb.data(), rgb.size() / 3, importance.empty() ? nullptr : importance.data());
    palette = refinement.Refined();
    // Indices are row-major, width bytes a row, matching the bitmap rows copied below.
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    TBestRemapper(palette, width).Remap(rgb.data(), height, indices.data());
    TDIBWriter writer(*result, CreatePalette(palette), height, width, TPixelFormat::pf8bit);
    for (int y = 0; y < height; ++y) {
        std::memcpy(writer.DIBRow(y), indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(width));
    }
    writer.CommitToBitmap();
    return result;
}
