#include "GifTestHelpers.h"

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
    copy.SetReductionDepth(4);
    int ownWarnings = 0;
    copy.OnWarningMessage = [&](TObject*, uint8_t, const std::string&) { ++ownWarnings; };
    copy.Assign(&source);

    EXPECT_EQ(copy.Width(), 4);
    EXPECT_EQ(copy.GlobalTable().EntryCount(), 2);
    ASSERT_EQ(copy.FrameList().ItemCount(), 1);
    TGIFSubImage* copied = copy.FrameList().FrameAt(0);
    EXPECT_NE(copied, frame);
    EXPECT_EQ(copied->OwnerImage(), &copy);
    EXPECT_EQ(copied->FrameRect(), frame->FrameRect());
    EXPECT_EQ(copied->PixelAt(1, 0), 1);
    EXPECT_TRUE(copied->HasTransparency());
    ASSERT_NE(copied->ControlExtension(), nullptr);
    EXPECT_NE(copied->ControlExtension(), control);
    EXPECT_EQ(copied->ControlExtension()->DelayTime(), 25);
    ASSERT_EQ(copied->ExtensionItems().ItemCount(), 2);
    EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop*>(copied->ExtensionItems().ExtensionAt(1))->LoopCount(), 4);
    EXPECT_EQ(copy.DitherMethod(), dtStucki);
    EXPECT_EQ(copy.StillFrameIndex(), 0);
    EXPECT_EQ(copy.ReductionDepth(), 4) << "not copied";
    EXPECT_EQ(copy.PlaybackSpeed(), 100) << "not copied";

    copy.GlobalTable().ColorAt(9);
    EXPECT_EQ(ownWarnings, 1) << "the copy's own warning handler is back";
}

TEST(Copy, NothingClearsAndSelfIsNoOp)
{
    TGIFImage image;
    AddFrame(image, 0, 0, 2, 2);
    image.Assign(&image);
    EXPECT_EQ(image.FrameList().ItemCount(), 1);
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
    frame->Assign(&blank);
    EXPECT_TRUE(frame->IsBlank());
    EXPECT_EQ(frame->ExtensionItems().ItemCount(), 0);
    EXPECT_EQ(frame->LocalTable().EntryCount(), 0);
}

}  // namespace
