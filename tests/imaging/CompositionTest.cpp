/*
 * Checks that playing an animation puts the expected screen on a bitmap after each frame, covering
 * disposal methods, transparency, offset frames, scaling and a memory limit. Each case builds a 3
 * × 2 document, adds its frames and draws them with TGIFPainter, once per frame, or reaches the
 * same frame with TScreenStepper. After every frame, ScreenOf turns the target into letters
 * through Letter and compares them with the case's expected screens. The stepper test also checks
 * that a stepper made for a frame, one that walked there frame by frame and one that jumped ahead
 * show the same picture, and that none of them can go back.
 */
#include "AnimationBuilder.h"

#include "imaging/TGIFPainter.h"
#include "imaging/TScreenStepper.h"
#include "platform/Exceptions.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "tests/support/ScopedMemoryBudget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace anim;

namespace {

// Screens are written as one letter per pixel, rows separated by spaces: K black, R red,
// G green, B blue (the animation's colours), W white (what the target showed before play).
char Letter(TColor color)
{
    switch (color) {
    case Black: return 'K';
    case Red: return 'R';
    case Green: return 'G';
    case Blue: return 'B';
    case clWhite: return 'W';
    // Any other colour prints as '?', so a wrong or blended colour shows in the failure message
    // instead of matching a letter.
    default: return '?';
    }
}

std::string ScreenOf(TBitmap& target)
{
    // Rows are read top to bottom and joined by single spaces; a 3 × 2 target that is all red
    // reads "RRR RRR".
    std::string text;
    for (int y = 0; y < target.Height(); ++y) {
        if (y > 0) {
            text += ' ';
        }
        for (int x = 0; x < target.Width(); ++x) {
            text += Letter(target.PixelColor(x, y));
        }
    }
    return text;
}

} // namespace

namespace {

struct CompositionCase {
    const char* name;
    std::vector<FrameRecipe> frames;
    // One expected screen per frame, in the order the frames are shown.
    std::vector<std::string> screens;  // after each frame
    // When false, the test clears poUseTransparency, so transparent pixels are drawn in their
    // table colour.
    bool useTransparency = true;
};

// Plays the frames one after another onto a white 3 x 2 target, checking the screen after each.
class Composition : public ::testing::TestWithParam<CompositionCase> {};

} // namespace

TEST_P(Composition, ScreenAfterEachFrame)
{
    const CompositionCase& c = GetParam();
    auto doc = MakeDocument(3, 2);
    // Frames are played on the test's own thread and without dithering, so the exact palette
    // colours that Letter recognises reach the target.
    TPlaybackOptions options = (doc->PlaybackOptions() | poPlayFrames) & ~(poBackgroundThread | poDitherDisplay);
    if (!c.useTransparency) {
        options &= ~poUseTransparency;
    }
    doc->SetPlaybackOptions(options);
    for (const FrameRecipe& frame : c.frames) {
        AddFrame(*doc, frame);
    }
    TBitmap target;
    target.SetPixelFormat(TPixelFormat::pf24bit);
    target.SetSize(3, 2);
    // The destination rectangle covers the whole target, so each logical pixel becomes exactly one
    // bitmap pixel.
    TGIFPainter painter(doc.get(), &target.Canvas(), Rect(0, 0, 3, 2), options, nullptr);
    for (size_t i = 0; i < c.frames.size(); ++i) {
        painter.ShowFrame(static_cast<int>(i));
        EXPECT_EQ(ScreenOf(target), c.screens[i]) << "after frame " << i;
    }
}

// The still picture of a frame: a stepper made for it shows the screen a player shows, and so does
// one that walked there from earlier frames (one at a time, or leaping), which cannot walk back.
TEST_P(Composition, StepperShowsTheSameScreens)
{
    const CompositionCase& c = GetParam();
    if (!c.useTransparency) {
        // A case that turns transparency off cannot be compared, because the stepper draws
        // transparent pixels as see-through in every case.
        GTEST_SKIP() << "the stepper always draws through transparency";
    }
    auto doc = MakeDocument(3, 2);
    for (const FrameRecipe& frame : c.frames) {
        AddFrame(*doc, frame);
    }
    auto target = [] {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetPixelFormat(TPixelFormat::pf24bit);
        bitmap->SetSize(3, 2);
        return bitmap;
    };
    auto walked = target();
    TScreenStepper walker(*doc, walked->Canvas());
    auto leapt = target();
    TScreenStepper leaper(*doc, leapt->Canvas());
    for (size_t i = 0; i < c.frames.size(); ++i) {
        const int index = static_cast<int>(i);
        auto fresh = target();
        // A stepper made fresh for each frame must reach that frame in a single call.
        TScreenStepper(*doc, fresh->Canvas()).StepTo(index);
        EXPECT_EQ(ScreenOf(*fresh), c.screens[i]) << "frame " << i << " at once";
        ASSERT_TRUE(walker.StepTo(index));
        EXPECT_EQ(ScreenOf(*walked), c.screens[i]) << "frame " << i << " walked to";
        // The leaper is called only for odd frames and the last one, so it skips frames, e.g.
        // going straight from the start to frame 1.
        if (i % 2 == 1 || i + 1 == c.frames.size()) {
            ASSERT_TRUE(leaper.StepTo(index));
            EXPECT_EQ(ScreenOf(*leapt), c.screens[i]) << "frame " << i << " leapt to";
        }
    }
    const std::string last = ScreenOf(*walked);
    // Going back fails; with a single frame, StepTo(0) may succeed, so the size check keeps that
    // case from failing.
    EXPECT_FALSE(walker.StepTo(0) && c.frames.size() > 1);
    // A refused step leaves both the screen and the shown frame at the last frame.
    EXPECT_EQ(ScreenOf(*walked), last);
    EXPECT_EQ(walker.ShownFrame(), static_cast<int>(c.frames.size()) - 1);
}

// Pixels: 0 black, 1 red, 2 green, 3 blue. FrameRecipe: left, top, width, height, pixels,
// disposal (-1: no control extension), transparent index (-1: none).
INSTANTIATE_TEST_SUITE_P(
    Table, Composition,
    ::testing::Values(
        CompositionCase{"no_control_extension_overlays",
                        {{0, 0, 3, 2, "111111"}, {1, 1, 1, 1, "2"}},
                        {"RRR RRR", "RRR RGR"}},
        CompositionCase{"disposal0_keeps_the_frame",
                        {{0, 0, 3, 2, "111111", 0}, {2, 0, 1, 2, "22", 0}},
                        {"RRR RRR", "RRG RRG"}},
        CompositionCase{"transparent_pixels_show_what_was_there",
                        {{0, 0, 3, 2, "111111", 1}, {0, 0, 3, 2, "232323", 1, 3}},
                        {"RRR RRR", "GRG RGR"}},
        CompositionCase{"transparency_off_draws_the_transparent_colour",
                        {{0, 0, 3, 2, "111111", 1}, {0, 0, 3, 2, "232323", 1, 3}},
                        {"RRR RRR", "GBG BGB"},
                        false},
        CompositionCase{"offset_frame_over_the_first",
                        {{0, 0, 3, 2, "000000", 1}, {1, 0, 2, 1, "13", 1}},
                        {"KKK KKK", "KRB KKK"}},
        CompositionCase{"disposal2_restores_the_background_picture",
                        {{0, 0, 2, 1, "11", 2}, {1, 1, 1, 1, "2", 1}},
                        {"RRW WWW", "WWW WGW"}},
        CompositionCase{"disposal2_without_transparency_fills_the_background_colour",
                        {{0, 0, 2, 1, "11", 2}, {1, 1, 1, 1, "2", 1}},
                        {"RRW WWW", "KKW WGW"},  // background colour index 0 of the global table
                        false},
        CompositionCase{"disposal2_with_transparent_pixels",
                        {{0, 0, 3, 2, "131313", 2, 3}, {2, 1, 1, 1, "0", 1}},
                        {"RWR WRW", "WWW WWK"}},
        CompositionCase{"disposal3_restores_the_previous_picture",
                        {{0, 0, 3, 2, "111111", 1}, {0, 0, 2, 1, "22", 3}, {2, 1, 1, 1, "3", 1}},
                        {"RRR RRR", "GGR RRR", "RRR RRB"}},
        CompositionCase{"disposal3_after_disposal2",
                        {{0, 0, 1, 1, "1", 2}, {1, 0, 1, 1, "2", 3}, {2, 0, 1, 1, "3", 1}},
                        {"RWW WWW", "WGW WWW", "WWB WWW"}},
        CompositionCase{"disposal3_twice",
                        {{0, 0, 3, 2, "111111", 1}, {0, 0, 1, 1, "2", 3}, {1, 0, 1, 1, "3", 3},
                         {2, 0, 1, 1, "0", 1}},
                        {"RRR RRR", "GRR RRR", "RBR RRR", "RRK RRR"}},
        CompositionCase{"disposal3_with_transparency",
                        {{0, 0, 3, 2, "111111", 1}, {0, 0, 3, 2, "323232", 3, 3}, {0, 0, 1, 1, "0", 1}},
                        {"RRR RRR", "RGR GRG", "KRR RRR"}},
        CompositionCase{"a_frame_over_the_whole_screen_hides_the_frames_before",
                        {{0, 0, 1, 1, "1", 1}, {0, 0, 3, 2, "222222", 2}, {0, 0, 1, 1, "3", 1}},
                        {"RWW WWW", "GGG GGG", "BWW WWW"}},
        CompositionCase{"a_frame_over_the_whole_screen_restored_to_previous_brings_back_the_frames_before",
                        {{0, 0, 3, 2, "111111", 1}, {0, 0, 3, 2, "222222", 3}, {1, 0, 1, 1, "3", 1}},
                        {"RRR RRR", "GGG GGG", "RBR RRR"}},
        CompositionCase{"undefined_disposal_is_not_drawn",
                        {{0, 0, 1, 1, "1", 2}, {0, 0, 3, 2, "222222", 5}, {1, 0, 1, 1, "3", 1}},
                        {"RWW WWW", "RWW WWW", "WBW WWW"}}),
    [](const ::testing::TestParamInfo<CompositionCase>& info) { return std::string(info.param.name); });

// Besides its target the painter keeps up to three pictures of the screen's size, and a file
// declares that size: all of it is checked against the memory budget before any is allocated.
TEST(CompositionBudget, PainterRefusesScreensBeyondTheBudget)
{
    auto doc = MakeDocument(600, 600);
    const TPlaybackOptions options = poPlayFrames | poUseTransparency;
    doc->SetPlaybackOptions(options);
    // Disposal 2 makes the painter keep its extra screen pictures; the budget check must happen
    // before any of them is allocated.
    AddFrame(*doc, {0, 0, 1, 1, "1", 2});
    TBitmap target;
    target.SetPixelFormat(TPixelFormat::pf24bit);
    target.SetSize(600, 600);
    // 3 << 20 bytes is the 3.0 MiB that the error message quotes.
    const ScopedMemoryBudget budget(uint64_t{3} << 20);
    try {
        TGIFPainter painter(doc.get(), &target.Canvas(), Rect(0, 0, 600, 600), options, nullptr);
        // This line runs only if the constructor returns without throwing.
        FAIL() << "the painter took more than the budget";
    } catch (const EOutOfMemory& e) {
        EXPECT_EQ(e.Message(), "Composing frames on 600 x 600 pixels needs 5.5 MiB of memory, more than the limit of 3.0 MiB");
    }
}

TEST(CompositionScaled, FramesAreStretchedWithTheScreen)
{
    auto doc = MakeDocument(2, 1);
    const TPlaybackOptions options = poPlayFrames | poUseTransparency;
    doc->SetPlaybackOptions(options);
    AddFrame(*doc, {0, 0, 2, 1, "11", 2});
    AddFrame(*doc, {1, 0, 1, 1, "2", 1});
    TBitmap target;
    target.SetPixelFormat(TPixelFormat::pf24bit);
    target.SetSize(6, 2);
    // The logical screen is shown at (2,0)-(6,2), twice its size.
    TGIFPainter painter(doc.get(), &target.Canvas(), Rect(2, 0, 6, 2), options, nullptr);
    painter.ShowFrame(0);
    // Frame 0 covers the whole screen in red, which lands in bitmap columns 2 to 5.
    EXPECT_EQ(ScreenOf(target), "WWRRRR WWRRRR");
    painter.ShowFrame(1);
    // Frame 0's disposal 2 clears its area back to white, then the green pixel at logical x = 1
    // fills columns 4 and 5.
    EXPECT_EQ(ScreenOf(target), "WWWWGG WWWWGG");
}
