#include "platform/Checkerboard.h"

#include "platform/TCanvas.h"

#include <algorithm>

namespace {

// How far the partner colour moves each channel: enough to see, not enough to distract.
constexpr int PartnerStep = 40;
// Above this average brightness a colour counts as light.
constexpr int LightThreshold = 128;

}  // namespace

void FillCheckerboard(TCanvas& canvas, const TRect& area, TColor first, TColor second)
{
    canvas.Brush.Style = TBrushStyle::bsSolid;
    for (int top = area.Top; top < area.Bottom; top += CheckerboardCell) {
        for (int left = area.Left; left < area.Right; left += CheckerboardCell) {
            const bool odd = (((left - area.Left) + (top - area.Top)) / CheckerboardCell) % 2 != 0;
            canvas.Brush.Color = odd ? second : first;
            canvas.FillRect(TRect{left, top, std::min(left + CheckerboardCell, area.Right),
                                  std::min(top + CheckerboardCell, area.Bottom)});
        }
    }
}

TColor CheckerboardPartner(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    const int r = GetRValue(rgb);
    const int g = GetGValue(rgb);
    const int b = GetBValue(rgb);
    const int step = (r + g + b) / 3 >= LightThreshold ? -PartnerStep : PartnerStep;
    auto moved = [step](int channel) { return static_cast<uint8_t>(std::clamp(channel + step, 0, 255)); };
    return RGBColor(moved(r), moved(g), moved(b));
}
