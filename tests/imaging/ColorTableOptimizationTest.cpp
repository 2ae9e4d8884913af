// One global table for the whole document: what OptimizeColorTables keeps, merges, approximates
// and remaps.

#include "gif/TGIFGlobalColorMap.h"
#include "imaging/CommonColorTable.h"
#include "imaging/TColorUsage.h"
#include "imaging/THistogram.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/imaging/PlayedScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace optfix;

// The red channel c * 6 runs from 0 to 234 without repeating, so the forty colours are distinct
// and a merged table needs exactly forty entries.
TEST(ColorTableOptimization, SameColoursInManyLocalTablesBecomeOneSortedGlobalTable)
{
    // Forty colours, every frame with its own order of them; frame f uses colour c (f + c) % 5 + 1 times.
    std::vector<TColor> colors;
    for (int c = 0; c < 40; ++c) {
        colors.push_back(RGBColor(c * 6, 255 - c * 6, (c * 37) % 256));
    }
    // Indices reach 39, beyond the fixture's pixel characters: the pixels are written directly.
    std::vector<std::vector<uint8_t>> pixels(4);
    std::vector<FrameRecipe> frames;
    for (int f = 0; f < 4; ++f) {
        std::vector<TColor> local;
        for (int i = 0; i < 40; ++i) {
            // Since 7 and 40 share no factor, i * 7 + f * 3 modulo 40 visits every colour once, so
            // each local table holds all forty colours in its own order; frame 1, for example,
            // starts with colours 3 and 10.
            local.push_back(colors[static_cast<size_t>((i * 7 + f * 3) % 40)]);
            pixels[static_cast<size_t>(f)].insert(pixels[static_cast<size_t>(f)].end(),
                                                   static_cast<size_t>((f + i) % 5 + 1), static_cast<uint8_t>(i));
        }
        // Over forty indices (f + i) % 5 takes each remainder eight times, so every frame is 8 ×
        // 15 = 120 pixels wide and fits the 200-pixel screen.
        const int width = static_cast<int>(pixels[static_cast<size_t>(f)].size());
        frames.push_back(Frame(0, 0, width, 1, std::string(static_cast<size_t>(width), '0'), 0, -1, 10).Local(local));
    }
    std::unique_ptr<TGIFImage> doc = Document(200, 1, {}, frames);
    for (int f = 0; f < 4; ++f) {
        const std::vector<uint8_t>& row = pixels[static_cast<size_t>(f)];
        // The copy fills the whole buffer because each frame was made one row high and exactly as
        // wide as its row of indices.
        std::copy(row.begin(), row.end(), doc->FrameList().FrameAt(f)->WritablePixelBuffer());
    }
    // The screens are recorded before the optimisation so that the last check proves every pixel
    // still shows the same colour.
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeColorTables();

    // Every colour is used by some pixel, so none is dropped, and the four copies of each colour
    // merge into one entry.
    EXPECT_EQ(doc->GlobalTable().EntryCount(), 40);
    EXPECT_TRUE(doc->GlobalTable().IsSorted());
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(doc->FrameList().FrameAt(f)->LocalTable().EntryCount(), 0) << "frame " << f;
    }
    // Counts how often each global index occurs over all four frames, to check the order of the
    // merged table.
    std::map<int, int> uses;
    for (int f = 0; f < 4; ++f) {
        TGIFSubImage* frame = doc->FrameList().FrameAt(f);
        for (size_t i = 0; i < frame->PixelBufferSize(); ++i) {
            ++uses[frame->PixelBuffer()[i]];
        }
    }
    for (int i = 1; i < 40; ++i) {
        EXPECT_GE(uses[i - 1], uses[i]) << "entries are ordered by decreasing use, at " << i;
    }
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), doc->Width()), "");
}

// Green appears in three tables and red and blue in two each, so three distinct colours remain.
TEST(ColorTableOptimization, DuplicateColoursOfDifferentTablesShareOneEntry)
{
    // The third frame has no local table and reads its pixels from the global one: green, blue,
    // green.
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Green, Blue},
                                              {Frame(0, 0, 3, 1, "010", 0, -1, 10).Local({Red, Green}),
                                               Frame(0, 0, 3, 1, "012", 0, -1, 10).Local({Green, Red, Blue}),
                                               Frame(0, 0, 3, 1, "101")});
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeColorTables();

    ASSERT_EQ(doc->GlobalTable().EntryCount(), 3);
    std::set<TColor> entries;
    for (int i = 0; i < 3; ++i) {
        entries.insert(doc->GlobalTable().ColorAt(i));
    }
    // Compared as a set, because this test fixes which colours are kept, not their order.
    EXPECT_EQ(entries, (std::set<TColor>{Red, Green, Blue}));
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), doc->Width()), "");
}

TEST(ColorTableOptimization, TransparentFrameGetsTheBlackEntryAfterTheKeptColours)
{
    // The second frame's transparent index 2 is blue, which the first frame also draws opaquely,
    // so that entry cannot also mark transparency.
    std::unique_ptr<TGIFImage> doc = Document(4, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 4, 1, "0112"), Frame(0, 0, 4, 1, "2002", 0, 2, 10)});
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeColorTables();

    // Red, green and blue are all used opaquely; the transparent pixels get a black entry of their own.
    ASSERT_EQ(doc->GlobalTable().EntryCount(), 4);
    EXPECT_EQ(doc->GlobalTable().ColorAt(3), Black);
    TGIFSubImage* second = doc->FrameList().FrameAt(1);
    ASSERT_TRUE(second->HasTransparency());
    // The transparent index and both transparent pixels, 0 and 3, move together to the new entry.
    EXPECT_EQ(second->ControlExtension()->TransparentColorIndex(), 3);
    EXPECT_EQ(second->PixelBuffer()[0], 3);
    EXPECT_EQ(second->PixelBuffer()[3], 3);
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), doc->Width()), "");
}

TEST(ColorTableOptimization, TransparentIndexNoPixelUsesIsDropped)
{
    // No pixel of "010" uses index 2, so the transparency flag has nothing to hide.
    std::unique_ptr<TGIFImage> doc =
        Document(3, 1, {Red, Green, Blue}, {Frame(0, 0, 3, 1, "010", 1, 2, 10)});

    doc->OptimizeColorTables();

    TGIFSubImage* frame = doc->FrameList().FrameAt(0);
    EXPECT_FALSE(frame->HasTransparency());
    EXPECT_FALSE(frame->ControlExtension()->TransparentColorFlag());
    EXPECT_EQ(frame->ControlExtension()->TransparentColorIndex(), 0);
    // Only red and green are drawn; unused blue and the unseen transparent entry both go.
    EXPECT_EQ(doc->GlobalTable().EntryCount(), 2) << "no entry is kept for transparency nobody sees";
}

TEST(ColorTableOptimization, PixelBeyondItsTableBecomesEntryZeroWithAWarning)
{
    // The global table has two entries, so the pixel index 5 points past its end.
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green}, {Frame(0, 0, 3, 1, "151")});
    std::vector<std::string> warnings;
    doc->OnWarningMessage = [&](TObject*, uint8_t, const std::string& message) { warnings.push_back(message); };

    doc->OptimizeColorTables();

    EXPECT_EQ(warnings, std::vector<std::string>{"Color not in color table"});
    TGIFSubImage* frame = doc->FrameList().FrameAt(0);
    // The out-of-range middle pixel takes the colour of entry 0, which is red, while the outer
    // pixels keep green.
    EXPECT_EQ(doc->GlobalTable().ColorAt(frame->PixelBuffer()[1]), Red);
    EXPECT_EQ(doc->GlobalTable().ColorAt(frame->PixelBuffer()[0]), Green);
}

// The frame draws black and yellow once each; no pixel uses the global colours, white or the blank
// frame's blue, so none of them remains.
TEST(ColorTableOptimization, BlankFramesAndUnusedTablesLeaveNothingBehind)
{
    std::unique_ptr<TGIFImage> doc = Document(2, 1, {Red, Green, Blue, White},
                                              {Frame(0, 0, 2, 1, "10").Local({Yellow, Black, White})});
    // The appended frame has a local table but no pixels.
    auto* blank = new TGIFSubImage(doc.get());
    blank->LocalTable().AddColor(Blue);
    doc->FrameList().AppendItem(blank);

    doc->OptimizeColorTables();

    ASSERT_EQ(doc->GlobalTable().EntryCount(), 2);
    EXPECT_EQ(doc->GlobalTable().ColorAt(0), Black);
    EXPECT_EQ(doc->GlobalTable().ColorAt(1), Yellow);
    EXPECT_EQ(blank->LocalTable().EntryCount(), 0);
}

// Frames that each show every entry of their table once, left to right, at the same place: the
// transparent entry (when there is one) as a transparent pixel.
struct StripFrame {
    // Holds the colours of the frame's own local table, one per strip pixel.
    std::vector<TColor> Colors;  // empty: the frame uses the global table
    // Index of the entry drawn as a transparent pixel; -1 gives the frame no transparent colour.
    int Transparent = -1;
};

// Builds one frame per strip, each showing its table's entries once from the left, on a screen
// wide enough for the largest table.
std::unique_ptr<TGIFImage> Strips(const std::vector<TColor>& global, const std::vector<StripFrame>& strips)
{
    size_t width = global.size();
    for (const StripFrame& strip : strips) {
        width = std::max(width, strip.Colors.size());
    }
    std::vector<FrameRecipe> recipes;
    for (const StripFrame& strip : strips) {
        // A strip is as wide as its table; for example, an empty Colors over a 200-entry global
        // table makes a 200-pixel strip.
        const int entries = static_cast<int>(strip.Colors.empty() ? global.size() : strip.Colors.size());
        recipes.push_back(Frame(0, 0, entries, 1, std::string(static_cast<size_t>(entries), '0'), 1, strip.Transparent, 10)
                              .Local(strip.Colors));
    }
    std::unique_ptr<TGIFImage> doc = Document(static_cast<int>(width), 1, global, recipes);
    for (int f = 0; f < doc->FrameList().ItemCount(); ++f) {
        TGIFSubImage* frame = doc->FrameList().FrameAt(f);
        for (size_t i = 0; i < frame->PixelBufferSize(); ++i) {
            // Pixel i gets index i, so each entry of the table is shown exactly once; tables hold
            // at most 256 entries, so i fits in a byte.
            frame->WritablePixelBuffer()[i] = static_cast<uint8_t>(i);
        }
    }
    return doc;
}

// count distinct colours from colour number first on.
std::vector<TColor> Shades(int first, int count)
{
    std::vector<TColor> colors;
    for (int k = first; k < first + count; ++k) {
        // Red is k modulo 256 and green steps by 64 for each further 256, so numbers below 1024
        // give distinct colours; 300, for example, gives red 44 and green 65.
        colors.push_back(RGBColor(k % 256, (k / 256) * 64 + 1, 7));
    }
    return colors;
}

struct OverflowCase {
    std::string Name;
    std::vector<TColor> Global;
    std::vector<StripFrame> Frames;
    // True where the frame must still have a non-empty local table after OptimizeColorTables.
    std::vector<bool> KeepsOwnTable;  // per frame, after the operation
    // Expected entry count of the global table after the operation.
    int GlobalEntries;
};

// Googletest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const OverflowCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ColoursBeyondOneTable : public ::testing::TestWithParam<OverflowCase> {};

// A GIF table holds 256 colours: frames whose colours do not fit beside the others keep a table of
// their own, and every pixel keeps its colour.
TEST_P(ColoursBeyondOneTable, FramesThatDoNotFitKeepTheirOwnTable)
{
    const OverflowCase& c = GetParam();
    std::unique_ptr<TGIFImage> doc = Strips(c.Global, c.Frames);
    const std::vector<played::Screen> before = played::PlayedScreens(*doc);

    doc->OptimizeColorTables();

    EXPECT_EQ(played::CompareTimelines(before, played::PlayedScreens(*doc), doc->Width()), "");
    EXPECT_EQ(doc->GlobalTable().EntryCount(), c.GlobalEntries);
    for (int f = 0; f < doc->FrameList().ItemCount(); ++f) {
        // A non-empty local table means the frame did not join the global table.
        EXPECT_EQ(doc->FrameList().FrameAt(f)->LocalTable().EntryCount() > 0, c.KeepsOwnTable[static_cast<size_t>(f)])
            << "frame " << f;
    }
}

// Cases: 150 + 150 colours exceed 256, so the second frame stays apart; three frames sharing 200
// colours beat one frame with 200 others; the old global table's 200 colours lose to 100 colours
// shared by two frames; a frame with 256 colours plus a transparent pixel needs a 257th entry;
// colours 50–149 fit inside 0–255, but 250–349 do not.
INSTANTIATE_TEST_SUITE_P(
    Table, ColoursBeyondOneTable,
    ::testing::Values(
        OverflowCase{"SecondFrameOverflows", {}, {{Shades(0, 150)}, {Shades(150, 150)}}, {false, true}, 150},
        OverflowCase{"TransparentFrameOverflows", {}, {{Shades(0, 150)}, {Shades(150, 151), 150}}, {false, true}, 150},
        OverflowCase{"TableOfMostFramesGoesFirst",
                     {},
                     {{Shades(0, 200)}, {Shades(200, 200)}, {Shades(200, 200)}, {Shades(200, 200)}},
                     {true, false, false, false},
                     200},
        OverflowCase{"FrameOfTheOldGlobalTableKeepsItsColours",
                     Shades(0, 200),
                     {{}, {Shades(300, 100)}, {Shades(300, 100)}},
                     {true, false, false},
                     100},
        // 256 colours leave no entry for the transparent one.
        OverflowCase{"TransparencyNeedsAnEntryOfItsOwn", {}, {{Shades(0, 256)}, {Shades(0, 256), 255}}, {false, true}, 256},
        OverflowCase{"FewerColoursJoinAFullTable", {}, {{Shades(0, 256)}, {Shades(50, 100)}, {Shades(250, 100)}},
                     {false, false, true}, 256}),
    [](const ::testing::TestParamInfo<OverflowCase>& info) { return info.param.Name; });

TEST(ColorTableOptimization, EqualCountsKeepTheOrderOfTheListQuicksort)
{
    // Which of several equally used colours comes first decides the bytes written; it is the
    // order the list quicksort (middle pivot) leaves, not a stable order.
    std::vector<TColorUsage> records(7);
    // Descending, the expected order puts the four 3s first (original positions 2, 4, 0, 6), then
    // the 2 at 3, the 1 at 1 and the 0 at 5.
    const int counts[] = {3, 1, 3, 2, 3, 0, 3};
    TColorUsageList list;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].Count = counts[i];
        // Index keeps each record's starting position, so the sorted order can be read back.
        records[i].Index = static_cast<uint32_t>(i);
        // The list holds pointers into records, which therefore must not grow or be destroyed
        // while the list is used.
        list.push_back(&records[i]);
    }
    SortUsageByCount(list);
    std::vector<uint32_t> order;
    for (const TColorUsage* record : list) {
        order.push_back(record->Index);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 4, 0, 6, 3, 1, 5}));
}

TEST(ColorTableOptimization, HistogramCountsOpaquePixelsAndPrunesUnusedEntries)
{
    std::unique_ptr<TGIFImage> doc =
        Document(5, 1, {Red, Green, Blue, White}, {Frame(0, 0, 5, 1, "33013", 0, 1, 10)});
    THistogram histogram(doc->GlobalTable());

    EXPECT_TRUE(histogram.CountFrame(*doc->FrameList().FrameAt(0)));
    // Green counts only as transparency and blue is unused, so both are pruned, leaving two bins
    // in use.
    EXPECT_EQ(histogram.PruneUnused(), 2);

    ASSERT_EQ(histogram.BinOrder().size(), 2u);
    // White, with three uses, comes before red with one.
    EXPECT_EQ(histogram.BinOrder()[0]->Index, 3u);
    EXPECT_EQ(histogram.BinOrder()[0]->Count, 3);
    EXPECT_EQ(histogram.BinOrder()[1]->Index, 0u);
    EXPECT_EQ(histogram.UsageBins()[1].Count, -1) << "the transparent entry is not a use";
    EXPECT_EQ(histogram.UsageBins()[2].Count, -1);
}

// The local table most frames carry becomes the global table (the best-quality encoder's finish):
// equal tables count together wherever their frames stand, a tie goes to the earlier table.
struct CommonTableCase {
    std::string Name;
    std::vector<TColor> Global;
    // Frames whose letters are equal get equal local tables, so they count as the same table.
    std::string TableOfFrame;  // per frame: 'A' or 'B', its local table
    // Number of frames that MoveCommonTableToGlobal reports; in the cases it matches the count of
    // frames that end up on the global table.
    int Moved;
    // Compared with the string built from the frames' local table sizes.
    std::string SharingFrames;  // '1' where a frame takes the global table afterwards
};

void PrintTo(const CommonTableCase& c, std::ostream* out)
{
    *out << c.Name;
}

class CommonColorTable : public ::testing::TestWithParam<CommonTableCase> {};

TEST_P(CommonColorTable, MovesTheMostSharedLocalTable)
{
    const CommonTableCase& c = GetParam();
    const std::vector<TColor> tableA{Red, Green};
    const std::vector<TColor> tableB{Blue, Yellow};
    std::vector<FrameRecipe> frames;
    for (const char table : c.TableOfFrame) {
        // Pixels "01" show both entries of the frame's table.
        frames.push_back(Frame(0, 0, 2, 1, "01").Local(table == 'A' ? tableA : tableB));
    }
    std::unique_ptr<TGIFImage> doc = Document(2, 1, c.Global, frames);
    const std::vector<played::Screen> before = played::Timeline(*doc);

    EXPECT_EQ(MoveCommonTableToGlobal(*doc), c.Moved);

    std::string sharing;
    for (int i = 0; i < doc->FrameList().ItemCount(); ++i) {
        // An empty local table means the frame now reads from the global table.
        sharing += doc->FrameList().FrameAt(i)->LocalTable().EntryCount() == 0 ? '1' : '0';
    }
    EXPECT_EQ(sharing, c.SharingFrames);
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), 2), "");
}

// "ABABA" moves the three A frames although they are not adjacent; in "BAAB" both tables occur
// twice and the earlier B wins; a non-empty global table blocks any move.
INSTANTIATE_TEST_SUITE_P(
    Tables, CommonColorTable,
    ::testing::Values(CommonTableCase{"FramesApartCountTogether", {}, "ABABA", 3, "10101"},
                      CommonTableCase{"ATieGoesToTheEarlierTable", {}, "BAAB", 2, "1001"},
                      CommonTableCase{"NoTableRepeats", {}, "AB", 0, "00"},
                      CommonTableCase{"AGlobalTableStays", {White}, "AA", 0, "00"}),
    [](const ::testing::TestParamInfo<CommonTableCase>& info) { return info.param.Name; });

}  // namespace
