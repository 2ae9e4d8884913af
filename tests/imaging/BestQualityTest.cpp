// The "Best quality" reduction: palettes, remapping, and the animation encoder's use of time.

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/BestAnimationOptimization.h"
#include "imaging/BestQualityReduction.h"
#include "imaging/FrameFacts.h"
#include "imaging/PaletteRefinement.h"
#include "imaging/QualityTolerance.h"
#include "imaging/ReduceToPalette.h"
#include "imaging/ResidualRefinement.h"
#include "imaging/TBestAnimationEncoder.h"
#include "imaging/TBestRemapper.h"
#include "imaging/TScenePaletteChooser.h"
#include "platform/Stream.h"
#include "tests/imaging/Photograph.h"
#include "tests/imaging/PlayedScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>

namespace {

std::unique_ptr<TBitmap> Noise(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(width, height);
    uint32_t seed = 99;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->ScanLine(y);
        for (int i = 0; i < 3 * width; ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = static_cast<uint8_t>(seed >> 24);
        }
    }
    return bitmap;
}

// A picture of exactly `count` distinct colours, each used at least once.
std::unique_ptr<TBitmap> DistinctColours(int count)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(32, 32);
    for (int i = 0; i < 32 * 32; ++i) {
        const int c = i % count;
        bitmap->SetPixelColor(i % 32, i / 32, RGBColor(c * 37 % 256, c * 11 % 256, c));
    }
    return bitmap;
}

// One frame of the best reduction, made as the editor makes frames from pictures.
TGIFSubImage& BestFrame(TGIFImage& document, TBitmap& picture)
{
    document.SetReductionMethod(rmBest);
    const int index = document.AddFrameFrom(&picture);
    return *document.FrameList().FrameAt(index);
}

TColor ShownColour(const TGIFSubImage& frame, int x, int y)
{
    const TGIFColor& c = frame.ActiveTable().Entries()[frame.PixelBuffer()[y * frame.FrameWidth() + x]];
    return RGBColor(c.Red, c.Green, c.Blue);
}

double Psnr(TBitmap& source, const TGIFSubImage& frame)
{
    double sum = 0;
    for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.Width(); ++x) {
            const TColor a = source.PixelColor(x, y);
            const TColor b = ShownColour(frame, x, y);
            for (int shift : {0, 8, 16}) {
                const double d = static_cast<double>((a >> shift) & 0xFF) - static_cast<double>((b >> shift) & 0xFF);
                sum += d * d;
            }
        }
    }
    const double mse = sum / (3.0 * source.Width() * source.Height());
    return 10 * std::log10(255.0 * 255.0 / mse);
}

struct PictureCase {
    const char* name;
    std::function<std::unique_ptr<TBitmap>()> make;
    bool transparent;
};

class BestPalette : public ::testing::TestWithParam<PictureCase> {};

}  // namespace

TEST_P(BestPalette, LeavesAPlaceForTransparency)
{
    const PictureCase& c = GetParam();
    std::unique_ptr<TBitmap> picture = c.make();
    if (c.transparent) {
        // The top-left corner in one colour that is not otherwise there becomes transparent.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                picture->SetPixelColor(x, y, RGBColor(255, 0, 255));
            }
        }
        picture->SetTransparentColor(RGBColor(255, 0, 255));
        picture->SetTransparent(true);
    }
    TGIFImage document;
    TGIFSubImage& frame = BestFrame(document, *picture);
    frame.LocalTable().SortByUsage();
    EXPECT_LE(frame.LocalTable().EntryCount(), 256);
    if (c.transparent) {
        const int transparent = TransparentIndexOf(frame);
        ASSERT_GE(transparent, 0);
        EXPECT_LT(transparent, frame.LocalTable().EntryCount());
        EXPECT_EQ(frame.PixelBuffer()[0], transparent);
        EXPECT_NE(frame.PixelBuffer()[5 * frame.FrameWidth() + 5], transparent);
    } else {
        EXPECT_LE(frame.LocalTable().EntryCount(), 255);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BestPalette,
    ::testing::Values(PictureCase{"Photograph", [] { return Photograph(64, 48); }, false},
                      PictureCase{"Noise", [] { return Noise(40, 40); }, false},
                      PictureCase{"TransparentPhotograph", [] { return Photograph(64, 48); }, true},
                      PictureCase{"TransparentNoise", [] { return Noise(40, 40); }, true}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

// A picture of few colours keeps exactly its own; the colour of its transparent pixels is not one
// of them.
TEST(BestPalette, TransparentPixelsDoNotCountInTheChoice)
{
    std::unique_ptr<TBitmap> picture = DistinctColours(10);
    const TColor magenta = RGBColor(255, 0, 255);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            picture->SetPixelColor(x, y, magenta);
        }
    }
    picture->SetTransparentColor(magenta);
    picture->SetTransparent(true);
    TGIFImage document;
    const TGIFSubImage& frame = BestFrame(document, *picture);
    const TGIFColorMap& table = frame.LocalTable();
    for (int i = 0; i < table.EntryCount(); ++i) {
        EXPECT_NE(table.ColorAt(i), magenta) << "entry " << i;
    }
}

class BestExactColours : public ::testing::TestWithParam<int> {};

TEST_P(BestExactColours, APictureWithFewColoursKeepsThemExactly)
{
    std::unique_ptr<TBitmap> picture = DistinctColours(GetParam());
    TBitmap original;
    original.Assign(picture.get());
    TGIFImage document;
    const TGIFSubImage& frame = BestFrame(document, *picture);
    for (int y = 0; y < original.Height(); ++y) {
        for (int x = 0; x < original.Width(); ++x) {
            ASSERT_EQ(ShownColour(frame, x, y), original.PixelColor(x, y)) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, BestExactColours, ::testing::Values(1, 2, 17, 255, 256));

TEST(ScenePalette, AColourOfOnePixelInALaterPictureIsKeptExactly)
{
    // Later pictures of a scene are sampled for the quantiser; a scene of few colours must still
    // get every one of them, wherever it lies.
    constexpr int Width = 16;
    constexpr int Height = 4;
    const std::vector<uint8_t> red = [] {
        std::vector<uint8_t> rgb(3 * Width * Height);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = 255;
        }
        return rgb;
    }();
    for (const int x : {0, 1, 2, 3}) {
        std::vector<uint8_t> withBlue = red;
        withBlue[3 * static_cast<size_t>(Width + x)] = 0;
        withBlue[3 * static_cast<size_t>(Width + x) + 2] = 255;
        TScenePaletteChooser chooser;
        chooser.AddPicture(red.data(), nullptr, Width, Height);
        chooser.AddPicture(red.data(), red.data(), Width, Height);
        chooser.AddPicture(withBlue.data(), red.data(), Width, Height);
        const std::vector<TPaletteEntry> palette = chooser.Palette();
        ASSERT_EQ(palette.size(), 2u) << "blue at column " << x;
        EXPECT_EQ(RGBColor(palette[1].peRed, palette[1].peGreen, palette[1].peBlue), RGBColor(0, 0, 255))
            << "blue at column " << x;
    }
}

// Counting may start with the first picture, after some, or only when the palette is asked for:
// the pictures are counted in the same order, so the palette is the same.
class ScenePaletteCounting : public ::testing::TestWithParam<int> {};

TEST_P(ScenePaletteCounting, GivesTheSamePaletteWheneverItStarts)
{
    constexpr int Width = 64;
    constexpr int Height = 48;
    constexpr int Pictures = 3;
    std::vector<std::vector<uint8_t>> pictures;
    for (int k = 0; k < Pictures; ++k) {
        std::unique_ptr<TBitmap> photograph = Photograph(Width + 8 * k, Height);
        std::vector<uint8_t> rgb = RgbPixels(*photograph);
        rgb.resize(3 * Width * Height);
        pictures.push_back(std::move(rgb));
    }
    const auto palette = [&](int startAt) {
        TScenePaletteChooser chooser;
        for (int k = 0; k < Pictures; ++k) {
            if (k == startAt) {
                chooser.StartCounting();
            }
            chooser.AddPicture(pictures[k].data(), k == 0 ? nullptr : pictures[k - 1].data(), Width, Height);
        }
        return chooser.Palette(64);
    };
    const std::vector<TPaletteEntry> counted = palette(0);
    ASSERT_EQ(counted.size(), 64u);
    const std::vector<TPaletteEntry> later = palette(GetParam());
    ASSERT_EQ(later.size(), counted.size());
    for (size_t i = 0; i < counted.size(); ++i) {
        EXPECT_EQ(RGBColor(later[i].peRed, later[i].peGreen, later[i].peBlue),
                  RGBColor(counted[i].peRed, counted[i].peGreen, counted[i].peBlue))
            << "entry " << i;
    }
}

// 1, 2: counting starts with that picture; 3: only when the palette is asked for.
INSTANTIATE_TEST_SUITE_P(StartingPicture, ScenePaletteCounting, ::testing::Values(1, 2, 3));

TEST(BestReduction, ComesCloserToAPhotographThanTheOctree)
{
    std::unique_ptr<TBitmap> picture = Photograph(160, 120);
    TGIFImage best;
    const double bestPsnr = Psnr(*picture, BestFrame(best, *picture));
    TGIFImage octree;
    octree.SetReductionMethod(crOctree);
    octree.SetDitherMethod(dtFloydSteinberg);
    const double octreePsnr = Psnr(*picture, *octree.FrameList().FrameAt(octree.AddFrameFrom(picture.get())));
    EXPECT_GT(bestPsnr, octreePsnr + 1.0) << "best " << bestPsnr << " dB, octree " << octreePsnr << " dB";
}

TEST(BestRemapper, FlatAreasNearAPaletteColourStayUndithered)
{
    // A flat colour one level off an entry, between two entries far apart: plain error diffusion
    // would sprinkle the far entries in to make up for the level.
    const std::vector<TPaletteEntry> palette = {{100, 100, 100, 0}, {140, 140, 140, 0}, {60, 60, 60, 0}};
    const int width = 16;
    const int height = 8;
    std::vector<uint8_t> rgb(3 * width * height, 101);
    std::vector<uint8_t> indices(width * height, 9);
    TBestRemapper(palette, width).Remap(rgb.data(), height, indices.data());
    EXPECT_EQ(std::set<uint8_t>(indices.begin(), indices.end()), std::set<uint8_t>{0});
}

// Kept pixels keep the index already there and their colours play no part; every other pixel is
// mapped, however the kept ones lie along its row (runs shorter and longer than eight, at either
// end, rows walked either way).
class RemapperKeep : public ::testing::TestWithParam<int> {};

TEST_P(RemapperKeep, LeavesKeptPixelsAndMapsEveryOther)
{
    const int period = GetParam();
    const std::vector<TPaletteEntry> palette = {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 40, 200, 0}};
    constexpr uint8_t Untouched = 200;
    constexpr int Width = 37;
    constexpr int Height = 6;
    std::unique_ptr<TBitmap> noise = Noise(Width, Height);
    std::vector<uint8_t> rgb = RgbPixels(*noise);
    std::vector<uint8_t> keep(Width * Height);
    for (int i = 0; i < Width * Height; ++i) {
        // Runs of `period` kept pixels between single mapped ones, shifting from row to row.
        keep[static_cast<size_t>(i)] = (i % Width + i / Width) % (period + 1) != 0 ? 1 : 0;
    }
    const auto remap = [&](const std::vector<uint8_t>& colours) {
        std::vector<uint8_t> indices(Width * Height, Untouched);
        TBestRemapper(palette, Width).Remap(colours.data(), Height, indices.data(), keep.data());
        return indices;
    };
    const std::vector<uint8_t> indices = remap(rgb);
    for (size_t i = 0; i < indices.size(); ++i) {
        if (keep[i] != 0) {
            ASSERT_EQ(indices[i], Untouched) << "pixel " << i;
        } else {
            ASSERT_LT(indices[i], palette.size()) << "pixel " << i;
        }
    }
    for (size_t i = 0; i < keep.size(); ++i) {
        if (keep[i] != 0) {
            std::fill_n(rgb.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, uint8_t{255});
        }
    }
    EXPECT_EQ(remap(rgb), indices);
}

INSTANTIATE_TEST_SUITE_P(KeptRuns, RemapperKeep, ::testing::Values(1, 7, 8, 9, 17, 40));

// Shading without grain (denoised video) on a palette with entries 5 levels apart: two levels off
// an entry is close enough for a grainy picture, but left undithered it shows as a band where the
// shading moves on; without grain the area is dithered to its own shade.
TEST(BestRemapper, ShadingWithoutGrainIsDitheredToItsShade)
{
    std::vector<TPaletteEntry> palette;
    for (int grey = 0; grey < 256; grey += 5) {
        palette.push_back({static_cast<uint8_t>(grey), static_cast<uint8_t>(grey), static_cast<uint8_t>(grey), 0});
    }
    const int width = 64;
    const int height = 16;
    const std::vector<uint8_t> rgb(3 * width * height, 102);
    const auto meanShade = [&](int32_t closeEnough, int32_t diffusion) {
        std::vector<uint8_t> indices(width * height);
        TBestRemapper(palette, width, closeEnough, diffusion).Remap(rgb.data(), height, indices.data());
        double sum = 0;
        for (const uint8_t index : indices) {
            sum += palette[index].peRed;
        }
        return sum / static_cast<double>(indices.size());
    };
    EXPECT_EQ(meanShade(TBestRemapper::CloseEnough, TBestRemapper::DefaultDiffusion), 100.0);
    EXPECT_NEAR(meanShade(TBestRemapper::CloseEnoughWithoutGrain, TBestRemapper::DefaultDiffusion), 102.0, 1.0);
    // Without diffusion (below quality 90, at 70) every pixel takes its nearest entry.
    EXPECT_EQ(meanShade(TBestRemapper::CloseEnoughWithoutGrain, TQualityTolerance(70).Diffusion), 100.0);
}

// Below quality 90 a scene's unchanged tolerance shrinks with the share of its pixels that move
// visibly (down to a quarter); from 90 on it follows noise alone.
TEST(QualityTolerance, BelowNinetyAMovingSceneKeepsPixelsWithinLess)
{
    const TQualityTolerance low(70);
    EXPECT_EQ(low.UnchangedSquaredFor(0.3, 0.0), low.UnchangedSquared);
    EXPECT_LT(low.UnchangedSquaredFor(0.3, 0.3), low.UnchangedSquaredFor(0.3, 0.1));
    EXPECT_EQ(low.UnchangedSquaredFor(0.3, 1.0), (low.UnchangedSquared + 2) / 4);
    const TQualityTolerance high(90);
    EXPECT_EQ(high.UnchangedSquaredFor(0.3, 0.3), high.UnchangedSquaredFor(0.3, 0.0));
}

// Below quality 90 a quiet scene's extra colours last as long as its first picture does most of
// the drawing: a scene whose few moving pixels are drawn again picture after picture gets fewer
// the longer it runs; one where nothing moves keeps them. From 90 on length makes no difference.
TEST(QualityTolerance, BelowNinetyAQuietSceneWhoseMovesAddUpGetsFewerColours)
{
    const TQualityTolerance low(70);
    EXPECT_EQ(low.SceneColorsFor(0.0, 0.01, 96), low.SceneColorsFor(0.0, 0.01, 2));
    EXPECT_LT(low.SceneColorsFor(0.08, 0.08, 96), low.SceneColorsFor(0.08, 0.08, 2));
    const TQualityTolerance high(90);
    EXPECT_EQ(high.SceneColorsFor(0.08, 0.08, 96), high.SceneColorsFor(0.08, 0.08, 2));
}

TEST(PaletteRefinement, EntriesMoveToTheMeanOfTheirPixelsAndExactColoursStay)
{
    // Entry 0 serves two colours around it; entry 1 is a colour of the picture; entry 2 serves no
    // pixel; the last pixel lies near entry 1 but does not count (importance 0).
    const std::vector<TPaletteEntry> palette = {{0, 0, 0, 0}, {200, 200, 200, 0}, {90, 90, 255, 0}};
    const std::vector<uint8_t> rgb = {10, 20, 30, 30, 40, 50, 200, 200, 200, 200, 200, 200, 180, 180, 180};
    const std::vector<uint8_t> importance = {255, 255, 255, 255, 0};
    TPaletteRefinement refinement(palette);
    refinement.AddPixels(rgb.data(), importance.size(), importance.data());
    const std::vector<TPaletteEntry> refined = refinement.Refined();
    ASSERT_EQ(refined.size(), palette.size());
    const auto rgbOf = [](const TPaletteEntry& e) { return std::vector<int>{e.peRed, e.peGreen, e.peBlue}; };
    EXPECT_EQ(rgbOf(refined[0]), (std::vector<int>{20, 30, 40}));
    EXPECT_EQ(rgbOf(refined[1]), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(rgbOf(refined[2]), (std::vector<int>{90, 90, 255}));
}

TEST(PaletteRefinement, SampledPixelsCountFromTheirFirstEveryStep)
{
    // Every other pixel from the second: (30, 40, 50) and (50, 60, 70) count, the others do not.
    const std::vector<TPaletteEntry> palette = {{0, 0, 0, 0}};
    const std::vector<uint8_t> rgb = {10, 20, 30, 30, 40, 50, 90, 90, 90, 50, 60, 70, 90, 90, 90};
    TPaletteRefinement refinement(palette);
    refinement.AddPixels(rgb.data(), rgb.size() / 3, nullptr, 1, 2);
    const TPaletteEntry refined = refinement.Refined().front();
    EXPECT_EQ((std::vector<int>{refined.peRed, refined.peGreen, refined.peBlue}), (std::vector<int>{40, 50, 60}));
}

namespace {

constexpr int ClipWidth = 48;
constexpr int ClipHeight = 32;
constexpr int SquareSize = 6;

// A photograph with sensor noise of a couple of levels that differs in every frame, and a square
// that moves along the top rows.
std::vector<uint8_t> ClipFrame(const std::vector<uint8_t>& background, int index)
{
    std::vector<uint8_t> rgb = background;
    uint32_t seed = 1234u + static_cast<uint32_t>(index) * 7919u;
    for (uint8_t& value : rgb) {
        seed = seed * 1664525u + 1013904223u;
        value = static_cast<uint8_t>(std::clamp(static_cast<int>(value) + static_cast<int>(seed >> 30) - 1, 0, 255));
    }
    for (int y = 0; y < SquareSize; ++y) {
        for (int x = index; x < index + SquareSize; ++x) {
            uint8_t* p = rgb.data() + 3 * (y * ClipWidth + x);
            p[0] = 250;
            p[1] = 20;
            p[2] = 20;
        }
    }
    return rgb;
}

std::vector<uint8_t> PhotographPixels(int width, int height)
{
    std::unique_ptr<TBitmap> picture = Photograph(width, height);
    return RgbPixels(*picture);
}

// A clip of `frames` frames over one photograph, each shown for 4 hundredths: frame i is ClipFrame
// `frameOf(i)` (ClipFrame i when not given).
std::unique_ptr<TGIFImage> EncodedClip(int quality, int frames, int (*frameOf)(int) = nullptr)
{
    const std::vector<uint8_t> background = PhotographPixels(ClipWidth, ClipHeight);
    TBestAnimationEncoder encoder(quality);
    for (int i = 0; i < frames; ++i) {
        encoder.AddPicture(ClipFrame(background, frameOf != nullptr ? frameOf(i) : i), ClipWidth, ClipHeight, 4);
    }
    return encoder.Finish();
}

}  // namespace

TEST(BestAnimation, AStaticBackgroundKeepsItsIndicesThroughThirtyFrames)
{
    const std::unique_ptr<TGIFImage> animation = EncodedClip(90, 30);
    TGIFImageList& frames = animation->FrameList();
    ASSERT_EQ(frames.ItemCount(), 30);
    const TGIFSubImage& first = *frames.FrameAt(0);
    for (int i = 1; i < frames.ItemCount(); ++i) {
        const TGIFSubImage& frame = *frames.FrameAt(i);
        ASSERT_EQ(frame.LocalTable().EntryCount(), first.LocalTable().EntryCount());
        ASSERT_EQ(std::memcmp(frame.LocalTable().Entries(), first.LocalTable().Entries(), 3 * first.LocalTable().EntryCount()), 0)
            << "frame " << i << " has a palette of its own";
        // Below the square's rows nothing but noise changes.
        for (int p = SquareSize * ClipWidth; p < ClipWidth * ClipHeight; ++p) {
            ASSERT_EQ(frame.PixelBuffer()[p], first.PixelBuffer()[p]) << "frame " << i << " pixel " << p;
        }
    }
}

TEST(BestAnimation, RepeatedFramesBecomeOneWithTheirDelaysAdded)
{
    const std::vector<uint8_t> still = PhotographPixels(ClipWidth, ClipHeight);
    std::vector<uint8_t> moved = still;
    std::memset(moved.data(), 0, 3 * ClipWidth);
    TBestAnimationEncoder encoder(100);
    encoder.AddPicture(still, ClipWidth, ClipHeight, 4);
    encoder.AddPicture(still, ClipWidth, ClipHeight, 5);
    encoder.AddPicture(still, ClipWidth, ClipHeight, 6);
    encoder.AddPicture(moved, ClipWidth, ClipHeight, 7);
    const std::unique_ptr<TGIFImage> animation = encoder.Finish();
    ASSERT_EQ(animation->FrameList().ItemCount(), 2);
    EXPECT_EQ(animation->FrameList().FrameAt(0)->ControlExtension()->DelayTime(), 15);
    EXPECT_EQ(animation->FrameList().FrameAt(1)->ControlExtension()->DelayTime(), 7);
}

TEST(BestAnimation, RepeatedFramesLongerThanADelayHoldsKeepTheirWholeTime)
{
    // A still screen recorded for twenty minutes: the sum passes the 65535 hundredths a delay
    // holds, and the time beyond it used to be lost.
    const std::vector<uint8_t> still = PhotographPixels(ClipWidth, ClipHeight);
    TBestAnimationEncoder encoder(100);
    const std::vector<uint16_t> delays = {40000, 40000, 40000};
    for (uint16_t delay : delays) {
        encoder.AddPicture(still, ClipWidth, ClipHeight, delay);
    }
    const std::unique_ptr<TGIFImage> animation = encoder.Finish();
    int64_t total = 0;
    for (int i = 0; i < animation->FrameList().ItemCount(); ++i) {
        total += animation->FrameList().FrameAt(i)->ControlExtension()->DelayTime();
    }
    EXPECT_EQ(total, 120000);
}

TEST(BestAnimation, ASceneChangeStartsANewPalette)
{
    const std::vector<uint8_t> day = PhotographPixels(ClipWidth, ClipHeight);
    std::vector<uint8_t> night = day;
    for (uint8_t& value : night) {
        value = static_cast<uint8_t>(255 - value);
    }
    TBestAnimationEncoder encoder;
    for (int i = 0; i < 6; ++i) {
        encoder.AddPicture(ClipFrame(i < 3 ? day : night, i), ClipWidth, ClipHeight, 4);
    }
    const std::unique_ptr<TGIFImage> animation = encoder.Finish();
    TGIFImageList& frames = animation->FrameList();
    ASSERT_EQ(frames.ItemCount(), 6);
    auto table = [&frames](int i) {
        const TGIFColorMap& t = frames.FrameAt(i)->LocalTable();
        return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(t.Entries()),
                                    reinterpret_cast<const uint8_t*>(t.Entries()) + 3 * t.EntryCount());
    };
    EXPECT_EQ(table(1), table(0));
    EXPECT_EQ(table(2), table(0));
    EXPECT_NE(table(3), table(0));
    EXPECT_EQ(table(5), table(3));
}

// A scene of several pictures gets fewer colours the lower the quality; a single picture, and a
// scene whose own colours fit the table, keep theirs.
TEST(BestAnimation, ASceneSharesFewerColoursAtLowerQualityButAStillKeepsThemAll)
{
    const auto colours = [](const std::unique_ptr<TGIFImage>& animation) {
        return animation->FrameList().FrameAt(0)->LocalTable().EntryCount();
    };
    const int full = colours(EncodedClip(100, 2));
    ASSERT_GT(full, TQualityTolerance(90).SceneColors) << "the clip needs more colours than quality 90 allows";
    for (const int quality : {90, 70, 40}) {
        const int allowed = TQualityTolerance(quality).SceneColors;
        EXPECT_LE(colours(EncodedClip(quality, 2)), allowed) << "quality " << quality;
        EXPECT_GT(colours(EncodedClip(quality, 1)), allowed) << "a still at quality " << quality;
    }
    EXPECT_GT(TQualityTolerance(70).SceneColors, TQualityTolerance(40).SceneColors);

    // 120 exact colours, over two pictures, at a quality allowing fewer: all kept.
    const std::unique_ptr<TBitmap> few = DistinctColours(120);
    const std::vector<uint8_t> rgb = RgbPixels(*few);
    TBestAnimationEncoder encoder(40);
    encoder.AddPicture(rgb, few->Width(), few->Height(), 4);
    std::vector<uint8_t> changed = rgb;
    std::swap_ranges(changed.begin(), changed.begin() + 3, changed.begin() + 3);
    encoder.AddPicture(changed, few->Width(), few->Height(), 4);
    EXPECT_EQ(colours(encoder.Finish()), 120);
}

// Below quality 90 the more of a scene moves, the fewer colours it gets (each colour costs bytes
// in every frame where pixels are drawn again); at 90 motion makes no difference.
TEST(BestAnimation, AMovingSceneSharesFewerColoursBelowQualityNinety)
{
    const std::vector<uint8_t> photograph = PhotographPixels(ClipWidth, ClipHeight);
    // The same pixels each time, rolled a third of the width further: most of them move visibly,
    // and the scene's colours stay the same.
    const auto rolled = [&photograph](int times) {
        std::vector<uint8_t> rgb(photograph.size());
        const int shift = times * ClipWidth / 3;
        for (int y = 0; y < ClipHeight; ++y) {
            for (int x = 0; x < ClipWidth; ++x) {
                std::memcpy(&rgb[3 * (y * ClipWidth + (x + shift) % ClipWidth)], &photograph[3 * (y * ClipWidth + x)], 3);
            }
        }
        return rgb;
    };
    const auto colours = [&](int quality, bool moving) {
        TBestAnimationEncoder encoder(quality);
        for (int i = 0; i < 6; ++i) {
            // Both with sensor noise in every picture: how many colours a scene gets from quality
            // 90 on follows its noise, not its motion.
            encoder.AddPicture(moving ? ClipFrame(rolled(i), i) : ClipFrame(photograph, i), ClipWidth, ClipHeight, 4);
        }
        return encoder.Finish()->FrameList().FrameAt(0)->LocalTable().EntryCount();
    };
    EXPECT_EQ(colours(90, true), colours(90, false));
    const int still = colours(70, false);
    const int moving = colours(70, true);
    EXPECT_LT(moving, still);
    EXPECT_GE(2 * moving + 1, still) << "never below half";
}

// Below quality 90 sensor noise is averaged out over neighbouring pictures, but nothing that
// moves is smeared: the square shows its own colour in every frame, with no trail behind it.
TEST(BestAnimation, DenoisingLeavesAMovingSquareSharp)
{
    const std::unique_ptr<TGIFImage> animation = EncodedClip(70, 12);
    TGIFImageList& frames = animation->FrameList();
    ASSERT_EQ(frames.ItemCount(), 12);
    const auto near = [](TColor shown, int r, int g, int b) {
        const int dr = static_cast<int>(shown & 0xFF) - r;
        const int dg = static_cast<int>((shown >> 8) & 0xFF) - g;
        const int db = static_cast<int>((shown >> 16) & 0xFF) - b;
        return dr * dr + dg * dg + db * db <= 24 * 24;
    };
    for (int i = 0; i < frames.ItemCount(); ++i) {
        const TGIFSubImage& frame = *frames.FrameAt(i);
        for (int y = 0; y < SquareSize; ++y) {
            for (int x = i; x < i + SquareSize; ++x) {
                EXPECT_TRUE(near(ShownColour(frame, x, y), 250, 20, 20)) << "frame " << i << " at " << x << "," << y;
            }
            // Just behind the square the photograph shows again.
            if (i > 0) {
                EXPECT_FALSE(near(ShownColour(frame, i - 1, y), 250, 20, 20)) << "frame " << i << " trails at row " << y;
            }
        }
    }
}

namespace {

struct SceneLengthCase {
    int quality;
    bool noisy;
    size_t palettes;
};

class BestSceneLength : public ::testing::TestWithParam<SceneLengthCase> {};

}  // namespace

// A clip longer than a scene holds, of which only a small square changes (and with sensor noise,
// every pixel): below quality 90 the quiet one stays one scene on one palette, since a new scene
// would draw every pixel again for the few that change; a busy one, and any at 90, starts anew.
TEST_P(BestSceneLength, AQuietSceneRunsLongerBelowQualityNinety)
{
    const SceneLengthCase& c = GetParam();
    const std::vector<uint8_t> photograph = PhotographPixels(ClipWidth, ClipHeight);
    TBestAnimationEncoder encoder(c.quality);
    for (int i = 0; i < TBestAnimationEncoder::MaxSceneFrames + 8; ++i) {
        const int square = i % (ClipWidth - SquareSize);
        std::vector<uint8_t> rgb = ClipFrame(photograph, square);
        if (!c.noisy) {
            rgb = photograph;
            for (int y = 0; y < SquareSize; ++y) {
                std::memset(&rgb[3 * (y * ClipWidth + square)], 200, 3 * SquareSize);
            }
        }
        encoder.AddPicture(rgb, ClipWidth, ClipHeight, 4);
    }
    const std::unique_ptr<TGIFImage> animation = encoder.Finish();
    std::set<std::vector<uint8_t>> palettes;
    for (int i = 0; i < animation->FrameList().ItemCount(); ++i) {
        const TGIFColorMap& table = animation->FrameList().FrameAt(i)->LocalTable();
        const auto* entries = reinterpret_cast<const uint8_t*>(table.Entries());
        palettes.emplace(entries, entries + 3 * table.EntryCount());
    }
    EXPECT_EQ(palettes.size(), c.palettes);
}

INSTANTIATE_TEST_SUITE_P(Scenes, BestSceneLength,
                         ::testing::Values(SceneLengthCase{70, false, 1}, SceneLengthCase{70, true, 2},
                                           SceneLengthCase{90, false, 2}));

TEST(BestAnimation, ScenesEncodedBesideTheGatheringKeepTheirOrder)
{
    // Scenes are encoded on a thread of their own while the next is gathered: six scenes, day and
    // night by turns, must come out in order, each frame with its own delay and its scene's palette.
    const std::vector<uint8_t> day = PhotographPixels(ClipWidth, ClipHeight);
    std::vector<uint8_t> night = day;
    for (uint8_t& value : night) {
        value = static_cast<uint8_t>(255 - value);
    }
    constexpr int Scenes = 6;
    constexpr int FramesPerScene = 3;
    TBestAnimationEncoder encoder;
    for (int scene = 0; scene < Scenes; ++scene) {
        for (int i = 0; i < FramesPerScene; ++i) {
            encoder.AddPicture(ClipFrame(scene % 2 == 0 ? day : night, i), ClipWidth, ClipHeight,
                               static_cast<uint16_t>(10 * scene + i + 1));
        }
    }
    const std::unique_ptr<TGIFImage> animation = encoder.Finish();
    TGIFImageList& frames = animation->FrameList();
    ASSERT_EQ(frames.ItemCount(), Scenes * FramesPerScene);
    auto table = [&frames](int i) {
        const TGIFColorMap& t = frames.FrameAt(i)->LocalTable();
        return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(t.Entries()),
                                    reinterpret_cast<const uint8_t*>(t.Entries()) + 3 * t.EntryCount());
    };
    for (int k = 0; k < frames.ItemCount(); ++k) {
        const int scene = k / FramesPerScene;
        EXPECT_EQ(frames.FrameAt(k)->ControlExtension()->DelayTime(), 10 * scene + k % FramesPerScene + 1) << "frame " << k;
        if (k % FramesPerScene == 0 && k > 0) {
            EXPECT_NE(table(k), table(k - 1)) << "frame " << k << " starts a scene";
        } else if (k > 0) {
            EXPECT_EQ(table(k), table(k - 1)) << "frame " << k;
        }
    }
    // After Finish the encoder starts afresh; pictures it is still encoding when it goes are
    // dropped with it.
    encoder.AddPicture(ClipFrame(night, 0), ClipWidth, ClipHeight, 4);
    encoder.AddPicture(ClipFrame(night, 1), ClipWidth, ClipHeight, 4);
    EXPECT_EQ(encoder.Finish()->FrameList().ItemCount(), 2);
    encoder.AddPicture(ClipFrame(day, 0), ClipWidth, ClipHeight, 4);
    encoder.AddPicture(ClipFrame(night, 0), ClipWidth, ClipHeight, 4);
    encoder.AddPicture(ClipFrame(day, 0), ClipWidth, ClipHeight, 4);
}

// A screen recording: flat colours, a caret that moves, and text whose anti-aliased shade changes
// by 4 levels from picture to picture, which quality 90 once let pixels skip as within its
// tolerance for noise: every colour fits a palette, so every picture is shown exactly.
std::vector<std::vector<uint8_t>> ScreenRecording(int pictures)
{
    std::vector<std::vector<uint8_t>> recording;
    for (int k = 0; k < pictures; ++k) {
        std::vector<uint8_t> rgb(3 * ClipWidth * ClipHeight, 240);
        for (int y = 10; y < 20; ++y) {
            for (int x = 4; x < 40; ++x) {
                if (x % 5 < 2) {
                    uint8_t* p = rgb.data() + 3 * (y * ClipWidth + x);
                    p[0] = static_cast<uint8_t>(30 + 4 * (k % 2));
                    p[1] = 30;
                    p[2] = 30;
                }
            }
        }
        for (int y = 22; y < 28; ++y) {
            std::memset(rgb.data() + 3 * (y * ClipWidth + 4 + k), 0, 3);
        }
        recording.push_back(std::move(rgb));
    }
    return recording;
}

std::vector<uint32_t> ScreenPixels(const std::vector<uint8_t>& rgb)
{
    std::vector<uint32_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = 0xFF000000u | rgb[3 * i] | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | static_cast<uint32_t>(rgb[3 * i + 2]) << 16;
    }
    return pixels;
}

TEST(BestAnimation, AScreenRecordingWhoseColoursFitIsShownExactlyFromQualityNinety)
{
    const std::vector<std::vector<uint8_t>> pictures = ScreenRecording(6);
    for (const int quality : {90, 100}) {
        TBestAnimationEncoder encoder(quality);
        for (const std::vector<uint8_t>& picture : pictures) {
            encoder.AddPicture(picture, ClipWidth, ClipHeight, 4);
        }
        const std::unique_ptr<TGIFImage> animation = encoder.Finish();
        EXPECT_TRUE(encoder.KeptEveryColour());
        const std::vector<played::Screen> screens = played::PlayedScreens(*animation, 1);
        ASSERT_EQ(screens.size(), pictures.size()) << "quality " << quality;
        for (size_t k = 0; k < pictures.size(); ++k) {
            EXPECT_EQ(screens[k].Pixels, ScreenPixels(pictures[k])) << "quality " << quality << ", picture " << k;
        }
    }
    // A photograph's colours do not fit: it is quantised, as before.
    const std::vector<uint8_t> photograph = PhotographPixels(ClipWidth, ClipHeight);
    TBestAnimationEncoder encoder(90);
    encoder.AddPicture(ClipFrame(photograph, 0), ClipWidth, ClipHeight, 4);
    encoder.AddPicture(ClipFrame(photograph, 1), ClipWidth, ClipHeight, 4);
    encoder.Finish();
    EXPECT_FALSE(encoder.KeptEveryColour());
}

// A picture of `colours` distinct shades (the set `set` of several that share none), in one coarse
// colour bin so that all pictures stay one scene.
std::vector<uint8_t> ShadesPicture(int colours, int set)
{
    std::vector<uint8_t> rgb(3 * ClipWidth * ClipHeight);
    for (int p = 0; p < ClipWidth * ClipHeight; ++p) {
        const int shade = (p * 7) % colours;
        rgb[3 * p] = static_cast<uint8_t>(64 + shade % 16);
        rgb[3 * p + 1] = static_cast<uint8_t>(64 + shade / 16);
        rgb[3 * p + 2] = static_cast<uint8_t>(64 + 8 * set);
    }
    return rgb;
}

// From quality 90 on, consecutive pictures whose colours together fit a table share it exactly,
// whatever the colours of the scene: each such picture is shown exactly, before and after the
// optimiser and the file; only a picture whose own colours do not fit is quantised.
TEST(BestAnimation, APictureWhoseColoursFitIsShownExactlyInASceneOfMore)
{
    struct Case {
        std::vector<std::pair<int, int>> Pictures;  // colours, set
        std::vector<bool> Exact;
    };
    const std::vector<Case> cases = {
        {{{200, 0}, {200, 1}, {200, 0}}, {true, true, true}},
        {{{256, 0}, {256, 1}}, {true, true}},
        {{{180, 0}, {300, 1}, {300, 2}, {180, 3}}, {true, false, false, true}},
        {{{300, 0}, {120, 1}, {120, 2}, {40, 3}}, {false, true, true, true}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        std::vector<std::vector<uint8_t>> pictures;
        TBestAnimationEncoder encoder(90);
        for (const auto& [colours, set] : cases[c].Pictures) {
            pictures.push_back(ShadesPicture(colours, set));
            encoder.AddPicture(pictures.back(), ClipWidth, ClipHeight, 4);
        }
        const std::unique_ptr<TGIFImage> animation = encoder.Finish();
        const bool allExact = std::all_of(cases[c].Exact.begin(), cases[c].Exact.end(), [](bool exact) { return exact; });
        EXPECT_EQ(encoder.KeptEveryColour(), allExact) << "case " << c;
        OptimizeBestAnimation(*animation, allExact ? 100 : 90);
        TMemoryStream file;
        animation->SaveToStream(file);
        file.Seek(0, TSeekOrigin::soBeginning);
        TGIFImage loaded;
        loaded.LoadFromStream(file);
        const std::vector<played::Screen> screens = played::PlayedScreens(loaded, 1);
        ASSERT_EQ(screens.size(), pictures.size()) << "case " << c;
        for (size_t k = 0; k < pictures.size(); ++k) {
            EXPECT_EQ(screens[k].Pixels == ScreenPixels(pictures[k]), cases[c].Exact[k]) << "case " << c << ", picture " << k;
        }
    }
}

TEST(BestAnimation, UnchangedPixelsBecomeTransparentInEveryFrame)
{
    const std::unique_ptr<TGIFImage> animation = EncodedClip(90, 8);
    OptimizeBestAnimation(*animation, 100);
    TGIFImageList& frames = animation->FrameList();
    ASSERT_EQ(frames.ItemCount(), 8);
    for (int i = 1; i < frames.ItemCount(); ++i) {
        const TGIFSubImage& frame = *frames.FrameAt(i);
        const int transparent = TransparentIndexOf(frame);
        ASSERT_GE(transparent, 0) << "frame " << i;
        // Only the square's path is drawn again; the crop leaves the rows it touches.
        const size_t shown = static_cast<size_t>(std::count_if(frame.PixelBuffer(), frame.PixelBuffer() + frame.PixelBufferSize(),
                                                               [transparent](uint8_t p) { return p != transparent; }));
        EXPECT_LE(shown, static_cast<size_t>(2 * SquareSize * SquareSize)) << "frame " << i;
    }
}

namespace {

// A frame as the encoder makes it: the whole clip on `palette`, its indices all `index` but for
// the square of `squareIndex` at column k of the top rows.
void AppendPaletteFrame(TGIFImage& document, const std::vector<TPaletteEntry>& palette, uint8_t index, uint8_t squareIndex, int k)
{
    auto frame = std::make_unique<TGIFSubImage>(&document);
    frame->SetFrameBounds(0, 0, ClipWidth, ClipHeight);
    frame->AllocatePixels();
    uint8_t* out = frame->WritablePixelBuffer();
    for (int y = 0; y < ClipHeight; ++y) {
        for (int x = 0; x < ClipWidth; ++x) {
            out[y * ClipWidth + x] = y < SquareSize && x >= k && x < k + SquareSize ? squareIndex : index;
        }
    }
    frame->LocalTable().TakePaletteEntries(CreatePalette(palette));
    auto* control = new TGIFGraphicControlExtension(frame.get());
    frame->ExtensionItems().AppendItem(control);
    control->SetDelayTime(4);
    control->SetDisposalMethod(1);
    document.AddFrameFrom(frame.release());
}

}  // namespace

// The later frames of a scene draw again what its palette leaves furthest off, with colours of
// their own, and the frames after leave it in place: a backdrop the palette shows in the wrong
// colour (a patch of grey shown black) is right from the second frame on, through the optimiser
// and the file, while the square that moves is shown as it goes.
TEST(BestAnimation, WhatThePaletteLeavesFarOffIsDrawnAgainAndStays)
{
    constexpr int Pictures = 5;
    // Two rows: far off beside what the rest of the picture is.
    constexpr int PatchTop = ClipHeight - 2;
    const std::vector<TPaletteEntry> palette = {{0, 0, 0, 0}, {250, 20, 20, 0}};
    std::vector<std::vector<uint8_t>> pictures;
    TGIFImage document;
    for (int k = 0; k < Pictures; ++k) {
        std::vector<uint8_t> rgb(3 * ClipWidth * ClipHeight, 0);
        for (int i = PatchTop * ClipWidth; i < ClipWidth * ClipHeight; ++i) {
            std::memset(rgb.data() + 3 * i, 128, 3);
        }
        for (int y = 0; y < SquareSize; ++y) {
            for (int x = k; x < k + SquareSize; ++x) {
                rgb[3 * (y * ClipWidth + x)] = 250;
                rgb[3 * (y * ClipWidth + x) + 1] = 20;
                rgb[3 * (y * ClipWidth + x) + 2] = 20;
            }
        }
        pictures.push_back(std::move(rgb));
        AppendPaletteFrame(document, palette, 0, 1, k);
    }
    TRefinementRun run;
    run.First = 0;
    for (const std::vector<uint8_t>& picture : pictures) {
        run.Pictures.push_back(picture.data());
    }
    run.Palette = palette;
    run.Width = ClipWidth;
    run.Height = ClipHeight;
    run.WorthSquared = TQualityTolerance(90).RefineSquared;
    run.Relative = TQualityTolerance(90).RefineRelative;
    RefineQuietRun(document, run);
    OptimizeBestAnimation(document, 100);
    TMemoryStream file;
    document.SaveToStream(file);
    file.Seek(0, TSeekOrigin::soBeginning);
    TGIFImage loaded;
    loaded.LoadFromStream(file);
    const std::vector<played::Screen> screens = played::PlayedScreens(loaded, 1);
    ASSERT_EQ(screens.size(), static_cast<size_t>(Pictures));
    EXPECT_NE(screens.front().Pixels, ScreenPixels(pictures.front())) << "the first frame shows the palette's colours";
    for (size_t k = 1; k < pictures.size(); ++k) {
        EXPECT_EQ(screens[k].Pixels, ScreenPixels(pictures[k])) << "picture " << k;
    }
}

class BestQualityLossless : public ::testing::TestWithParam<int> {};

TEST_P(BestQualityLossless, QualityHundredPlaysTheQuantisedFramesExactly)
{
    // The frames as the encoder quantised them, then optimised, saved and read back.
    // Every third frame repeats the one before it.
    std::unique_ptr<TGIFImage> animation = EncodedClip(100, GetParam(), [](int i) { return i % 3 == 2 ? i - 1 : i; });
    const std::vector<played::Screen> quantised = played::Timeline(*animation);

    OptimizeBestAnimation(*animation, 100);
    TMemoryStream file;
    animation->SaveToStream(file);
    file.Seek(0, TSeekOrigin::soBeginning);
    TGIFImage loaded;
    loaded.LoadFromStream(file);
    EXPECT_EQ(played::CompareTimelines(quantised, played::Timeline(loaded), ClipWidth), "");
}

INSTANTIATE_TEST_SUITE_P(FrameCounts, BestQualityLossless, ::testing::Values(1, 2, 12));
