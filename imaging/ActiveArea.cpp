/*
 * Finds where the played frames draw on the screen and, when that is less than the whole screen,
 * builds Local by cropping the animation to it. Each frame of Local is mapped back to the
 * animation's frame it came from. ToScreen uses that map to put frames an operation hands on
 * unchanged back to their originals, and moves new frames back by the area's corner.
 */
#include "imaging/ActiveArea.h"

#include "imaging/AnimationOperations.h"

namespace {

// The rectangles of the played frames on the screen, together; empty when none reaches it.
TRect DrawnArea(const Animation& animation)
{
    const TRect screen = Bounds(0, 0, animation.Width, animation.Height);
    TRect area;
    for (int i = 0; i < animation.PlayedFrameCount(); ++i) {
        // Clipped to the screen first, so a frame reaching past an edge never widens the area
        // beyond the screen.
        const TRect onScreen = Intersection(animation.Frames[static_cast<size_t>(i)]->Rect(), screen);
        if (!onScreen.IsEmpty()) {
            area = area.IsEmpty() ? onScreen : Union(area, onScreen);
        }
    }
    return area;
}

}  // namespace

ActiveArea::ActiveArea(const Animation& animation) : animation_(animation), local_(animation)
{
    const TRect screen = Bounds(0, 0, animation.Width, animation.Height);
    area_ = screen;
    if (screen.IsEmpty()) {
        return;
    }
    TRect drawn = DrawnArea(animation);
    if (drawn.IsEmpty()) {
        // Every screen shows nothing: one pixel of nothing stands for them all.
        drawn = Bounds(0, 0, 1, 1);
    }
    if (drawn == screen) {
        return;
    }
    area_ = drawn;
    // From here on area_ is smaller than the screen, so Local differs from the animation and needs
    // the map below.
    local_ = CropAnimation(animation, area_);
    // Frames never played stay as they are: cutting them would lose what a later edit may show.
    for (size_t i = static_cast<size_t>(animation.PlayedFrameCount()); i < animation.Frames.size(); ++i) {
        local_.Frames[i] = animation.Frames[i];
    }
    for (size_t i = 0; i < animation.Frames.size(); ++i) {
        // Keyed by Local's frame pointers, so ToScreen can tell a frame passed through unchanged
        // from one an operation made.
        originals_.emplace(local_.Frames[i].get(), animation.Frames[i]);
    }
}

Animation ActiveArea::ToScreen(const Animation& result) const
{
    // Area equals the screen: Local is the animation itself, so the result is already in screen
    // coordinates.
    if (area_ == Bounds(0, 0, animation_.Width, animation_.Height)) {
        return result;
    }
    // The same shared frames in the same order (pointer equality): nothing changed, so the
    // animation itself is returned.
    if (result.Frames == local_.Frames) {
        return animation_;
    }
    Animation onScreen = result;
    onScreen.Width = animation_.Width;
    onScreen.Height = animation_.Height;
    for (FramePtr& frame : onScreen.Frames) {
        const auto original = originals_.find(frame.get());
        if (original != originals_.end()) {
            frame = original->second;
        } else if (!frame->IsBlank()) {
            AnimationFrame moved = *frame;
            moved.Left += area_.Left;
            moved.Top += area_.Top;
            frame = std::make_shared<const AnimationFrame>(std::move(moved));
        }
    }
    return onScreen;
}

TRect ActiveArea::ToScreen(const TRect& local) const
{
    if (local.IsEmpty()) {
        return local;
    }
    return Bounds(local.Left + area_.Left, local.Top + area_.Top, local.Width(), local.Height());
}
