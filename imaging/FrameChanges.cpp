#include "imaging/FrameChanges.h"

#include <algorithm>
#include <array>

namespace {

// Where the frame's rectangle lies on the screen, in screen coordinates; empty when off it.
TRect OnScreen(const AnimationFrame& frame, int screenWidth, int screenHeight)
{
    const TRect area = Intersection(frame.Rect(), Bounds(0, 0, screenWidth, screenHeight));
    return area.IsEmpty() ? TRect{} : area;
}

// The screen word each index draws; the transparent index draws NothingShown, which no colour is.
std::array<uint32_t, 256> DrawnColors(const AnimationFrame& frame, const ColorList& colors)
{
    std::array<uint32_t, 256> lookup;
    // An index its table does not reach draws black, as the painter does.
    lookup.fill(OpaqueAlpha);
    for (size_t i = 0; i < std::min<size_t>(colors.size(), lookup.size()); ++i) {
        lookup[i] = ScreenColor(colors[i]);
    }
    if (frame.TransparentIndex() >= 0) {
        lookup[static_cast<size_t>(frame.TransparentIndex())] = NothingShown;
    }
    return lookup;
}

// What each screen shows at offset when they all show the same, else NothingShown.
uint32_t SameUnderEach(const ScreensUnder& under, size_t offset)
{
    const uint32_t first = under.empty() ? NothingShown : (*under.front())[offset];
    for (const ScreenPixels* screen : under) {
        if ((*screen)[offset] != first) {
            return NothingShown;
        }
    }
    return first;
}

}  // namespace

FrameChanges ChangesOf(const AnimationFrame& frame, const ColorList& colors, const ScreensUnder& under,
                       int screenWidth, int screenHeight)
{
    FrameChanges changes;
    changes.Changed.assign(static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height), 0);
    changes.Under.assign(changes.Changed.size(), NothingShown);
    const TRect area = OnScreen(frame, screenWidth, screenHeight);
    const std::array<uint32_t, 256> lookup = DrawnColors(frame, colors);
    for (int y = area.Top; y < area.Bottom; ++y) {
        const int frameY = y - frame.Top;
        const uint8_t* pixels = frame.Row(frameY);
        uint8_t* changed = changes.Changed.data() + static_cast<size_t>(frameY) * static_cast<size_t>(frame.Width);
        uint32_t* below = changes.Under.data() + static_cast<size_t>(frameY) * static_cast<size_t>(frame.Width);
        const size_t screenRow = static_cast<size_t>(y) * static_cast<size_t>(screenWidth);
        int first = area.Right;
        int last = area.Left - 1;
        if (under.size() == 1) {
            // One screen under the frame (every pass after the first plays as the first): the
            // same comparison without going through the list.
            const uint32_t* screen = under.front()->data() + screenRow;
            // What is under the frame is the screen itself: copied a row at a time.
            std::copy(screen + area.Left, screen + area.Right, below + (area.Left - frame.Left));
            // The flag in a local: stored through the frame's changes it would be written again
            // for every repeated pixel.
            bool repeats = false;
            for (int x = area.Left; x < area.Right; ++x) {
                const int frameX = x - frame.Left;
                const uint32_t color = lookup[pixels[frameX]];
                if (color == NothingShown) {
                    continue;
                }
                if (screen[x] == color) {
                    repeats = true;
                    continue;
                }
                changed[frameX] = 1;
                first = std::min(first, x);
                last = x;
            }
            changes.RepeatsSomething = changes.RepeatsSomething || repeats;
        } else {
            for (int x = area.Left; x < area.Right; ++x) {
                const int frameX = x - frame.Left;
                const uint32_t color = lookup[pixels[frameX]];
                below[frameX] = SameUnderEach(under, screenRow + static_cast<size_t>(x));
                if (color == NothingShown) {
                    continue;
                }
                bool differs = false;
                for (const ScreenPixels* screen : under) {
                    differs = differs || (*screen)[screenRow + static_cast<size_t>(x)] != color;
                }
                if (!differs) {
                    changes.RepeatsSomething = true;
                    continue;
                }
                changed[frameX] = 1;
                first = std::min(first, x);
                last = x;
            }
        }
        if (last >= first) {
            changes.Area = Union(changes.Area, TRect{first - frame.Left, frameY, last + 1 - frame.Left, frameY + 1});
        }
    }
    return changes;
}

TRect ShownUnder(const AnimationFrame& frame, const ScreensUnder& under, int screenWidth, int screenHeight)
{
    const TRect area = OnScreen(frame, screenWidth, screenHeight);
    TRect shown;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const size_t screenRow = static_cast<size_t>(y) * static_cast<size_t>(screenWidth);
        for (const ScreenPixels* screen : under) {
            const uint32_t* row = screen->data() + screenRow;
            const uint32_t* first = std::find_if(row + area.Left, row + area.Right, [](uint32_t p) { return p != NothingShown; });
            if (first == row + area.Right) {
                continue;
            }
            const uint32_t* last = std::find_if(std::make_reverse_iterator(row + area.Right),
                                                std::make_reverse_iterator(first),
                                                [](uint32_t p) { return p != NothingShown; })
                                       .base();
            const int left = static_cast<int>(first - row) - frame.Left;
            const int right = static_cast<int>(last - row) - frame.Left;
            shown = Union(shown, TRect{left, y - frame.Top, right, y - frame.Top + 1});
        }
    }
    return shown;
}
