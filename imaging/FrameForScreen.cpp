/*
 * Builds the frame that turns the screen base shows into screen. ScreenChange finds the area to
 * cover (changed pixels plus mustCover) and which pixels may stay transparent. CountColors counts
 * the colours drawn there, and the frame uses the shared global table when it holds them all and
 * has a spare entry for transparency. Otherwise the frame gets its own table of the most used
 * colours, with approximation. ShownArea reuses ScreenChange without a base to find where a screen
 * shows anything.
 */
#include "imaging/FrameForScreen.h"

#include "imaging/ScreenArea.h"
#include "platform/PaletteSearch.h"

#include <algorithm>
#include <unordered_map>

namespace {

// A GIF colour table has at most 256 entries, and every index must fit a byte.
constexpr size_t TableLimit = 256;

using ColorIndex = std::unordered_map<uint32_t, uint8_t>;

// The area a frame covers and which of its pixels it leaves transparent.
class ScreenChange {
public:
    // screen and base are kept by reference and must outlive the object; both hold width × height
    // screen words, row by row.
    ScreenChange(const ScreenPixels& screen, const ScreenPixels* base, int width, int height, const TRect& mustCover)
        : screen_(screen), base_(base), width_(width)
    {
        // mustCover is clipped to the screen before joining the changed area, so coverage demanded
        // off-screen is dropped.
        area_ = Union(ChangedArea(height), Intersection(mustCover, Bounds(0, 0, width, height)));
        // When nothing changes, a single transparent pixel keeps the frame's time.
        if (area_.IsEmpty()) {
            area_ = Bounds(0, 0, 1, 1);
        }
    }

    const TRect& Area() const { return area_; }
    // The colour the frame draws at (x, y) of the screen, NothingShown where it leaves the pixel.
    uint32_t Drawn(int x, int y, bool keepUnchanged) const
    {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
        // The one pixel kept for a frame that changes nothing lies off a screen without pixels.
        if (x >= width_ || at >= screen_.size()) {
            return NothingShown;
        }
        const uint32_t wanted = screen_[at];
        // Without a base, Before is NothingShown, so only pixels that show nothing are left
        // transparent.
        return keepUnchanged && wanted == Before(at) ? NothingShown : wanted;
    }

private:
    // With no base, any pixel that shows something counts as changed.
    uint32_t Before(size_t at) const { return base_ != nullptr ? (*base_)[at] : NothingShown; }

    TRect ChangedArea(int height) const
    {
        return AreaWhere(width_, height, [this](size_t at) { return screen_[at] != Before(at); });
    }

    const ScreenPixels& screen_;
    const ScreenPixels* base_;
    int width_;
    TRect area_;
};

// The colours drawn, most used first, and whether some pixel is left transparent.
struct DrawnColors {
    // Each colour paired with its pixel count.
    std::vector<std::pair<uint32_t, size_t>> ByUse;
    bool LeavesPixels = false;
};

DrawnColors CountColors(const ScreenChange& change, bool keepUnchanged)
{
    std::unordered_map<uint32_t, size_t> counts;
    DrawnColors result;
    const TRect& area = change.Area();
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const uint32_t color = change.Drawn(x, y, keepUnchanged);
            if (color == NothingShown) {
                result.LeavesPixels = true;
            } else {
                ++counts[color];
            }
        }
    }
    result.ByUse.assign(counts.begin(), counts.end());
    std::sort(result.ByUse.begin(), result.ByUse.end(), [](const auto& a, const auto& b) {
        // Ties in count are ordered by colour value, so equal inputs always give the same table.
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return result;
}

bool Fits(const DrawnColors& colors)
{
    // 255 colours plus transparency fit, but 256 colours plus transparency do not.
    return colors.ByUse.size() + (colors.LeavesPixels ? 1 : 0) <= TableLimit;
}

TGIFColor GifColor(uint32_t color)
{
    // Red is taken from bits 16–23, green from 8–15 and blue from the low byte.
    return TGIFColor{static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)};
}

std::vector<TPaletteEntry> PaletteOf(const ColorList& table)
{
    std::vector<TPaletteEntry> entries;
    entries.reserve(table.size());
    for (const TGIFColor& c : table) {
        entries.push_back(TPaletteEntry{c.Red, c.Green, c.Blue, 0});
    }
    return entries;
}

// Each colour's index in the global table and the index left for transparency (-1 when none is
// needed); false when the table cannot do.
bool IndexInGlobal(const DrawnColors& colors, const ColorList& global, ColorIndex& index, int& transparent)
{
    ColorIndex first;
    // Walking backwards leaves the lowest index for a colour the table holds twice.
    for (size_t i = global.size(); i-- > 0;) {
        first[ScreenColor(global[i])] = static_cast<uint8_t>(i);
    }
    std::vector<bool> used(global.size(), false);
    for (const auto& [color, count] : colors.ByUse) {
        const auto found = first.find(color);
        if (found == first.end()) {
            return false;
        }
        index[color] = found->second;
        // used marks entries the frame draws with; the first unmarked entry can then serve as
        // transparent.
        used[found->second] = true;
    }
    transparent = -1;
    if (colors.LeavesPixels) {
        const auto unused = std::find(used.begin(), used.end(), false);
        if (unused == used.end()) {
            return false;
        }
        transparent = static_cast<int>(unused - used.begin());
    }
    return true;
}

// A table of the colours, most used first; colours beyond its room take the nearest kept one.
ColorList IndexInOwnTable(const DrawnColors& colors, ColorIndex& index, int& transparent, bool& approximated)
{
    // One entry is held back for transparency when some pixel is left.
    const size_t room = colors.LeavesPixels ? TableLimit - 1 : TableLimit;
    const size_t kept = std::min(room, colors.ByUse.size());
    ColorList table;
    for (size_t i = 0; i < kept; ++i) {
        index[colors.ByUse[i].first] = static_cast<uint8_t>(i);
        table.push_back(GifColor(colors.ByUse[i].first));
    }
    // For example, 300 colours with transparency keep 255, and the other 45 are mapped to their
    // nearest kept colour.
    approximated = colors.ByUse.size() > kept;
    if (approximated) {
        TPaletteSearch search(PaletteOf(table));
        for (size_t i = kept; i < colors.ByUse.size(); ++i) {
            const TGIFColor color = GifColor(colors.ByUse[i].first);
            index[colors.ByUse[i].first] = static_cast<uint8_t>(search.Nearest(color.Red, color.Green, color.Blue));
        }
    }
    transparent = -1;
    if (colors.LeavesPixels) {
        // Transparency takes the last entry.
        transparent = static_cast<int>(table.size());
        table.push_back(TGIFColor{});
    }
    return table;
}

}  // namespace

AnimationFrame FrameForScreen(const ScreenPixels& screen, const ScreenPixels* base, int width, int height,
                              const TRect& mustCover, const SharedColors& global, bool* approximated)
{
    const ScreenChange change(screen, base, width, height, mustCover);
    // Leaving unchanged pixels transparent costs a table entry; drawing them may save it.
    bool keepUnchanged = true;
    DrawnColors colors = CountColors(change, keepUnchanged);
    // Without a base, Drawn gives the same colours whether or not unchanged pixels are kept, so
    // only a frame with a base is recounted.
    if (!Fits(colors) && base != nullptr) {
        DrawnColors drawingAll = CountColors(change, false);
        if (Fits(drawingAll)) {
            keepUnchanged = false;
            colors = std::move(drawingAll);
        }
    }
    ColorIndex index;
    int transparent = -1;
    bool lossy = false;
    AnimationFrame frame;
    // A partly filled index from a failed global lookup is discarded before the own table refills
    // it.
    if (!global || !IndexInGlobal(colors, *global, index, transparent)) {
        index.clear();
        frame.LocalColors = std::make_shared<const ColorList>(IndexInOwnTable(colors, index, transparent, lossy));
    }
    if (approximated != nullptr) {
        *approximated = lossy;
    }
    const TRect& area = change.Area();
    auto pixels = std::make_shared<std::vector<uint8_t>>();
    pixels->reserve(static_cast<size_t>(area.Width()) * static_cast<size_t>(area.Height()));
    uint32_t lastColor = NothingShown;
    // The cached colour starts as NothingShown, so a leading transparent pixel reuses this index;
    // such a pixel exists only when transparent is at least 0.
    uint8_t lastIndex = static_cast<uint8_t>(std::max(transparent, 0));
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const uint32_t color = change.Drawn(x, y, keepUnchanged);
            if (color != lastColor) {
                lastColor = color;
                // Every drawn colour was counted with the same keepUnchanged setting, so it
                // already has an entry in index.
                lastIndex = color == NothingShown ? static_cast<uint8_t>(transparent) : index[color];
            }
            pixels->push_back(lastIndex);
        }
    }
    frame.Left = area.Left;
    frame.Top = area.Top;
    frame.Width = area.Width();
    frame.Height = area.Height();
    frame.Pixels = std::move(pixels);
    frame = frame.WithDisposal(1);
    if (transparent >= 0) {
        frame = frame.WithTransparentIndex(transparent);
    }
    return frame;
}

TRect ShownArea(const ScreenPixels& screen, int width, int height)
{
    // With an empty mustCover, the area is just where the screen shows something.
    const ScreenChange change(screen, nullptr, width, height, TRect{});
    const TRect& area = change.Area();
    // A screen showing nothing yields the single pixel of a frame that draws nothing.
    return area == Bounds(0, 0, 1, 1) && screen[0] == NothingShown ? TRect{} : area;
}
