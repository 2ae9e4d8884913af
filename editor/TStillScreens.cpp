/*
 * Composes the logical screen up to a frame with a TScreenStepper over a checkerboard. It reuses
 * the stepper while it can walk forward, and otherwise restarts from the nearest kept key screen
 * or a blank screen. The constructor sizes the key-screen table from the memory budget. ScreenAt
 * and the idle FillKeyScreens both fill it through KeepKeyScreen, which copies only into an empty
 * slot. screen_ and stepper_ carry over between ScreenAt calls, the stepper's shown frame
 * describing screen_.
 */
#include "editor/TStillScreens.h"

#include "gif/TGIFImage.h"
#include "imaging/TScreenStepper.h"
#include "platform/Checkerboard.h"
#include "platform/TBitmap.h"

#include <algorithm>

namespace {

// A screen's bytes as TBitmap keeps a 24-bit picture: rows of 3 bytes a pixel, padded to 4.
size_t ScreenBytes(const TGIFImage& image)
{
    // Rows are rounded up to a multiple of 4 bytes: a width of 5 gives 15 bytes, padded to 16.
    const size_t row = (static_cast<size_t>(image.Width()) * 3 + 3) / 4 * 4;
    return row * static_cast<size_t>(image.Height());
}

}  // namespace

TStillScreens::TStillScreens(TGIFImage& image, TColor first, TColor second, size_t memoryBudget)
    : image_(image), first_(first), second_(second)
{
    screen_ = std::make_unique<TBitmap>();
    StartScreen(*screen_);
    const int frames = image_.FrameList().ItemCount();
    // At least 1, so an image with no pixels cannot divide by zero.
    const size_t screenBytes = std::max<size_t>(ScreenBytes(image_), 1);
    const size_t affordable = memoryBudget / screenBytes;
    // Key screens need more than one frame, room for at least one screen, and a stepper that can
    // resume from a kept screen.
    if (frames > 1 && affordable > 0 && TScreenStepper::CanResume(image_)) {
        // Evenly spread over the animation: as many as the budget holds, at most one a frame.
        const size_t interval = (static_cast<size_t>(frames) + affordable - 1) / affordable;
        keyInterval_ = static_cast<int>(std::max<size_t>(interval, 1));
        // 100 frames with room for 30 screens give an interval of 4 and 99 / 4 + 1 = 25 slots, for
        // frames 0, 4, ..., 96.
        keys_.resize(static_cast<size_t>((frames - 1) / keyInterval_ + 1));
    }
}

TStillScreens::~TStillScreens() = default;

void TStillScreens::StartScreen(TBitmap& screen) const
{
    screen.SetPixelFormat(TPixelFormat::pf24bit);
    screen.SetSize(image_.Width(), image_.Height());
    FillCheckerboard(screen.Canvas(), TRect{0, 0, screen.Width(), screen.Height()}, first_, second_);
}

int TStillScreens::NearestKey(int index) const
{
    if (keyInterval_ == 0) {
        return -1;
    }
    // Starts at the slot for index, capped at the last slot, and walks back to the first one kept.
    for (int k = std::min(index / keyInterval_, static_cast<int>(keys_.size()) - 1); k >= 0; --k) {
        if (keys_[static_cast<size_t>(k)]) {
            return k;
        }
    }
    return -1;
}

void TStillScreens::KeepKeyScreen(int frame, const TBitmap& screen)
{
    // Only frames on the interval have a slot, and a filled slot keeps its first screen.
    if (keyInterval_ == 0 || frame % keyInterval_ != 0) {
        return;
    }
    std::unique_ptr<TBitmap>& key = keys_[static_cast<size_t>(frame / keyInterval_)];
    if (!key) {
        key = std::make_unique<TBitmap>();
        key->Assign(&screen);
    }
}

const TBitmap& TStillScreens::ScreenAt(int index)
{
    // Indices past the last frame are clamped to it; a negative one, as with no frames, gives the
    // blank checkerboard and drops the stepper.
    index = std::min(index, image_.FrameList().ItemCount() - 1);
    if (index < 0) {
        StartScreen(*screen_);
        stepper_.reset();
        stepSpan_ = 0;
        return *screen_;
    }
    const int shown = stepper_ ? stepper_->ShownFrame() : -1;
    const int key = NearestKey(index);
    const int keyFrame = key * keyInterval_;
    // From the screen shown when it is on the way, unless a key screen is nearer.
    const bool goOn = stepper_ && shown <= index && (key < 0 || keyFrame <= shown);
    if (!goOn) {
        if (key >= 0) {
            screen_->Assign(keys_[static_cast<size_t>(key)].get());
            stepper_ = std::make_unique<TScreenStepper>(image_, screen_->Canvas(), keyFrame);
        } else {
            StartScreen(*screen_);
            stepper_ = std::make_unique<TScreenStepper>(image_, screen_->Canvas());
        }
    }
    stepSpan_ = index - stepper_->ShownFrame();
    // Key screens on the way are kept, so that the way back is short too.
    if (keyInterval_ > 0) {
        // Only empty slots within two intervals of index are composed: from 0 to 13 with interval
        // 4, frames 8 and 12 qualify (13 - 8 = 5 < 8) but 4 does not.
        for (int k = stepper_->ShownFrame() / keyInterval_ + 1; k * keyInterval_ < index; ++k) {
            if (!keys_[static_cast<size_t>(k)] && index - k * keyInterval_ < 2 * keyInterval_) {
                stepper_->StepTo(k * keyInterval_);
                KeepKeyScreen(k * keyInterval_, *screen_);
            }
        }
    }
    stepper_->StepTo(index);
    // Index itself is kept when it falls on the interval.
    KeepKeyScreen(index, *screen_);
    return *screen_;
}

bool TStillScreens::FillKeyScreens(int frames)
{
    if (keyInterval_ == 0) {
        return false;
    }
    // The fill composes on its own screen and stepper, leaving the screen ScreenAt returned
    // untouched, and picks up where the last call stopped.
    if (!fillStepper_) {
        fillScreen_ = std::make_unique<TBitmap>();
        StartScreen(*fillScreen_);
        fillStepper_ = std::make_unique<TScreenStepper>(image_, fillScreen_->Canvas());
    }
    const int lastKeyFrame = (static_cast<int>(keys_.size()) - 1) * keyInterval_;
    for (int n = 0; n < frames && fillStepper_->ShownFrame() < lastKeyFrame; ++n) {
        const int next = fillStepper_->ShownFrame() + 1;
        // A key screen kept already lets the fill jump to it.
        if (next % keyInterval_ == 0 && keys_[static_cast<size_t>(next / keyInterval_)]) {
            // Jumping to a kept key screen costs one copy and counts as one of the steps.
            fillScreen_->Assign(keys_[static_cast<size_t>(next / keyInterval_)].get());
            fillStepper_ = std::make_unique<TScreenStepper>(image_, fillScreen_->Canvas(), next);
            continue;
        }
        fillStepper_->StepTo(next);
        KeepKeyScreen(next, *fillScreen_);
    }
    // True while key frames remain; at the end the fill's screen and stepper are freed, so a later
    // call starts over at frame 0 and jumps through the kept keys.
    if (fillStepper_->ShownFrame() < lastKeyFrame) {
        return true;
    }
    fillStepper_.reset();
    fillScreen_.reset();
    return false;
}
