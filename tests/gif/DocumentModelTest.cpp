/*
 * Covers the document model: defaults of a new image, the GIF version its content needs, screen
 * size against frame bounds, pixel allocation and access checks, which colour table a frame uses,
 * palette building and caching, graphic control and loop extensions, list ownership, clearing,
 * header copying, and warnings with no handler. The screen size follows the frames: the first
 * frame sets it, later ones reaching past it grow it with warnings, and it cannot be made smaller
 * than any frame or larger than 65535. Frames, extensions and their lists are tied together, so
 * deleting a frame or an extension directly also removes it from its list.
 */
#include "GifTestHelpers.h"

#include "platform/Exceptions.h"
#include "platform/TBitmap.h"

namespace {

TEST(DocumentModel, NewDocumentIsEmpty)
{
    TGIFImage image;
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    EXPECT_EQ(image.GlobalTable().EntryCount(), 0);
    EXPECT_EQ(image.PlaybackOptions(), 0x060F);
    EXPECT_EQ(image.ReductionMethod(), crWebSafe216);
    EXPECT_EQ(image.ReductionDepth(), 8);
    EXPECT_EQ(image.DitherMethod(), dtNearest);
    EXPECT_EQ(image.StillFrameIndex(), -1);
    EXPECT_EQ(image.PaintBackground(), clNone);
    // An empty document needs no particular version.
    EXPECT_EQ(image.RequiredVersion(), svNone);
}

TEST(DocumentModel, RequiredVersionFollowsFrames)
{
    TGIFImage image;
    AddColors(image.GlobalTable(), {clRed, clBlue});
    image.GlobalTable().SetIsSorted(true);
    TGIFSubImage* first = AddFrame(image, 0, 0, 1, 1);
    AddFrame(image, 0, 0, 1, 1);
    EXPECT_EQ(image.RequiredVersion(), sv87a) << "the global table's sort flag does not count";

    AddColors(first->LocalTable(), {clRed, clBlue});
    // An unsorted local table still needs only 87a; the sorted flag on it is what needs 89a.
    EXPECT_EQ(image.RequiredVersion(), sv87a);
    first->LocalTable().SetIsSorted(true);
    EXPECT_EQ(image.RequiredVersion(), sv89a);

    first->LocalTable().SetIsSorted(false);
    auto* comment = new TGIFCommentExtension(image.FrameList().FrameAt(1));
    image.FrameList().FrameAt(1)->ExtensionItems().AppendItem(comment);
    EXPECT_EQ(image.RequiredVersion(), sv89a);
    // Deleting the comment directly removes it from its frame's list, which drops the version back
    // to 87a.
    delete comment;
    EXPECT_EQ(image.FrameList().FrameAt(1)->ExtensionItems().ItemCount(), 0) << "a destroyed extension leaves its list";
    EXPECT_EQ(image.RequiredVersion(), sv87a);
}

TEST(DocumentModel, SetWidthRefusesToCutFrames)
{
    TGIFImage image;
    // The frame at 10, 5 sized 30 by 20 reaches 40 by 25, so the screen takes that size.
    AddFrame(image, 10, 5, 30, 20);
    int changes = 0;
    image.OnChange = [&](TObject*) { ++changes; };
    // 39 would cut off the frame's last column, so the call raises and leaves the size and the
    // change count as they were.
    EXPECT_EQ(GifErrorOf([&] { image.SetWidth(39); }), "Image width too small for contained frames");
    EXPECT_EQ(GifErrorOf([&] { image.SetHeight(24); }), "Image height too small for contained frames");
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 25);
    image.SetWidth(40);
    EXPECT_EQ(changes, 0) << "the same width is no change";
    image.SetWidth(50);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(image.Width(), 50);
}

// Sizes and positions are 16-bit fields: a larger value would be written wrapped round.
TEST(DocumentModel, NothingReachesPastTheLargestScreen)
{
    const std::string wide = "Image width exceeds the largest GIF screen of 65535 pixels";
    const std::string tall = "Image height exceeds the largest GIF screen of 65535 pixels";
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 10, 5, 30, 20);
    EXPECT_EQ(GifErrorOf([&] { image.SetWidth(65536); }), wide);
    EXPECT_EQ(GifErrorOf([&] { image.SetHeight(70000); }), tall);
    // 65500 + 36 = 65536, one past the largest screen; the next line does the same vertically with
    // 65530 + 6.
    EXPECT_EQ(GifErrorOf([&] { frame->SetFrameBounds(65500, 5, 36, 20); }), wide);
    EXPECT_EQ(GifErrorOf([&] { frame->SetFrameBounds(10, 65530, 30, 6); }), tall);
    EXPECT_EQ(GifErrorOf([&] { frame->SetFrameWidth(70000); }), wide);
    // A negative left is refused with the width message.
    EXPECT_EQ(GifErrorOf([&] { frame->SetFrameLeft(-1); }), wide);
    EXPECT_EQ(frame->FrameRect(), Bounds(10, 5, 30, 20)) << "a refused bound changes nothing";
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 25);

    // 65505 + 30 and 65515 + 20 both come to exactly 65535, which is allowed.
    frame->SetFrameBounds(65505, 65515, 30, 20);
    EXPECT_EQ(image.Width(), 65535) << "right up to the edge";
    EXPECT_EQ(image.Height(), 65535);
}

TEST(DocumentModel, FrameBeyondScreenGrowsItWithWarnings)
{
    TGIFImage image;
    WarningLog log;
    log.Attach(image);
    // On an empty screen the first frame sets the size without any warning.
    TGIFSubImage* frame = AddFrame(image, 0, 0, 100, 100);
    EXPECT_TRUE(log.Entries.empty()) << "an empty screen takes the first frame's size silently";
    EXPECT_EQ(image.Width(), 100);

    // 90 + 20 = 110 passes the width of 100, so the screen widens to 110 and two warnings are
    // logged, the first sent by the frame.
    frame->SetFrameBounds(90, 0, 20, 10);
    EXPECT_EQ(image.Width(), 110);
    EXPECT_EQ(image.Height(), 100);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Image width too small for contained frames",
                                                        "Image exceeds Logical Screen size"}));
    EXPECT_EQ(log.Entries[0].Sender, frame);

    log.Entries.clear();
    // 95 + 10 = 105 passes the height of 100, so the screen grows to 105.
    frame->SetFrameBounds(0, 95, 10, 10);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Image height too small for contained frames",
                                                        "Image exceeds Logical Screen size"}));
    EXPECT_EQ(image.Height(), 105);
}

TEST(DocumentModel, NewSizeReallocatesZeroedPixels)
{
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 0, 0, 2, 2, {1, 2, 3, 4});
    // Moving keeps the size, so the pixels stay; PixelAt is relative to the frame, so the last
    // pixel is still at 1, 1.
    frame->SetFrameBounds(1, 1, 2, 2);
    EXPECT_EQ(frame->PixelAt(1, 1), 4) << "moving keeps the pixels";
    // A new width replaces the buffer with a zeroed 3 by 2 one; old pixels are not carried over.
    frame->SetFrameWidth(3);
    ASSERT_EQ(frame->PixelBufferSize(), 6u);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(frame->PixelAt(x, y), 0);
        }
    }
    // Bounds are read by index: here index 3 gives the width 3, and an unknown index such as 9
    // reads 0.
    EXPECT_EQ(frame->FrameBound(1), 1);
    EXPECT_EQ(frame->FrameBound(3), 3);
    EXPECT_EQ(frame->FrameBound(9), 0);
    frame->SetFrameBound(9, 7);  // ignored
    EXPECT_EQ(frame->FrameRect(), Bounds(1, 1, 3, 2));
}

TEST(DocumentModel, PixelAccessChecksCoordinates)
{
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 0, 0, 3, 2);
    // Row 2 of a two-row frame is one past the end.
    EXPECT_EQ(GifErrorOf([&] { frame->PixelRow(2); }), "Invalid pixel coordinates");
    EXPECT_EQ(GifErrorOf([&] { frame->PixelAt(3, 0); }), "Invalid pixel coordinates");
    EXPECT_EQ(GifErrorOf([&] { frame->PixelAt(-1, 0); }), "Invalid pixel coordinates");
    // Dropping the buffer makes the frame blank; the next pixel read allocates a zeroed buffer
    // again.
    frame->FreePixels();
    EXPECT_TRUE(frame->IsBlank());
    EXPECT_EQ(frame->PixelAt(2, 1), 0) << "pixels are allocated on demand";
    EXPECT_FALSE(frame->IsBlank());

    TGIFSubImage empty(&image);
    EXPECT_TRUE(empty.IsBlank());
    // A frame with no size has no pixels to allocate.
    EXPECT_EQ(GifErrorOf([&] { empty.EnsurePixels(); }), "Image is empty");
}

TEST(DocumentModel, ActiveTablePrefersLocal)
{
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
    // With both tables empty the local one is returned; the global one wins once it has entries,
    // and the local one again once it has some.
    EXPECT_EQ(&frame->ActiveTable(), &frame->LocalTable());
    AddColors(image.GlobalTable(), {clRed});
    EXPECT_EQ(&frame->ActiveTable(), &image.GlobalTable());
    AddColors(frame->LocalTable(), {clBlue});
    EXPECT_EQ(&frame->ActiveTable(), &frame->LocalTable());
}

TEST(DocumentModel, TableDepthSummaries)
{
    TGIFImage image;
    // With no tables at all the depth is 0 and the colour resolution -1.
    EXPECT_EQ(image.MaxBitsPerPixel(), 0);
    EXPECT_EQ(image.MaxColorResolution(), -1);
    AddColors(image.GlobalTable(), {clRed, clBlue});
    TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
    for (int i = 0; i < 20; ++i) {
        frame->LocalTable().AddColor(RGBColor(static_cast<uint8_t>(i), 0, 0));
    }
    // Twenty local colours need 5 bits, which beats the global table's 1; the resolution is
    // reported as 4, one under that.
    EXPECT_EQ(image.MaxBitsPerPixel(), 5);
    EXPECT_EQ(image.MaxColorResolution(), 4);
}

TEST(DocumentModel, PaletteWithoutAnyTableFails)
{
    TGIFImage image;
    image.SetPlaybackOptions(poPlayFrames);  // no display dithering
    EXPECT_EQ(image.GetPalette(), nullptr) << "no frames: no palette";
    AddFrame(image, 0, 0, 1, 1);
    EXPECT_EQ(GifErrorOf([&] { image.GetPalette(); }), "No global or local color table defined");
    EXPECT_EQ(GifErrorOf([&] { image.GetPalette(); }), "No global or local color table defined")
        << "the re-entry guard is cleared after a failure";
}

TEST(DocumentModel, PalettesAreCachedAndDroppedOnChange)
{
    TGIFImage image;
    image.SetPlaybackOptions(poPlayFrames);
    TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
    AddColors(frame->LocalTable(), {clRed, clBlue});
    // Only the frame's local table has colours, so its palette is returned.
    HPALETTE fromFrame = image.GetPalette();
    ASSERT_EQ(PaletteEntryCount(fromFrame), 2);
    EXPECT_EQ(image.GlobalPaletteHandle(), nullptr) << "a frame's palette is not kept as the document's";
    EXPECT_EQ(frame->FramePalette(), fromFrame) << "the frame keeps its own";
    // Changing an entry drops the frame's cached palette; the next request builds a new one
    // showing white.
    frame->LocalTable().SetColorAt(0, clWhite);
    EXPECT_NE(frame->FramePalette(), fromFrame);
    EXPECT_EQ(frame->FramePalette()->Entry(0).peRed, 255);

    AddColors(image.GlobalTable(), {clLime});
    // Once the global table has colours its palette is returned and cached on the document.
    HPALETTE global = image.GetPalette();
    EXPECT_EQ(image.GlobalPaletteHandle(), global);
    EXPECT_EQ(image.GetPalette(), global);
    // Adding a colour drops the cached global palette, and the rebuilt one has both entries.
    image.GlobalTable().AddColor(clBlack);
    EXPECT_EQ(image.GlobalPaletteHandle(), nullptr);
    EXPECT_EQ(PaletteEntryCount(image.GetPalette()), 2);
}

TEST(DocumentModel, DisplayDitherUsesCubePalette)
{
    TGIFImage image;
    EXPECT_FALSE(image.UsesDisplayDither()) << "only paletted displays dither by default";
    // Clearing poDitherOnlyPaletted turns display dither on, and every palette is then the
    // 216-colour cube, even with no tables and for each frame.
    image.SetPlaybackOptions(DefaultPlaybackOptions & ~poDitherOnlyPaletted);
    EXPECT_TRUE(image.UsesDisplayDither());
    EXPECT_EQ(PaletteEntryCount(image.GetPalette()), 216);
    TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
    EXPECT_EQ(PaletteEntryCount(frame->FramePalette()), 216);
}

TEST(DocumentModel, SetReductionDepthRange)
{
    TGIFImage image;
    // Only depths from 3 to 8 are accepted.
    EXPECT_EQ(GifErrorOf([&] { image.SetReductionDepth(2); }), "Invalid Bits Per Pixel value");
    EXPECT_EQ(GifErrorOf([&] { image.SetReductionDepth(9); }), "Invalid Bits Per Pixel value");
    image.SetReductionDepth(3);
    EXPECT_EQ(image.ReductionDepth(), 3);
}

TEST(DocumentModel, GraphicControlOwnership)
{
    TGIFImage image;
    AddColors(image.GlobalTable(), {clRed, clLime, clBlue});
    TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
    // Constructing a control extension makes it the frame's control at once, but does not append
    // it to the list.
    auto* first = new TGIFGraphicControlExtension(frame);
    EXPECT_EQ(frame->ControlExtension(), first);
    EXPECT_EQ(frame->ExtensionItems().ItemCount(), 0) << "the caller appends";
    frame->ExtensionItems().AppendItem(first);
    auto* second = new TGIFGraphicControlExtension(frame);
    frame->ExtensionItems().AppendItem(second);
    EXPECT_EQ(frame->ControlExtension(), first) << "a second one does not take over";

    // The flag on the second control is enough to make the frame transparent; deleting that one
    // ends the transparency while the first stays the control.
    second->SetTransparentColorFlag(true);
    EXPECT_TRUE(frame->HasTransparency());
    frame->ExtensionItems().DeleteItem(1);
    EXPECT_FALSE(frame->HasTransparency()) << "destroying a transparent control ends the transparency";
    EXPECT_EQ(frame->ControlExtension(), first);

    // Deleting the first directly clears the frame's control and removes it from the list.
    delete first;
    EXPECT_EQ(frame->ControlExtension(), nullptr);
    EXPECT_EQ(frame->ExtensionItems().ItemCount(), 0);
}

TEST(DocumentModel, GraphicControlFields)
{
    TGIFImage image;
    WarningLog log;
    log.Attach(image);
    AddColors(image.GlobalTable(), {clRed, clLime, clBlue});
    TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
    TGIFGraphicControlExtension control(frame);
    EXPECT_EQ(control.ControlBlock().BlockSize, 4);
    control.SetDelayTime(70000);
    // The delay is a 16-bit field, so 70000 wraps to 4464.
    EXPECT_EQ(control.DelayTime(), 70000 & 0xFFFF);
    control.SetDisposalMethod(2);
    control.SetTransparentColorFlag(true);
    // Disposal 2 sits two bits up, giving 8, and the transparency flag is bit 0, so the packed
    // byte is 0x09.
    EXPECT_EQ(control.ControlBlock().PackedFields, 0x09);
    control.SetDisposalMethod(9);  // only three bits fit
    // 9 is binary 1001, so only its low three bits, 1, are kept, and the transparency bit beside
    // them is untouched.
    EXPECT_EQ(control.DisposalMethod(), 1);
    EXPECT_TRUE(control.TransparentColorFlag());

    control.SetTransparentColorIndex(2);
    EXPECT_EQ(control.TransparentColorIndex(), 2);
    // Index 3 is past the three-entry global table, so a warning is logged and the index becomes
    // 0.
    control.SetTransparentColorIndex(3);
    EXPECT_EQ(control.TransparentColorIndex(), 0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Invalid color index"});

    // A colour missing from the active table is appended to it, white at 3; one already there,
    // lime, is found at 1.
    control.SetTransparentByColor(clWhite);
    EXPECT_EQ(control.TransparentColorIndex(), 3);
    EXPECT_EQ(image.GlobalTable().EntryCount(), 4);
    control.SetTransparentByColor(clLime);
    EXPECT_EQ(control.TransparentColorIndex(), 1);
}

TEST(DocumentModel, SetLoopExtensionLeavesOneOnTheFirstFrame)
{
    TGIFImage image;
    for (int f = 0; f < 3; ++f) {
        TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
        frame->ExtensionItems().AppendItem(new TGIFGraphicControlExtension(frame));
        if (f != 1) {
            // Frames 0 and 2 get a loop after their control extension, which puts the control
            // ahead of the frame's last position.
            frame->ExtensionItems().AppendItem(new TGIFAppExtNSLoop(frame));
        }
    }
    // Must leave one loop with count 6, first in frame 0's list, remove the one on frame 2, and
    // keep every control extension last.
    image.SetLoopExtension(6);
    std::vector<std::pair<int, TGIFAppExtNSLoop*>> loops;
    for (int f = 0; f < 3; ++f) {
        TGIFExtensionList& extensions = image.FrameList().FrameAt(f)->ExtensionItems();
        // The control extension stays last, right before the picture it controls.
        EXPECT_NE(dynamic_cast<TGIFGraphicControlExtension*>(extensions.ExtensionAt(extensions.ItemCount() - 1)), nullptr)
            << "frame " << f;
        for (int e = 0; e < extensions.ItemCount(); ++e) {
            if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extensions.ExtensionAt(e))) {
                loops.emplace_back(f, loop);
            }
        }
    }
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].first, 0);
    EXPECT_EQ(loops[0].second->LoopCount(), 6);
    EXPECT_EQ(image.FrameList().FrameAt(0)->ExtensionItems().ItemCount(), 2);
    EXPECT_EQ(image.FrameList().FrameAt(0)->ExtensionItems().ExtensionAt(0), loops[0].second);
}

TEST(DocumentModel, ListsOwnAndMoveItems)
{
    TGIFImage image;
    TGIFSubImage* a = AddFrame(image, 0, 0, 1, 1);
    TGIFSubImage* b = AddFrame(image, 0, 0, 1, 1);
    TGIFSubImage* c = AddFrame(image, 0, 0, 1, 1);
    // Indices outside the list throw EListError.
    EXPECT_THROW(image.FrameList().ItemAt(3), EListError);
    EXPECT_THROW(image.FrameList().ItemAt(-1), EListError);

    // Removing returns c's former index and leaves c alive to be reinserted.
    EXPECT_EQ(image.FrameList().RemoveItem(c), 2);
    image.FrameList().InsertItem(0, c);
    EXPECT_EQ(image.FrameList().FrameAt(0), c);
    EXPECT_EQ(image.FrameList().IndexOfItem(b), 2);

    delete a;  // a destroyed frame leaves the document
    EXPECT_EQ(image.FrameList().ItemCount(), 2);
    EXPECT_EQ(image.FrameList().IndexOfItem(a), -1);

    TGIFSubImage outside(&image);
    // A frame not in the list gives -1 instead of an error.
    EXPECT_EQ(image.FrameList().RemoveItem(&outside), -1);
    image.FrameList().ClearItems();
    EXPECT_TRUE(image.Empty());
}

TEST(DocumentModel, AddFrameFromTakesFramesAndRefusesOthers)
{
    TGIFImage image;
    int changes = 0;
    image.OnChange = [&](TObject*) { ++changes; };
    auto* frame = new TGIFSubImage(&image);
    // The frame goes in at index 0 and raises one change.
    EXPECT_EQ(image.AddFrameFrom(frame), 0);
    EXPECT_EQ(image.FrameList().FrameAt(0), frame);
    EXPECT_EQ(changes, 1);
    TGIFHeader header(&image);
    // A header is not a frame and is refused.
    EXPECT_EQ(GifErrorOf([&] { image.AddFrameFrom(&header); }), "Object type not supported for operation");
}

TEST(DocumentModel, ClearDocumentKeepsBackgroundAndAspect)
{
    TGIFImage image;
    AddColors(image.GlobalTable(), {clRed, clBlue});
    AddFrame(image, 0, 0, 4, 4);
    // These two screen fields survive the clear, while the size and the global table go.
    image.ScreenHeader().ScreenDescriptor().BackgroundColorIndex = 1;
    image.ScreenHeader().ScreenDescriptor().PixelAspectRatio = 49;
    image.ClearDocument();
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.GlobalTable().EntryCount(), 0);
    EXPECT_EQ(image.ScreenHeader().ScreenDescriptor().BackgroundColorIndex, 1);
    EXPECT_EQ(image.ScreenHeader().ScreenDescriptor().PixelAspectRatio, 49);
}

TEST(DocumentModel, ClearingFramesOutsideTheScreenIsQuiet)
{
    // Loaded files can hold frames larger than their screen; clearing them must neither resize
    // the document nor raise from a destructor.
    TGIFImage image;
    WarningLog log;
    TGIFSubImage* small = AddFrame(image, 0, 0, 10, 10);
    TGIFSubImage* large = AddFrame(image, 0, 0, 10, 10);
    // Widths set straight in the descriptors bypass the screen check, so both frames are wider
    // than the 10-wide screen.
    small->ImageDescriptor().ImageWidth = 20;
    large->ImageDescriptor().ImageWidth = 30;
    log.Attach(image);
    // Deleting the 20-wide frame must leave the screen at 10 and log nothing, even though the
    // remaining frame is 30 wide.
    image.FrameList().DeleteItem(0);
    EXPECT_EQ(image.Width(), 10);
    EXPECT_TRUE(log.Entries.empty());
    // An explicit bounds change still grows the screen, here to a height of 12.
    large->SetFrameBounds(0, 0, 30, 12);
    EXPECT_EQ(image.Height(), 12);
}

TEST(DocumentModel, HeaderAssign)
{
    TGIFImage source;
    AddColors(source.GlobalTable(), {clRed, clBlue});
    AddFrame(source, 0, 0, 7, 3);
    source.ScreenHeader().ScreenDescriptor().BackgroundColorIndex = 1;

    TGIFImage copy;
    // Copies the screen size, the global table and the background index; BackgroundColorValue then
    // resolves index 1 to blue.
    copy.ScreenHeader().Assign(&source.ScreenHeader());
    EXPECT_EQ(copy.Width(), 7);
    EXPECT_EQ(copy.GlobalTable().EntryCount(), 2);
    EXPECT_EQ(copy.BackgroundColorValue(), clBlue);

    // Assigning a colour table to the header takes its entries but resets the size and background
    // index to 0.
    copy.ScreenHeader().Assign(&source.GlobalTable());
    EXPECT_EQ(copy.Width(), 0) << "assigning a table clears the screen size";
    EXPECT_EQ(copy.GlobalTable().EntryCount(), 2);
    EXPECT_EQ(copy.ScreenHeader().ScreenDescriptor().BackgroundColorIndex, 0);
}

TEST(DocumentModel, WarningsWithoutHookAreDropped)
{
    TGIFImage image;
    AddColors(image.GlobalTable(), {clRed});
    // With no OnWarningMessage hook, an out-of-range read neither throws nor reports anything.
    EXPECT_NO_THROW(image.GlobalTable().ColorAt(5));
}

}  // namespace
