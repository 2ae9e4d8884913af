#include "imaging/TFloydSteinbergDitherer.h"

#include "imaging/TSlowColorLookup.h"

#include <algorithm>

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int rowWidth, TColorLookup& lookup) : TDitherEngine(rowWidth, lookup)
{
    for (Channel& channel : channels_) {
        channel.cells.assign(static_cast<size_t>(std::max(0, rowWidth) + 2), 0);
    }
}

std::unique_ptr<TDitherEngine> TFloydSteinbergDitherer::Create(int rowWidth, TColorLookup& lookup)
{
    return std::make_unique<TFloydSteinbergDitherer>(rowWidth, lookup);
}

namespace {

// The wanted channel value plus the error that reached this pixel, in sixteenths rounded (integer
// division truncates toward zero, as the error arithmetic requires), kept within 0..255.
inline int32_t Corrected(int32_t wanted, int32_t cell, int32_t carry)
{
    return std::clamp<int32_t>(wanted + (cell + carry + 8) / 16, 0, 255);
}

// Hands a pixel's error on: its 3/16 share settles into the cell below and behind, the 5/16 and
// 1/16 shares move along in the partial sums, 7/16 goes to the next pixel. With no error, the
// cell and the partial sums stay as they are.
inline void Spread(int32_t error, int32_t& cell, int32_t& carry, int32_t& below, int32_t& belowPrevious)
{
    if (error != 0) {
        cell = belowPrevious + 3 * error;
        belowPrevious = below + 5 * error;
        below = error;
    }
    carry = 7 * error;
}

} // namespace

uint8_t TFloydSteinbergDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b)
{
    const uint8_t wanted[3] = {red, green, blue};
    uint8_t corrected[3];
    for (size_t c = 0; c < 3; ++c) {
        Channel& channel = channels_[c];
        corrected[c] = static_cast<uint8_t>(Corrected(wanted[c], channel.cells[static_cast<size_t>(cursor_)], channel.carry));
    }
    const uint8_t index = TDitherEngine::DitherPixel(corrected[0], corrected[1], corrected[2], r, g, b);
    const uint8_t chosen[3] = {r, g, b};
    for (size_t c = 0; c < 3; ++c) {
        Channel& channel = channels_[c];
        Spread(corrected[c] - chosen[c], channel.cells[static_cast<size_t>(cursor_)], channel.carry, channel.below, channel.belowPrevious);
    }
    cursor_ += scanDirection_;
    return index;
}

void TFloydSteinbergDitherer::DitherRow(const uint8_t* bgrPixels, uint8_t* indices)
{
    if (auto* nearest = dynamic_cast<TSlowColorLookup*>(&lookup_)) {
        DitherRowWith(*nearest, bgrPixels, indices);
    } else {
        DitherRowWith(lookup_, bgrPixels, indices);
    }
    NextRow();
}

// DitherPixel for a whole row, with every register of the three channels held in a local of its
// own (arrays indexed by channel would live in memory, on the path from one pixel to the next).
template <class TLookup>
void TFloydSteinbergDitherer::DitherRowWith(TLookup& lookup, const uint8_t* bgrPixels, uint8_t* indices)
{
    const int step = scanDirection_;
    // The cursor runs a fixed distance ahead of the column, so the cells can be indexed by column.
    const int ahead = cursor_ - scanColumn_;
    int32_t* const cellR = channels_[0].cells.data() + ahead;
    int32_t* const cellG = channels_[1].cells.data() + ahead;
    int32_t* const cellB = channels_[2].cells.data() + ahead;
    int32_t carryR = channels_[0].carry, belowR = channels_[0].below, belowPreviousR = channels_[0].belowPrevious;
    int32_t carryG = channels_[1].carry, belowG = channels_[1].below, belowPreviousG = channels_[1].belowPrevious;
    int32_t carryB = channels_[2].carry, belowB = channels_[2].below, belowPreviousB = channels_[2].belowPrevious;
    int x = scanColumn_;
    for (; x >= 0 && x < rowWidth_; x += step) {
        const uint8_t* pixel = bgrPixels + 3 * x;
        const int32_t red = Corrected(pixel[2], cellR[x], carryR);
        const int32_t green = Corrected(pixel[1], cellG[x], carryG);
        const int32_t blue = Corrected(pixel[0], cellB[x], carryB);
        uint8_t r = 0, g = 0, b = 0;
        indices[x] = lookup.LookupColor(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue), r, g, b);
        Spread(red - r, cellR[x], carryR, belowR, belowPreviousR);
        Spread(green - g, cellG[x], carryG, belowG, belowPreviousG);
        Spread(blue - b, cellB[x], carryB, belowB, belowPreviousB);
    }
    channels_[0].carry = carryR, channels_[0].below = belowR, channels_[0].belowPrevious = belowPreviousR;
    channels_[1].carry = carryG, channels_[1].below = belowG, channels_[1].belowPrevious = belowPreviousG;
    channels_[2].carry = carryB, channels_[2].below = belowB, channels_[2].belowPrevious = belowPreviousB;
    scanColumn_ = x;
    cursor_ = x + ahead;
}

void TFloydSteinbergDitherer::NextRow()
{
    for (Channel& channel : channels_) {
        channel.cells[static_cast<size_t>(cursor_)] = channel.belowPrevious;
        channel.carry = 0;
        channel.below = 0;
        channel.belowPrevious = 0;
    }
    TDitherEngine::NextRow();
    cursor_ = scanDirection_ > 0 ? 0 : rowWidth_ + 1;
}
