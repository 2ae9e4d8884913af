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
    scanColumn_ = scanDirection_ > 0 ? 0 : rowWidth_ - 1;
}
