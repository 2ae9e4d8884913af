#pragma once

#include "platform/AnimatedPictureReader.h"
#include "platform/MemoryClaim.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The screens of an animated PNG, read by this program (Debian's libpng knows no APNG): every
// frame of the acTL/fcTL/fdAT chunks inflated, unfiltered and drawn onto the canvas as its blend
// and dispose operations say. Grey, RGB, palette (with tRNS), grey with alpha and RGBA pictures
// of 1 to 16 bits are read (16 bits keep their high byte), interlaced (Adam7) or not. Every
// chunk's CRC is checked, every frame must lie inside the canvas and inflate to exactly its size;
// anything else fails with EInvalidGraphic saying what is wrong.
class TApngReader final : public TAnimatedPictureReader {
public:
    TApngReader(const uint8_t* data, size_t size);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int FrameCount() const override { return static_cast<int>(frames_.size()); }
    int PlayCount() const override { return playCount_; }
    int64_t LengthMilliseconds() const override;
    bool Next(const uint32_t*& screen, int64_t& endMilliseconds) override;

    // True when the bytes are a PNG whose acTL chunk comes before its image data: an animation.
    static bool IsAnimated(const uint8_t* data, size_t size);

    // One fcTL chunk with the image data that follows it.
    struct TFrame {
        int Width = 0;
        int Height = 0;
        int Left = 0;
        int Top = 0;
        int DelayNumerator = 0;
        int DelayDenominator = 0;
        int Dispose = 0;
        int Blend = 0;
        std::vector<const uint8_t*> Pieces;  // its compressed data, in order
        std::vector<size_t> PieceSizes;
    };

private:
    void ReadChunks(const uint8_t* data, size_t size);
    std::vector<uint32_t> Decode(const TFrame& frame) const;
    std::vector<uint8_t> Inflate(const TFrame& frame, size_t expected) const;
    // The pixel at x of an unfiltered row, as 0xAARRGGBB.
    uint32_t PixelOf(const uint8_t* line, int x) const;

    int width_ = 0;
    int height_ = 0;
    int bitDepth_ = 0;
    int colourType_ = 0;
    bool interlaced_ = false;
    int playCount_ = 0;
    std::vector<uint32_t> palette_;  // 0xAARRGGBB
    bool hasTransparentColour_ = false;
    uint16_t transparentGrey_ = 0;
    uint16_t transparentRgb_[3] = {};
    std::vector<TFrame> frames_;
    size_t next_ = 0;
    double endSeconds_ = 0;
    MemoryClaim claim_;
    std::vector<uint32_t> canvas_;
    std::vector<uint32_t> shown_;
};
