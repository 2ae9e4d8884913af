#include "imaging/Palettes.h"
#include "imaging/TFloydSteinbergDitherer.h"
#include "imaging/TNetscapeColorLookup.h"
#include "imaging/TSlowColorLookup.h"
#include "imaging/TStuckiDitherer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

using Picture = std::vector<std::vector<std::array<uint8_t, 3>>>;
using Indices = std::vector<std::vector<int>>;

// Drives an engine over a picture exactly as the conversion does (the serpentine protocol).
Indices Dither(TDitherEngine& engine, const Picture& picture)
{
    Indices out(picture.size(), std::vector<int>(picture.empty() ? 0 : picture[0].size(), -1));
    for (size_t y = 0; y < picture.size(); ++y) {
        const int width = static_cast<int>(picture[y].size());
        uint8_t r = 0, g = 0, b = 0;
        for (int x = engine.ScanColumn(); x >= 0 && x < width; x = engine.ScanColumn()) {
            const auto& p = picture[y][static_cast<size_t>(x)];
            out[y][static_cast<size_t>(x)] = engine.DitherPixel(p[0], p[1], p[2], r, g, b);
        }
        engine.NextRow();
    }
    return out;
}

Picture Flat(int width, int height, uint8_t value)
{
    return Picture(static_cast<size_t>(height), std::vector<std::array<uint8_t, 3>>(static_cast<size_t>(width), {value, value, value}));
}

// Records what the engine asks for, answering through another lookup.
class RecordingLookup : public TColorLookup {
public:
    explicit RecordingLookup(TColorLookup& inner) : TColorLookup(nullptr), inner_(inner) { lookupColorCount_ = inner.LookupColorCount(); }
    uint8_t LookupColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) override
    {
        asked.push_back({red, green, blue});
        return inner_.LookupColor(red, green, blue, r, g, b);
    }
    std::vector<std::array<uint8_t, 3>> asked;

private:
    TColorLookup& inner_;
};

struct EngineKind {
    const char* name;
    TDitherEngineClass create;
};

const EngineKind kEngines[] = {
    {"Nearest", &TDitherEngine::Create},
    {"FloydSteinberg", &TFloydSteinbergDitherer::Create},
    {"Stucki", &TStuckiDitherer::Create},
};

} // namespace

class AllEngines : public testing::TestWithParam<EngineKind> {};

TEST_P(AllEngines, PictureInThePaletteIsReproduced)
{
    TNetscapeColorLookup lookup;
    Picture picture(5, std::vector<std::array<uint8_t, 3>>(7));
    for (size_t y = 0; y < 5; ++y) {
        for (size_t x = 0; x < 7; ++x) {
            picture[y][x] = {static_cast<uint8_t>(51 * ((x + y) % 6)), static_cast<uint8_t>(51 * (x % 6)), static_cast<uint8_t>(51 * (y % 6))};
        }
    }
    const std::unique_ptr<TDitherEngine> engine = GetParam().create(7, lookup);
    const Indices out = Dither(*engine, picture);
    for (size_t y = 0; y < 5; ++y) {
        for (size_t x = 0; x < 7; ++x) {
            const auto& p = picture[y][x];
            EXPECT_EQ(out[y][x], p[0] / 51 * 36 + p[1] / 51 * 6 + p[2] / 51) << x << "," << y;
        }
    }
}

TEST_P(AllEngines, WidthOneStillAlternatesDirection)
{
    TNetscapeColorLookup lookup;
    const std::unique_ptr<TDitherEngine> engine = GetParam().create(1, lookup);
    EXPECT_EQ(engine->ScanDirection(), 1);
    const Indices out = Dither(*engine, Flat(1, 3, 25));
    EXPECT_EQ(engine->ScanDirection(), -1);  // three rows: +1, -1, +1, then reversed once more
    EXPECT_EQ(engine->ScanColumn(), 0);
    EXPECT_EQ(out.size(), 3u);
    for (const auto& row : out) {
        EXPECT_GE(row[0], 0);
    }
}

// Whole rows (how pictures are converted) must give the indices and leave the error state that
// pixel-by-pixel dithering gives, with the nearest-colour lookup the row loop is specialised for
// and with any other lookup.
TEST_P(AllEngines, WholeRowsMatchPixelByPixel)
{
    constexpr int kWidth = 23, kHeight = 9;
    Picture picture(kHeight, std::vector<std::array<uint8_t, 3>>(kWidth));
    std::vector<std::vector<uint8_t>> bgrRows(kHeight);
    for (size_t y = 0; y < kHeight; ++y) {
        for (size_t x = 0; x < kWidth; ++x) {
            // Smooth ramps with a few hard edges: errors of both signs, clamping and zero errors.
            const auto red = static_cast<uint8_t>(x * 11 + y * 3);
            const auto green = static_cast<uint8_t>(x % 5 == 0 ? 255 : y * 29);
            const auto blue = static_cast<uint8_t>((x * y * 7) % 256);
            picture[y][x] = {red, green, blue};
            bgrRows[y].insert(bgrRows[y].end(), {blue, green, red});
        }
    }
    TNetscapeColorLookup webSafe;
    std::vector<TPaletteEntry> few;
    for (int i = 0; i < 12; ++i) {
        few.push_back(TPaletteEntry{static_cast<uint8_t>(i * 23), static_cast<uint8_t>(255 - i * 19), static_cast<uint8_t>(i * i), 0});
    }
    TSlowColorLookup nearest(CreatePalette(few));
    for (TColorLookup* lookup : std::initializer_list<TColorLookup*>{&webSafe, &nearest}) {
        const std::unique_ptr<TDitherEngine> byPixel = GetParam().create(kWidth, *lookup);
        const Indices expected = Dither(*byPixel, picture);
        const std::unique_ptr<TDitherEngine> byRow = GetParam().create(kWidth, *lookup);
        for (size_t y = 0; y < kHeight; ++y) {
            std::vector<uint8_t> indices(kWidth);
            byRow->DitherRow(bgrRows[y].data(), indices.data());
            EXPECT_EQ(std::vector<int>(indices.begin(), indices.end()), expected[y]) << "row " << y;
        }
        EXPECT_EQ(byRow->ScanColumn(), byPixel->ScanColumn());
        EXPECT_EQ(byRow->ScanDirection(), byPixel->ScanDirection());
        if (auto* fs = dynamic_cast<TFloydSteinbergDitherer*>(byRow.get())) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(fs->ErrorCells(c), dynamic_cast<TFloydSteinbergDitherer&>(*byPixel).ErrorCells(c));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dither, AllEngines, testing::ValuesIn(kEngines),
                         [](const testing::TestParamInfo<EngineKind>& info) { return std::string(info.param.name); });

TEST(Dither, NearestIgnoresDirection)
{
    TNetscapeColorLookup lookup;
    TDitherEngine engine(3, lookup);
    Picture picture = Flat(3, 2, 25);
    picture[1][0] = {26, 26, 26};
    picture[1][2] = {30, 30, 30};
    EXPECT_EQ(Dither(engine, picture), (Indices{{0, 0, 0}, {0, 0, 0}}));
    TDitherEngine again(3, lookup);
    EXPECT_EQ(Dither(again, Flat(3, 2, 48)), (Indices{{43, 43, 43}, {43, 43, 43}}));
}

// Grey 25 on the cube: worked out by hand, following the cells, registers and the truncating
// division step by step (grey 51 has index 1 × 36 + 1 × 6 + 1 = 43).
TEST(Dither, FloydSteinbergExactIndices)
{
    TNetscapeColorLookup lookup;
    TFloydSteinbergDitherer engine(3, lookup);
    EXPECT_EQ(Dither(engine, Flat(3, 3, 25)), (Indices{{0, 0, 0}, {0, 43, 0}, {0, 43, 0}}));
}

TEST(Dither, StuckiExactIndices)
{
    TNetscapeColorLookup lookup;
    TStuckiDitherer engine(4, lookup);
    EXPECT_EQ(Dither(engine, Flat(4, 2, 25)), (Indices{{0, 0, 0, 0}, {0, 43, 0, 0}}));
}

TEST(Dither, CorrectedValueIsClampedBeforeTheLookup)
{
    // A one-colour palette (18,18,18): black pixels err by -18, so the next pixel's corrected
    // value is 0 + (-126 + 8) div 16 = -7, which must be looked up as 0.
    TSlowColorLookup inner(CreatePalette({{18, 18, 18, 0}}));
    RecordingLookup lookup(inner);
    TFloydSteinbergDitherer engine(2, lookup);
    Dither(engine, Flat(2, 1, 0));
    ASSERT_EQ(lookup.asked.size(), 2u);
    EXPECT_EQ(lookup.asked[1], (std::array<uint8_t, 3>{0, 0, 0}));

    // The same at the top: 255 + 7/16 of a +18 error.
    TSlowColorLookup low(CreatePalette({{237, 237, 237, 0}}));
    RecordingLookup lowLookup(low);
    TStuckiDitherer stucki(2, lowLookup);
    Dither(stucki, Flat(2, 1, 255));
    EXPECT_EQ(lowLookup.asked[1], (std::array<uint8_t, 3>{255, 255, 255}));
}

TEST(Dither, FloydSteinbergGuardCellsAreReadTwoRowsLater)
{
    // After a left-to-right row the left guard cell (cell 0) holds 3/16 of the first pixel's
    // error; the right-to-left row below never touches it, and the row after reads it again.
    TNetscapeColorLookup lookup;
    TFloydSteinbergDitherer engine(3, lookup);
    uint8_t r = 0, g = 0, b = 0;
    for (int x = 0; x < 3; ++x) {
        engine.DitherPixel(25, 25, 25, r, g, b);
    }
    engine.NextRow();
    EXPECT_EQ(engine.ErrorCells(0)[0], 3 * 25);
    EXPECT_EQ(engine.ErrorCells(0)[3], 241);  // 1/16 and 5/16 parts of the last two pixels
    for (int x = 0; x < 3; ++x) {
        engine.DitherPixel(25, 25, 25, r, g, b);
    }
    engine.NextRow();
    EXPECT_EQ(engine.ErrorCells(0)[0], 3 * 25);
}

TEST(Dither, StuckiRowsRotate)
{
    TNetscapeColorLookup lookup;
    TStuckiDitherer engine(2, lookup);
    uint8_t r = 0, g = 0, b = 0;
    engine.DitherPixel(10, 0, 0, r, g, b);  // error 10 in red only
    EXPECT_EQ(engine.ErrorCells(0, 0)[3], 80);
    EXPECT_EQ(engine.ErrorCells(0, 1)[2], 80);
    EXPECT_EQ(engine.ErrorCells(0, 2)[0], 10);
    EXPECT_EQ(engine.ErrorCells(1, 1)[2], 0);
    engine.DitherPixel(49, 0, 0, r, g, b);  // 49 + 80/42 = 51: on the cube, no error to spread
    engine.NextRow();
    EXPECT_EQ(engine.ScanColumn(), 1);
    EXPECT_EQ(engine.ErrorCells(0, 0)[2], 80);  // the old next row is now the current one
    EXPECT_EQ(engine.ErrorCells(0, 1)[0], 10);
    EXPECT_EQ(engine.ErrorCells(0, 2)[2], 0);   // the finished row, cleared
}
