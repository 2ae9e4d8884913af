/*
 * Checks how a GIF document draws itself onto a canvas. A single frame is drawn straight onto the
 * target with no painter, while an animated document starts a painter that keeps composing into a
 * cached bitmap and reports each change through OnChange. StopDrawing and StopAllPainters must
 * remove painters, clear the pointers handed out for them and drop the cached bitmap. Other tests
 * cover which frame a still document shows, the composite bitmap, how changing playback options
 * drops rendered frames, and how a lone local colour table becomes the global one. ServeUntil
 * waits for work the painter does on its own.
 */
#include "AnimationBuilder.h"

#include "gif/TGIFLocalColorMap.h"
#include "imaging/TGIFPainter.h"
#include "platform/Clock.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TThread.h"
#include "platform/TThreadList.h"
#include "tests/support/ServeUntil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace anim;

namespace {

class DocumentDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = MakeDocument(2, 1);
        // Display dithering is turned off so that drawn pixels can be compared exactly against the
        // palette colours the frames name.
        doc->SetPlaybackOptions(doc->PlaybackOptions() & ~poDitherDisplay);
        target.SetPixelFormat(TPixelFormat::pf24bit);
        // The target is twice the 2 × 1 document each way, so drawing stretches it: target column
        // 3 shows document column 1.
        target.SetSize(4, 2);
    }

    std::unique_ptr<TGIFImage> doc;
    TBitmap target;
};

} // namespace

TEST_F(DocumentDrawing, OneFrameIsDrawnWithoutPainter)
{
    AddFrame(*doc, {0, 0, 2, 1, "12"});
    doc->Draw(target.Canvas(), Rect(0, 0, 4, 2));
    EXPECT_EQ(doc->DrawPainter(), nullptr);
    EXPECT_EQ(doc->PainterList().Count(), 0);
    // In "12", digit 1 draws red and digit 2 draws green, so the left half of the stretched row is
    // red and the right half is green.
    EXPECT_EQ(target.PixelColor(0, 1), Red);
    EXPECT_EQ(target.PixelColor(3, 1), Green);
}

TEST_F(DocumentDrawing, StillFrameIndexPicksTheFrameWhenNotAnimating)
{
    AddFrame(*doc, {0, 0, 2, 1, "11"});
    AddFrame(*doc, {0, 0, 2, 1, "33"});
    doc->SetPlaybackOptions(doc->PlaybackOptions() & ~poPlayFrames);
    doc->SetStillFrameIndex(1);
    doc->Draw(target.Canvas(), Rect(0, 0, 4, 2));
    EXPECT_EQ(target.PixelColor(0, 0), Blue);
    // An index past the two frames falls back to frame 0, whose "11" shows red.
    doc->SetStillFrameIndex(7);  // out of range: the first frame
    doc->Draw(target.Canvas(), Rect(0, 0, 4, 2));
    EXPECT_EQ(target.PixelColor(0, 0), Red);
}

TEST_F(DocumentDrawing, AnimatedDocumentShowsTheFirstFrameAndKeepsPlaying)
{
    AddFrame(*doc, {0, 0, 2, 1, "11", 1, -1, 3});
    AddFrame(*doc, {0, 0, 2, 1, "22", 1, -1, 3});
    AddLoop(*doc->FrameList().FrameAt(0), 0);
    int changes = 0;
    doc->OnChange = [&](TObject*) { ++changes; };
    doc->Draw(target.Canvas(), Rect(0, 0, 4, 2));
    ASSERT_NE(doc->DrawPainter(), nullptr);
    ASSERT_NE(doc->CachedBitmap(), nullptr);
    EXPECT_EQ(target.PixelColor(0, 0), Red);
    // The painter keeps composing into the cached bitmap and says so; drawing again shows it.
    ASSERT_TRUE(ServeUntil([&] { return doc->CachedBitmap()->PixelColor(0, 0) == Green; }));
    EXPECT_GT(changes, 0);
    doc->Draw(target.Canvas(), Rect(0, 0, 4, 2));
    EXPECT_EQ(target.PixelColor(3, 1), Green);
    // The painter is stopped so it does not outlive the document at the end of the test.
    doc->StopDrawing();
}

TEST_F(DocumentDrawing, StopDrawingReturnsOnlyAfterThePainterIsGone)
{
    AddFrame(*doc, {0, 0, 2, 1, "11", 1, -1, 2000});
    AddFrame(*doc, {0, 0, 2, 1, "22", 1, -1, 2000});
    doc->Draw(target.Canvas(), Rect(0, 0, 4, 2));
    ASSERT_NE(doc->DrawPainter(), nullptr);
    doc->StopDrawing();
    EXPECT_EQ(doc->DrawPainter(), nullptr);
    EXPECT_EQ(doc->PainterList().Count(), 0);
    EXPECT_EQ(doc->CachedBitmap(), nullptr);
}

TEST_F(DocumentDrawing, StopAllPaintersStopsEveryPainter)
{
    AddFrame(*doc, {0, 0, 2, 1, "11", 1, -1, 2000});
    AddFrame(*doc, {0, 0, 2, 1, "22", 1, -1, 2000});
    TBitmap other;
    other.SetSize(2, 1);
    TGIFPainter* first = nullptr;
    TGIFPainter* second = nullptr;
    // Both painters are registered in the painter list as soon as they are created, whether or not
    // they are started, so together with Draw's own painter the list holds three.
    doc->CreatePainter(&first, &other.Canvas(), doc->PlaybackOptions(), Rect(0, 0, 2, 1))->StartPainting();
    doc->CreatePainter(&second, &other.Canvas(), doc->PlaybackOptions(), Rect(0, 0, 2, 1));  // never started
    doc->Draw(target.Canvas(), Rect(0, 0, 4, 2));
    EXPECT_EQ(doc->PainterList().Count(), 3);
    doc->StopAllPainters();
    // The guard holds the list while it is read, so no painter can add or remove itself in
    // between.
    TThreadList<TGIFPainter*>::Guard painters(doc->PainterList());
    EXPECT_TRUE(painters->empty());
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(doc->CachedBitmap(), nullptr);
}

TEST_F(DocumentDrawing, StopFromInsideAnEventHandlerDoesNotWaitForItself)
{
    AddFrame(*doc, {0, 0, 2, 1, "11", 1, -1, 3});
    AddFrame(*doc, {0, 0, 2, 1, "22", 1, -1, 3});
    bool stopped = false;
    doc->OnFrameShown = [&](TGIFPainter*) {
        if (!stopped) {
            stopped = true;
            // StopDrawing runs on the painter's own event here, so it must not block waiting for
            // that painter. The list still empties afterwards.
            doc->StopDrawing();
        }
    };
    doc->Draw(target.Canvas(), Rect(0, 0, 4, 2));
    ASSERT_TRUE(ServeUntil([&] { return doc->PainterList().Count() == 0; }));
    EXPECT_TRUE(stopped);
}

TEST_F(DocumentDrawing, CompositeBitmapHoldsTheFirstFrameOnTheScreen)
{
    doc = MakeDocument(3, 1);
    doc->SetPlaybackOptions(doc->PlaybackOptions() & ~poDitherDisplay);
    // This frame covers columns 1 and 2 only, so the composite shows red at column 1 and green at
    // column 2.
    AddFrame(*doc, {1, 0, 2, 1, "12"});
    AddFrame(*doc, {0, 0, 3, 1, "333"});
    TBitmap* composite = doc->CompositeBitmap();
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->Width(), 3);
    EXPECT_EQ(composite->PixelColor(1, 0), Red);
    EXPECT_EQ(composite->PixelColor(2, 0), Green);
    // A second call returns the same bitmap rather than building a new one.
    EXPECT_EQ(doc->CompositeBitmap(), composite);
}

TEST_F(DocumentDrawing, EmptyDocumentHasNoComposite)
{
    EXPECT_EQ(doc->CompositeBitmap(), nullptr);
    doc->Draw(target.Canvas(), Rect(0, 0, 4, 2));
    // With no frames nothing is drawn, and the target keeps its white.
    EXPECT_EQ(target.PixelColor(0, 0), clWhite);
}

TEST_F(DocumentDrawing, ChangingPlaybackOptionsDropsTheRendering)
{
    AddFrame(*doc, {0, 0, 2, 1, "11", 1, -1, 2000});
    AddFrame(*doc, {0, 0, 2, 1, "22", 1, -1, 2000});
    TGIFSubImage* frame = doc->FrameList().FrameAt(0);
    ASSERT_NE(frame->GetFrameBitmap(), nullptr);
    int changes = 0;
    doc->OnChange = [&](TObject*) { ++changes; };
    // XOR toggles poRepeat. The change drops the frame's rendered bitmap and fires OnChange once,
    // while setting unchanged options fires nothing.
    doc->SetPlaybackOptions(doc->PlaybackOptions() ^ poRepeat);
    EXPECT_EQ(frame->FrameBitmap(), nullptr);
    EXPECT_EQ(changes, 1);
    doc->SetPlaybackOptions(doc->PlaybackOptions());
    EXPECT_EQ(changes, 1);
}

TEST_F(DocumentDrawing, ResetRenderingMovesASingleLocalTableToTheGlobalOne)
{
    // This is a fresh document with no global colours. Its only frame's two-entry local table is
    // moved over whole, and the local table is left empty.
    doc = std::make_unique<TGIFImage>();
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 1, 1, "1"});
    frame->LocalTable().AddColor(Black);
    frame->LocalTable().AddColor(Blue);
    doc->ResetRendering();
    EXPECT_EQ(frame->LocalTable().EntryCount(), 0);
    ASSERT_EQ(doc->GlobalTable().EntryCount(), 2);
    EXPECT_EQ(doc->GlobalTable().ColorAt(1), Blue);
}
