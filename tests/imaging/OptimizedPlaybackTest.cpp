// An optimised animation must play exactly as before: the same screens for the same time, on a
// table of animations and on random ones, with every combination of the optimiser's options, and
// again after the optimised document went through a GIF stream.

#include "imaging/OptimizeFlags.h"
#include "imaging/OptimizeIfSmaller.h"
#include "platform/Stream.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/imaging/PlayedScreens.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace optfix;

using TMaker = std::function<std::unique_ptr<TGIFImage>()>;

struct AnimationCase {
    std::string Name;
    TMaker Make;
};

void PrintTo(const AnimationCase& c, std::ostream* out)
{
    *out << c.Name;
}

struct Options {
    bool ColorMap;
    TOptimizeFlags Flags;
};

const std::vector<Options> AllOptions = {
    {false, ofSortTables},
    {false, ofSortTables | ofMergeUnchanged},
    {false, ofSortTables | ofCropTransparent},
    {false, ofSortTables | ofMergeUnchanged | ofCropTransparent},
    {true, ofSortTables},
    {true, ofSortTables | ofMergeUnchanged},
    {true, ofSortTables | ofCropTransparent},
    {true, ofSortTables | ofMergeUnchanged | ofCropTransparent},
    {true, ofMergeUnchanged | ofCropTransparent},
};

std::unique_ptr<TGIFImage> Reloaded(TGIFImage& doc)
{
    TMemoryStream stream;
    doc.SaveToStream(stream);
    stream.Seek(0, TSeekOrigin::soBeginning);
    auto copy = std::make_unique<TGIFImage>();
    copy->LoadFromStream(stream);
    return copy;
}

// Optimises a fresh copy with each set of options and compares what plays.
void ExpectPlaysAsBefore(const TMaker& make, const std::string& label)
{
    std::unique_ptr<TGIFImage> original = make();
    const std::vector<played::Screen> expected = played::Timeline(*original);
    ASSERT_FALSE(expected.empty()) << label;
    for (const Options& options : AllOptions) {
        const std::string where = label + (options.ColorMap ? " with colour map" : "") + ", flags " +
                                  std::to_string(options.Flags);
        try {
            std::unique_ptr<TGIFImage> doc = make();
            if (options.ColorMap) {
                doc->OptimizeColorTables();
            }
            doc->OptimizeFrames(options.Flags);
            EXPECT_EQ(played::CompareTimelines(expected, played::Timeline(*doc), original->Width()), "") << where;
            std::unique_ptr<TGIFImage> reloaded = Reloaded(*doc);
            EXPECT_EQ(played::CompareTimelines(expected, played::Timeline(*reloaded), original->Width()), "")
                << where << ", after saving";
        } catch (const std::exception& e) {
            ADD_FAILURE() << where << ": " << e.what();
        }
    }
    // As the user runs it: never larger, and still the same screens.
    std::unique_ptr<TGIFImage> doc = make();
    const TOptimizeResult result = OptimizeIfSmaller(*doc, true, ofSortTables | ofMergeUnchanged | ofCropTransparent);
    TMemoryStream stream;
    doc->SaveToStream(stream);
    EXPECT_LE(stream.Size(), result.SizeBefore) << label;
    EXPECT_EQ(played::CompareTimelines(expected, played::Timeline(*doc), original->Width()), "") << label << ", as the user runs it";
}

// --- the table ---

std::unique_ptr<TGIFImage> IdenticalFrames()
{
    const std::string pixels = "0123" "1230" "2301";
    return Document(4, 3, {Black, Red, Green, Blue},
                    {Frame(0, 0, 4, 3, pixels, 0, -1, 10), Frame(0, 0, 4, 3, pixels, 0, -1, 10), Frame(0, 0, 4, 3, pixels, 0, -1, 7)});
}

// A red square moving over a fixed backdrop, every frame drawn in full.
std::unique_ptr<TGIFImage> MovingSprite()
{
    std::vector<FrameRecipe> frames;
    for (int step = 0; step < 5; ++step) {
        std::string pixels;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool sprite = x >= step && x < step + 2 && y >= 2 && y < 4;
                pixels += sprite ? '1' : ((x + y) % 3 == 0 ? '2' : '3');
            }
        }
        frames.push_back(Frame(0, 0, 8, 6, pixels, 1, -1, 8));
    }
    return Document(8, 6, {Black, Red, Green, Blue}, frames);
}

// A sprite on a transparent background that disposal 2 clears after every frame.
std::unique_ptr<TGIFImage> Disposal2Sprite()
{
    std::vector<FrameRecipe> frames;
    for (int step = 0; step < 4; ++step) {
        std::string pixels(8 * 5, '0');
        pixels[static_cast<size_t>(2 * 8 + step + 1)] = '1';
        pixels[static_cast<size_t>(2 * 8 + step + 2)] = '2';
        frames.push_back(Frame(0, 0, 8, 5, pixels, 2, 0, 6));
    }
    return Document(8, 5, {Black, Red, Green}, frames);
}

// Disposal 2 over a drawn backdrop: cropping such a frame would leave the backdrop where it was
// cleared before.
std::unique_ptr<TGIFImage> Disposal2OverBackdrop()
{
    return Document(6, 4, {Black, Red, Green, Blue},
                    {Frame(0, 0, 6, 4, Repeat("333333", 4), 1, -1, 10),
                     Frame(0, 0, 6, 4, "000000" "001100" "000000" "000000", 2, 0, 10),
                     Frame(1, 1, 4, 2, "2222" "2002", 1, 0, 10),
                     Frame(0, 0, 6, 4, "000000" "000000" "000110" "000000", 2, 0, 10),
                     Frame(0, 0, 6, 4, Repeat("000000", 4), 2, 0, 10),
                     Frame(0, 0, 6, 4, Repeat("333333", 4), 0, -1, 10)});
}

// A pop-up drawn with disposal 3 (restore the previous screen) between frames that share most pixels.
std::unique_ptr<TGIFImage> Disposal3Popup()
{
    return Document(6, 4, {Black, Red, Green, Blue},
                    {Frame(0, 0, 6, 4, "012301" "123012" "230123" "301230", 1, -1, 10),
                     Frame(1, 1, 3, 2, "111" "111", 3, -1, 5),
                     Frame(0, 0, 6, 4, "012301" "123012" "230123" "301233", 3, -1, 5),
                     Frame(0, 0, 6, 4, "012301" "122012" "230123" "301230", 1, -1, 10)});
}

// Transparent and opaque frames mixed, with frames of several sizes and places.
std::unique_ptr<TGIFImage> TransparentAndOpaque()
{
    return Document(6, 5, {Black, Red, Green, Blue, White},
                    {Frame(0, 0, 6, 5, Repeat("123412", 5), 0, -1, 10),
                     Frame(1, 1, 4, 3, "0000" "0330" "0000", 0, 0, 10),
                     Frame(0, 0, 6, 5, Repeat("123412", 4) + "444444", 1, -1, 10),
                     Frame(2, 0, 3, 5, Repeat("440", 5), 0, 0, 10),
                     Frame(0, 2, 6, 2, "000000" "000000", 1, 0, 25)});
}

// Every frame has its own table: the same colours in other orders, and some colours twice.
std::unique_ptr<TGIFImage> ManyLocalTables()
{
    return Document(4, 3, {},
                    {Frame(0, 0, 4, 3, "0123" "0123" "3210", 0, -1, 10).Local({Red, Green, Blue, White}),
                     Frame(0, 0, 4, 3, "3210" "3210" "0123", 0, -1, 10).Local({White, Blue, Green, Red}),
                     Frame(0, 0, 4, 3, "2301" "2301" "4444", 1, -1, 10).Local({Blue, White, Red, Green, Yellow}),
                     Frame(1, 1, 2, 2, "01" "20", 0, 2, 10).Local({Red, Red, Black}),
                     Frame(0, 0, 4, 3, "0000" "1111" "2222", 0, -1, 10).Local({Green, Green, Blue})});
}

// A frame that ends up showing nothing after an opaque one: its time must go to that frame.
std::unique_ptr<TGIFImage> RepeatAfterOpaqueFrame()
{
    return Document(4, 2, {Black, Red, Green},
                    {Frame(0, 0, 4, 2, "0120" "2100", -1, -1, 0),
                     Frame(0, 0, 4, 2, "0120" "2100", 0, -1, 0),
                     Frame(0, 0, 4, 2, "0000" "0000", 1, 0, 40),
                     Frame(0, 0, 4, 2, "0121" "2100", 1, -1, 2)});
}

// Empty frames where their time cannot go elsewhere: first, after disposal 2 and 3, carrying a
// comment, and with a delay too long to add.
std::unique_ptr<TGIFImage> EmptyFramesThatStay()
{
    return Document(4, 2, {Black, Red, Green},
                    {Frame(0, 0, 4, 2, "0000" "0000", 1, 0, 20).Looping(),
                     Frame(0, 0, 4, 2, "1212" "2121", 2, -1, 10),
                     Frame(0, 0, 4, 2, "0000" "0000", 1, 0, 15),
                     Frame(1, 0, 2, 2, "11" "22", 3, -1, 10),
                     Frame(0, 0, 4, 2, "0000" "0000", 0, 0, 30),
                     Frame(0, 0, 4, 2, "2222" "1111", 1, -1, 65000),
                     Frame(0, 0, 4, 2, "0000" "0000", 1, 0, 1000),
                     Frame(0, 0, 4, 2, "0000" "0000", 1, 0, 10).Commented("kept")});
}

// Later passes start at the frame with the loop extension, drawn over the last frame.
std::unique_ptr<TGIFImage> LoopStartsInTheMiddle()
{
    return Document(3, 2, {Black, Red, Green},
                    {Frame(0, 0, 3, 2, "000" "000", 1, -1, 10),
                     Frame(0, 0, 3, 2, "011" "000", 1, -1, 10),
                     Frame(0, 0, 3, 2, "011" "022", 1, -1, 10).Looping(),
                     Frame(0, 0, 3, 2, "222" "222", 1, -1, 10)});
}

// Interlaced frames are stored row-interlaced but held as rows from the top.
std::unique_ptr<TGIFImage> InterlacedFrames()
{
    std::unique_ptr<TGIFImage> doc = Document(3, 5, {Black, Red, Green},
                                              {Frame(0, 0, 3, 5, "012" "120" "201" "012" "120", 1, -1, 10),
                                               Frame(0, 0, 3, 5, "012" "120" "202" "012" "120", 1, -1, 10)});
    for (int i = 0; i < 2; ++i) {
        doc->FrameList().FrameAt(i)->ImageDescriptor().PackedFields |= idInterlaced;
    }
    return doc;
}

// Frames as a video gives them, each with a palette of its own: 200 shades per frame, drifting from
// frame to frame, so that the frames together show far more than 256 colours. Most pixels repeat
// the frame before; the last frames are transparent where nothing changes.
std::unique_ptr<TGIFImage> PalettePerFrame()
{
    constexpr int Width = 20;
    constexpr int Height = 12;
    constexpr int Entries = 200;
    std::vector<FrameRecipe> recipes;
    for (int f = 0; f < 5; ++f) {
        std::vector<TColor> palette;
        for (int k = 0; k < Entries; ++k) {
            const int shade = k + 40 * f;
            palette.push_back(RGBColor(shade % 256, 255 - shade % 256, shade / 256 * 90));
        }
        const bool transparent = f >= 3;
        if (transparent) {
            palette.push_back(White);  // entry 200: the transparent one
        }
        recipes.push_back(Frame(0, 0, Width, Height, std::string(Width * Height, '0'), 1, transparent ? Entries : -1, 4)
                              .Local(palette));
    }
    std::unique_ptr<TGIFImage> doc = Document(Width, Height, {}, recipes);
    for (int f = 0; f < 5; ++f) {
        TGIFSubImage* frame = doc->FrameList().FrameAt(f);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // The same colour as in the frame before (its index moved by the palette's drift),
                // except in a band that moves down one row per frame.
                const int shade = (x * 9 + y * 13) % 160 + 40;
                const bool changes = y == f * 2 || y == f * 2 + 1;
                int index = changes ? (shade * 7 + f) % Entries : shade - 40 * f;
                if (index < 0 || index >= Entries) {
                    index = (shade + f) % Entries;
                }
                if (f >= 3 && !changes && (x + y) % 3 != 0) {
                    index = Entries;  // transparent: the frame before shows through
                }
                frame->WritablePixelBuffer()[y * Width + x] = static_cast<uint8_t>(index);
            }
        }
    }
    return doc;
}

// Full palettes of 256 entries, which leave no room for a transparent colour, beside a frame that
// uses the global table.
std::unique_ptr<TGIFImage> FullPalettes()
{
    std::vector<TColor> global;
    for (int k = 0; k < 16; ++k) {
        global.push_back(RGBColor(k * 16, k * 16, k * 16));
    }
    std::vector<FrameRecipe> recipes{Frame(0, 0, 16, 16, std::string(256, '0'), 1, -1, 5)};
    for (int f = 1; f < 4; ++f) {
        std::vector<TColor> palette;
        for (int k = 0; k < 256; ++k) {
            palette.push_back(RGBColor(k, (k * f) % 256, f * 60));
        }
        recipes.push_back(Frame(0, 0, 16, 16, std::string(256, '0'), 1, -1, 5).Local(palette));
    }
    std::unique_ptr<TGIFImage> doc = Document(16, 16, global, recipes);
    for (int f = 0; f < 4; ++f) {
        TGIFSubImage* frame = doc->FrameList().FrameAt(f);
        for (int i = 0; i < 256; ++i) {
            frame->WritablePixelBuffer()[i] = static_cast<uint8_t>(f == 0 ? i % 16 : (i < 128 && f > 1 ? 255 - i : i));
        }
    }
    return doc;
}

const std::vector<AnimationCase> Animations = {
    {"IdenticalFrames", IdenticalFrames},
    {"MovingSprite", MovingSprite},
    {"Disposal2Sprite", Disposal2Sprite},
    {"Disposal2OverBackdrop", Disposal2OverBackdrop},
    {"Disposal3Popup", Disposal3Popup},
    {"TransparentAndOpaque", TransparentAndOpaque},
    {"ManyLocalTables", ManyLocalTables},
    {"RepeatAfterOpaqueFrame", RepeatAfterOpaqueFrame},
    {"EmptyFramesThatStay", EmptyFramesThatStay},
    {"LoopStartsInTheMiddle", LoopStartsInTheMiddle},
    {"InterlacedFrames", InterlacedFrames},
    {"PalettePerFrame", PalettePerFrame},
    {"FullPalettes", FullPalettes},
};

class OptimizedPlayback : public ::testing::TestWithParam<AnimationCase> {};

TEST_P(OptimizedPlayback, PlaysAsBefore)
{
    ExpectPlaysAsBefore(GetParam().Make, GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(Animations, OptimizedPlayback, ::testing::ValuesIn(Animations),
                         [](const ::testing::TestParamInfo<AnimationCase>& info) { return info.param.Name; });

// --- random animations ---

// Frames that mostly repeat the one before, with random places, tables, transparency, disposal
// 0 to 3, delays (including 0 and the longest) and a loop or comment now and then. With
// manyColours the tables are longer and their colours random, so that the frames together
// often use more colours than one table holds.
std::unique_ptr<TGIFImage> RandomAnimation(unsigned seed, bool manyColours)
{
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int width = manyColours ? pick(6, 16) : pick(1, 9);
    const int height = manyColours ? pick(4, 12) : pick(1, 7);
    // Pixels are written as '0' + index, which the fixtures read back up to index 48.
    const int longestTable = manyColours ? 48 : 8;
    std::vector<TColor> colors = {Black, Red, Green, Blue, White, Yellow, Red, Green};
    if (manyColours) {
        colors.clear();
        for (int c = 0; c < 600; ++c) {
            colors.push_back(RGBColor(pick(0, 255), pick(0, 255), pick(0, 255)));
        }
    }
    const bool global = pick(0, 3) != 0;
    std::vector<TColor> globalColors;
    if (global) {
        globalColors.assign(colors.begin(), colors.begin() + pick(2, longestTable));
    }
    std::vector<FrameRecipe> frames;
    std::string last(static_cast<size_t>(width * height), '0');
    const int count = manyColours ? pick(6, 14) : pick(1, 7);
    for (int f = 0; f < count; ++f) {
        FrameRecipe recipe;
        const bool whole = pick(0, 2) != 0;
        recipe.Left = whole ? 0 : pick(0, width - 1);
        recipe.Top = whole ? 0 : pick(0, height - 1);
        recipe.Width = whole ? width : pick(1, width - recipe.Left);
        recipe.Height = whole ? height : pick(1, height - recipe.Top);
        if (!global || pick(0, 4) == 0) {
            for (int c = pick(manyColours ? 24 : 1, longestTable); c > 0; --c) {
                recipe.LocalColors.push_back(colors[static_cast<size_t>(pick(0, static_cast<int>(colors.size()) - 1))]);
            }
        }
        const int entries = recipe.LocalColors.empty() ? static_cast<int>(globalColors.size())
                                                     : static_cast<int>(recipe.LocalColors.size());
        for (int y = 0; y < recipe.Height; ++y) {
            for (int x = 0; x < recipe.Width; ++x) {
                const char before = last[static_cast<size_t>((recipe.Top + y) * width + recipe.Left + x)];
                const bool keep = pick(0, 3) != 0 && optfix::IndexOf(before) < entries;
                const int index = keep ? optfix::IndexOf(before) : pick(0, entries - 1);
                recipe.Pixels += static_cast<char>('0' + index);
            }
        }
        for (int y = 0; y < recipe.Height; ++y) {
            for (int x = 0; x < recipe.Width; ++x) {
                last[static_cast<size_t>((recipe.Top + y) * width + recipe.Left + x)] =
                    recipe.Pixels[static_cast<size_t>(y * recipe.Width + x)];
            }
        }
        const int control = pick(0, 5);
        if (control > 0) {
            recipe.Disposal = pick(0, 3);
            recipe.Transparent = pick(0, 2) == 0 ? -1 : pick(0, entries - 1);
            const int delays[] = {0, 1, 2, 5, 10, 65535};
            recipe.Delay = delays[pick(0, 5)];
        }
        recipe.Loop = pick(0, 9) == 0;
        if (pick(0, 14) == 0) {
            recipe.Comment = "note";
        }
        frames.push_back(recipe);
    }
    return Document(width, height, globalColors, frames);
}

TEST(OptimizedPlaybackRandom, PlaysAsBefore)
{
    for (unsigned seed = 1; seed <= 400; ++seed) {
        ExpectPlaysAsBefore([seed] { return RandomAnimation(seed, false); }, "seed " + std::to_string(seed));
        if (HasFailure()) {
            break;
        }
    }
}

TEST(OptimizedPlaybackRandom, MoreColoursThanOneTableHoldsPlayAsBefore)
{
    for (unsigned seed = 1; seed <= 120; ++seed) {
        ExpectPlaysAsBefore([seed] { return RandomAnimation(seed, true); }, "many colours, seed " + std::to_string(seed));
        if (HasFailure()) {
            break;
        }
    }
}

}  // namespace
