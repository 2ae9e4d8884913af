#include "imaging/BestEncoderMemory.h"

#include "imaging/TBestAnimationEncoder.h"
#include "platform/MemoryBudget.h"

#include <algorithm>

namespace BestEncoderMemory {

namespace {

// The rest of the budget goes to the pictures read ahead, the frames made and the optimiser.
constexpr uint64_t SceneShare = 4;

}  // namespace

size_t SceneCap()
{
    const uint64_t budget = MemoryBudget::Bytes();
    const uint64_t free = budget - std::min(MemoryBudget::HeldBytes(), budget);
    return static_cast<size_t>(std::min<uint64_t>(free / SceneShare, TBestAnimationEncoder::MaxSceneBytes));
}

uint64_t HeldBytes(size_t sceneCap, uint64_t pictureBytes)
{
    // A picture larger than the cap makes a scene of its own.
    return std::max<uint64_t>(sceneCap, pictureBytes) + WorkingPictures * pictureBytes;
}

}  // namespace BestEncoderMemory
