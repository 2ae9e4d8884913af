#pragma once

#include "imaging/Animation.h"
#include "imaging/PlaybackScene.h"

#include <vector>

// The screen shown while each frame of an animation stays (in its first pass), in any order.
// Keeping every screen of a long animation would take far more memory than its frames, so only
// the playback state at the start of every block of frames is kept, with the screens of the block
// last asked for; a screen of another block is played again from the state before it.
class ComposedScreens {
public:
    // The animation must outlive this object.
    explicit ComposedScreens(const Animation& animation);

    // Frames that have a screen: those playback shows.
    int Count() const { return count_; }
    const ScreenPixels& At(int frame);

private:
    void PlayBlock(int block);
    // Plays the frames of block onto scene, adding the screen of each to screens when given.
    void Play(int block, PlaybackScene& scene, std::vector<ScreenPixels>* screens) const;

    const Animation& animation_;
    int count_;
    int blockSize_;
    std::vector<PlaybackScene> blockStarts_;  // the state before frame block × blockSize_
    int cachedBlock_ = -1;
    MemoryClaim cachedClaim_;  // the screens of a block, claimed before they are made
    std::vector<ScreenPixels> cached_;
};
