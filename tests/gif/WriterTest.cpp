/*
 * Exercises the GIF writer by saving small in-memory documents, then either matching exact bytes
 * at known offsets or reading the bytes back and comparing frames. The offsets follow the GIF
 * layout: 13 bytes of signature and screen descriptor, then 3 bytes per global colour, then a
 * 10-byte image descriptor whose packed byte is its last. Save, Reload, AddFrame, AddColors and
 * GifErrorOf come from the shared helpers, and GifBytes assembles expected streams piece by piece.
 * The tests cover the version choice, packed fields derived from the colour tables, LZW code size
 * and sub-block packing, extension order and pruning, progress reports, and the errors a save can
 * raise.
 */
#include "GifTestHelpers.h"

#include "gif/TGIFWriter.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "tests/support/GifBytes.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A document with one w × h frame on a 2-colour local table.
struct OneFrame {
    // The document the frame belongs to; tests save it whole.
    TGIFImage image;
    // Returned by AddFrame; tests reach the pixels, the local table and the extensions through it.
    TGIFSubImage* frame;
    // Pixels start at 0, which ExactBytesOfSmallImage relies on, since it sets only two of them.
    explicit OneFrame(int width = 2, int height = 2)
    {
        frame = AddFrame(image, 0, 0, width, height);
        AddColors(frame->LocalTable(), {clBlack, clWhite});
    }
};

TEST(Writer, ExactBytesOfSmallImage)
{
    OneFrame doc;
    doc.frame->WritablePixelBuffer()[1] = 1;
    doc.frame->WritablePixelBuffer()[2] = 1;
    // The pixels are 0,1,1,0 on a 2-entry table. There is no global table (packed 0x00) and no
    // extension, so the version is GIF87a, and 0x80 flags a 2-entry local table. With clear 4 and
    // end 5, the codes 4,0,1,1 go out 3 bits wide; taking entry 8 then widens the last 0 and the 5
    // to 4 bits. Packed lowest bit first, that gives 0x44, 0x02, 0x05 in one 3-byte sub-block
    // after code size 2.
    const std::vector<uint8_t> expected = GifBytes()
                                              .Header(2, 2, 0x00, 0, 0, "GIF87a")
                                              .Descriptor(0, 0, 2, 2, 0x80)
                                              .Raw({0, 0, 0, 255, 255, 255})
                                              .Raw({2, 3, 0x44, 0x02, 0x05, 0})
                                              .Trailer();
    EXPECT_EQ(Save(doc.image), expected);
}

TEST(Writer, VersionFollowsExtensions)
{
    OneFrame doc;
    // The first six bytes are the signature; with no extension the older version is written.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Save(doc.image).data()), 6), "GIF87a");
    // One graphic control extension is enough to raise the version to GIF89a.
    doc.frame->ExtensionItems().AppendItem(new TGIFGraphicControlExtension(doc.frame));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Save(doc.image).data()), 6), "GIF89a");
}

TEST(Writer, DocumentWithoutFramesIsRefused)
{
    TGIFImage image;
    // Each report is recorded as its stage and percent.
    std::vector<std::pair<TProgressStage, int>> progress;
    image.OnProgress = [&](TObject*, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& message) {
        progress.emplace_back(stage, percent);
        EXPECT_EQ(message, "Saving...");
    };
    TMemoryStream stream;
    EXPECT_EQ(GifErrorOf([&] { image.SaveToStream(stream); }), "Unsupported GIF version");
    EXPECT_EQ(stream.Size(), 0);
    // A frameless document fails before any byte reaches the stream, yet progress is still opened
    // and closed: there are exactly two reports, the second psEnding at 0 percent.
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[1], std::make_pair(TProgressStage::psEnding, 0));
}

TEST(Writer, ProgressAfterEachFrame)
{
    TGIFImage image;
    for (int i = 0; i < 3; ++i) {
        AddColors(AddFrame(image, 0, 0, 1, 1)->LocalTable(), {clRed, clBlue});
    }
    std::vector<int> percents;
    image.OnProgress = [&](TObject*, TProgressStage, uint8_t percent, bool, const TRect&, const std::string&) {
        percents.push_back(percent);
    };
    Save(image);
    // Three frames report 0 at the start and then i/3 rounded to the nearest percent after each
    // frame: 33, then 66.7 becomes 67, then 100. One more 100 follows at the end.
    EXPECT_EQ(percents, (std::vector<int>{0, 33, 67, 100, 100}));
}

TEST(Writer, ScreenDescriptorFromTables)
{
    TGIFImage image;
    AddColors(image.GlobalTable(), {clRed, clBlue});
    TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
    for (int i = 0; i < 256; ++i) {
        frame->LocalTable().AddColor(RGBColor(static_cast<uint8_t>(i), 0, 0));
    }
    const std::vector<uint8_t> bytes = Save(image);
    // Size field 0 stands for the 2 global entries, while resolution 7 (eight bits) comes from the
    // 256-entry local table, the widest in the document.
    EXPECT_EQ(bytes[10], 0x80 | 0x70 | 0x00) << "2-entry global table, resolution 7";
    EXPECT_EQ(bytes[13 + 6], 0x2C) << "exactly 6 bytes of global table";
    // The image descriptor's packed byte sits 9 bytes past its separator; 0x87 is the local flag
    // with size field 7, and 2^(7+1) = 256 entries.
    EXPECT_EQ(bytes[13 + 6 + 9], 0x87) << "256-entry local table";
}

TEST(Writer, EmptyGlobalTableTakesLargestLocalSize)
{
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
    // Five colours round up to an 8-entry table (size field 2, 2^(2+1) = 8), and three bits of
    // colour give resolution field 2, hence 0x20 | 0x02.
    AddColors(frame->LocalTable(), {clRed, clBlue, clLime, clWhite, clBlack});
    // A sorted flag on an empty global table must not reach the written byte, because no table
    // follows.
    image.GlobalTable().SetIsSorted(true);
    const std::vector<uint8_t> bytes = Save(image);
    EXPECT_EQ(bytes[10], 0x20 | 0x02) << "no table flag, no sort flag, size of 8 entries";
    EXPECT_EQ(bytes[13], 0x2C);
    // Saving stores the packed byte it wrote back into the model's screen descriptor.
    EXPECT_EQ(image.ScreenHeader().ScreenDescriptor().PackedFields, 0x22) << "kept in the model";
}

TEST(Writer, EmptyDocumentResolutionIsSeven)
{
    TGIFImage image;
    // Before any save, the model already holds resolution field 7 (bits 0x70).
    EXPECT_EQ(image.ScreenHeader().ScreenDescriptor().PackedFields & 0x70, 0x70);
}

TEST(Writer, InterlaceOnlyWithoutLocalTable)
{
    TGIFImage image;
    AddColors(image.GlobalTable(), {clRed, clBlue});
    // A 1 × 3 frame with rows 0, 1, 0 on the 2-colour global table.
    TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 3, {0, 1, 0});
    // Interlace (0x40), the reserved bits (0x18) and a local size field of 7 with no local table
    // behind it.
    frame->ImageDescriptor().PackedFields = 0x40 | 0x18 | 0x07;
    std::vector<uint8_t> bytes = Save(image);
    // Size field 7 is cleared because no local table follows; reloading checks that the middle row
    // survives interlaced order.
    EXPECT_EQ(bytes[13 + 6 + 9], 0x40 | 0x18) << "interlace and reserved bits stay";
    EXPECT_EQ(Reload(bytes)->FrameList().FrameAt(0)->PixelAt(0, 1), 1);

    // Once a local table exists, the written byte holds only its flag and size 0 (2 entries).
    // Interlace and reserved bits are dropped, and the model's frame then reports not interlaced.
    AddColors(frame->LocalTable(), {clRed, clBlue});
    bytes = Save(image);
    EXPECT_EQ(bytes[13 + 6 + 9], 0x80);
    EXPECT_FALSE(frame->IsInterlaced());
    EXPECT_EQ(Reload(bytes)->FrameList().FrameAt(0)->PixelAt(0, 1), 1);
}

TEST(Writer, InterlacedRowsRoundTrip)
{
    // Interlace passes take rows 0 and 8, then 4, then 2 and 6, then the odd rows. Height 2 leaves
    // passes two and three empty, heights 3 and 4 leave pass two empty, and height 9 fills all
    // four.
    for (int height : {2, 3, 4, 9}) {
        TGIFImage image;
        for (int i = 0; i < 8; ++i) {
            image.GlobalTable().AddColor(RGBColor(static_cast<uint8_t>(i), 0, 0));
        }
        std::vector<uint8_t> values;
        for (int y = 0; y < height; ++y) {
            // Each row gets its own value (y mod 8 over 8 colours), so any misplaced row changes
            // the buffer.
            values.push_back(static_cast<uint8_t>(y % 8));
        }
        TGIFSubImage* frame = AddFrame(image, 0, 0, 1, height, values);
        frame->ImageDescriptor().PackedFields = 0x40;
        auto copy = Reload(Save(image));
        TGIFSubImage* loaded = copy->FrameList().FrameAt(0);
        EXPECT_TRUE(loaded->IsInterlaced());
        EXPECT_EQ(std::vector<uint8_t>(loaded->PixelBuffer(), loaded->PixelBuffer() + height), values) << height;
    }
}

TEST(Writer, BlankFrameWritesOnlyItsExtensions)
{
    OneFrame doc;
    // A frame added with no size or pixels set.
    auto* blank = new TGIFSubImage(&doc.image);
    doc.image.FrameList().AppendItem(blank);
    auto* comment = new TGIFCommentExtension(blank);
    comment->CommentLines() = {"end"};
    blank->ExtensionItems().AppendItem(comment);
    // The blank frame adds its comment but no image descriptor, so the stream ends with the
    // comment extension (0x21, 0xFE, one 3-byte sub-block, terminator) and then the trailer.
    const std::vector<uint8_t> bytes = Save(doc.image);
    const std::vector<uint8_t> tail = GifBytes().Raw({0x21, 0xFE, 3}).Text("end").Raw({0}).Trailer();
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<long>(tail.size()), bytes.end()), tail);

    // Read back, the trailing extension becomes a second, blank frame again.
    auto copy = Reload(bytes);
    ASSERT_EQ(copy->FrameList().ItemCount(), 2);
    EXPECT_TRUE(copy->FrameList().FrameAt(1)->IsBlank());
}

TEST(Writer, ExtensionsInListOrder)
{
    OneFrame doc;
    auto* control = new TGIFGraphicControlExtension(doc.frame);
    control->SetDelayTime(0x0102);
    control->SetDisposalMethod(2);
    doc.frame->ExtensionItems().AppendItem(control);
    auto* loop = new TGIFAppExtNSLoop(doc.frame);
    loop->SetLoopCount(0x0304);
    doc.frame->ExtensionItems().AppendItem(loop);
    auto* comment = new TGIFCommentExtension(doc.frame);
    comment->CommentLines() = {"hi"};
    doc.frame->ExtensionItems().AppendItem(comment);

    // With no global table, the first extension starts at byte 13. The control's 0x08 is disposal
    // 2 shifted into bits 2–4, and its delay 0x0102 is written low byte first (0x02, 0x01). The
    // loop's sub-block is id 1 followed by 0x0304 as 0x04, 0x03. The image separator 0x2C comes
    // only after the comment, so all three extensions precede the descriptor in list order.
    const std::vector<uint8_t> bytes = Save(doc.image);
    const std::vector<uint8_t> expected = GifBytes()
                                              .Raw({0x21, 0xF9, 4, 0x08, 0x02, 0x01, 0, 0})
                                              .Raw({0x21, 0xFF, 11})
                                              .Text("NETSCAPE2.0")
                                              .Raw({3, 1, 0x04, 0x03, 0})
                                              .Raw({0x21, 0xFE, 2, 'h', 'i', 0, 0x2C});
    // The slice below needs this many bytes to exist.
    ASSERT_GE(bytes.size(), 13 + expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.begin() + 13 + static_cast<long>(expected.size())), expected);
}

template <class Extension>
std::vector<Extension*> ExtensionsOf(TGIFImage& image)
{
    // Collects every extension of type Extension, frame by frame and in list order within each
    // frame; dynamic_cast skips the other kinds.
    std::vector<Extension*> found;
    for (int f = 0; f < image.FrameList().ItemCount(); ++f) {
        TGIFExtensionList& extensions = image.FrameList().FrameAt(f)->ExtensionItems();
        for (int e = 0; e < extensions.ItemCount(); ++e) {
            if (auto* extension = dynamic_cast<Extension*>(extensions.ExtensionAt(e))) {
                found.push_back(extension);
            }
        }
    }
    return found;
}

TEST(Writer, OnlyTheEditedControlAndTheFirstLoopAreWritten)
{
    // Readers differ in which of two blocks they obey; the ones playback and editing use stay.
    TGIFImage image;
    for (int f = 0; f < 2; ++f) {
        TGIFSubImage* frame = AddFrame(image, 0, 0, 2, 2);
        AddColors(frame->LocalTable(), {clBlack, clWhite});
        auto* loop = new TGIFAppExtNSLoop(frame);
        loop->SetLoopCount(3 + f);
        frame->ExtensionItems().AppendItem(loop);
        for (int delay : {7, 10}) {
            auto* control = new TGIFGraphicControlExtension(frame);
            control->SetDelayTime(delay + f);
            frame->ExtensionItems().AppendItem(control);
        }
        // The flag set through whichever control ControlExtension returns must reach the file.
        frame->ControlExtension()->SetTransparentColorFlag(true);
    }
    auto copy = Reload(Save(image));
    const std::vector<TGIFAppExtNSLoop*> loops = ExtensionsOf<TGIFAppExtNSLoop>(*copy);
    // Only the first loop, count 3 from frame 0, is written.
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0]->LoopCount(), 3);
    const std::vector<TGIFGraphicControlExtension*> controls = ExtensionsOf<TGIFGraphicControlExtension>(*copy);
    // Each frame keeps one control: the first appended (delay 7 + f). It carries the transparent
    // flag and is what ControlExtension returns after reloading.
    ASSERT_EQ(controls.size(), 2u);
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(copy->FrameList().FrameAt(f)->ControlExtension(), controls[static_cast<size_t>(f)]);
        EXPECT_EQ(controls[static_cast<size_t>(f)]->DelayTime(), 7 + f);
        EXPECT_TRUE(controls[static_cast<size_t>(f)]->TransparentColorFlag());
    }
}

TEST(Writer, CommentWithoutTextIsLeftOut)
{
    // An extension without data sub-blocks stops giflib; such a comment says nothing anyway.
    OneFrame doc;
    // An empty list and a list of empty lines both count as no text.
    for (const std::vector<std::string>& lines : {std::vector<std::string>{}, std::vector<std::string>{"", ""}}) {
        auto* comment = new TGIFCommentExtension(doc.frame);
        comment->CommentLines() = lines;
        doc.frame->ExtensionItems().AppendItem(comment);
    }
    const std::vector<uint8_t> bytes = Save(doc.image);
    EXPECT_EQ(bytes[13], 0x2C) << "the image follows the screen descriptor directly";
    // The reader finds no extension on the frame, not even an empty comment.
    EXPECT_EQ(Reload(bytes)->FrameList().FrameAt(0)->ExtensionItems().ItemCount(), 0);
}

TEST(Writer, LoopWithBufferingSize)
{
    OneFrame doc;
    auto* loop = new TGIFAppExtNSLoop(doc.frame);
    loop->SetBufferingSize(0x01020304);
    doc.frame->ExtensionItems().AppendItem(loop);
    TMemoryStream stream;
    // The extension is saved alone. After the application identifier come a 3-byte sub-block (id
    // 1, loop count 0 low byte first) and a 5-byte one (id 2, buffering size 0x01020304 as 04 03
    // 02 01), then the terminator.
    loop->SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(),
              GifBytes().Raw({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Raw({3, 1, 0, 0, 5, 2, 4, 3, 2, 1, 0}).Bytes());
}

TEST(Writer, CommentLinesAsSubBlocks)
{
    TGIFImage image;
    TGIFSubImage frame(&image);
    TGIFCommentExtension comment(&frame);
    // 600 bytes split into 255 + 255 + 90, the empty line adds no sub-block, and "ab" is one block
    // of 2.
    comment.CommentLines() = {std::string(600, 'x'), "", "ab"};
    TMemoryStream stream;
    comment.SaveToStream(stream);
    const std::vector<uint8_t>& b = stream.Bytes();
    // The size is 2 bytes of introducer and label, the long line's three blocks with their length
    // bytes (256, 256, 91), 3 for "ab", and the terminator.
    ASSERT_EQ(b.size(), 2u + 256 + 256 + 91 + 3 + 1);
    EXPECT_EQ(b[2], 255);
    EXPECT_EQ(b[2 + 256], 255);
    EXPECT_EQ(b[2 + 512], 90);
    EXPECT_EQ(b[2 + 512 + 91], 2);
    EXPECT_EQ(b.back(), 0);

    // With no lines, the extension alone still writes introducer, label and terminator; the
    // document writer leaves such a comment out, as CommentWithoutTextIsLeftOut shows.
    comment.CommentLines().clear();
    TMemoryStream empty;
    comment.SaveToStream(empty);
    EXPECT_EQ(empty.Bytes(), (std::vector<uint8_t>{0x21, 0xFE, 0}));
}

TEST(Writer, UnknownApplicationAndPlainTextRoundTrip)
{
    // The file holds an application extension with an unknown identifier and a plain text
    // extension (label 0x01, 12-byte header block, one text block); both must come back out byte
    // for byte.
    const std::vector<uint8_t> bytes = GifBytes()
                                           .Header(2, 1, 0x80)
                                           .Table(2)
                                           .Raw({0x21, 0xFF, 11})
                                           .Text("XMP DataXMP")
                                           .Raw({2, 'a', 'b', 1, 'c', 0})
                                           .Raw({0x21, 0x01, 12, 1, 0, 2, 0, 3, 0, 4, 0, 5, 6, 7, 8, 2, 'o', 'k', 0})
                                           .Descriptor(0, 0, 2, 1)
                                           .Codes(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}})
                                           .Trailer();
    auto image = Reload(bytes);
    // Everything read is written back unchanged, including extensions the model does not
    // interpret.
    EXPECT_EQ(Save(*image), bytes);
}

TEST(Writer, SavedPackedFieldsStayInModel)
{
    OneFrame doc;
    // The model asks for interlace on a frame with a local table. The written byte is 0x80, and
    // saving stores that back, so interlace is gone from the model.
    doc.frame->ImageDescriptor().PackedFields = 0x40;
    Save(doc.image);
    EXPECT_EQ(doc.frame->ImageDescriptor().PackedFields, 0x80);
}

TEST(Writer, ColorNotInTable)
{
    OneFrame doc(3, 1);
    doc.frame->LocalTable().AddColor(clRed);  // 3 colours: value 3 is out although 4 are written
    doc.frame->WritablePixelBuffer()[1] = 3;
    TMemoryStream stream;
    // The save fails with this message. The bytes written before the bad pixel, more than the
    // 13-byte screen, remain in the stream.
    EXPECT_EQ(GifErrorOf([&] { doc.image.SaveToStream(stream); }), "Color not in color table");
    EXPECT_GT(stream.Size(), 13) << "what was written stays";
    // With a valid index, the same document saves.
    doc.frame->WritablePixelBuffer()[1] = 2;
    EXPECT_NO_THROW(Save(doc.image));
}

TEST(Writer, GlobalFramesUseWidestTable)
{
    TGIFImage image;
    AddColors(image.GlobalTable(), {clRed, clBlue});
    // Pixel value 255 lies far beyond the 2-colour global table.
    TGIFSubImage* onGlobal = AddFrame(image, 0, 0, 2, 1, {255, 0});
    TGIFSubImage* wide = AddFrame(image, 0, 0, 1, 1);
    for (int i = 0; i < 256; ++i) {
        wide->LocalTable().AddColor(RGBColor(static_cast<uint8_t>(i), 1, 1));
    }
    const std::vector<uint8_t> bytes = Save(image);
    // 13 + 6 + 10 is the first frame's minimum code size, right after its descriptor. A frame on
    // the global table is coded at 8 bits, the width of the other frame's 256-entry table, so 255
    // can be coded.
    EXPECT_EQ(bytes[13 + 6 + 10], 8) << "minimum code size of the widest table";
    auto copy = Reload(bytes);
    // Read back, the value outside the global table survives.
    EXPECT_EQ(copy->FrameList().FrameAt(0)->PixelAt(0, 0), 255);
    (void)onGlobal;
}

TEST(Writer, TwoColourFrameUsesCodeSizeTwo)
{
    // One bit would hold this frame's values, yet the written code size is 2, the smallest GIF
    // allows.
    OneFrame doc(1, 1);
    const std::vector<uint8_t> bytes = Save(doc.image);
    // descriptor, 6 table bytes, then the minimum code size
    EXPECT_EQ(bytes[13 + 10 + 6], 2);
    // clear (4), pixel 0, end (5), all 3 bits wide, lowest bits first: 0x44, 0x01
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 30, bytes.begin() + 33), (std::vector<uint8_t>{2, 0x44, 0x01}));
}

TEST(Writer, FullTableSendsClearCodeAndRoundTrips)
{
    // Noise fills the string table many times over.
    TGIFImage image;
    for (int i = 0; i < 256; ++i) {
        image.GlobalTable().AddColor(RGBColor(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7));
    }
    const int width = 200;
    const int height = 150;
    // 30000 pixels need far more than the 4096 codes the string table holds, so the writer must
    // clear and start over several times.
    std::vector<uint8_t> values(static_cast<size_t>(width * height));
    uint32_t seed = 12345;
    for (uint8_t& v : values) {
        // A linear congruential step; the fixed seed makes the data identical on every run.
        seed = seed * 1103515245u + 12345u;
        // One pixel in seven (chosen by bits 16 and up) takes any byte from bits 8–15. The rest
        // take 0–3 from the top bits, so short strings repeat while rare values keep adding new
        // entries.
        v = static_cast<uint8_t>((seed >> 16) % 7 == 0 ? (seed >> 8) & 0xFF : (seed >> 24) & 3);
    }
    AddFrame(image, 0, 0, width, height, values);
    auto copy = Reload(Save(image));
    TGIFSubImage* loaded = copy->FrameList().FrameAt(0);
    // All pixels must come back exactly, across every clear.
    EXPECT_EQ(std::vector<uint8_t>(loaded->PixelBuffer(), loaded->PixelBuffer() + values.size()), values);
}

TEST(Writer, SubBlockPacking)
{
    // Each pair is a byte count and the expected sub-block lengths: 255 fills one block, 256
    // spills a single byte into a second, and 3 stays one short block.
    for (const auto& [count, blocks] : std::vector<std::pair<int, std::vector<int>>>{{255, {255}}, {256, {255, 1}}, {3, {3}}}) {
        TMemoryStream target;
        {
            TGIFWriter writer(target);
            std::vector<uint8_t> data(static_cast<size_t>(count), 0x5A);
            // Write reports every byte as taken.
            EXPECT_EQ(writer.Write(data.data(), count), count);
        }
        std::vector<int> lengths;
        // Walks the output by its length bytes. The expected lists hold no zero length, so the
        // writer itself writes no terminator.
        for (size_t i = 0; i < target.Bytes().size(); i += target.Bytes()[i] + 1u) {
            lengths.push_back(target.Bytes()[i]);
        }
        EXPECT_EQ(lengths, blocks) << count << " bytes";
    }
}

TEST(Writer, WriterRefusesReadAndSeek)
{
    TMemoryStream target;
    TGIFWriter writer(target);
    uint8_t b;
    // The writer only writes: Read and Seek raise EPlatformError, and the try block below checks
    // the Seek failure's message.
    EXPECT_THROW(writer.Read(&b, 1), EPlatformError);
    EXPECT_THROW(writer.Seek(0, TSeekOrigin::soBeginning), EPlatformError);
    try {
        writer.Seek(0, TSeekOrigin::soBeginning);
    } catch (const EPlatformError& e) {
        EXPECT_EQ(e.Message(), "Invalid stream operation");
    }
}

TEST(Writer, ResaveOfLoadedFileIsIdentical)
{
    // A loop extension, then two 2 × 2 frames each behind a graphic control, then a comment after
    // the last frame. Both frames decode to pixels 0,1,1,0, coded as in ExactBytesOfSmallImage.
    const std::vector<uint8_t> bytes = GifBytes()
                                           .Header(4, 2, 0x80, 0, 0)
                                           .Table(2)
                                           .Loop(0)
                                           .Control(10, 1, true, 1)
                                           .Descriptor(0, 0, 2, 2)
                                           .Codes(2, {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}})
                                           .Control(20, 2)
                                           .Descriptor(2, 0, 2, 2)
                                           .Codes(2, {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}})
                                           .Comment({"made by hand"})
                                           .Trailer();
    auto image = Reload(bytes);
    std::vector<uint8_t> again = Save(*image);
    std::vector<uint8_t> expected = bytes;
    expected[10] = 0x80;  // resolution recomputed: one bit
    // Apart from byte 10, everything comes back byte for byte, including the comment's place after
    // the last image.
    EXPECT_EQ(again, expected);
}

}  // namespace

// Frames are coded several at a time, on several threads: every frame must still get its own data,
// in its place, across the windows of frames coded together.
TEST(Writer, FramesCodedSideBySideKeepTheirOwnData)
{
    constexpr int FrameCount = 150;
    TGIFImage image;
    AddColors(image.GlobalTable(), {clBlack, clWhite, clRed, clBlue});
    for (int i = 0; i < FrameCount; ++i) {
        // Sizes cycle through 1–7 by 1–5 and offsets through 0–2 and 0–3, so neighbouring frames
        // differ in shape and place.
        const int width = 1 + i % 7;
        const int height = 1 + i % 5;
        TGIFSubImage* frame = AddFrame(image, i % 3, i % 4, width, height);
        // Every third frame gets a 3-colour local table. Among the others, those with i divisible
        // by 5 are interlaced, which the writer keeps only when there is no local table.
        if (i % 3 == 0) {
            AddColors(frame->LocalTable(), {clLime, clBlue, clRed});
        } else if (i % 5 == 0) {
            frame->ImageDescriptor().PackedFields = idInterlaced;
        }
        // 3 for a local table, 4 for the global one; pixel values stay below it.
        const int colours = frame->ActiveTable().EntryCount();
        for (size_t p = 0; p < frame->PixelBufferSize(); ++p) {
            // (p·7 + i) mod colours differs from frame to frame, so frames swapped or mixed by
            // parallel coding would not compare equal.
            frame->WritablePixelBuffer()[p] = static_cast<uint8_t>((p * 7 + static_cast<size_t>(i)) % colours);
        }
    }
    const auto copy = Reload(Save(image));
    ASSERT_EQ(copy->FrameList().ItemCount(), FrameCount);
    // Each frame is compared with its own source for position, size, interlace and pixels.
    for (int i = 0; i < FrameCount; ++i) {
        const TGIFSubImage& saved = *image.FrameList().FrameAt(i);
        const TGIFSubImage& read = *copy->FrameList().FrameAt(i);
        EXPECT_EQ(std::make_pair(read.FrameLeft(), read.FrameTop()), std::make_pair(saved.FrameLeft(), saved.FrameTop()))
            << "frame " << i;
        EXPECT_EQ(std::make_pair(read.FrameWidth(), read.FrameHeight()), std::make_pair(saved.FrameWidth(), saved.FrameHeight()))
            << "frame " << i;
        EXPECT_EQ(read.IsInterlaced(), saved.IsInterlaced()) << "frame " << i;
        EXPECT_TRUE(std::equal(read.PixelBuffer(), read.PixelBuffer() + read.PixelBufferSize(), saved.PixelBuffer(),
                               saved.PixelBuffer() + saved.PixelBufferSize()))
            << "frame " << i;
    }
}
