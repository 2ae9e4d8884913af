// One global table for the whole document: what OptimizeColorTables keeps, merges, approximates
// and remaps.

#include "gif/TGIFGlobalColorMap.h"
#include "imaging/TColorUsage.h"
#include "imaging/THistogram.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/imaging/PlayedScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace optfix;

int ChannelSum(uint32_t color)
{
    return static_cast<int>((color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF));
}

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
            local.push_back(colors[static_cast<size_t>((i * 7 + f * 3) % 40)]);
            pixels[static_cast<size_t>(f)].insert(pixels[static_cast<size_t>(f)].end(),
                                                   static_cast<size_t>((f + i) % 5 + 1), static_cast<uint8_t>(i));
        }
        const int width = static_cast<int>(pixels[static_cast<size_t>(f)].size());
        frames.push_back(Frame(0, 0, width, 1, std::string(static_cast<size_t>(width), '0'), 0, -1, 10).Local(local));
    }
    std::unique_ptr<TGIFImage> doc = Document(200, 1, {}, frames);
    for (int f = 0; f < 4; ++f) {
        const std::vector<uint8_t>& row = pixels[static_cast<size_t>(f)];
        std::copy(row.begin(), row.end(), doc->FrameList().FrameAt(f)->PixelBuffer());
    }
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeColorTables();

    EXPECT_EQ(doc->GlobalTable().EntryCount(), 40);
    EXPECT_TRUE(doc->GlobalTable().IsSorted());
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(doc->FrameList().FrameAt(f)->LocalTable().EntryCount(), 0) << "frame " << f;
    }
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

TEST(ColorTableOptimization, DuplicateColoursOfDifferentTablesShareOneEntry)
{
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
    EXPECT_EQ(entries, (std::set<TColor>{Red, Green, Blue}));
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), doc->Width()), "");
}

TEST(ColorTableOptimization, TransparentFrameGetsTheBlackEntryAfterTheKeptColours)
{
    std::unique_ptr<TGIFImage> doc = Document(4, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 4, 1, "0112"), Frame(0, 0, 4, 1, "2002", 0, 2, 10)});
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeColorTables();

    // Red, green and blue are all used opaquely; the transparent pixels get a black entry of their own.
    ASSERT_EQ(doc->GlobalTable().EntryCount(), 4);
    EXPECT_EQ(doc->GlobalTable().ColorAt(3), Black);
    TGIFSubImage* second = doc->FrameList().FrameAt(1);
    ASSERT_TRUE(second->HasTransparency());
    EXPECT_EQ(second->ControlExtension()->TransparentColorIndex(), 3);
    EXPECT_EQ(second->PixelBuffer()[0], 3);
    EXPECT_EQ(second->PixelBuffer()[3], 3);
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), doc->Width()), "");
}

TEST(ColorTableOptimization, TransparentIndexNoPixelUsesIsDropped)
{
    std::unique_ptr<TGIFImage> doc =
        Document(3, 1, {Red, Green, Blue}, {Frame(0, 0, 3, 1, "010", 1, 2, 10)});

    doc->OptimizeColorTables();

    TGIFSubImage* frame = doc->FrameList().FrameAt(0);
    EXPECT_FALSE(frame->HasTransparency());
    EXPECT_FALSE(frame->ControlExtension()->TransparentColorFlag());
    EXPECT_EQ(frame->ControlExtension()->TransparentColorIndex(), 0);
    EXPECT_EQ(doc->GlobalTable().EntryCount(), 2) << "no entry is kept for transparency nobody sees";
}

TEST(ColorTableOptimization, PixelBeyondItsTableBecomesEntryZeroWithAWarning)
{
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green}, {Frame(0, 0, 3, 1, "151")});
    std::vector<std::string> warnings;
    doc->OnWarningMessage = [&](TObject*, uint8_t, const std::string& message) { warnings.push_back(message); };

    doc->OptimizeColorTables();

    EXPECT_EQ(warnings, std::vector<std::string>{"Color not in color table"});
    TGIFSubImage* frame = doc->FrameList().FrameAt(0);
    EXPECT_EQ(doc->GlobalTable().ColorAt(frame->PixelBuffer()[1]), Red);
    EXPECT_EQ(doc->GlobalTable().ColorAt(frame->PixelBuffer()[0]), Green);
}

TEST(ColorTableOptimization, BlankFramesAndUnusedTablesLeaveNothingBehind)
{
    std::unique_ptr<TGIFImage> doc = Document(2, 1, {Red, Green, Blue, White},
                                              {Frame(0, 0, 2, 1, "10").Local({Yellow, Black, White})});
    auto* blank = new TGIFSubImage(doc.get());
    blank->LocalTable().AddColor(Blue);
    doc->FrameList().AppendItem(blank);

    doc->OptimizeColorTables();

    ASSERT_EQ(doc->GlobalTable().EntryCount(), 2);
    EXPECT_EQ(doc->GlobalTable().ColorAt(0), Black);
    EXPECT_EQ(doc->GlobalTable().ColorAt(1), Yellow);
    EXPECT_EQ(blank->LocalTable().EntryCount(), 0);
}

// Three hundred colours, colour k = (k, 0, 0) up to 255 and (255, k - 255, 0) after, so that the
// channel sum of colour k is k; colour k is used 1 + (7k mod 300) times, all counts different.
struct ManyColours {
    std::unique_ptr<TGIFImage> Doc;
    std::map<uint32_t, int> Uses;  // by opaque colour
};

ManyColours ThreeHundredColours(bool transparent)
{
    ManyColours result;
    std::vector<FrameRecipe> recipes;
    std::vector<std::vector<int>> pixels(2);
    for (int half = 0; half < 2; ++half) {
        std::vector<TColor> local;
        for (int i = 0; i < 150; ++i) {
            const int k = half * 150 + i;
            const TColor color = k < 256 ? RGBColor(k, 0, 0) : RGBColor(255, k - 255, 0);
            local.push_back(color);
            const int uses = 1 + (7 * k) % 300;
            result.Uses[played::Opaque(ColorToGIFColor(color))] = uses;
            pixels[static_cast<size_t>(half)].insert(pixels[static_cast<size_t>(half)].end(), static_cast<size_t>(uses), i);
        }
        if (transparent && half == 1) {
            local.push_back(White);  // entry 150: the transparent colour
            pixels[1].insert(pixels[1].begin(), 5, 150);
        }
        const int width = static_cast<int>(pixels[static_cast<size_t>(half)].size());
        FrameRecipe recipe = Frame(0, 0, width, 1, std::string(static_cast<size_t>(width), '0'), 0,
                               transparent && half == 1 ? 150 : -1, 10);
        recipes.push_back(recipe.Local(local));
    }
    const int width = static_cast<int>(std::max(pixels[0].size(), pixels[1].size()));
    result.Doc = Document(width, 1, {}, recipes);
    for (int half = 0; half < 2; ++half) {
        TGIFSubImage* frame = result.Doc->FrameList().FrameAt(half);
        for (size_t i = 0; i < pixels[static_cast<size_t>(half)].size(); ++i) {
            frame->PixelBuffer()[i] = static_cast<uint8_t>(pixels[static_cast<size_t>(half)][i]);
        }
    }
    return result;
}

class MoreThan256Colours : public ::testing::TestWithParam<bool> {};

// The most used colours are kept exactly; every other one shows as a kept colour whose channel
// sum is as close to its own as any kept colour's.
TEST_P(MoreThan256Colours, KeepsTheMostUsedAndApproximatesTheRestByChannelSum)
{
    const bool transparent = GetParam();
    ManyColours many = ThreeHundredColours(transparent);
    const std::vector<played::Screen> before = played::PlayedScreens(*many.Doc);

    many.Doc->OptimizeColorTables();

    const int kept = transparent ? 255 : 256;
    ASSERT_EQ(many.Doc->GlobalTable().EntryCount(), 256);
    if (transparent) {
        EXPECT_EQ(many.Doc->GlobalTable().ColorAt(255), Black);
        EXPECT_EQ(many.Doc->FrameList().FrameAt(1)->ControlExtension()->TransparentColorIndex(), 255);
    }
    std::set<uint32_t> keptColours;
    for (int i = 0; i < kept; ++i) {
        keptColours.insert(played::Opaque(many.Doc->GlobalTable().Entries()[i]));
    }
    // 300 - kept colours are used 1 .. 300 - kept times; the others more.
    for (const auto& [color, uses] : many.Uses) {
        EXPECT_EQ(keptColours.count(color) == 1, uses > 300 - kept) << std::hex << color;
    }

    const std::vector<played::Screen> after = played::PlayedScreens(*many.Doc);
    ASSERT_EQ(before.size(), after.size());
    for (size_t s = 0; s < before.size(); ++s) {
        for (size_t p = 0; p < before[s].Pixels.size(); ++p) {
            const uint32_t was = before[s].Pixels[p];
            const uint32_t is = after[s].Pixels[p];
            if (was == played::Background || keptColours.count(was) == 1) {
                ASSERT_EQ(is, was) << "screen " << s << " pixel " << p;
                continue;
            }
            ASSERT_EQ(keptColours.count(is), 1u) << "screen " << s << " pixel " << p;
            int closest = 765;
            for (uint32_t k : keptColours) {
                closest = std::min(closest, std::abs(ChannelSum(k) - ChannelSum(was)));
            }
            ASSERT_EQ(std::abs(ChannelSum(is) - ChannelSum(was)), closest) << "screen " << s << " pixel " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transparency, MoreThan256Colours, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithTransparency") : std::string("Opaque");
                         });

TEST(ColorTableOptimization, EqualCountsKeepTheOrderOfTheListQuicksort)
{
    // Which of several equally used colours comes first decides the bytes written; it is the
    // order the list quicksort (middle pivot) leaves, not a stable order.
    std::vector<TColorUsage> records(7);
    const int counts[] = {3, 1, 3, 2, 3, 0, 3};
    TColorUsageList list;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].Count = counts[i];
        records[i].Index = static_cast<uint32_t>(i);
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
    EXPECT_EQ(histogram.PruneUnused(), 2);

    ASSERT_EQ(histogram.BinOrder().size(), 2u);
    EXPECT_EQ(histogram.BinOrder()[0]->Index, 3u);
    EXPECT_EQ(histogram.BinOrder()[0]->Count, 3);
    EXPECT_EQ(histogram.BinOrder()[1]->Index, 0u);
    EXPECT_EQ(histogram.UsageBins()[1].Count, -1) << "the transparent entry is not a use";
    EXPECT_EQ(histogram.UsageBins()[2].Count, -1);
}

}  // namespace
