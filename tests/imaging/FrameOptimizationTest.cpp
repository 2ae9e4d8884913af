// The frame passes of the optimiser: cropping, making repeated pixels transparent, dropping frames
// that show nothing while keeping their time, and the progress they report.

#include "gif/TGIFGlobalColorMap.h"
#include "imaging/FrameFacts.h"
#include "imaging/OptimizeFlags.h"
#include "platform/Exceptions.h"
#include "platform/TBitmap.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/imaging/PlayedScreens.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace optfix;

// Every optimiser pass at once: sorting tables, blanking unchanged pixels and cropping transparent
// edges.
constexpr TOptimizeFlags AllPasses = ofSortTables | ofMergeUnchanged | ofCropTransparent;

// Reference to frame i of the document's list; i must be in range.
TGIFSubImage& FrameOf(TGIFImage& doc, int i)
{
    return *doc.FrameList().FrameAt(i);
}

// --- TrimTransparentEdges ---

TEST(TrimTransparentEdges, KeepsTheSmallestRectangleHoldingEveryDrawnPixel)
{
    std::unique_ptr<TGIFImage> doc = Document(8, 6, {Black, Red, Green, Blue},
                                              {Frame(2, 1, 5, 4, "00000" "00120" "00300" "00000", 0, 0, 10)});
    TGIFSubImage& frame = FrameOf(*doc, 0);

    frame.TrimTransparentEdges();

    // With transparent index 0, the drawn pixels sit at local columns 2..3 and rows 1..2. Offset
    // by the frame's (2, 1), the frame becomes 2×2 at screen (4, 2) and keeps the transparent cell
    // inside that box.
    EXPECT_EQ(frame.FrameRect(), Bounds(4, 2, 2, 2));
    EXPECT_EQ(PixelsOf(frame), "12" "30");
    EXPECT_TRUE(frame.HasTransparency());
}

TEST(TrimTransparentEdges, FrameWithNothingToDrawIsCleared)
{
    // Every pixel is index 1, the transparent index, so the frame draws nothing. It is cleared and
    // loses all its extension items, the control extension included.
    std::unique_ptr<TGIFImage> doc = Document(3, 2, {Black, Red}, {Frame(0, 0, 3, 2, "111" "111", 0, 1, 10)});
    TGIFSubImage& frame = FrameOf(*doc, 0);

    frame.TrimTransparentEdges();

    EXPECT_TRUE(frame.IsBlank());
    EXPECT_EQ(frame.ExtensionItems().ItemCount(), 0);
    EXPECT_FALSE(frame.HasTransparency());
}

TEST(TrimTransparentEdges, OpaqueFrameIsLeftAlone)
{
    // Without a control extension there is no transparent index, so the full 3×2 frame is kept
    // even though index 0 dominates.
    std::unique_ptr<TGIFImage> doc = Document(3, 2, {Black, Red}, {Frame(0, 0, 3, 2, "000" "010")});
    TGIFSubImage& frame = FrameOf(*doc, 0);

    frame.TrimTransparentEdges();

    EXPECT_EQ(frame.FrameRect(), Bounds(0, 0, 3, 2));
    EXPECT_EQ(PixelsOf(frame), "000" "010");
}

TEST(OpaqueBounds, ScansRowsOfEveryLengthAsAPlainLoopWould)
{
    // The scans compare eight bytes at a time; rows of every length up to 40 with one or two drawn
    // pixels anywhere check the words and the tails.
    for (int width = 1; width <= 40; ++width) {
        for (int a = 0; a < width; ++a) {
            // b starts at a and steps by 3, so b == a covers a single drawn pixel and larger b
            // covers two. 7 is the background value the scans skip over.
            for (int b = a; b < width; b += 3) {
                std::vector<uint8_t> row(static_cast<size_t>(width), 7);
                row[static_cast<size_t>(a)] = 1;
                row[static_cast<size_t>(b)] = 2;
                ASSERT_EQ(FirstOtherThan(row.data(), width, 7), a) << width << " " << a << " " << b;
                ASSERT_EQ(LastOtherThan(row.data(), width, 7), b) << width << " " << a << " " << b;
            }
        }
        const std::vector<uint8_t> empty(static_cast<size_t>(width), 7);
        // A row holding only the background makes the forward scan return the width and the
        // backward scan return -1.
        ASSERT_EQ(FirstOtherThan(empty.data(), width, 7), width);
        ASSERT_EQ(LastOtherThan(empty.data(), width, 7), -1);
    }
}

// Frame 0 (transparent index 0) draws at (9, 1) and (2, 2), giving the half-open Rect(2, 1, 10,
// 3). Frame 1 has no transparency, so its whole area counts. Frame 2 shows only its transparent
// index 1, giving an empty rect.
TEST(OpaqueBounds, FindsTheDrawnPixelsOfTransparentFramesOnly)
{
    std::unique_ptr<TGIFImage> doc = Document(12, 3, {Black, Red},
                                              {Frame(0, 0, 12, 3, "000000000000" "000000000100" "001000000000", 0, 0, 10),
                                               Frame(0, 0, 2, 1, "00"), Frame(0, 0, 3, 1, "111", 0, 1, 10)});

    EXPECT_EQ(OpaqueBounds(FrameOf(*doc, 0)), Rect(2, 1, 10, 3));
    EXPECT_EQ(OpaqueBounds(FrameOf(*doc, 1)), Rect(0, 0, 2, 1));
    EXPECT_TRUE(OpaqueBounds(FrameOf(*doc, 2)).IsEmpty());
}

// --- BlankUnchangedPixels and PickTransparentIndex ---

TEST(BlankUnchangedPixels, OpaqueFrameGetsBlackAppendedAsItsTransparentColour)
{
    // Against "012", the first two pixels of "010" match and become transparent, while the third
    // differs and stays. The frame was opaque, so black is appended to the global table as index
    // 3, and a control extension becomes its only extension item.
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "012"), Frame(0, 0, 3, 1, "010")});
    TGIFSubImage& second = FrameOf(*doc, 1);

    second.BlankUnchangedPixels(&FrameOf(*doc, 0));

    ASSERT_EQ(doc->GlobalTable().EntryCount(), 4);
    EXPECT_EQ(doc->GlobalTable().ColorAt(3), Black);
    EXPECT_EQ(PixelsOf(second), "330");
    ASSERT_NE(second.ControlExtension(), nullptr);
    EXPECT_TRUE(second.HasTransparency());
    EXPECT_EQ(second.ControlExtension()->TransparentColorIndex(), 3);
    EXPECT_EQ(second.ExtensionItems().ItemCount(), 1);
}

TEST(BlankUnchangedPixels, TakesOverAnotherFramesTransparentIndexThatItsPixelsDoNotUse)
{
    // Frame 2 already treats index 3 as transparent, and frame 1 never shows white. Frame 1 adopts
    // index 3 without growing the table: "011" against "012" blanks the first two pixels, giving
    // "331".
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue, White},
                                              {Frame(0, 0, 3, 1, "012"), Frame(0, 0, 3, 1, "011"),
                                               Frame(0, 0, 3, 1, "330", 0, 3, 10)});

    FrameOf(*doc, 1).BlankUnchangedPixels(&FrameOf(*doc, 0));

    EXPECT_EQ(doc->GlobalTable().EntryCount(), 4) << "no entry added";
    EXPECT_EQ(PixelsOf(FrameOf(*doc, 1)), "331");
    EXPECT_EQ(FrameOf(*doc, 1).ControlExtension()->TransparentColorIndex(), 3);
}

TEST(BlankUnchangedPixels, DoesNotTakeOverAnIndexItsOwnPixelsShowAsAColour)
{
    // Frame 1 shows white (index 3) itself: making 3 transparent would hide that pixel.
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue, White},
                                              {Frame(0, 0, 3, 1, "012"), Frame(0, 0, 3, 1, "013"),
                                               Frame(0, 0, 3, 1, "330", 0, 3, 10)});
    // Screens as played before the change; the comparison afterwards covers 3 frames and must find
    // no visible difference.
    const std::vector<played::Screen> before = played::PlayedScreens(*doc);

    FrameOf(*doc, 1).BlankUnchangedPixels(&FrameOf(*doc, 0));

    ASSERT_EQ(doc->GlobalTable().EntryCount(), 5);
    // Black becomes entry 4 and serves as the transparent index. The first two pixels match frame
    // 0 and become 4, and the white pixel keeps index 3.
    EXPECT_EQ(PixelsOf(FrameOf(*doc, 1)), "443");
    EXPECT_EQ(FrameOf(*doc, 1).ControlExtension()->TransparentColorIndex(), 4);
    EXPECT_EQ(played::CompareTimelines(before, played::PlayedScreens(*doc), 3), "");
}

// Frame 1's "210" looks up Red, White, Blue in its local table. Against frame 0's Red, Green,
// Blue, the outer pixels match by colour despite their different indices, so they take black,
// appended to the local table as entry 3. The global table stays unchanged.
TEST(BlankUnchangedPixels, ComparesColoursAcrossTablesAndAppendsToTheLocalTable)
{
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "012"), Frame(0, 0, 3, 1, "210").Local({Blue, White, Red})});
    TGIFSubImage& second = FrameOf(*doc, 1);

    second.BlankUnchangedPixels(&FrameOf(*doc, 0));

    EXPECT_EQ(doc->GlobalTable().EntryCount(), 3);
    ASSERT_EQ(second.LocalTable().EntryCount(), 4);
    EXPECT_EQ(second.LocalTable().ColorAt(3), Black);
    EXPECT_EQ(PixelsOf(second), "313");
}

TEST(BlankUnchangedPixels, OnlyComparesWhereBothFramesOverlapAndTheReferenceDraws)
{
    // Both frames already have transparent indices (2 and 3), so no entry is appended. Only
    // second-frame pixels inside the reference's columns 1..3 that match a drawn reference colour
    // become 3.
    std::unique_ptr<TGIFImage> doc = Document(4, 2, {Red, Green, Blue, White},
                                              {Frame(1, 0, 3, 2, "000" "012", 0, 2, 10), Frame(0, 0, 3, 2, "000" "002", 0, 3, 10)});
    TGIFSubImage& second = FrameOf(*doc, 1);

    second.BlankUnchangedPixels(&FrameOf(*doc, 0));

    // Column 0 lies outside the reference; (2, 1) is transparent in the reference.
    EXPECT_EQ(PixelsOf(second), "033" "032");
}

// Name labels the instance, Disposal is the reference frame's disposal method (-1 for no control
// extension), and Blanks says whether the identical second frame should be blanked.
struct ReferenceCase {
    std::string Name;
    int Disposal;
    bool Blanks;
};

// Lets gtest show a case by its name in failure messages.
void PrintTo(const ReferenceCase& c, std::ostream* out)
{
    *out << c.Name;
}

class BlankAgainstReference : public ::testing::TestWithParam<ReferenceCase> {};

// A reference with no control extension, disposal 0 or disposal 1 stays on screen, so the
// identical frame is blanked to "33". Disposal 2 (restore to background), disposal 3 (restore to
// previous) and the undefined values 4 and 7 leave it unchanged.
TEST_P(BlankAgainstReference, OnlyAReferenceThatStaysOnScreenCounts)
{
    std::unique_ptr<TGIFImage> doc = Document(2, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 2, 1, "01", GetParam().Disposal, -1, 10), Frame(0, 0, 2, 1, "01")});

    FrameOf(*doc, 1).BlankUnchangedPixels(&FrameOf(*doc, 0));

    EXPECT_EQ(PixelsOf(FrameOf(*doc, 1)), GetParam().Blanks ? "33" : "01");
}

INSTANTIATE_TEST_SUITE_P(Disposals, BlankAgainstReference,
                         ::testing::Values(ReferenceCase{"NoControl", -1, true}, ReferenceCase{"Unspecified", 0, true},
                                           ReferenceCase{"Keep", 1, true}, ReferenceCase{"Background", 2, false},
                                           ReferenceCase{"Previous", 3, false}, ReferenceCase{"Undefined4", 4, false},
                                           ReferenceCase{"Undefined7", 7, false}),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.Name; });

// Both frames use a full 256-colour local table with no transparency. With no room for a
// transparent entry, the identical second frame is left as it is.
TEST(BlankUnchangedPixels, OpaqueFrameWithAFullTableStaysAsItIs)
{
    std::vector<TColor> full;
    for (int i = 0; i < 256; ++i) {
        full.push_back(RGBColor(i, i, 0));
    }
    std::unique_ptr<TGIFImage> doc = Document(2, 1, {}, {Frame(0, 0, 2, 1, "01").Local(full), Frame(0, 0, 2, 1, "01").Local(full)});

    FrameOf(*doc, 1).BlankUnchangedPixels(&FrameOf(*doc, 0));

    EXPECT_EQ(PixelsOf(FrameOf(*doc, 1)), "01");
    EXPECT_FALSE(FrameOf(*doc, 1).HasTransparency());
}

// --- OptimizeFrames ---

TEST(OptimizeFrames, FrameAfterADisposal3FrameIsComparedWithTheFrameBeforeIt)
{
    // Frame 1 disposes with restore-to-previous, so frame 2 is compared with frame 0's "012". Its
    // first two pixels match and turn transparent, which they would not against frame 1's "222".
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "012"), Frame(0, 0, 3, 1, "222", 3, -1, 10),
                                               Frame(0, 0, 3, 1, "011")});

    doc->OptimizeFrames(ofMergeUnchanged);

    EXPECT_EQ(PixelsOf(FrameOf(*doc, 2)), "331");
}

TEST(OptimizeFrames, RepeatedTransparentFrameIsDroppedAndItsTimeGoesToTheOneBefore)
{
    // Both frames draw "012" with keep disposal and transparent index 2. After merging, the second
    // draws nothing, so it is dropped, and its 45 hundredths are added to the first's 30.
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "012", 1, 2, 30), Frame(0, 0, 3, 1, "012", 1, 2, 45)});

    doc->OptimizeFrames(AllPasses);

    ASSERT_EQ(doc->FrameList().ItemCount(), 1);
    EXPECT_EQ(DelayOf(FrameOf(*doc, 0)), 75);
}

// Playback shows a frame for 10 hundredths when its delay is 0 and for at least 3 otherwise; the
// frame before takes over the time the dropped one was really shown.
struct FoldCase {
    std::string Name;
    int PreviousDisposal;  // -1: no control extension
    // Delays are stored hundredths of a second.
    int PreviousDelay;
    int DroppedDelay;
    int Expected;
};

void PrintTo(const FoldCase& c, std::ostream* out)
{
    *out << c.Name;
}

class DelayFolding : public ::testing::TestWithParam<FoldCase> {};

// The second frame repeats the first, so it is dropped and its playing time folds into the first
// frame's delay. Playback over 3 frames must look the same before and after.
TEST_P(DelayFolding, KeepsTheTimeTheAnimationPlays)
{
    const FoldCase& c = GetParam();
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "012", c.PreviousDisposal, -1, c.PreviousDelay),
                                               Frame(0, 0, 3, 1, "012", 1, -1, c.DroppedDelay)});
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeFrames(AllPasses);

    ASSERT_EQ(doc->FrameList().ItemCount(), 1);
    EXPECT_EQ(DelayOf(FrameOf(*doc, 0)), c.Expected);
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), 3), "");
}

// OpaquePrevious gives 20 + 40 = 60. PreviousWithoutControl plays its 0 as 10, plus 25 gives 35.
// BothZero gives 10 + 10 = 20. UpToTheLongest gives 65000 + 535 = 65535, the largest 16-bit delay.
INSTANTIATE_TEST_SUITE_P(Delays, DelayFolding,
                         ::testing::Values(FoldCase{"OpaquePrevious", 1, 20, 40, 60},
                                           FoldCase{"PreviousWithoutControl", -1, 0, 25, 35},
                                           FoldCase{"BothZero", 0, 0, 0, 20},
                                           // Browsers show 1 as 10 and 2 as stored: a file of 2-hundredth
                                           // frames plays as long once merged.
                                           FoldCase{"DelayOneAsBrowsersShowIt", 0, 1, 2, 12},
                                           FoldCase{"TwoHundredthsAddUp", 0, 2, 2, 4},
                                           FoldCase{"UpToTheLongest", 0, 65000, 535, 65535}),
                         [](const ::testing::TestParamInfo<FoldCase>& info) { return info.param.Name; });

TEST(OptimizeFrames, EmptyFrameWhoseTimeCannotBeAddedKeepsOneTransparentPixel)
{
    // The second frame draws only its transparent index 2, but 65000 + 600 would overflow the
    // 16-bit delay. It is kept as a single transparent pixel at its own top-left (1, 0), with its
    // own 600.
    std::unique_ptr<TGIFImage> doc = Document(3, 2, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 2, "012" "012", 1, -1, 65000),
                                               Frame(1, 0, 2, 2, "22" "22", 1, 2, 600)});

    doc->OptimizeFrames(AllPasses);

    ASSERT_EQ(doc->FrameList().ItemCount(), 2);
    EXPECT_EQ(FrameOf(*doc, 1).FrameRect(), Bounds(1, 0, 1, 1));
    EXPECT_EQ(FrameOf(*doc, 1).PixelBuffer()[0], FrameOf(*doc, 1).ControlExtension()->TransparentColorIndex());
    EXPECT_EQ(DelayOf(FrameOf(*doc, 0)), 65000);
    EXPECT_EQ(DelayOf(FrameOf(*doc, 1)), 600);
}

TEST(OptimizeFrames, EmptyFrameAfterAFrameThatDisposesOfItselfStays)
{
    // During the third frame's time the second has been cleared away: only that frame shows it.
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "000", 1, -1, 10), Frame(0, 0, 3, 1, "111", 3, -1, 10),
                                               Frame(0, 0, 3, 1, "222", 1, 2, 50)});
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeFrames(AllPasses);

    // Frame 1 disposes with restore-to-previous, so during frame 2's 50 hundredths the screen
    // shows frame 0. Folding that time into frame 1 would show frame 1 too long, so all three
    // frames stay.
    EXPECT_EQ(doc->FrameList().ItemCount(), 3);
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), 3), "");
}

TEST(OptimizeFrames, EmptyFirstFrameKeepsItsTimeAndItsLoopExtension)
{
    // The empty first frame is not dropped. It shrinks to one pixel at (0, 0) and keeps both its
    // loop extension and its 50.
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "222", 1, 2, 50).Looping(), Frame(0, 0, 3, 1, "012")});

    doc->OptimizeFrames(AllPasses);

    ASSERT_EQ(doc->FrameList().ItemCount(), 2);
    EXPECT_TRUE(played::HasLoop(FrameOf(*doc, 0)));
    EXPECT_EQ(FrameOf(*doc, 0).FrameRect(), Bounds(0, 0, 1, 1));
    EXPECT_EQ(DelayOf(FrameOf(*doc, 0)), 50);
}

TEST(OptimizeFrames, Disposal2FrameIsCroppedOnlyWhereItsBordersCoverBackground)
{
    // The first frame draws a backdrop on the left half only; the second clears its whole area.
    std::unique_ptr<TGIFImage> doc = Document(4, 2, {Red, Green, Blue},
                                              {Frame(0, 0, 2, 2, "00" "00", 1, -1, 10),
                                               Frame(0, 0, 4, 2, "2222" "2212", 2, 2, 10),
                                               Frame(0, 0, 4, 2, "2222" "2212", 2, 2, 10),
                                               Frame(0, 0, 4, 2, "2222" "2222", 1, 2, 10)});
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeFrames(ofCropTransparent);

    // Cropping the second frame would leave the backdrop in place after it; after the second
    // frame the whole screen is background, so the third is cropped.
    EXPECT_EQ(FrameOf(*doc, 1).FrameRect(), Bounds(0, 0, 4, 2));
    // "2222" "2212" draws only (2, 1) against transparent index 2, so after the full clear the
    // frame crops to 1×1 there.
    EXPECT_EQ(FrameOf(*doc, 2).FrameRect(), Bounds(2, 1, 1, 1));
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), 4), "");
}

TEST(OptimizeFrames, FrameWhereLaterPassesStartIsNotComparedWithTheFrameBeforeIt)
{
    // The looping frame 1 is where later passes start. Although it repeats frame 0's "00", it is
    // not blanked.
    std::unique_ptr<TGIFImage> doc = Document(2, 1, {Red, Green},
                                              {Frame(0, 0, 2, 1, "00"), Frame(0, 0, 2, 1, "00").Looping(),
                                               Frame(0, 0, 2, 1, "11")});

    doc->OptimizeFrames(ofMergeUnchanged);

    EXPECT_EQ(PixelsOf(FrameOf(*doc, 1)), "00");
}

TEST(OptimizeFrames, SortsEveryTableByUse)
{
    // Frame 0 uses Green once, Blue twice and Red never. Sorting puts Blue first, drops Red and
    // remaps "122" to "100". Frame 1's local table sorts too, with White, used twice, first.
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "122"), Frame(0, 0, 3, 1, "001").Local({White, Yellow, Black})});

    doc->OptimizeFrames(ofSortTables);

    EXPECT_TRUE(doc->GlobalTable().IsSorted());
    EXPECT_EQ(doc->GlobalTable().EntryCount(), 2);
    EXPECT_EQ(doc->GlobalTable().ColorAt(0), Blue);
    EXPECT_EQ(PixelsOf(FrameOf(*doc, 0)), "100");
    EXPECT_TRUE(FrameOf(*doc, 1).LocalTable().IsSorted());
    EXPECT_EQ(FrameOf(*doc, 1).LocalTable().ColorAt(0), White);
}

// Some files name a transparent index their table does not reach (wordpress's border-anim-h.gif:
// index 2 of a 2-colour table); sorting must not move it onto a colour the frame shows.
TEST(OptimizeFrames, SortingKeepsATransparentIndexBeyondTheTable)
{
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green},
                                              {Frame(0, 0, 3, 1, "011"), Frame(0, 0, 3, 1, "211", 1, 0, 10),
                                               Frame(0, 0, 3, 1, "211", 1, 0, 10).Local({Blue, White})});
    // As the reader takes it from the file (setting it through the extension would refuse it).
    for (int i : {1, 2}) {
        FrameOf(*doc, i).ControlExtension()->ControlBlock().TransparentColorIndex = 2;
    }
    const std::vector<played::Screen> before = played::Timeline(*doc);

    doc->OptimizeFrames(ofSortTables);

    // Playback over 3 frames must match, so the out-of-range transparent index still hides nothing
    // the frames show after the tables are reordered.
    EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), 3), "");
}

// One OnProgress call as captured: stage, percent widened from uint8_t, and message.
struct ProgressReport {
    TProgressStage Stage;
    int Percent;
    std::string Message;
};

TEST(OptimizeFrames, ReportsProgressInStepsOfTheStatedTotal)
{
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "012"), Frame(0, 0, 3, 1, "012")});
    std::vector<ProgressReport> reports;
    doc->OnProgress = [&](TObject*, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& message) {
        reports.push_back({stage, percent, message});
    };

    doc->OptimizeFrames(AllPasses);

    // Total 12: two sorted tables (frames 1, 2), 2 × 2 more, one merged frame, two cropped frames
    // (the second is dropped, still a step), 2 more.
    std::vector<int> percents;
    for (const ProgressReport& report : reports) {
        EXPECT_EQ(report.Message, "Optimizing...");
        percents.push_back(report.Percent);
    }
    // Each percent is steps done times 100 over 12, rounded: 1 gives 8, 2 gives 17, 6 gives 50, 7
    // gives 58, 8 gives 67, 9 gives 75 and 11 gives 92.
    EXPECT_EQ(percents, (std::vector<int>{0, 8, 17, 50, 58, 67, 75, 92, 100}));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().Stage, TProgressStage::psStarting);
    EXPECT_EQ(reports.back().Stage, TProgressStage::psEnding);
}

TEST(OptimizeFrames, SkippedPassesStillCountTheirSteps)
{
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "012"), Frame(0, 0, 3, 1, "012")});
    std::vector<int> percents;
    doc->OnProgress = [&](TObject*, TProgressStage, uint8_t percent, bool, const TRect&, const std::string&) {
        percents.push_back(percent);
    };

    // No flags means every pass is skipped, but the reports still advance. The values are sixths,
    // rounded: 33, 50, 67, 83.
    doc->OptimizeFrames(0);

    EXPECT_EQ(percents, (std::vector<int>{0, 33, 50, 67, 83, 100}));
}

TEST(OptimizeFrames, ErrorEndsTheProgressAtZeroAndKeepsThePassesDone)
{
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue},
                                              {Frame(0, 0, 3, 1, "012"), Frame(0, 0, 3, 1, "012")});
    std::vector<ProgressReport> reports;
    doc->OnProgress = [&](TObject*, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& message) {
        reports.push_back({stage, percent, message});
        // 58 is step 7 of 12. The merge pass has already turned the identical second frame into
        // "333", and the crop pass has not yet dropped it.
        if (stage == TProgressStage::psRunning && percent == 58) {
            throw EAbort();
        }
    };

    // The exception escapes OptimizeFrames, yet the last report is still an ending at 0, and work
    // from finished passes stays.
    EXPECT_THROW(doc->OptimizeFrames(AllPasses), EAbort);

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().Stage, TProgressStage::psEnding);
    EXPECT_EQ(reports.back().Percent, 0);
    EXPECT_EQ(PixelsOf(FrameOf(*doc, 1)), "333") << "the merge pass had run";
    EXPECT_EQ(doc->FrameList().ItemCount(), 2) << "the crop pass had not";
}

// A document with no frames returns without any progress report.
TEST(OptimizeFrames, EmptyDocumentIsLeftAlone)
{
    TGIFImage doc;
    int reports = 0;
    doc.OnProgress = [&](TObject*, TProgressStage, uint8_t, bool, const TRect&, const std::string&) { ++reports; };

    doc.OptimizeFrames(AllPasses);

    EXPECT_EQ(reports, 0);
}

TEST(OptimizeFrames, DropsTheRenderedScreen)
{
    std::unique_ptr<TGIFImage> doc = Document(3, 1, {Red, Green, Blue}, {Frame(0, 0, 3, 1, "012")});
    doc->CachedBitmap() = std::make_unique<TBitmap>();

    doc->OptimizeFrames(ofSortTables);

    EXPECT_EQ(doc->CachedBitmap(), nullptr);
}

}  // namespace
