// Which frames of a lossy WebP animation are stored exactly, over runs of camera-like noise and
// flat drawings.

#include "platform/WebPFrameChoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr uint32_t kOpaque = 0xFF000000u;

using Screen = std::vector<uint32_t>;

// Every pixel its own colour, as a camera's are: an exact code is many times the lossy one.
Screen Noise(std::mt19937& random)
{
    Screen screen(static_cast<size_t>(kWidth) * kHeight);
    for (uint32_t& pixel : screen) {
        pixel = kOpaque | (random() & 0xFFFFFFu);
    }
    return screen;
}

// A flat drawing with a sharp red block that moves a step each frame, as a pointer over a dialog:
// exact codes smaller than lossy.
Screen Drawing(int step)
{
    Screen screen(static_cast<size_t>(kWidth) * kHeight, kOpaque | 0xE0E0E0u);
    for (int y = 20; y < 30; ++y) {
        for (int x = 10 + step; x < 20 + step; ++x) {
            screen[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = kOpaque | 0xFF0000u;
        }
    }
    return screen;
}

std::vector<bool> Choices(const std::vector<Screen>& screens)
{
    WebPConfig lossy;
    WebPConfig lossless;
    EXPECT_TRUE(WebPConfigInit(&lossy));
    EXPECT_TRUE(WebPConfigInit(&lossless));
    lossy.quality = 75;
    lossless.lossless = 1;
    TWebPFrameChoice choice(kWidth, kHeight, lossy, lossless);
    std::vector<bool> exact;
    for (const Screen& screen : screens) {
        exact.push_back(choice.Exact(screen.data()));
    }
    return exact;
}

}  // namespace

TEST(WebPFrameChoice, NoiseGoesLossyAndADrawingThatCutsInIsFoundExactWithinAFewFrames)
{
    std::mt19937 random(7);
    std::vector<Screen> screens;
    const int noiseFrames = 12;
    for (int i = 0; i < noiseFrames; ++i) {
        screens.push_back(Noise(random));
    }
    const int drawingFrames = 12;
    for (int step = 0; step < drawingFrames; ++step) {
        screens.push_back(Drawing(step));
    }
    const std::vector<bool> exact = Choices(screens);
    for (int i = 0; i < noiseFrames; ++i) {
        EXPECT_FALSE(exact[static_cast<size_t>(i)]) << "noise frame " << i;
    }
    // Frames after a hopeless trial may go lossy untried, but no more than seven in a row: by the
    // eighth frame of the drawing a trial has found it, and from then on each frame is tried.
    int firstExact = -1;
    for (int step = 0; step < drawingFrames; ++step) {
        if (exact[static_cast<size_t>(noiseFrames + step)]) {
            firstExact = step;
            break;
        }
    }
    ASSERT_GE(firstExact, 0);
    EXPECT_LE(firstExact, 7);
    for (int step = firstExact; step < drawingFrames; ++step) {
        EXPECT_TRUE(exact[static_cast<size_t>(noiseFrames + step)]) << "drawing frame " << step;
    }
}

TEST(WebPFrameChoice, AnUnchangedScreenIsExact)
{
    std::mt19937 random(3);
    const Screen noise = Noise(random);
    EXPECT_EQ(Choices({noise, noise}), (std::vector<bool>{false, true}));
    EXPECT_EQ(Choices({Drawing(0), Drawing(0)}), (std::vector<bool>{true, true}));
}
