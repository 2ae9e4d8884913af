#include "imaging/TScreenStepper.h"

#include "gif/TGIFImage.h"
#include "imaging/TGIFPainter.h"
#include "platform/TCanvas.h"

#include <algorithm>

namespace {
// Every frame with its transparency, stepped by hand: no thread, no timing, no repeat.
constexpr TPlaybackOptions SteppedOptions = poUseTransparency | poPlayFrames;
}  // namespace

TScreenStepper::TScreenStepper(TGIFImage& image, TCanvas& canvas)
    : image_(image),
      painter_(std::make_unique<TGIFPainter>(&image, &canvas, TRect{0, 0, image.Width(), image.Height()},
                                             SteppedOptions, nullptr))
{
}

TScreenStepper::~TScreenStepper() = default;

bool TScreenStepper::StepTo(int index)
{
    const int last = std::min(index, image_.FrameList().ItemCount() - 1);
    if (last < shown_) {
        return false;
    }
    for (int i = shown_ + 1; i <= last; ++i) {
        painter_->ShowFrame(i);
        shown_ = i;
    }
    return true;
}
