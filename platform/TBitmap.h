#pragma once

#include "platform/TGraphic.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class TCanvas;

// Pixel formats by their classic ordinal: conversion code stores and compares these numbers
// (1 = 1 bit, 2 = 4 bits, 3 = 8 bits, 6 = 24 bits per pixel).
enum class TPixelFormat { pfDevice = 0, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// How the transparent colour of a bitmap is chosen: the colour of the bottom-left pixel, or a
// colour set by the program.
enum class TTransparentMode { tmAuto, tmFixed };

// Bits per pixel of a format (pfDevice is the 32-bit screen format); 0 for pfCustom.
int PixelFormatBits(TPixelFormat format);

// A raster picture, laid out as a device-independent bitmap: rows are addressed top-down (row 0
// is the top) and padded to a multiple of 4 bytes.
//  - 1-, 4- and 8-bit rows hold palette indices (1- and 4-bit rows packed, most significant bits
//    first) and the bitmap carries a palette listing their colours in index order; an index the
//    palette does not reach stands for black;
//  - 15- and 16-bit rows hold 5-5-5 and 5-6-5 pixels (little-endian words);
//  - 24-bit rows hold blue, green, red per pixel; 32-bit and device rows blue, green, red, unused.
// A new bitmap is white; switching the pixel format converts the pixels in place and keeps their
// colours (exactly when the target has room for them, otherwise the nearest palette colours).
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    const char* ClassName() const override { return "TBitmap"; }

    // From another bitmap (a copy with the same pixels, format, palette and transparency), from a
    // picture container, or from any other graphic that can render itself into a bitmap.
    void Assign(const TPersistent* source) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;

    bool GetEmpty() const override;
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    // Resizes, keeping the pixels that still fit at the top left; new areas are white.
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat format);
    int BitsPerPixel() const { return PixelFormatBits(pixelFormat_); }
    bool IsPaletted() const { return BitsPerPixel() <= 8; }

    // Address of row y (0 = top), valid until the size, format or pixels are replaced; raises
    // EInvalidGraphicOperation "Scan line index out of range" outside 0..Height-1.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    int BytesPerLine() const { return stride_; }

    // The palette of a 1-, 4- or 8-bit bitmap (kept across switches to true colour, so that
    // switching back restores the same indices). Setting it keeps the indices; nullptr gives a
    // paletted bitmap its default palette.
    HPALETTE GetPalette() override { return palette_; }
    HPALETTE Palette() const { return palette_; }
    void SetPalette(HPALETTE palette) override;

    // Colour of a pixel; clNone outside the bitmap. Setting takes the nearest palette colour on
    // paletted bitmaps and does nothing outside the bitmap.
    TColor PixelColor(int x, int y) const;
    void SetPixelColor(int x, int y, TColor color);

    // Transparency: when Transparent is set, drawing leaves the pixels of the transparent colour
    // out. The transparent colour is the bottom-left pixel's (tmAuto) or the one set (tmFixed).
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode mode);
    // A new 1-bit bitmap of the same size (palette black, white) whose pixels are 1 where this
    // bitmap has the given colour (the transparent colour by default).
    std::unique_ptr<TBitmap> CreateMask() const;
    std::unique_ptr<TBitmap> CreateMask(TColor color) const;

    TCanvas& Canvas();

    // BMP file form. Loading accepts 1-, 4-, 8-, 16-, 24- and 32-bit bitmaps (top-down or
    // bottom-up, uncompressed, RLE or with bit fields) and raises EInvalidGraphic
    // "Bitmap image is not valid" for anything it cannot read in full. An empty stream gives an
    // empty bitmap, and an empty bitmap saves as nothing. Saving writes the bitmap at its own depth.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void LoadFromBytes(const uint8_t* data, size_t size);

    // Conversions to and from Qt images; the bridge the editor and the picture loaders use.
    // ToImage gives a 32-bit RGB image; FromImage takes the format the image suggests
    // (1-bit, 8-bit with its colour table, 24-bit, or 32-bit for images with alpha).
    QImage ToImage() const;
    void FromImage(const QImage& image);

    // The pixels as a Qt image a painter can draw on, and the call that ends the painting:
    // canvases use these. 15-, 16-, 24- and 32-bit bitmaps are painted in place; paletted bitmaps
    // through a 32-bit copy whose colours go back to the nearest palette entries.
    QImage& BeginPaint();
    void EndPaint();

    // Guards against pictures whose header promises more pixels than memory holds: decoders
    // refuse larger sizes instead of trying to allocate them.
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;

private:
    void Allocate(int width, int height, TPixelFormat format);
    void FillWhite();
    // Every pixel as 0xAARRGGBB (alpha 255), row after row.
    std::vector<uint32_t> ToRgb() const;
    // Replaces the pixels by the colours given, in the current format.
    void FromRgb(const std::vector<uint32_t>& rgb);
    HPALETTE PaletteForColors(const std::vector<uint32_t>& rgb, int bits) const;
    int HighestIndexUsed() const;
    void CoverEveryIndexUsed();
    QImage WrapStorage();

    TPixelFormat pixelFormat_ = TPixelFormat::pfDevice;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::vector<uint8_t> bits_;
    HPALETTE palette_;
    TColor transparentColor_ = clDefault;
    TTransparentMode transparentMode_ = TTransparentMode::tmAuto;
    std::unique_ptr<TCanvas> canvas_;
    QImage paintImage_;
    std::vector<uint32_t> paintOriginal_;  // colours before painting, for paletted bitmaps
    int paintDepth_ = 0;
};
