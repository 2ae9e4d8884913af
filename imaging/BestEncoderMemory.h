#pragma once

#include <cstddef>
#include <cstdint>

// The memory the best reduction's animation encoder (TBestAnimationEncoder) holds, so that whoever
// feeds it can keep to the memory budget: the scenes' pictures, up to a cap, and the working
// copies of the scene putting in its frames and of the next one choosing its palette meanwhile
// (denoised colours, the colours last mapped, the indices shown, the marks of what changed: about
// WorkingPictures pictures' worth of red, green and blue bytes).
namespace BestEncoderMemory {

constexpr uint64_t WorkingPictures = 8;

// The cap on the scenes' pictures for a new encoder: a quarter of the budget left now, at most the
// encoder's own cap.
size_t SceneCap();
// What an encoder with that cap holds at most for pictures of pictureBytes (3 bytes a pixel).
uint64_t HeldBytes(size_t sceneCap, uint64_t pictureBytes);

}  // namespace BestEncoderMemory
