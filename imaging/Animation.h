#pragma once

#include "imaging/AnimationFrame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TGIFImage;

// A state of an animated GIF as the whole-animation operations see it: the logical screen, the
// global colour table and the frames, each held through a shared pointer. Copying an Animation
// copies pointers only, and the operations hand on every frame they do not change, so an undo
// history can keep many states for the cost of what changed between them.
struct Animation {
    int Width = 0;
    int Height = 0;
    SharedColors GlobalColors;  // none when the screen has no global table
    bool GlobalSorted = false;
    uint8_t BackgroundIndex = 0;
    uint8_t AspectRatio = 0;
    // Extension blocks in front of the first frame's (in stream form), other than its graphic
    // control block: the looping block and the comment every writer puts there. They belong to
    // the animation, not to whichever frame comes first.
    SharedBytes HeadExtensions;
    bool HeadStartsLoop = false;
    std::vector<FramePtr> Frames;

    // The animation a document holds (its frames, screen and global table).
    static Animation FromDocument(const TGIFImage& document);
    // Makes document hold this animation in place of its frames, screen and global table; its
    // settings (reduction, playback) stay as they are.
    void CopyToDocument(TGIFImage& document) const;

    // The colours frame's pixels index: its own table, else the global one (empty when neither).
    const ColorList& ColorsOf(const AnimationFrame& frame) const;
    // Frames playback shows: those before the first frame without an image, where it stops.
    int PlayedFrameCount() const;
    // Hundredths of a second one pass of the played frames takes; 64 bits, since tens of thousands
    // of frames at the longest delay add up to more than an int holds.
    int64_t PlayingTime() const;
    // Played frames a second on average over one pass (0 for an animation that takes no time).
    double FramesPerSecond() const;
    // The frame later passes start from: the one whose blocks loop, 0 when none does.
    int LoopStartFrame() const;
    // Whether some frame makes playback keep a scene (disposal 2 or 3), which also leaves frames
    // of disposal 4 to 7 undrawn.
    bool KeepsScene() const;
};

// Bytes of pixels and colour tables that `after` holds and `before` does not share: what keeping
// `after` beside `before` costs.
size_t AddedBytes(const Animation& before, const Animation& after);
