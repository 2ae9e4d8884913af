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
// The search first follows the exact pixels (the string classic LZW would take), then goes depth
// first through the strings the table holds that match within the tolerance, asking the table for
// each colour that may stand for the next pixel, within a fixed number of look-ups; so each string
// is at least as long as the exact one.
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
    void EmitClearCode() override;

private:
    // Look-ups the search for one string may make beyond the exact path: enough to find the long
    // strings, few enough that a noisy image does not take long.
    static constexpr int SearchBudget = 512;

    struct TStringMatch {
        int Code = 0;
        int Length = 0;
        // Whether some pixel of the string stands in for another (bestPath_ then holds them).
        bool Substituted = false;
    };
    // The exact string at position, and in searchable whether a pixel after its first, or the
    // pixel after it, has a stand-in: only then can the search find another string.
    TStringMatch ExactMatch(const std::vector<uint8_t>& input, size_t position, bool& searchable);
    TStringMatch LongestMatch(const std::vector<uint8_t>& input, size_t position);
    void AddString(int prefix, uint8_t pixel);
    static uint32_t StringKey(int prefix, uint8_t pixel) { return static_cast<uint32_t>(prefix) << 8 | pixel; }

    // standIns_[b]: b, then every other index that may stand for it; hasStandIns_[b]: whether
    // there is any other (asked once per pixel, so a byte to read rather than a vector's size).
    std::array<std::vector<uint8_t>, 256> standIns_;
    std::array<uint8_t, 256> hasStandIns_{};
    std::vector<uint8_t> decoded_;
    // The pixels of the longest substituted match found so far and of the path being searched.
    std::vector<uint8_t> bestPath_;
    std::vector<uint8_t> path_;
    // Per depth of the search, the string's code and the next stand-in still to try.
    std::vector<int> nodes_;
    std::vector<size_t> nextStandIn_;
    // Per code: 1 once the table holds a string that extends it. The search skips the look-ups
    // below a string nothing extends, counting them as made: the same strings are found.
    std::array<uint8_t, CodeCount> extended_{};
};
