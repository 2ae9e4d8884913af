#include "imaging/TFloydSteinbergDitherer.h"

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

uint8_t TFloydSteinbergDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b)
{
    const uint8_t wanted[3] = {red, green, blue};
    uint8_t corrected[3];
    for (int c = 0; c < 3; ++c) {
        Channel& channel = channels_[static_cast<size_t>(c)];
        // Integer division truncates toward zero, as the error arithmetic requires.
        const int32_t t = std::clamp<int32_t>(wanted[c] + (channel.cells[static_cast<size_t>(cursor_)] + channel.carry + 8) / 16, 0, 255);
        channel.carry = t;
        corrected[c] = static_cast<uint8_t>(t);
    }
    const uint8_t index = TDitherEngine::DitherPixel(corrected[0], corrected[1], corrected[2], r, g, b);
    const uint8_t chosen[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        Channel& channel = channels_[static_cast<size_t>(c)];
        const int32_t e = channel.carry - chosen[c];
        if (e != 0) {
            channel.cells[static_cast<size_t>(cursor_)] = channel.belowPrevious + 3 * e;
            channel.belowPrevious = channel.below + 5 * e;
            channel.below = e;
            channel.carry = 7 * e;
        } else {
            // Nothing to spread: the cell and the partial sums stay as they are.
            channel.carry = 0;
        }
    }
    cursor_ += scanDirection_;
    return index;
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
