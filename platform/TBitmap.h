#pragma once

#include "platform/TGraphic.h"

#include <QImage>

#include <cstdint>
#include <memory>

class TCanvas;

// Pixel formats by their classic ordinal: conversion code stores and compares these numbers
// (1 = 1 bit, 2 = 4 bits, 3 = 8 bits, 6 = 24 bits per pixel).
enum class TPixelFormat { pfDevice = 0, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// A raster picture. Rows are addressed top-down (row 0 is the top). 1-, 4- and 8-bit bitmaps hold
// palette indices (1- and 4-bit rows are packed, most significant bits first) and carry a palette;
// 24-bit rows hold blue, green, red per pixel; device bitmaps hold 32-bit pixels. A new bitmap is
// white; switching the pixel format converts the pixels and keeps their colours.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    const char* ClassName() const override { return "TBitmap"; }

    void Assign(const TPersistent* source) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;

    bool GetEmpty() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat format);

    // Address of row y (0 = top); valid until the size, format or pixels are replaced.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    int BytesPerLine() const;

    HPALETTE GetPalette() override { return palette_; }
    void SetPalette(HPALETTE palette) override;

    TCanvas& Canvas();

    // BMP file form.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // Conversions to and from Qt images; the bridge the editor and the picture loaders use.
    QImage ToImage() const;
    void FromImage(const QImage& image);

    // The pixels as a 32-bit image the canvas can paint on; the canvas calls SyncFromPaintImage
    // when it is done so that paletted bitmaps take the painted colours back.
    QImage& PaintImage();
    void SyncFromPaintImage();

private:
    void Reallocate(int width, int height, TPixelFormat format);
    QImage::Format StorageFormat() const;

    TPixelFormat pixelFormat_ = TPixelFormat::pfDevice;
    QImage storage_;          // pixels in the storage format of pixelFormat_
    std::vector<uint8_t> packed4_;  // 4-bit rows, packed; used only when pixelFormat_ is pf4bit
    int width_ = 0;
    int height_ = 0;
    HPALETTE palette_;
    std::unique_ptr<TCanvas> canvas_;
    QImage paintImage_;       // 32-bit working copy while a canvas paints on a paletted bitmap
};
