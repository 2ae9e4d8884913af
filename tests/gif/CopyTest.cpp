/*
 * Checks how a whole document, a single frame and pixel buffers are copied. Assigning a document
 * must give the copy new frames and extensions that it owns, while it keeps its own warning
 * handler and some settings of its own; a frame assigned from a blank frame drops everything it
 * had. A parameterised suite then changes a frame's pixels four different ways and checks that a
 * copy sharing the buffer and a snapshot taken before the write still hold the old pixels. A last
 * test shows a frame copying a buffer handed to it before writing, and resizing one of the wrong
 * size.
 */
#include "GifTestHelpers.h"

#include <functional>

namespace {

TEST(Copy, DocumentCopiesFramesExtensionsAndSettings)
{
    TGIFImage source;
    AddColors(source.GlobalTable(), {clRed, clBlue});
    TGIFSubImage* frame = AddFrame(source, 1, 2, 3, 1, {0, 1, 0});
    auto* control = new TGIFGraphicControlExtension(frame);
    frame->ExtensionItems().AppendItem(control);
    control->SetTransparentColorFlag(true);
    control->SetTransparentColorIndex(1);
    control->SetDelayTime(25);
    auto* loop = new TGIFAppExtNSLoop(frame);
    loop->SetLoopCount(4);
    frame->ExtensionItems().AppendItem(loop);
    source.SetDitherMethod(dtStucki);
    source.SetStillFrameIndex(0);
    source.SetPlaybackSpeed(50);

    TGIFImage copy;
    // Set before the copy to show that Assign leaves it alone.
    copy.SetReductionDepth(4);
    int ownWarnings = 0;
    // Set before the copy; it must still be the handler that fires afterwards.
    copy.OnWarningMessage = [&](TObject*, uint8_t, const std::string&) { ++ownWarnings; };
    copy.Assign(&source);

    // The frame at left 1 and width 3 makes the screen 4 wide.
    EXPECT_EQ(copy.Width(), 4);
    EXPECT_EQ(copy.GlobalTable().EntryCount(), 2);
    ASSERT_EQ(copy.FrameList().ItemCount(), 1);
    TGIFSubImage* copied = copy.FrameList().FrameAt(0);
    // The copied frame is a new object owned by the copy, not the source's frame.
    EXPECT_NE(copied, frame);
    EXPECT_EQ(copied->OwnerImage(), &copy);
    EXPECT_EQ(copied->FrameRect(), frame->FrameRect());
    EXPECT_EQ(copied->PixelAt(1, 0), 1);
    EXPECT_TRUE(copied->HasTransparency());
    ASSERT_NE(copied->ControlExtension(), nullptr);
    EXPECT_NE(copied->ControlExtension(), control);
    EXPECT_EQ(copied->ControlExtension()->DelayTime(), 25);
    ASSERT_EQ(copied->ExtensionItems().ItemCount(), 2);
    // Extensions keep their order: the control first, the loop second.
    EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop*>(copied->ExtensionItems().ExtensionAt(1))->LoopCount(), 4);
    EXPECT_EQ(copy.DitherMethod(), dtStucki);
    EXPECT_EQ(copy.StillFrameIndex(), 0);
    EXPECT_EQ(copy.ReductionDepth(), 4) << "not copied";
    EXPECT_EQ(copy.PlaybackSpeed(), 100) << "not copied";

    // Index 9 is out of range in a two-entry table, so this read raises exactly one warning.
    copy.GlobalTable().ColorAt(9);
    EXPECT_EQ(ownWarnings, 1) << "the copy's own warning handler is back";
}

TEST(Copy, NothingClearsAndSelfIsNoOp)
{
    TGIFImage image;
    AddFrame(image, 0, 0, 2, 2);
    // Assigning a document to itself must not clear it first.
    image.Assign(&image);
    EXPECT_EQ(image.FrameList().ItemCount(), 1);
    // Assigning from null empties the document.
    image.Assign(nullptr);
    EXPECT_TRUE(image.Empty());
}

TEST(Copy, FrameFromBlankFrameKeepsNothing)
{
    TGIFImage image;
    TGIFSubImage blank(&image);
    blank.ExtensionItems().AppendItem(new TGIFCommentExtension(&blank));
    TGIFSubImage* frame = AddFrame(image, 0, 0, 2, 2);
    AddColors(frame->LocalTable(), {clRed});
    // Taking a blank frame clears the target's pixels, extensions and local table instead of
    // keeping what it had.
    frame->Assign(&blank);
    EXPECT_TRUE(frame->IsBlank());
    EXPECT_EQ(frame->ExtensionItems().ItemCount(), 0);
    EXPECT_EQ(frame->LocalTable().EntryCount(), 0);
}

// Copies of a frame and snapshots of its pixels share one buffer; whichever way a frame changes its
// pixels, what the others hold stays as it was.
struct PixelWriter {
    // Used as the test name in the suite and in failure output.
    const char* Name;
    // Changes a frame's pixels in one way; the image is passed for writers that act on the global
    // table.
    std::function<void(TGIFImage&, TGIFSubImage&)> Write;
};

// Lets gtest print a parameter by its name.
void PrintTo(const PixelWriter& writer, std::ostream* out) { *out << writer.Name; }

class SharedPixels : public testing::TestWithParam<PixelWriter> {};

TEST_P(SharedPixels, AWriteLeavesCopiesAndSnapshotsAsTheyWere)
{
    TGIFImage image;
    AddColors(image.GlobalTable(), {clRed, clBlue, clLime});
    // Colour 1 is used most, so sorting a table by use moves it and remaps the pixels.
    const std::vector<uint8_t> pixels = {0, 1, 1, 1, 2, 1};
    TGIFSubImage* frame = AddFrame(image, 0, 0, 3, 2, pixels);
    TGIFImage copy;
    copy.Assign(&image);
    const TGIFSubImage* copied = copy.FrameList().FrameAt(0);
    // Taken before the write, so it must keep the original bytes.
    const TGIFSubImage::TSharedPixels snapshot = frame->SharedPixels();
    ASSERT_EQ(copied->PixelBuffer(), frame->PixelBuffer()) << "a copy shares the buffer";

    // Whatever the writer does, the frame must copy the shared buffer before changing it.
    GetParam().Write(image, *frame);

    // The frame now points at a fresh buffer, apart from the snapshot's.
    EXPECT_NE(frame->PixelBuffer(), snapshot->data());
    EXPECT_NE(std::vector<uint8_t>(frame->PixelBuffer(), frame->PixelBuffer() + frame->PixelBufferSize()), pixels);
    EXPECT_EQ(*snapshot, pixels);
    EXPECT_EQ(std::vector<uint8_t>(copied->PixelBuffer(), copied->PixelBuffer() + copied->PixelBufferSize()), pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, SharedPixels,
    testing::Values(PixelWriter{"Row", [](TGIFImage&, TGIFSubImage& f) { f.WritablePixelRow(1)[2] = 0; }},
                    PixelWriter{"Buffer", [](TGIFImage&, TGIFSubImage& f) { f.WritablePixelBuffer()[0] = 2; }},
                    PixelWriter{"GlobalTableSorted", [](TGIFImage& i, TGIFSubImage&) { i.GlobalTable().SortByUsage(); }},
                    PixelWriter{"LocalTableSorted",
                                [](TGIFImage&, TGIFSubImage& f) {
                                    // A local table with the same colours makes the sort act on
                                    // the frame's own table instead of the global one.
                                    AddColors(f.LocalTable(), {clRed, clBlue, clLime});
                                    f.LocalTable().SortByUsage();
                                }}),
    [](const testing::TestParamInfo<PixelWriter>& info) { return std::string(info.param.Name); });

TEST(SharedPixelsTaken, FrameCopiesATakenBufferBeforeWriting)
{
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 0, 0, 2, 1);
    // A buffer held outside any frame, sized exactly for the 2 by 1 frame.
    const auto held = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2});
    // With matching size the frame adopts the buffer itself, without copying.
    frame->SharePixels(held);
    EXPECT_EQ(frame->PixelBuffer(), held->data());
    // The first write copies the buffer, so the holder's vector stays 1, 2.
    frame->WritablePixelRow(0)[0] = 3;
    EXPECT_EQ(*held, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(frame->PixelAt(0, 0), 3);
    EXPECT_EQ(frame->PixelAt(1, 0), 2);

    // A one-byte buffer for a frame of two pixels.
    frame->SharePixels(std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{7}));
    EXPECT_EQ(frame->PixelBufferSize(), 2u) << "a buffer of another size is copied into one of the frame's size";
    // The single byte lands at the start of the frame-sized copy.
    EXPECT_EQ(frame->PixelAt(0, 0), 7);
}

}  // namespace
