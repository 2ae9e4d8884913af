// Pixels that repeat the screen may be stored as the transparent index or as their own colour;
// every other pixel must be stored as it is.

#include "imaging/CodedSize.h"
#include "imaging/FreePixelChoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int Transparent = 7;
constexpr int Bits = 3;

struct FreeCase {
    std::string Name;
    std::vector<uint8_t> Own;
    std::vector<uint8_t> Free;
};

void PrintTo(const FreeCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Stripes of two colours, 64 pixels wide, over 64 rows; the stripes of one colour repeat the
// screen every other row.
FreeCase Stripes()
{
    FreeCase c{"Stripes", {}, {}};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t colour = (x / 4) % 2 == 0 ? 1 : 2;
            c.Own.push_back(colour);
            c.Free.push_back(colour == 2 && y % 2 == 0 ? 1 : 0);
        }
    }
    return c;
}

// Noise of six colours, a third of it repeating the screen.
FreeCase Noise()
{
    FreeCase c{"Noise", {}, {}};
    uint32_t seed = 3;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        c.Own.push_back(static_cast<uint8_t>((seed >> 24) % 6));
        c.Free.push_back((seed >> 16) % 3 == 0 ? 1 : 0);
    }
    return c;
}

class FreePixels : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreePixels, OnlyRepeatedPixelsBecomeTransparentAndNoneCodesLarger)
{
    const FreeCase& c = GetParam();
    const std::vector<uint8_t> stored = PixelsContinuingStrings(c.Own, c.Free, Transparent, Bits);
    ASSERT_EQ(stored.size(), c.Own.size());
    std::vector<uint8_t> allTransparent = c.Own;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (c.Free[i] == 0) {
            EXPECT_EQ(stored[i], c.Own[i]) << "pixel " << i;
        } else {
            EXPECT_TRUE(stored[i] == c.Own[i] || stored[i] == Transparent) << "pixel " << i;
            allTransparent[i] = Transparent;
        }
    }
    const int width = 64;
    const int height = static_cast<int>(stored.size()) / width;
    EXPECT_LE(CodedSize(stored, width, height, Bits), CodedSize(allTransparent, width, height, Bits));
}

INSTANTIATE_TEST_SUITE_P(FreePixelChoice, FreePixels, ::testing::Values(Stripes(), Noise()),
                         [](const ::testing::TestParamInfo<FreeCase>& info) { return info.param.Name; });

TEST(FreePixelChoice, RepeatedPixelsAloneBecomeOneTransparentRun)
{
    const std::vector<uint8_t> own = {1, 2, 3, 1, 2, 3, 1, 2};
    EXPECT_EQ(PixelsContinuingStrings(own, std::vector<uint8_t>(own.size(), 1), Transparent, Bits),
              std::vector<uint8_t>(own.size(), Transparent));
}

}  // namespace
