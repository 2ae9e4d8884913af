#include "imaging/ScreenAtFrame.h"

#include "gif/TGIFImage.h"
#include "imaging/TGIFPainter.h"
#include "platform/TCanvas.h"

#include <algorithm>

namespace {
// Every frame with its transparency, stepped by hand: no thread, no timing, no repeat.
constexpr TPlaybackOptions SteppedOptions = poUseTransparency | poPlayFrames;
}  // namespace

void DrawScreenAtFrame(TGIFImage& image, int index, TCanvas& canvas)
{
    const int last = std::min(index, image.FrameList().ItemCount() - 1);
    if (last < 0) {
        return;
    }
    TGIFPainter painter(&image, &canvas, TRect{0, 0, image.Width(), image.Height()}, SteppedOptions, nullptr);
    for (int i = 0; i <= last; ++i) {
        painter.ShowFrame(i);
    }
}
