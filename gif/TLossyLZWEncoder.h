#pragma once

#include "gif/TLZWEncoder.h"

#include <array>
#include <cstdint>
#include <vector>

struct TGIFColor;

// LZW that may continue a string with a colour close to the pixel's own instead of the pixel's
// exact one (as gifsicle's --lossy does): longer strings, fewer codes, a smaller image. Each
// string still starts with its exact first pixel, and a substitute is never further than the
// tolerance from the colour it stands for. One index can be kept exact (the transparent one): it
// neither stands for nor is replaced by another.
//
// Among the strings the table holds that match within the tolerance, the search takes the longest
// it finds within a fixed number of table look-ups, trying nearer colours first; the exact match
// comes first of all, so each string is at least as long as the exact one.
//
// After EncodeImage, DecodedPixels holds what a decoder makes of the image (rows from the top):
// what the frame shows from now on.
class TLossyLZWEncoder final : public TLZWEncoder {
public:
    // colors: the table the pixels index, count entries; tolerance: see TQualityTolerance (red,
    // green, blue levels); exactIndex: the index to keep exact, or -1.
    TLossyLZWEncoder(const TGIFColor* colors, int count, int tolerance, int exactIndex);
    ~TLossyLZWEncoder() override;

    const std::vector<uint8_t>& DecodedPixels() const { return decoded_; }

protected:
    void EncodePixels() override;

private:
    // Nearer substitutes are tried first and only this many per index: more rarely find a longer
    // string and cost look-ups.
    static constexpr size_t MaxSubstitutes = 8;
    // Look-ups the search for one string may make.
    static constexpr int SearchBudget = 64;

    struct TStringMatch {
        int Code = 0;
        int Length = 0;
    };
    TStringMatch LongestMatch(const std::vector<uint8_t>& input, size_t position);

    // For each index, the indices that may stand for it, itself first.
    std::array<std::vector<uint8_t>, 256> substitutes_;
    std::vector<uint8_t> decoded_;
    // The pixels of the longest match found so far and of the path being searched.
    std::vector<uint8_t> bestPath_;
    std::vector<uint8_t> path_;
};
