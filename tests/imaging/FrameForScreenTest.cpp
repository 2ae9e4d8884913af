// Frames built from a screen: a screen of more colours than one table holds keeps the most used
// ones and draws each of the others in the nearest kept colour.

#include "imaging/FrameForScreen.h"

#include <gtest/gtest.h>

namespace {

uint32_t Rgb(int red, int green, int blue)
{
    return ScreenColor(TGIFColor{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)});
}

TEST(FrameForScreen, ColoursBeyondOneTableTakeTheNearestKeptColour)
{
    // Greens 0..255 twice each, then 44 rarer colours, each 3 levels of red off one of those
    // greens (the only kept colour that near).
    constexpr int Kept = 256;
    constexpr int Rare = 44;
    ScreenPixels screen;
    for (int repeat = 0; repeat < 2; ++repeat) {
        for (int green = 0; green < Kept; ++green) {
            screen.push_back(Rgb(0, green, 0));
        }
    }
    for (int k = 0; k < Rare; ++k) {
        screen.push_back(Rgb(3, 5 * k + 1, 0));
    }
    const int width = static_cast<int>(screen.size());

    bool approximated = false;
    const AnimationFrame frame = FrameForScreen(screen, nullptr, width, 1, TRect{}, nullptr, &approximated);

    EXPECT_TRUE(approximated);
    ASSERT_TRUE(frame.LocalColors);
    ASSERT_EQ(frame.LocalColors->size(), static_cast<size_t>(Kept));
    ASSERT_EQ(frame.Width, width);
    for (int x = 0; x < width; ++x) {
        const TGIFColor& drawn = (*frame.LocalColors)[frame.Row(0)[x]];
        const uint32_t expected = x < 2 * Kept ? screen[static_cast<size_t>(x)] : Rgb(0, 5 * (x - 2 * Kept) + 1, 0);
        EXPECT_EQ(ScreenColor(drawn), expected) << "pixel " << x;
    }
}

}  // namespace
