/*
 * Checks ReduceToPalette, which turns a bitmap into an 8-bit paletted one for a given reduction
 * kind, dither kind and depth. Small bitmaps built by Colours pin down exact indices and palette
 * entries for the web-safe cube, the grey ramp, the octree and the octree with system colours.
 * Generated photographs check the octree depth and, in the parameterised golden suite, every index
 * against stored BMP files. The input may itself be changed: a paletted source comes back as
 * 24-bit.
 */
#include "imaging/Palettes.h"
#include "imaging/ReduceToPalette.h"
#include "platform/Stream.h"
#include "tests/imaging/Photograph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Lays the colours out row by row, pixel i at column i % width and row i / width, so six colours
// at width 3 make a 3 x 2 bitmap; the height is the integer quotient.
std::unique_ptr<TBitmap> Colours(const std::vector<TColor>& pixels, int width)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(width, static_cast<int>(pixels.size()) / width);
    for (size_t i = 0; i < pixels.size(); ++i) {
        bitmap->SetPixelColor(static_cast<int>(i) % width, static_cast<int>(i) / width, pixels[i]);
    }
    return bitmap;
}

// Golden files live under the directory given at build time by the FLIPVANE_IMAGING_GOLDEN_DIR
// macro.
std::string GoldenPath(const std::string& name) { return std::string(FLIPVANE_IMAGING_GOLDEN_DIR) + "/" + name; }

struct GoldenCase {
    const char* name;
    TReductionKind method;
    TDitherKind dither;
};

} // namespace

TEST(ReduceToPalette, WebSafeNearestGivesCubeIndices)
{
    auto source = Colours({RGBColor(47, 48, 255), clWhite, RGBColor(100, 150, 200)}, 3);
    const std::unique_ptr<TBitmap> result = ReduceToPalette(*source, crWebSafe216, dtNearest, 8);
    EXPECT_EQ(source->PixelFormat(), TPixelFormat::pf24bit);
    ASSERT_EQ(result->PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(result->Width(), 3);
    // The colour table of the written DIB has 256 entries: the cube, then zeroes.
    ASSERT_EQ(result->Palette()->EntryCount(), 256);
    // Entry 215 is the last of the 216 cube colours and is white; entry 216 is the first padding
    // entry.
    EXPECT_EQ(result->Palette()->Entry(215), (TPaletteEntry{255, 255, 255, 0}));
    EXPECT_EQ(result->Palette()->Entry(216), (TPaletteEntry{0, 0, 0, 0}));
    const uint8_t* row = result->ScanLine(0);
    EXPECT_EQ(row[0], 11);
    EXPECT_EQ(row[1], 215);
    EXPECT_EQ(row[2], 2 * 36 + 3 * 6 + 3);
}

TEST(ReduceToPalette, GreyScale)
{
    auto source = Colours({clRed, clWhite}, 2);
    const std::unique_ptr<TBitmap> result = ReduceToPalette(*source, crGray256, dtNearest, 8);
    // The grey palette maps index n to (n, n, n), so each index is the grey level itself, as the
    // pixel colour check below confirms.
    EXPECT_EQ(result->ScanLine(0)[0], 76);
    EXPECT_EQ(result->ScanLine(0)[1], 255);
    EXPECT_EQ(result->PixelColor(0, 0), RGBColor(76, 76, 76));
}

TEST(ReduceToPalette, OctreeKeepsFewColoursExactly)
{
    // A paletted source is read as true colour first (and stays so).
    auto source = Colours({clRed, clBlue, clRed, RGBColor(9, 99, 199)}, 2);
    source->SetPixelFormat(TPixelFormat::pf8bit);
    for (TDitherKind dither : {dtNearest, dtFloydSteinberg, dtStucki}) {
        TBitmap copy;
        // Each dither gets a fresh copy because ReduceToPalette turns its input back to 24-bit;
        // with only three distinct colours the octree can keep every one, so no dither may shift a
        // pixel.
        copy.Assign(source.get());
        const std::unique_ptr<TBitmap> result = ReduceToPalette(copy, crOctree, dither, 8);
        EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf24bit);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                EXPECT_EQ(result->PixelColor(x, y), source->PixelColor(x, y)) << int(dither) << " " << x << "," << y;
            }
        }
    }
}

TEST(ReduceToPalette, OctreeDepthSetsThePaletteSize)
{
    auto source = Photograph(40, 30);
    const std::unique_ptr<TBitmap> result = ReduceToPalette(*source, crOctree, dtFloydSteinberg, 3);
    // The DIB's colour table always lists 256 entries; the octree filled the first 8.
    int used = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // In an 8-bit result each scan-line byte is a palette index, so the largest one shows
            // how many entries the octree used.
            used = std::max<int>(used, result->ScanLine(y)[x]);
        }
    }
    EXPECT_LT(used, 8);
}

TEST(ReduceToPalette, SystemColoursAreInThePalette)
{
    auto source = Photograph(20, 10);
    const std::unique_ptr<TBitmap> result = ReduceToPalette(*source, crOctreeSystem20, dtNearest, 8);
    // The twenty system colours sit at both ends of the table: the first at index 0, the last at
    // index 255.
    EXPECT_EQ(result->Palette()->Entry(0), SystemPaletteEntries20()[0]);
    EXPECT_EQ(result->Palette()->Entry(255), SystemPaletteEntries20()[19]);
}

// A photograph through each reduction, compared index for index with the output this code made
// once and that was checked by eye (tests/data/imaging/*.bmp; regenerate with
// FLIPVANE_REGENERATE_GOLDEN=1 after a deliberate change, and look at the result again).
class GoldenPhotograph : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenPhotograph, MatchesTheReviewedOutput)
{
    auto source = Photograph(96, 64);
    const std::unique_ptr<TBitmap> result = ReduceToPalette(*source, GetParam().method, GetParam().dither, 8);
    const std::string path = GoldenPath(std::string("photo-") + GetParam().name + ".bmp");
    // When FLIPVANE_REGENERATE_GOLDEN is set, the result overwrites the golden file before it is
    // read back, so that run checks only the size, format and round trip.
    if (std::getenv("FLIPVANE_REGENERATE_GOLDEN") != nullptr) {
        result->SaveToFile(path);
    }
    TBitmap golden;
    golden.LoadFromFile(path);
    ASSERT_EQ(golden.Width(), 96);
    ASSERT_EQ(golden.Height(), 64);
    ASSERT_EQ(golden.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(golden.Palette()->Entries(), result->Palette()->Entries());
    int differences = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 96; ++x) {
            // Counts every differing index instead of stopping at the first, so a failure shows
            // how far the output drifted.
            differences += golden.ScanLine(y)[x] != result->ScanLine(y)[x] ? 1 : 0;
        }
    }
    EXPECT_EQ(differences, 0);
}

INSTANTIATE_TEST_SUITE_P(ReduceToPalette, GoldenPhotograph,
                         testing::Values(GoldenCase{"octree-floyd-steinberg", crOctree, dtFloydSteinberg},
                                         GoldenCase{"octree-system20-stucki", crOctreeSystem20, dtStucki},
                                         GoldenCase{"websafe-floyd-steinberg", crWebSafe216, dtFloydSteinberg},
                                         GoldenCase{"gray-nearest", crGray256, dtNearest}),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so the dashes are replaced.
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });
