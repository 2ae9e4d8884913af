#pragma once

#include "imaging/TDitherEngine.h"

#include <array>
#include <vector>

// Floyd-Steinberg error diffusion in sixteenths: 7/16 of a pixel's error goes to the next pixel,
// 3/16, 5/16 and 1/16 to the three pixels below (mirrored on right-to-left rows).
//
// Errors are kept per channel in integer units of 1/16: one array of RowWidth + 2 cells carries
// the shares for the next row (cell x on left-to-right rows, x + 2 on right-to-left rows, so one
// guard cell at each end takes what flows past the row ends), and three registers per channel
// carry the share for the next pixel (Carry) and the two partial sums on their way into the cells
// (Below, BelowPrevious).
class TFloydSteinbergDitherer : public TDitherEngine {
public:
    TFloydSteinbergDitherer(int rowWidth, TColorLookup& lookup);
    static std::unique_ptr<TDitherEngine> Create(int rowWidth, TColorLookup& lookup);

    uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) override;
    void NextRow() override;
    void DitherRow(const uint8_t* bgrPixels, uint8_t* indices) override;
    void SkipPixel() override
    {
        TDitherEngine::SkipPixel();
        cursor_ += scanDirection_;
    }

    // The error cells of one channel (0 red, 1 green, 2 blue), for tests and tools.
    const std::vector<int32_t>& ErrorCells(int channel) const { return channels_[static_cast<size_t>(channel)].cells; }

private:
    // The row loop for one kind of lookup: with the exact class known, its lookup is inlined.
    template <class TLookup>
    void DitherRowWith(TLookup& lookup, const uint8_t* bgrPixels, uint8_t* indices);

    struct Channel {
        std::vector<int32_t> cells;
        int32_t carry = 0;
        int32_t below = 0;
        int32_t belowPrevious = 0;
    };
    std::array<Channel, 3> channels_;
    int cursor_ = 0;  // the same cell index for all three channels
};
