// The still picture's kept screens: whatever way the keyboard walks (on, back, far jumps), each
// screen is the frame composed from the start, and once the key screens are filled no step goes
// through more frames than lie between two of them.

#include "editor/TStillScreens.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFLocalColorMap.h"
#include "gif/TGIFSubImage.h"
#include "imaging/TScreenStepper.h"
#include "platform/Checkerboard.h"
#include "platform/TBitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int Width = 12;
constexpr int Height = 10;
constexpr int Frames = 40;
constexpr TColor Light = 0xFFFFFF;
constexpr TColor Dark = 0xC0C0C0;
// A screen of this size as the still picture keeps it: rows of 3 bytes a pixel.
constexpr size_t ScreenBytes = Width * 3 * Height;

// A full first frame, then small frames that move about, a quarter of their pixels transparent,
// all with the given disposal: what an optimiser makes of a video.
std::unique_ptr<TGIFImage> MovingPatches(int disposal)
{
    auto image = std::make_unique<TGIFImage>();
    for (int f = 0; f < Frames; ++f) {
        auto* frame = new TGIFSubImage(image.get());
        image->FrameList().AppendItem(frame);
        if (f == 0) {
            frame->SetFrameBounds(0, 0, Width, Height);
        } else {
            frame->SetFrameBounds(f % 7, f % 6, 5, 4);
        }
        for (int c = 0; c < 4; ++c) {
            frame->LocalTable().AddColor(RGBColor(static_cast<uint8_t>(60 * c + f), static_cast<uint8_t>(5 * f),
                                                  static_cast<uint8_t>(255 - 50 * c)));
        }
        for (int y = 0; y < frame->FrameHeight(); ++y) {
            uint8_t* row = frame->WritablePixelRow(y);
            for (int x = 0; x < frame->FrameWidth(); ++x) {
                row[x] = static_cast<uint8_t>((x + 2 * y + f) % 4);
            }
        }
        auto* control = new TGIFGraphicControlExtension(frame);
        control->SetDisposalMethod(disposal);
        control->SetTransparentColorFlag(f > 0);
        control->SetTransparentColorIndex(3);
        frame->ExtensionItems().AppendItem(control);
    }
    image->SetWidth(Width);
    image->SetHeight(Height);
    return image;
}

std::vector<TColor> Pixels(const TBitmap& screen)
{
    std::vector<TColor> pixels;
    for (int y = 0; y < screen.Height(); ++y) {
        for (int x = 0; x < screen.Width(); ++x) {
            pixels.push_back(screen.PixelColor(x, y));
        }
    }
    return pixels;
}

std::vector<TColor> ComposedFromTheStart(TGIFImage& image, int index)
{
    TBitmap screen;
    screen.SetPixelFormat(TPixelFormat::pf24bit);
    screen.SetSize(Width, Height);
    FillCheckerboard(screen.Canvas(), TRect{0, 0, Width, Height}, Light, Dark);
    TScreenStepper(image, screen.Canvas()).StepTo(index);
    return Pixels(screen);
}

// Back from the end frame by frame, on again, then jumps all over.
std::vector<int> Walk()
{
    std::vector<int> steps;
    for (int i = Frames - 1; i >= 0; --i) {
        steps.push_back(i);
    }
    for (int i = 1; i < Frames; i += 3) {
        steps.push_back(i);
    }
    unsigned seed = 7;
    for (int n = 0; n < 60; ++n) {
        seed = seed * 1103515245u + 12345u;
        steps.push_back(static_cast<int>((seed >> 8) % Frames));
    }
    return steps;
}

struct StillScreensCase {
    const char* name;
    int disposal;
    size_t keyScreens;  // the budget, in screens
    bool filled;        // the idle filling ran to its end first
    int keyInterval;    // 0: no key screens
};

class StillScreens : public ::testing::TestWithParam<StillScreensCase> {};

}  // namespace

TEST_P(StillScreens, EveryStepShowsTheFrameComposedFromTheStart)
{
    const StillScreensCase& c = GetParam();
    auto image = MovingPatches(c.disposal);
    TStillScreens screens(*image, Light, Dark, c.keyScreens * ScreenBytes);
    EXPECT_EQ(screens.KeyInterval(), c.keyInterval);
    if (c.filled) {
        int slices = 0;
        while (screens.FillKeyScreens(2)) {
            ASSERT_LT(++slices, Frames);
        }
    }
    for (const int index : Walk()) {
        ASSERT_EQ(Pixels(screens.ScreenAt(index)), ComposedFromTheStart(*image, index)) << "frame " << index;
        if (c.filled && c.keyInterval > 0) {
            EXPECT_LT(screens.LastStepSpan(), c.keyInterval) << "frame " << index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StillScreens,
    ::testing::Values(
        // 40 frames in 3 screens: key screens at frames 0, 14 and 28.
        StillScreensCase{"KeyScreensFilledWhileIdle", 1, 3, true, 14},
        StillScreensCase{"KeyScreensKeptOnTheWay", 1, 3, false, 14},
        StillScreensCase{"EveryFrameAKeyScreen", 0, 1000, true, 1},
        StillScreensCase{"NoBudgetNoKeyScreens", 1, 0, true, 0},
        // Frames that give their area back to the background: a player keeps more than the screen.
        StillScreensCase{"RestoreBackgroundKeepsNone", 2, 1000, true, 0},
        StillScreensCase{"RestorePreviousKeepsNone", 3, 1000, true, 0}),
    [](const ::testing::TestParamInfo<StillScreensCase>& info) { return std::string(info.param.name); });
