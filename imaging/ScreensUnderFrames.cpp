#include "imaging/ScreensUnderFrames.h"

void VisitScreensUnderFrames(const Animation& animation, const std::function<void(int, const ScreensUnder&)>& visit)
{
    const int count = animation.PlayedFrameCount();
    const bool keepsScene = animation.KeepsScene();
    PlaybackScene firstPass(animation.Width, animation.Height, keepsScene);
    // Later passes start from where the first one ends. Even an animation without a loop block is
    // treated as looping, since the editor may play it so.
    PlaybackScene laterPasses = firstPass;
    for (int i = 0; i < count; ++i) {
        const AnimationFrame& frame = *animation.Frames[static_cast<size_t>(i)];
        laterPasses.Show(frame, animation.ColorsOf(frame));
    }
    const int loopStart = animation.LoopStartFrame();
    // Once both passes reach the same state they stay together: the later one need not be played.
    bool passesJoined = false;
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
