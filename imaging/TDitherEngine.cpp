/*
 * Nearest-colour engine: each pixel takes the lookup's colour and moves the column one step, and
 * NextRow reverses direction so rows run serpentine.
 */
#include "imaging/TDitherEngine.h"

#include "imaging/TColorLookup.h"

TDitherEngine::TDitherEngine(int rowWidth, TColorLookup& lookup) : lookup_(lookup), rowWidth_(rowWidth) {}

std::unique_ptr<TDitherEngine> TDitherEngine::Create(int rowWidth, TColorLookup& lookup)
{
    return std::make_unique<TDitherEngine>(rowWidth, lookup);
}

uint8_t TDitherEngine::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b)
{
    const uint8_t index = lookup_.LookupColor(red, green, blue, r, g, b);
    scanColumn_ += scanDirection_;
    return index;
}

void TDitherEngine::NextRow()
{
    scanDirection_ = -scanDirection_;
    // Width 4: a left-to-right row leaves the column at 4, so the next row starts at 3 and ends at
    // -1, where DitherRow's loop stops.
    scanColumn_ = scanDirection_ > 0 ? 0 : rowWidth_ - 1;
}

void TDitherEngine::DitherRow(const uint8_t* bgrPixels, uint8_t* indices)
{
    uint8_t r = 0, g = 0, b = 0;
    for (int x = scanColumn_; x >= 0 && x < rowWidth_; x = scanColumn_) {
        const uint8_t* pixel = bgrPixels + 3 * x;
        indices[x] = DitherPixel(pixel[2], pixel[1], pixel[0], r, g, b);
    }
    NextRow();
}
