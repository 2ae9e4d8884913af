#include "imaging/ScreensUnderFrames.h"

#include <cstring>

namespace {

constexpr int KeepDisposal = 1;

// Whether the loop starts at the first frame and that frame draws every pixel of the screen with
// its own colours and keeps them: then it changes every pixel in the first pass (drawn over
// nothing), whatever later passes show under it, and every pass goes on from the same screen. Such
// animations (video and screen recordings) need no later pass played.
bool LaterPassesJoinAtOnce(const Animation& animation)
{
    if (animation.LoopStartFrame() != 0 || animation.Frames.empty()) {
        return false;
    }
    const AnimationFrame& first = *animation.Frames.front();
    const TRect screen = Bounds(0, 0, animation.Width, animation.Height);
    if (first.IsBlank() || first.Disposal() > KeepDisposal || Intersection(first.Rect(), screen) != screen) {
        return false;
    }
    const size_t pixels = static_cast<size_t>(first.Width) * static_cast<size_t>(first.Height);
    return first.TransparentIndex() < 0 || std::memchr(first.Row(0), first.TransparentIndex(), pixels) == nullptr;
}

}  // namespace

void VisitScreensUnderFrames(const Animation& animation, const std::function<void(int, const ScreensUnder&)>& visit)
{
    const int count = animation.PlayedFrameCount();
    const bool keepsScene = animation.KeepsScene();
    PlaybackScene firstPass(animation.Width, animation.Height, keepsScene);
    // Later passes start from where the first one ends. Even an animation without a loop block is
    // treated as looping, since the editor may play it so.
    PlaybackScene laterPasses = firstPass;
    // Once both passes reach the same state they stay together: the later one need not be played.
    bool passesJoined = LaterPassesJoinAtOnce(animation);
    for (int i = 0; i < count && !passesJoined; ++i) {
        const AnimationFrame& frame = *animation.Frames[static_cast<size_t>(i)];
        laterPasses.Show(frame, animation.ColorsOf(frame));
    }
    const int loopStart = animation.LoopStartFrame();
    ScreensUnder under;
    for (int i = 0; i < count; ++i) {
        const AnimationFrame& frame = *animation.Frames[static_cast<size_t>(i)];
        const ColorList& colors = animation.ColorsOf(frame);
        const bool inLaterPasses = i >= loopStart && !passesJoined;
        under.clear();
        if (firstPass.Draws(frame)) {
            under.push_back(&firstPass.Scene());
        }
        if (inLaterPasses && laterPasses.Draws(frame)) {
            under.push_back(&laterPasses.Scene());
        }
        if (!under.empty()) {
            visit(i, under);
        }
        firstPass.Show(frame, colors);
        if (inLaterPasses) {
            laterPasses.Show(frame, colors);
            passesJoined = laterPasses.SameAs(firstPass);
        }
    }
}
