// A size asked for up to a limit is the size itself within the limit, and some size above the
// limit beyond it (the choices between ways to store a frame rest on that).

#include "imaging/CodedSize.h"

#include "gif/TKeptImageData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Side = 64;
constexpr int Bits = 4;

struct LimitCase {
    std::string Name;
    std::vector<uint8_t> Pixels;
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.Name;
}

LimitCase Flat()
{
    return LimitCase{"Flat", std::vector<uint8_t>(Side * Side, 3)};
}

// Noise over the whole table: codes long enough to fill several sub-blocks.
LimitCase Noise()
{
    LimitCase c{"Noise", {}};
    uint32_t seed = 5;
    for (int i = 0; i < Side * Side; ++i) {
        seed = seed * 1664525u + 1013904223u;
        c.Pixels.push_back(static_cast<uint8_t>((seed >> 24) % 16));
    }
    return c;
}

class SizeUpToLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SizeUpToLimit, IsTheSizeWithinTheLimitAndAboveItBeyond)
{
    const std::vector<uint8_t>& pixels = GetParam().Pixels;
    const int64_t size = CodedSize(pixels, Side, Side, Bits);
    EXPECT_EQ(CodedSizeUpTo(pixels, Side, Side, Bits, size), size);
    EXPECT_EQ(CodedSizeUpTo(pixels, Side, Side, Bits, size + 1000), size);
    for (const int64_t limit : {size - 1, size / 2, int64_t{0}}) {
        EXPECT_GT(CodedSizeUpTo(pixels, Side, Side, Bits, limit), limit) << "limit " << limit;
    }
}

// Asked side by side, with code widths the pictures need fewer bits than their tables for: each
// size is the one asked alone.
TEST(SizesUpToLimits, AreTheSizesAskedOneByOne)
{
    const std::vector<uint8_t> flat = Flat().Pixels;
    const std::vector<uint8_t> noise = Noise().Pixels;
    const int64_t noiseSize = CodedSize(noise, Side, Side, Bits);
    const std::vector<CodedSizeQuery> queries{{&flat, 8, noiseSize}, {&noise, Bits, noiseSize - 1},
                                              {&noise, 8, noiseSize + 1000}, {&flat, Bits, 0}};
    std::vector<int64_t> oneByOne;
    for (const CodedSizeQuery& query : queries) {
        oneByOne.push_back(CodedSizeUpTo(*query.Pixels, Side, Side, query.BitsPerPixel, query.Limit));
    }
    EXPECT_EQ(CodedSizesUpTo(queries, Side, Side), oneByOne);
}

// Coded side by side, in row order or interlaced: each picture's bytes are the ones it is given
// alone.
TEST(DataSideBySide, IsEachPicturesDataAlone)
{
    const auto flat = std::make_shared<const std::vector<uint8_t>>(Flat().Pixels);
    const auto noise = std::make_shared<const std::vector<uint8_t>>(Noise().Pixels);
    for (const bool interlaced : {false, true}) {
        const auto together = CodedDataSideBySide({noise, flat, noise}, Side, Side, 8, interlaced);
        ASSERT_EQ(together.size(), 3u);
        const auto noiseAlone = CodedDataUpTo(noise, Side, Side, 8, std::numeric_limits<int64_t>::max(), interlaced);
        const auto flatAlone = CodedDataUpTo(flat, Side, Side, 8, std::numeric_limits<int64_t>::max(), interlaced);
        EXPECT_EQ(together[0]->Bytes(), noiseAlone->Bytes()) << "interlaced " << interlaced;
        EXPECT_EQ(together[1]->Bytes(), flatAlone->Bytes()) << "interlaced " << interlaced;
        EXPECT_EQ(together[2]->Bytes(), noiseAlone->Bytes()) << "interlaced " << interlaced;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SizeUpToLimit, ::testing::Values(Flat(), Noise()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
