// The frame passes crop every frame to what it changes on the composed screen and make the pixels
// that repeat the screen transparent, whatever its colour table: full tables of 256 colours
// included, where no free entry is left for transparency.

#include "gif/TGIFGlobalColorMap.h"
#include "imaging/FrameFacts.h"
#include "imaging/OptimizeFlags.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/imaging/PlayedScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace optfix;

constexpr TOptimizeFlags AllPasses = ofSortTables | ofMergeUnchanged | ofCropTransparent;
constexpr int Side = 32;
constexpr int FullTable = 256;

// 256 distinct colours; `tint` makes tables that share none.
std::vector<TColor> DistinctColors(int tint)
{
    std::vector<TColor> colors;
    for (int i = 0; i < FullTable; ++i) {
        colors.push_back(RGBColor(i, (i * 7 + tint) % 256, tint));
    }
    return colors;
}

// Side × Side pixels of noise that draws every index of a full table.
std::vector<uint8_t> NoiseOverEveryIndex(uint32_t seed)
{
    std::vector<uint8_t> pixels(Side * Side);
    for (size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = static_cast<uint8_t>(i < FullTable ? i : seed >> 24);
    }
    return pixels;
}

TGIFSubImage& FrameOf(TGIFImage& doc, int i)
{
    return *doc.FrameList().FrameAt(i);
}

// Screen-sized frames of disposal `disposals[i]`, every one drawing `pictures[i]`: on a full
// global table, or on `tables[i]` when tables are given; opaque, or with transparent index
// `transparent[i]` when those are given.
std::unique_ptr<TGIFImage> Animation(const std::vector<std::vector<uint8_t>>& pictures, const std::vector<int>& disposals,
                                     const std::vector<std::vector<TColor>>& tables = {},
                                     const std::vector<int>& transparent = {})
{
    std::vector<FrameRecipe> recipes;
    for (size_t i = 0; i < pictures.size(); ++i) {
        FrameRecipe recipe = Frame(0, 0, Side, Side, std::string(Side * Side, '0'), disposals[i],
                                   transparent.empty() ? -1 : transparent[i], 10);
        if (!tables.empty()) {
            recipe.Local(tables[i]);
        }
        recipes.push_back(recipe);
    }
    std::unique_ptr<TGIFImage> doc = Document(Side, Side, tables.empty() ? DistinctColors(0) : std::vector<TColor>{}, recipes);
    for (size_t i = 0; i < pictures.size(); ++i) {
        std::copy(pictures[i].begin(), pictures[i].end(), FrameOf(*doc, static_cast<int>(i)).WritablePixelBuffer());
    }
    return doc;
}

enum class Redraw { WholeSquare, Outline };

// `pixels` with the square of `size` at (left, top) redrawn in indices counting up from
// `firstIndex` (each one other than the pixel's before): all of it, or only its outline, inside
// which the pixels repeat what was there.
std::vector<uint8_t> Redrawn(std::vector<uint8_t> pixels, int left, int top, int size, Redraw redraw, int firstIndex = 0)
{
    int next = firstIndex;
    for (int y = top; y < top + size; ++y) {
        for (int x = left; x < left + size; ++x) {
            const bool onOutline = x == left || y == top || x == left + size - 1 || y == top + size - 1;
            if (redraw == Redraw::Outline && !onOutline) {
                continue;
            }
            uint8_t& p = pixels[static_cast<size_t>(y) * Side + static_cast<size_t>(x)];
            const auto drawn = static_cast<uint8_t>(next++ % FullTable);
            // Consecutive numbers never differ in the top bit alone: counting on from a square
            // drawn so gives 256 changing pixels again.
            p = drawn != p ? drawn : static_cast<uint8_t>(drawn ^ 0x80);
        }
    }
    return pixels;
}

// `pixels` with no pixel of index `index` but those of the square of `size` at (left, top).
std::vector<uint8_t> OnlySquareIn(std::vector<uint8_t> pixels, uint8_t index, int left, int top, int size)
{
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const bool inSquare = x >= left && y >= top && x < left + size && y < top + size;
            uint8_t& p = pixels[static_cast<size_t>(y) * Side + static_cast<size_t>(x)];
            p = inSquare ? index : static_cast<uint8_t>(p == index ? index ^ 1 : p);
        }
    }
    return pixels;
}

// The same pixels for a table in reverse order.
std::vector<uint8_t> ForReversedTable(std::vector<uint8_t> pixels)
{
    for (uint8_t& p : pixels) {
        p = static_cast<uint8_t>(FullTable - 1 - p);
    }
    return pixels;
}

std::vector<TColor> Reversed(std::vector<TColor> colors)
{
    std::reverse(colors.begin(), colors.end());
    return colors;
}

struct AreaCase {
    std::string Name;
    std::function<std::unique_ptr<TGIFImage>()> Make;
    int Frame;            // the frame looked at after optimising
    TRect ExpectedRect;   // where it ends up on the screen
    bool ExpectTransparent;
};

void PrintTo(const AreaCase& c, std::ostream* out)
{
    *out << c.Name;
}

const std::vector<uint8_t> Backdrop = NoiseOverEveryIndex(7);

// Every change draws 256 pixels in 256 different entries over a square drawn one entry on.
const std::vector<uint8_t> SquareDrawnOnce = Redrawn(Backdrop, 4, 4, 16, Redraw::WholeSquare, 1);

const AreaCase AreaCases[] = {
    // The changing outline draws a few of the 256 entries, so any other may become transparent.
    {"FullGlobalTableSmallChange",
     [] { return Animation({Backdrop, Redrawn(Backdrop, 10, 12, 8, Redraw::Outline)}, {1, 1}); }, 1,
     Bounds(10, 12, 8, 8), true},
    // Every entry is drawn by a changing pixel: nothing can become transparent, the frame is still cropped.
    {"EveryEntryDrawnByTheChange",
     [] { return Animation({SquareDrawnOnce, Redrawn(SquareDrawnOnce, 4, 4, 16, Redraw::WholeSquare)}, {1, 1}); }, 1,
     Bounds(4, 4, 16, 16), false},
    // Frames with full tables of their own: colours are compared, not indices.
    {"FullLocalTablesInOtherOrders",
     [] {
         return Animation({Backdrop, ForReversedTable(Redrawn(Backdrop, 20, 3, 8, Redraw::Outline))}, {1, 1},
                          {DistinctColors(0), Reversed(DistinctColors(0))});
     },
     1, Bounds(20, 3, 8, 8), true},
    // Opaque frames are compared with the screen sixteen pixels at a time: a change across the
    // border of two such blocks, and one in the last pixel of a row, are each found to the pixel.
    {"ChangeAcrossComparedBlocks",
     [] { return Animation({Backdrop, Redrawn(Backdrop, 15, 9, 2, Redraw::WholeSquare)}, {1, 1}); }, 1,
     Bounds(15, 9, 2, 2), true},
    {"ChangeInTheLastPixelOfARow",
     [] { return Animation({Backdrop, Redrawn(Backdrop, Side - 1, 20, 1, Redraw::WholeSquare)}, {1, 1}); }, 1,
     Bounds(Side - 1, 20, 1, 1), true},
    // The second frame is taken away again after it shows: the third is drawn over the first.
    {"AfterDisposal3",
     [] {
         return Animation({Backdrop, Redrawn(Backdrop, 0, 0, Side, Redraw::WholeSquare),
                           Redrawn(Backdrop, 5, 22, 8, Redraw::Outline)},
                          {1, 3, 1});
     },
     2, Bounds(5, 22, 8, 8), true},
    // Disposal 2 gives the frame's area back to the background: cropped, it would leave the first
    // frame's picture around its change (the third frame, of disposal 3, shows the cleared screen
    // again when it goes).
    {"Disposal2OverAPicture",
     [] { return Animation({Backdrop, Redrawn(Backdrop, 10, 10, 8, Redraw::Outline), Backdrop}, {1, 2, 3}); }, 1,
     Bounds(0, 0, Side, Side), true},
    // The second frame covers all the first would clear: the first keeps its pixels instead, and
    // the second needs only what it changes.
    {"Disposal2CoveredByTheNext",
     [] { return Animation({Backdrop, Redrawn(Backdrop, 6, 6, 8, Redraw::Outline)}, {2, 1}); }, 1, Bounds(6, 6, 8, 8),
     true},
    // The third frame draws over all the second would clear but a square of transparent pixels in
    // a corner: the second keeps clearing only from its change to that square.
    {"Disposal2PartlyCoveredByTheNext",
     [] {
         const std::vector<uint8_t> changed = Redrawn(Backdrop, 10, 10, 8, Redraw::Outline);
         return Animation({Backdrop, changed, OnlySquareIn(changed, 255, 24, 24, 4)}, {1, 2, 1}, {}, {-1, -1, 255});
     },
     1, Bounds(10, 10, 18, 18), true},
};

class ChangedArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(ChangedArea, FrameKeepsOnlyWhatItChangesAndPlaysAsBefore)
{
    const AreaCase& c = GetParam();
    std::unique_ptr<TGIFImage> doc = c.Make();
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeFrames(AllPasses);

    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), Side), "");
    const TGIFSubImage& frame = FrameOf(*doc, c.Frame);
    EXPECT_EQ(frame.FrameRect(), c.ExpectedRect);
    EXPECT_EQ(TransparentIndexOf(frame) >= 0, c.ExpectTransparent);
}

INSTANTIATE_TEST_SUITE_P(FullTables, ChangedArea, ::testing::ValuesIn(AreaCases),
                         [](const ::testing::TestParamInfo<AreaCase>& info) { return info.param.Name; });

TEST(ChangedArea, OpaqueFrameRepeatingTheScreenGoesAndLeavesItsTime)
{
    std::unique_ptr<TGIFImage> doc = Animation({Backdrop, Backdrop}, {1, 1});
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeFrames(AllPasses);

    ASSERT_EQ(doc->FrameList().ItemCount(), 1);
    EXPECT_EQ(DelayOf(FrameOf(*doc, 0)), 20);
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), Side), "");
}

// Each pass on its own: without merging, the repeated pixels stay, and so do the borders they
// fill; merging alone leaves every frame its size.
TEST(ChangedArea, CropAndMergeWorkApart)
{
    const std::vector<std::vector<uint8_t>> pictures = {Backdrop, Redrawn(Backdrop, 10, 12, 8, Redraw::Outline)};
    std::unique_ptr<TGIFImage> cropped = Animation(pictures, {1, 1});
    std::unique_ptr<TGIFImage> merged = Animation(pictures, {1, 1});

    cropped->OptimizeFrames(ofCropTransparent);
    merged->OptimizeFrames(ofMergeUnchanged);

    EXPECT_EQ(FrameOf(*cropped, 1).FrameRect(), Bounds(0, 0, Side, Side));
    EXPECT_LT(TransparentIndexOf(FrameOf(*cropped, 1)), 0);
    EXPECT_EQ(FrameOf(*merged, 1).FrameRect(), Bounds(0, 0, Side, Side));
    EXPECT_GE(TransparentIndexOf(FrameOf(*merged, 1)), 0);
}

}  // namespace
