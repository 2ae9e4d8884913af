#pragma once

#include "imaging/AnimationFrame.h"
#include "platform/MemoryClaim.h"

#include <cstdint>
#include <vector>

// Screens as playback shows them: one 0xAARRGGBB word per pixel, rows from the top, with
// NothingShown where no frame has drawn (or where disposal gave the background back).
using ScreenPixels = std::vector<uint32_t>;
constexpr uint32_t NothingShown = 0;
constexpr uint32_t OpaqueAlpha = 0xFF000000u;

inline uint32_t ScreenColor(const TGIFColor& c)
{
    return OpaqueAlpha | (static_cast<uint32_t>(c.Red) << 16) | (static_cast<uint32_t>(c.Green) << 8) | c.Blue;
}

// Plays frames one after another onto a logical screen exactly as the painter does, and tells
// what is on screen while each frame stays:
//   - a frame draws its pixels other than the transparent index; an index its table does not
//     reach draws black;
//   - when some frame of the animation has disposal 2 or 3 the painter keeps a scene: frames of
//     disposal 0 and 1 draw into it; 2 draws into it and afterwards gives its rectangle back to
//     the background; 3 draws over it without changing it (after a frame of 4 to 7, not at all);
//     4 to 7 are not drawn;
//   - otherwise every frame draws onto the screen and stays.
// A copy is a snapshot of the playback, from which play can go on. A file declares the screen's
// size, so the screens a scene holds claim their memory from the budget before they are made
// (EOutOfMemory when it cannot take them).
class PlaybackScene {
public:
    PlaybackScene(int width, int height, bool keepsScene);

    // Plays frame, whose pixels index colors; returns the screen shown while it stays.
    const ScreenPixels& Show(const AnimationFrame& frame, const std::vector<TGIFColor>& colors);
    // What is on screen now.
    const ScreenPixels& Shown() const { return shownIsScene_ ? scene_ : shown_; }
    // What the next frame of disposal 0 to 2 is drawn over.
    const ScreenPixels& Scene() const { return scene_; }
    // Whether frame, played next, draws its pixels (onto the scene, or over a copy of it): with
    // a scene kept, disposal 4 to 7 are not drawn, nor is 3 right after one of them.
    bool Draws(const AnimationFrame& frame) const;
    // Whether playing on from here and from other shows the same for the same frames.
    bool SameAs(const PlaybackScene& other) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The bytes of one screen of width × height pixels.
    static uint64_t ScreenBytes(int width, int height);

private:
    void Draw(const AnimationFrame& frame, const std::vector<TGIFColor>& colors, ScreenPixels& onto) const;
    void ClearArea(const AnimationFrame& frame, ScreenPixels& screen) const;
    // The part of the screen the frame covers; empty when it lies outside.
    TRect OnScreen(const AnimationFrame& frame) const;
    void ShowCopyOf(const ScreenPixels& screen);

    int width_;
    int height_;
    bool keepsScene_;
    MemoryClaim claim_;  // before the screens: claimed before they are made, also in copies
    ScreenPixels scene_;
    ScreenPixels shown_;
    bool shownIsScene_ = true;
    int previousDisposal_ = 1;
};
