#include "imaging/ComposedScreens.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Screens kept at once: about the square root of the frame count in states and as many in the
// block, so that playing every screen backwards costs two plays of the animation.
int BlockSizeFor(int count)
{
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
}

}  // namespace

ComposedScreens::ComposedScreens(const Animation& animation)
    : animation_(animation), count_(animation.PlayedFrameCount()), blockSize_(BlockSizeFor(count_))
{
    blockStarts_.emplace_back(animation.Width, animation.Height, animation.KeepsScene());
}

const ScreenPixels& ComposedScreens::At(int frame)
{
    if (frame < 0 || frame >= count_) {
        throw std::out_of_range("ComposedScreens: no such frame");
    }
    const int block = frame / blockSize_;
    if (block != cachedBlock_) {
        PlayBlock(block);
    }
    return cached_[static_cast<size_t>(frame - block * blockSize_)];
}

void ComposedScreens::PlayBlock(int block)
{
    // States before later blocks are learnt by playing the blocks in front of them once.
    while (static_cast<int>(blockStarts_.size()) <= block) {
        const int known = static_cast<int>(blockStarts_.size()) - 1;
        PlaybackScene scene = blockStarts_.back();
        Play(known, scene, nullptr);
        blockStarts_.push_back(std::move(scene));
    }
    cachedBlock_ = -1;
    cached_.clear();
    const int first = block * blockSize_;
    const uint64_t screens = static_cast<uint64_t>(std::min(count_, first + blockSize_) - first);
    cachedClaim_ = MemoryClaim();
    cachedClaim_ = MemoryClaim(screens * PlaybackScene::ScreenBytes(animation_.Width, animation_.Height),
                               "Keeping " + std::to_string(screens) + " screens of " + std::to_string(animation_.Width) +
                                   " x " + std::to_string(animation_.Height) + " pixels");
    PlaybackScene scene = blockStarts_[static_cast<size_t>(block)];
    Play(block, scene, &cached_);
    cachedBlock_ = block;
    if (static_cast<int>(blockStarts_.size()) == block + 1) {
        blockStarts_.push_back(std::move(scene));
    }
}

void ComposedScreens::Play(int block, PlaybackScene& scene, std::vector<ScreenPixels>* screens) const
{
    for (int i = block * blockSize_; i < std::min(count_, (block + 1) * blockSize_); ++i) {
        const AnimationFrame& frame = *animation_.Frames[static_cast<size_t>(i)];
        const ScreenPixels& shown = scene.Show(frame, animation_.ColorsOf(frame));
        if (screens != nullptr) {
            screens->push_back(shown);
        }
    }
}
