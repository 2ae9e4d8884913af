#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A frame's image data block (minimum code size, sub-blocks, terminator) coded ahead of saving, by
// a pass that had to code the pixels anyway to choose between ways to store them: the save writes
// these bytes instead of coding the same pixels again (TGIFSubImage::KeepImageData).
//
// The bytes depend on the pixels and on how they are coded: minimum code size, frame size, row
// order. The buffer coded is held, not copied: the frame compares it with its own by identity, and
// drops what it kept before its first write to the pixels, so the same buffer means the same
// values.
class TKeptImageData {
public:
    using TPixels = std::shared_ptr<const std::vector<uint8_t>>;

    // The block TLZWEncoder writes for `pixels` (width × height, rows from the top) with roots of
    // bitsPerPixel bits, or nullptr once it would take more than byteLimit bytes.
    static std::shared_ptr<const TKeptImageData> Code(const TPixels& pixels, int width, int height, int bitsPerPixel,
                                                      bool interlaced, int64_t byteLimit);

    // Code for each of several images of width × height, rows from the top, with no limit: those
    // in row order coded side by side (TLZWEncoder::CountImagesBytes), which takes less time than
    // one after another. bitsPerPixel holds each image's.
    static std::vector<std::shared_ptr<const TKeptImageData>> CodeSideBySide(const std::vector<TPixels>& pixels,
                                                                             const std::vector<int>& bitsPerPixel,
                                                                             int width, int height, bool interlaced);

    // Whether these are the bytes the writer makes of `pixels` with the same settings, where a
    // pixel at or above `limit` (outside the colour count) would have stopped it.
    bool CodedFrom(const TPixels& pixels, int width, int height, int bitsPerPixel, bool interlaced, int limit) const;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }

private:
    // Holds the block coded from pixels.
    static std::shared_ptr<const TKeptImageData> Kept(const TPixels& pixels, int width, int height, int bitsPerPixel,
                                                      bool interlaced, const std::vector<uint8_t>& block);

    TPixels pixels_;
    int width_ = 0;
    int height_ = 0;
    // As the coder takes it: never below 2, which the format cannot describe.
    int minCodeSize_ = 0;
    bool interlaced_ = false;
    int highestPixel_ = 0;
    std::vector<uint8_t> bytes_;
};
