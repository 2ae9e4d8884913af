#pragma once

#include "platform/Color.h"

#include <cstddef>
#include <memory>
#include <vector>

class TBitmap;
class TGIFImage;
class TScreenStepper;

// The still picture's screens: the logical screen as a player shows it while a frame is on
// screen, over a checkerboard that stands for "nothing here".
//
// Walking on to a later frame draws only the frames in between. Going back would compose from the
// first frame again; instead, screens composed at every few frames (key screens) are kept, as many
// as the memory budget holds, and the walk starts from the nearest one before the frame asked
// for. Key screens are composed in slices while the editor is idle (FillKeyScreens), so that a
// jump back right after opening is as quick as the others. Animations whose frames bring back an
// earlier picture (disposal to background or to the previous screen) cannot go on from a kept
// screen; they keep no key screens and compose as before.
//
// It must not outlive the image nor see it change: a change of the document drops it.
class TStillScreens {
public:
    TStillScreens(TGIFImage& image, TColor first, TColor second, size_t memoryBudget);
    ~TStillScreens();
    TStillScreens(const TStillScreens&) = delete;
    TStillScreens& operator=(const TStillScreens&) = delete;

    // The screen with the frames up to index composed: at most the last frame, none below 0.
    const TBitmap& ScreenAt(int index);
    // Composes up to frames frames towards the key screens not yet kept; false once every key
    // screen is kept (or none can be).
    bool FillKeyScreens(int frames);

    // The screen as far as it got: after an error, what was drawn before the frame that failed.
    const TBitmap& Screen() const { return *screen_; }
    TColor Background() const { return first_; }
    // Frames between two key screens; 0 when none are kept.
    int KeyInterval() const { return keyInterval_; }
    // How many frames the last ScreenAt went through from the screen it started on (those that a
    // later frame hides are skipped, so it may have drawn fewer).
    int LastStepSpan() const { return stepSpan_; }

private:
    void StartScreen(TBitmap& screen) const;
    // The nearest key screen at or before index, -1 when there is none.
    int NearestKey(int index) const;
    void KeepKeyScreen(int frame, const TBitmap& screen);

    TGIFImage& image_;
    TColor first_;
    TColor second_;
    int keyInterval_ = 0;
    int stepSpan_ = 0;
    std::unique_ptr<TBitmap> screen_;
    std::unique_ptr<TScreenStepper> stepper_;
    // Key screen k holds the screen with frames up to k * keyInterval_ composed.
    std::vector<std::unique_ptr<TBitmap>> keys_;
    // The idle composition that fills the key screens, and how far it got.
    std::unique_ptr<TBitmap> fillScreen_;
    std::unique_ptr<TScreenStepper> fillStepper_;
};
