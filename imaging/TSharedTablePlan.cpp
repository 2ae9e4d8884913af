/*
 * Gives each frame the sorted, repeat-free list of colours it shows, then adds frames one at a
 * time, in the order FramesByTable gives, to one growing sorted colour set. A frame whose colours
 * would overflow the room left is skipped and keeps its own table, and later frames can still
 * join. So the set and the transparency flag only ever grow.
 */
#include "imaging/TSharedTablePlan.h"

#include "gif/PixelValues.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"
#include "imaging/FramesByTable.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr size_t TableSize = 256;

uint32_t ColorKey(const TGIFColor& c)
{
    // Red goes in the low byte, then green, then blue, so (1, 2, 3) packs to 0x030201. Equal
    // colours give equal keys, which lets sort, unique and set_union compare whole colours.
    return static_cast<uint32_t>(c.Red) | (static_cast<uint32_t>(c.Green) << 8) | (static_cast<uint32_t>(c.Blue) << 16);
}

// The colours a frame puts on screen, sorted and without repeats, and whether some of its pixels
// are transparent. Values past the end of its table count as entry 0, which is what merging the
// tables turns them into.
struct ShownColors {
    std::vector<uint32_t> Colors;
    bool Transparent = false;
};

ShownColors ColorsShownBy(const TGIFSubImage& frame)
{
    ShownColors shown;
    const TGIFColorMap& table = frame.ActiveTable();
    const TPixelValueCounts counts = CountPixelValues(frame.PixelBuffer(), frame.PixelBufferSize());
    const int transparent = TransparentIndexOf(frame);
    // Counts has one slot per possible byte value, so every pixel value is looked at.
    for (int value = 0; value < static_cast<int>(TableSize); ++value) {
        if (counts[static_cast<size_t>(value)] == 0) {
            continue;
        }
        if (value == transparent) {
            shown.Transparent = true;
        } else if (table.EntryCount() > 0) {
            shown.Colors.push_back(ColorKey(table.Entries()[value < table.EntryCount() ? value : 0]));
        }
    }
    std::sort(shown.Colors.begin(), shown.Colors.end());
    shown.Colors.erase(std::unique(shown.Colors.begin(), shown.Colors.end()), shown.Colors.end());
    return shown;
}

}  // namespace

TSharedTablePlan::TSharedTablePlan(TGIFImage& image)
{
    bool transparentEntry = false;
    std::vector<uint32_t> joined;
    for (const std::vector<TGIFSubImage*>& group : FramesByTable(image)) {
        for (TGIFSubImage* frame : group) {
            const ShownColors shown = ColorsShownBy(*frame);
            joined.clear();
            // Both ranges are sorted and free of repeats, so the union is too, and its size is the
            // number of distinct colours after joining.
            std::set_union(colors_.begin(), colors_.end(), shown.Colors.begin(), shown.Colors.end(),
                           std::back_inserter(joined));
            const bool needsTransparentEntry = transparentEntry || shown.Transparent;
            // Example: 250 colours taken and a frame that brings 6 new ones and transparent pixels
            // needs 256 > 255, so it is skipped and colours_ and transparentEntry stay as they
            // were.
            if (joined.size() > TableSize - (needsTransparentEntry ? 1 : 0)) {
                continue;
            }
            // Swapping keeps colours_ sorted for the next union and reuses the old buffer as
            // scratch.
            colors_.swap(joined);
            transparentEntry = needsTransparentEntry;
            shared_.insert(frame);
        }
    }
}
