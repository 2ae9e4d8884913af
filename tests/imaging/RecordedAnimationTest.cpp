// A recording of the screen becomes frames timed by when its pictures were taken, with still
// periods merged into the frame before.

#include "gif/GIFImage.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/RecordedAnimation.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using TEntry = TRecordingSpool::TEntry;

// Picture is an index into the spool's entries and Delay is in hundredths; equality and printing
// let EXPECT_EQ compare whole plans.
struct PlannedFrame {
    int64_t Picture;
    int Delay;
    bool operator==(const PlannedFrame& o) const { return Picture == o.Picture && Delay == o.Delay; }
};

// Lets gtest print a mismatching plan.
std::ostream& operator<<(std::ostream& out, const PlannedFrame& frame)
{
    return out << "{" << frame.Picture << ", " << frame.Delay << "}";
}

// Keeps only picture and delay from each TTimedFrame, so the cases list just those two.
std::vector<PlannedFrame> Plan(const std::vector<TEntry>& entries, int64_t length)
{
    std::vector<PlannedFrame> plan;
    for (const TTimedFrame& frame : PlanRecordedFrames(entries, length)) {
        plan.push_back({frame.Picture, frame.Delay});
    }
    return plan;
}

TEST(RecordedAnimationTest, FramesFollowTheTimesPicturesWereTakenWithStillPeriodsMerged)
{
    // Entries are (time in microseconds, changed), and Length is the recording's end on the same
    // clock, at 10000 microseconds per hundredth. Steady: the ends at 6.67, 13.33, 20 and 26.67
    // hundredths round to 7, 13, 20 and 27, giving delays 7, 6, 7 and 7. Still: picture 0 lasts
    // from 0 to 300000 (30) and picture 3 from there to 500000 (20).
    const struct {
        const char* Case;
        std::vector<TEntry> Entries;  // microseconds; Changed
        int64_t Length;
        std::vector<PlannedFrame> Frames;
    } cases[] = {
        {"steady 15 a second: 6.67 hundredths each, rounded as they add up",
         {{0, true}, {66667, true}, {133333, true}, {200000, true}},
         266667,
         {{0, 7}, {1, 6}, {2, 7}, {3, 7}}},
        {"still pictures are no frames: the one before lasts until the next change",
         {{0, true}, {100000, false}, {200000, false}, {300000, true}, {400000, false}},
         500000,
         {{0, 30}, {3, 20}}},
        {"a late picture keeps its own time: the frame before grows",
         {{0, true}, {100000, true}, {350000, true}},
         400000,
         {{0, 10}, {1, 25}, {2, 5}}},
        {"times count from the first picture",
         {{20000, true}, {120000, true}},
         220000,
         {{0, 10}, {1, 10}}},
        {"a change sooner than viewers show is merged into the frame before",
         {{0, true}, {5000, true}, {100000, true}},
         200000,
         {{0, 10}, {2, 10}}},
        {"a screen still for longer than one GIF delay holds becomes several frames of it",
         {{0, true}, {1000000000, false}},
         1000000000,
         {{0, 50000}, {0, 50000}}},
        {"nothing recorded", {}, 0, {}},
    };
    // In the long case 1000000000 microseconds is 100000 hundredths, more than the 65535 a 16-bit
    // GIF delay holds, so picture 0 fills two frames of 50000.
    for (const auto& c : cases) {
        EXPECT_EQ(Plan(c.Entries, c.Length), c.Frames) << c.Case;
    }
}

// Rgb holds three bytes per pixel, row by row, red first, so Rgb[0] is the red of pixel (0, 0).
TScreenPicture Flat(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    TScreenPicture picture;
    picture.Width = width;
    picture.Height = height;
    for (int i = 0; i < width * height; ++i) {
        picture.Rgb.insert(picture.Rgb.end(), {red, green, blue});
    }
    return picture;
}

TGIFColor ColourAt(const TGIFSubImage& frame, int x, int y)
{
    // Looks the frame's pixel index up in whichever colour table the frame uses.
    return frame.ActiveTable().Entries()[frame.PixelAt(x, y)];
}

TEST(RecordedAnimationTest, ARecordingBecomesFramesOfItsExactPicturesAndDelays)
{
    TempDir folder;
    TRecordingSpool spool(folder.Path(), 0);
    TScreenPicture first = Flat(16, 8, 10, 20, 30);
    TScreenPicture second = first;
    // A mark in the corner: the second picture differs from the first only there.
    second.Rgb[0] = 250;
    // Changes at 0 and 200000 with still pictures between, ending at 400000, make two frames of 20
    // hundredths each.
    spool.Add(first, 0);
    spool.AddUnchanged(100000);
    spool.Add(second, 200000);
    spool.AddUnchanged(300000);
    for (const TReductionKind reduction : {rmBest, crOctree}) {
        TRecordingReduction settings;
        settings.Reduction = reduction;
        settings.Dither = dtNearest;
        bool exact = false;
        std::unique_ptr<TGIFImage> animation = MakeRecordedAnimation(spool, 400000, settings, exact);
        ASSERT_EQ(animation->FrameList().ItemCount(), 2) << int(reduction);
        // Both reductions reproduce these three colours, yet only rmBest reports the result as
        // exact.
        EXPECT_EQ(exact, reduction == rmBest);
        const TGIFSubImage& a = *animation->FrameList().FrameAt(0);
        const TGIFSubImage& b = *animation->FrameList().FrameAt(1);
        EXPECT_EQ(a.ControlExtension()->DelayTime(), 20);
        EXPECT_EQ(b.ControlExtension()->DelayTime(), 20);
        EXPECT_EQ(ColourAt(a, 0, 0), (TGIFColor{10, 20, 30}));
        EXPECT_EQ(ColourAt(b, 0, 0), (TGIFColor{250, 20, 30}));
        // The opposite corner keeps the first picture's colour.
        EXPECT_EQ(ColourAt(b, 15, 7), (TGIFColor{10, 20, 30}));
        EXPECT_EQ(animation->Width(), 16);
        EXPECT_EQ(animation->Height(), 8);
    }
}

TEST(RecordedAnimationTest, AStreamedRecordingComesInPartsThatPlayAsTheWholeDoes)
{
    TempDir folder;
    TRecordingSpool spool(folder.Path(), 0);
    constexpr int kWidth = 16;
    constexpr int kHeight = 8;
    const uint8_t shades[] = {10, 60, 110, 160, 210};
    int64_t time = 0;
    for (const uint8_t shade : shades) {
        TScreenPicture picture = Flat(kWidth, kHeight, 10, 20, 30);
        // Each picture differs from the one before in a corner only.
        picture.Rgb[0] = shade;
        spool.Add(picture, time);
        time += 100000;
        // Each picture is followed by a still one 100000 later and the next change 50000 after
        // that, so each frame lasts 15 hundredths; the recording ends at 750000.
        spool.AddUnchanged(time);
        time += 50000;
    }
    std::vector<std::unique_ptr<TGIFImage>> parts;
    StreamRecordedAnimation(spool, time, 90, 2 * kWidth * kHeight,
                            [&parts](std::unique_ptr<TGIFImage> part, bool) { parts.push_back(std::move(part)); });

    // A part ends once it holds two frames' pixels.
    ASSERT_EQ(parts.size(), 3u);
    // Counts frames across all parts, so every picture must appear exactly once, in recording
    // order.
    size_t shade = 0;
    for (const auto& part : parts) {
        for (int i = 0; i < part->FrameList().ItemCount(); ++i, ++shade) {
            const TGIFSubImage& frame = *part->FrameList().FrameAt(i);
            EXPECT_EQ(frame.ControlExtension()->DelayTime(), 15) << shade;
            // Stops before `shade` would index past the array.
            ASSERT_LT(shade, std::size(shades));
            if (i == 0) {
                // A part's first frame stands on its own: it shows the whole picture.
                EXPECT_EQ(frame.FrameWidth(), kWidth);
                EXPECT_EQ(frame.FrameHeight(), kHeight);
                EXPECT_EQ(ColourAt(frame, kWidth - 1, kHeight - 1), (TGIFColor{10, 20, 30}));
            }
            // The red at (0, 0) identifies the picture, so frames keep their order across part
            // boundaries.
            EXPECT_EQ(ColourAt(frame, 0, 0), (TGIFColor{shades[shade], 20, 30})) << shade;
        }
    }
    // All five pictures came out, none dropped or repeated.
    EXPECT_EQ(shade, std::size(shades));
}

}  // namespace
