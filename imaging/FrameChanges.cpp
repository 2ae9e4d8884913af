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

// Pixels of a frame without a transparent index are first compared a block at a time: a block
// whose every pixel draws what the screen shows (most of a screen recording) is passed over in one
// test without a branch per pixel.
constexpr int BlockPixels = 16;

// Whether each of `count` pixels draws what `screen` shows in its place.
bool DrawsWhatIsShown(const std::array<uint32_t, 256>& lookup, const uint8_t* pixels, const uint32_t* screen, int count)
{
    uint32_t differences = 0;
    for (int i = 0; i < count; ++i) {
        differences |= lookup[pixels[i]] ^ screen[i];
    }
    return differences == 0;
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

// What the screens under the frame show at each of its pixels (FrameChanges::Under). A frame
// wholly on one screen takes that screen's rows as they are, without filling the vector first.
std::vector<uint32_t> UnderOf(const AnimationFrame& frame, const TRect& area, const ScreensUnder& under,
                              int screenWidth)
{
    const size_t count = static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height);
    std::vector<uint32_t> below;
    if (under.size() == 1 && area == frame.Rect()) {
        below.reserve(count);
        for (int y = area.Top; y < area.Bottom; ++y) {
            const uint32_t* row = under.front()->data() + static_cast<size_t>(y) * static_cast<size_t>(screenWidth);
            below.insert(below.end(), row + area.Left, row + area.Right);
        }
        return below;
    }
    below.assign(count, NothingShown);
    for (int y = area.Top; y < area.Bottom; ++y) {
        uint32_t* frameRow = below.data() + static_cast<size_t>(y - frame.Top) * static_cast<size_t>(frame.Width);
        const size_t screenRow = static_cast<size_t>(y) * static_cast<size_t>(screenWidth);
        if (under.size() == 1) {
            std::copy_n(under.front()->data() + screenRow + area.Left, area.Width(),
                        frameRow + (area.Left - frame.Left));
            continue;
        }
        for (int x = area.Left; x < area.Right; ++x) {
            frameRow[x - frame.Left] = SameUnderEach(under, screenRow + static_cast<size_t>(x));
        }
    }
    return below;
}

}  // namespace

FrameChanges ChangesOf(const AnimationFrame& frame, const ColorList& colors, const ScreensUnder& under,
                       int screenWidth, int screenHeight)
{
    FrameChanges changes;
    changes.Changed.assign(static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height), 0);
    const TRect area = OnScreen(frame, screenWidth, screenHeight);
    changes.Under = UnderOf(frame, area, under, screenWidth);
    const std::array<uint32_t, 256> lookup = DrawnColors(frame, colors);
    const bool opaque = frame.TransparentIndex() < 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const int frameY = y - frame.Top;
        const uint8_t* pixels = frame.Row(frameY);
        uint8_t* changed = changes.Changed.data() + static_cast<size_t>(frameY) * static_cast<size_t>(frame.Width);
        const size_t screenRow = static_cast<size_t>(y) * static_cast<size_t>(screenWidth);
        int first = area.Right;
        int last = area.Left - 1;
        if (under.size() == 1) {
            // One screen under the frame (every pass after the first plays as the first): the
            // same comparison without going through the list.
            const uint32_t* screen = under.front()->data() + screenRow;
            // The flag in a local: stored through the frame's changes it would be written again
            // for every repeated pixel.
            bool repeats = false;
            for (int x = area.Left; x < area.Right;) {
                const int blockEnd = std::min(x + BlockPixels, area.Right);
                if (opaque && DrawsWhatIsShown(lookup, pixels + (x - frame.Left), screen + x, blockEnd - x)) {
                    repeats = true;
                    x = blockEnd;
                    continue;
                }
                for (; x < blockEnd; ++x) {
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
            }
            changes.RepeatsSomething = changes.RepeatsSomething || repeats;
        } else {
            for (int x = area.Left; x < area.Right; ++x) {
                const int frameX = x - frame.Left;
                const uint32_t color = lookup[pixels[frameX]];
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
