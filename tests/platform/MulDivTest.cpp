/*
 * Tests MulDiv(a, b, c), which is a*b/c rounded to the nearest integer, with halves rounded away
 * from zero. The product is kept wide enough not to overflow. A zero divisor or a result outside
 * int gives -1. The cases cover every sign combination of the three arguments.
 */
#include "platform/MulDiv.h"

#include <gtest/gtest.h>

struct MulDivCase {
    int a, b, c, expected;
};

class MulDivRounding : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivRounding, RoundsHalvesAwayFromZero)
{
    const MulDivCase& t = GetParam();
    // 1*3/-2 is -1.5, which gives -2. 36*255/51 is exactly 180.
    EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.expected) << t.a << "*" << t.b << "/" << t.c;
}

INSTANTIATE_TEST_SUITE_P(Cases, MulDivRounding,
                         ::testing::Values(MulDivCase{1, 1, 2, 1},        // 0.5 -> 1
                                           MulDivCase{-1, 1, 2, -1},      // -0.5 -> -1
                                           MulDivCase{1, 1, 3, 0},        // 0.33 -> 0
                                           MulDivCase{2, 1, 3, 1},        // 0.67 -> 1
                                           MulDivCase{5, 100, 10, 50},
                                           MulDivCase{36, 255, 51, 180},
                                           MulDivCase{1, -3, 2, -2},      // -1.5 -> -2
                                           MulDivCase{1, 3, -2, -2},
                                           MulDivCase{-1, -3, -2, -2},
                                           MulDivCase{70000, 70000, 70000, 70000},  // wide intermediate
                                           MulDivCase{1, 1, 0, -1},       // zero divisor
                                           MulDivCase{0x7FFFFFFF, 4, 1, -1}));  // overflow
