#pragma once

#include "imaging/Animation.h"
#include "platform/Geometry.h"

#include <unordered_map>

// The part of the logical screen playback ever draws on: the frames' rectangles on the screen,
// together. Outside it every screen shows nothing, so operations that compose screens (order,
// duplicates, auto-crop) can work on that part alone: a few small frames on a huge screen then
// cost screens of the frames' size, not of the screen's.
//
// Local is the animation cut to the area, its played frames moved to the area's corner (and cut to
// the screen where they reach beyond it); the frames it never plays are the animation's own.
// ToScreen turns an operation's result on Local back into one on the whole screen.
class ActiveArea {
public:
    explicit ActiveArea(const Animation& animation);

    // Where the frames draw, in screen coordinates; the whole screen when nothing is gained by
    // working on a part of it.
    const TRect& Area() const { return area_; }
    const Animation& Local() const { return local_; }
    // result, made from Local by an operation, on the whole screen: frames of Local that it hands
    // on unchanged become the animation's own frames again (sharing stays), the others move back.
    Animation ToScreen(const Animation& result) const;
    // A rectangle of Local's screen on the whole screen.
    TRect ToScreen(const TRect& local) const;

private:
    const Animation& animation_;
    TRect area_;
    Animation local_;
    std::unordered_map<const AnimationFrame*, FramePtr> originals_;
};
