#pragma once

#include <memory>

class TCanvas;
class TGIFImage;
class TGIFPainter;

// The logical screen as a player shows it while a frame is on screen, drawn on a canvas the caller
// keeps: frames 0 to the frame in turn, each after the disposal of the one before it, with their
// transparency. Where no frame has drawn, and where a frame's disposal restored the background,
// the canvas keeps what it held when the stepper was made, so the caller decides what "nothing
// here" looks like. The canvas covers the screen from (0, 0). Runs on the calling thread without
// timing.
//
// The stepper remembers where it stopped: going on to a later frame draws only the frames in
// between, so walking through a long animation frame by frame costs one frame a step. Frames that
// a later one hides completely are not drawn at all: a video's frames each fill the screen, and
// showing the last of hundreds draws one. It must not outlive the image or the canvas, nor see the
// image change.
class TScreenStepper {
public:
    TScreenStepper(TGIFImage& image, TCanvas& canvas);
    // Goes on from a screen composed earlier: the canvas holds the screen as it was with frames up
    // to shownFrame drawn. Only for images that CanResume.
    TScreenStepper(TGIFImage& image, TCanvas& canvas, int shownFrame);
    ~TScreenStepper();
    TScreenStepper(const TScreenStepper&) = delete;
    TScreenStepper& operator=(const TScreenStepper&) = delete;

    // Draws the frames after the last one drawn up to index (at most the last frame). False,
    // drawing nothing, when index lies before the frame already drawn: that needs a new stepper.
    bool StepTo(int index);
    // The last frame drawn; -1 before the first step.
    int ShownFrame() const { return shown_; }
    // The screen the next frame is drawn over: what the frames drawn so far leave after their
    // disposal. The canvas shows the last of them as it is while on screen, which differs where
    // that frame's disposal clears its area or brings back the picture before it.
    TCanvas& ScreenUnderNext();

    // Whether the screen a stepper composed is all it needs to go on from: no frame's disposal
    // brings back an earlier picture (the background or the screen before it), which a player
    // keeps apart from the screen.
    static bool CanResume(const TGIFImage& image);

private:
    // The first frame that must be drawn to show index: the last one that hides every frame before
    // it, else the one after the frame shown.
    int FirstFrameToDraw(int index) const;
    bool HidesEarlierFrames(int index) const;

    TGIFImage& image_;
    std::unique_ptr<TGIFPainter> painter_;
    int shown_ = -1;
};
