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
// The string table is kept as a tree whose nodes list their children, so that the search can try
// every string the table holds that matches within the tolerance. It first follows the exact
// pixels (the string classic LZW would take), then looks for a longer inexact one within a fixed
// number of steps, so each string is at least as long as the exact one.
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
    void EmitClearCode() override;
    void EncodePixels() override;

private:
    // Children the search for one string may look at beyond the exact path: enough to find the
    // long strings, few enough that a noisy image does not take long.
    static constexpr int SearchBudget = 512;
    static constexpr int16_t NoNode = -1;
    static constexpr int CodeCount = 4096;

    struct TStringMatch {
        int Code = 0;
        int Length = 0;
    };
    TStringMatch ExactMatch(const std::vector<uint8_t>& input, size_t position);
    TStringMatch LongestMatch(const std::vector<uint8_t>& input, size_t position);
    void AddString(int prefix, uint8_t pixel);
    bool Similar(uint8_t stored, uint8_t wanted) const { return similar_[static_cast<size_t>(stored) << 8 | wanted] != 0; }

    // similar_[a * 256 + b]: index a may stand for index b.
    std::vector<uint8_t> similar_;
    // The string tree: a node's first child, its next sibling, and the pixel it adds to its parent.
    std::array<int16_t, CodeCount> firstChild_{};
    std::array<int16_t, CodeCount> nextSibling_{};
    std::array<uint8_t, CodeCount> suffix_{};
    std::vector<uint8_t> decoded_;
    // The pixels of the longest match found so far and of the path being searched.
    std::vector<uint8_t> bestPath_;
    std::vector<uint8_t> path_;
    // Per depth of the search, the next child still to try.
    std::vector<int16_t> nextChild_;
};
