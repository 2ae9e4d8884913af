/*
 * Corrects each pixel by the error gathered in its cell, lets the base engine pick an entry, and
 * spreads the difference through SpreadError; NextRow recycles the finished row.
 */
#include "imaging/T5by3Ditherer.h"

#include <algorithm>

T5by3Ditherer::T5by3Ditherer(int rowWidth, TColorLookup& lookup, int kernelDivisor)
    : TDitherEngine(rowWidth, lookup), kernelDivisor_(kernelDivisor)
{
    for (Channel& channel : channels_) {
        for (size_t i = 0; i < 3; ++i) {
            // Two guard cells at each end; a negative width keeps only these.
            channel.storage[i].assign(static_cast<size_t>(std::max(0, rowWidth) + 4), 0);
            channel.rows[i] = &channel.storage[i];
        }
    }
}

uint8_t T5by3Ditherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b)
{
    const uint8_t wanted[3] = {red, green, blue};
    uint8_t corrected[3];
    // Rounds to nearest: with divisor 16, a stored error of 8 adds 1.
    const int32_t rounding = kernelDivisor_ / 2;
    for (int c = 0; c < 3; ++c) {
        const std::vector<int32_t>& row0 = *channels_[static_cast<size_t>(c)].rows[0];
        // Integer division truncates toward zero, as the error arithmetic requires.
        const int32_t t = std::clamp<int32_t>(wanted[c] + (row0[static_cast<size_t>(cursor_)] + rounding) / kernelDivisor_, 0, 255);
        corrected[c] = static_cast<uint8_t>(t);
    }
    const uint8_t index = TDitherEngine::DitherPixel(corrected[0], corrected[1], corrected[2], r, g, b);
    const uint8_t chosen[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        // Error is measured from the corrected colour, so clamped-away excess is dropped.
        const int32_t e = corrected[c] - chosen[c];
        if (e != 0) {
            Channel& channel = channels_[static_cast<size_t>(c)];
            SpreadError(channel.rows[0]->data(), channel.rows[1]->data(), channel.rows[2]->data(), cursor_, scanDirection_, e);
        }
    }
    cursor_ += scanDirection_;
    return index;
}

void T5by3Ditherer::NextRow()
{
    for (Channel& channel : channels_) {
        // Cleared before it becomes the furthest row, which must start empty.
        std::fill(channel.rows[0]->begin(), channel.rows[0]->end(), 0);
        std::vector<int32_t>* finished = channel.rows[0];
        channel.rows[0] = channel.rows[1];
        channel.rows[1] = channel.rows[2];
        channel.rows[2] = finished;
    }
    TDitherEngine::NextRow();
    // Set after the base NextRow, using the new row's direction: cell 2 is column 0, cell rowWidth
    // + 1 the last column.
    cursor_ = scanDirection_ > 0 ? 2 : rowWidth_ + 1;
}
