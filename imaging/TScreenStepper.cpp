#include "imaging/TScreenStepper.h"

#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"
#include "imaging/TGIFPainter.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"

#include <algorithm>

namespace {
// Every frame with its transparency, stepped by hand: no thread, no timing, no repeat.
constexpr TPlaybackOptions SteppedOptions = poUseTransparency | poPlayFrames;
// Disposal "restore to background": the frame's area goes back to what was there at the start.
constexpr int RestoreBackground = 2;
// Disposal "restore to previous": the frame after it is drawn over what was on screen before it.
constexpr int RestorePrevious = 3;
}  // namespace

TScreenStepper::TScreenStepper(TGIFImage& image, TCanvas& canvas)
    : image_(image),
      painter_(std::make_unique<TGIFPainter>(&image, &canvas, TRect{0, 0, image.Width(), image.Height()},
                                             SteppedOptions, nullptr))
{
}

TScreenStepper::TScreenStepper(TGIFImage& image, TCanvas& canvas, int shownFrame) : TScreenStepper(image, canvas)
{
    shown_ = shownFrame;
}

TScreenStepper::~TScreenStepper() = default;

bool TScreenStepper::CanResume(const TGIFImage& image)
{
    const TGIFImageList& frames = image.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        const int disposal = PlayedDisposal(*frames.FrameAt(i));
        if (disposal == RestoreBackground || disposal == RestorePrevious) {
            return false;
        }
    }
    return true;
}

bool TScreenStepper::StepTo(int index)
{
    const int last = std::min(index, image_.FrameList().ItemCount() - 1);
    if (last < shown_) {
        return false;
    }
    for (int i = FirstFrameToDraw(last); i <= last; ++i) {
        painter_->ShowFrame(i);
        shown_ = i;
    }
    return true;
}

TCanvas& TScreenStepper::ScreenUnderNext()
{
    // A player that meets those disposals composes apart from the screen, and keeps the scene
    // there; every other one composes on the screen itself.
    if (TBitmap* scene = painter_->SceneBuffer()) {
        return scene->Canvas();
    }
    return *painter_->TargetCanvas();
}

int TScreenStepper::FirstFrameToDraw(int index) const
{
    for (int i = index; i > shown_ + 1; --i) {
        if (HidesEarlierFrames(i)) {
            return i;
        }
    }
    return shown_ + 1;
}

// A frame hides what came before when it paints every pixel of the screen: it starts at the
// corner, reaches the far edges and has no transparent colour. Its disposal must not go back to
// what it covered (restore to previous: a later step draws over that), and a disposal players do
// not know leaves it undrawn.
bool TScreenStepper::HidesEarlierFrames(int index) const
{
    const TGIFSubImage& frame = *image_.FrameList().FrameAt(index);
    const int disposal = PlayedDisposal(frame);
    return !frame.IsBlank() && frame.FrameLeft() == 0 && frame.FrameTop() == 0 &&
           frame.FrameWidth() >= image_.Width() && frame.FrameHeight() >= image_.Height() &&
           TransparentIndexOf(frame) < 0 && disposal < RestorePrevious;
}
