/*
 * Builds GIF streams byte by byte with the GifBytes builder, loads them through Load and checks
 * what the reader makes of them. Load attaches a warning log to a fresh image, reads from a
 * read-only memory stream, keeps the error text caught by GifErrorOf and records where the stream
 * stands afterwards. One parameterized table covers damaged and unusual streams by error, warnings
 * in order and frame count, and asserts that a failed load leaves the stream at position 0. The
 * remaining tests cover the screen and tables, how extensions attach to frames, application
 * extension classes, graphic control block sizes, progress events, cuts at every byte and memory
 * limits.
 */
#include "GifTestHelpers.h"

#include "platform/Stream.h"
#include "tests/support/GifBytes.h"
#include "tests/support/ScopedMemoryBudget.h"

#include <algorithm>
#include <memory>

namespace {

// A 2 × 2 image 0 1 / 1 0 on a 2-colour table, coded as an encoder would code it.
const std::vector<std::pair<int, int>> CheckerCodes = {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}};
// The palette indices the checker must decode to, row by row.
const std::vector<uint8_t> CheckerPixels = {0, 1, 1, 0};

// Only the image descriptor and its data, with no screen or trailer, so it can be put after any
// header with Raw and repeated for several frames.
GifBytes Checker(int left = 0, int top = 0)
{
    return GifBytes().Descriptor(left, top, 2, 2).Codes(2, CheckerCodes);
}

// Flag 0x80 marks a global table whose size bits are 0, which is 2 entries, matching the Table(2)
// written after it; ShortGlobalTable uses 0x81, asks for 4 entries and gives 3.
GifBytes Screen(int width = 2, int height = 2)
{
    return GifBytes().Header(width, height, 0x80).Table(2);
}

struct Loaded {
    // The image lives on the heap, so its address does not change when Loaded is returned by value
    // after the log has been attached to it.
    std::unique_ptr<TGIFImage> Image = std::make_unique<TGIFImage>();
    WarningLog Log;
    std::string Error;
    int64_t EndPosition = 0;
};

// Never throws on a bad stream; the failure comes back as text in Error, which is empty after a
// successful load.
Loaded Load(const std::vector<uint8_t>& bytes)
{
    Loaded result;
    result.Log.Attach(*result.Image);
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    result.Error = GifErrorOf([&] { result.Image->LoadFromStream(stream); });
    // Read after the load, whether it failed or not, so tests can check where a failed load leaves
    // the stream.
    result.EndPosition = stream.Position();
    return result;
}

// Copies the frame's pixel buffer so it can be compared as a whole with an expected vector.
std::vector<uint8_t> PixelsOf(TGIFSubImage* frame)
{
    return std::vector<uint8_t>(frame->PixelBuffer(), frame->PixelBuffer() + frame->PixelBufferSize());
}

// --- damaged and unusual streams, one row each ---------------------------------------------

struct ReaderCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Error;                  // "" when the load succeeds
    // The exact texts the WarningLog collected, compared as a list, so an extra or reordered
    // warning fails the row.
    std::vector<std::string> Warnings;  // in order
    int Frames;                         // frames in the document afterwards
};

// Lets gtest print a failing row by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const ReaderCase& c)
{
    return os << c.Name;
}

class ReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCases, WarningsErrorsAndFrames)
{
    const ReaderCase& c = GetParam();
    Loaded loaded = Load(c.Bytes);
    EXPECT_EQ(loaded.Error, c.Error);
    EXPECT_EQ(loaded.Log.Messages(), c.Warnings);
    EXPECT_EQ(loaded.Image->FrameList().ItemCount(), c.Frames);
    // Only failed loads are checked for rewinding; a successful load ends wherever it stopped
    // reading.
    if (!c.Error.empty()) {
        EXPECT_EQ(loaded.EndPosition, 0) << "a failed load puts the stream back";
    }
}

// Each row is one whole stream. The signature is accepted in lower case and with any version
// letters, and four leading bytes before it are passed over while three are not. The last three
// size rows count unfilled pixels: one 1000 × 1000 frame with four decoded pixels leaves 999,996
// unfilled and loads, two 700 × 700 frames leave 2 × 489,996 = 979,992 and load, and a third would
// bring 1,469,988 and is refused with the two earlier frames kept.
const ReaderCase ReaderTable[] = {
    {"Plain", Screen().Raw(Checker()).Trailer(), "", {}, 1},
    {"LowerCaseSignature", GifBytes().Header(2, 2, 0x80, 0, 0, "gif89a").Table(2).Raw(Checker()).Trailer(), "", {}, 1},
    {"AnyVersion", GifBytes().Header(2, 2, 0x80, 0, 0, "GIFxyz").Table(2).Raw(Checker()).Trailer(), "", {}, 1},
    {"FourBytesBeforeSignature", GifBytes().Raw({1, 2, 3, 4}).Raw(Screen()).Raw(Checker()).Trailer(), "", {}, 1},
    {"ThreeBytesBeforeSignature", GifBytes().Raw({1, 2, 3}).Raw(Screen()).Raw(Checker()).Trailer(),
     "Invalid GIF signature", {}, 0},
    {"NotAGif", GifBytes().Text("PNG is not GIF at all"), "Invalid GIF signature", {}, 0},
    {"TooShortForSignature", GifBytes().Text("GIF8"), "Premature end of data", {}, 0},
    {"ShortScreenDescriptor", GifBytes().Text("GIF89a").Raw({2, 0, 2}), "Premature end of data", {}, 0},
    {"ShortGlobalTable", GifBytes().Header(2, 2, 0x81).Table(3), "Premature end of data", {}, 0},
    {"NoTrailer", Screen().Raw(Checker()), "", {}, 1},
    {"ZeroBytesBetweenBlocks", Screen().Raw({0, 0}).Raw(Checker()).Raw({0, 0, 0}).Raw(Checker()).Raw({0}).Trailer(),
     "", {}, 2},
    {"WrongTrailer", Screen().Raw(Checker()).Raw({0x3B - 1}).Raw({0x3B}), "", {"Unknown GIF block type", "Invalid Image trailer"}, 1},
    {"UnknownBlockAfterZero", Screen().Raw(Checker()).Raw({0x00, 0x41}).Raw(Checker()).Trailer(), "",
     {"Unknown GIF block type", "Invalid Image trailer"}, 1},
    {"UnknownExtensionLabel", Screen().Raw(Checker()).Raw({0x21, 0xF8, 0}).Raw(Checker()).Trailer(), "",
     {"Unknown extension label 0xF8 skipped"}, 2},
    {"UnknownLabelRunsPastTheEnd", Screen().Raw(Checker()).Raw({0x21, 0xF8, 5, 1, 2}), "Unknown extension type", {}, 1},
    {"ZeroSizedImage", Screen().Descriptor(0, 0, 0, 2).Codes(2, CheckerCodes).Trailer(), "",
     {"Image exceeds Logical Screen size"}, 1},
    {"CutGraphicControl", Screen().Raw({0x21, 0xF9, 4, 1, 10}), "", {"Premature end of data"}, 1},
    {"ZeroBeforeImageDescriptor", Screen().Control(5).Raw({0}).Raw(Checker()).Trailer(), "",
     {"Invalid extension introducer"}, 2},
    {"ShortImageDescriptor", Screen().Raw(Checker()).Raw({0x2C, 0, 0, 0}), "Premature end of data", {}, 1},
    {"ShortLocalTable", Screen().Descriptor(0, 0, 2, 2, 0x81).Table(3), "Premature end of data", {}, 0},
    {"ShortComment", Screen().Raw({0x21, 0xFE, 10, 'a', 'b'}), "Premature end of data", {}, 0},
    {"ShortPlainTextHeader", Screen().Raw({0x21, 0x01, 12, 0, 0, 0}), "Premature end of data", {}, 0},
    {"AppBlockSizeTooSmall", Screen().Raw({0x21, 0xFF, 9}).Text("NETSCAPE2").Raw({0}), "Unsupported Application Extension block size", {}, 0},
    {"LoopSubBlockTooShort", Screen().Raw({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Raw({2, 1, 0, 0}),
     "Invalid GIF data", {}, 0},
    {"BufferSubBlockTooShort", Screen().Raw({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Raw({3, 2, 0, 0, 0}),
     "Invalid GIF data", {}, 0},
    {"ExtensionAtEndOfStream", Screen().Raw({0x21}), "Unknown extension type", {}, 0},
    {"SubBlockClaimsTooMuch", Screen().Descriptor(0, 0, 2, 2).Raw({2, 200, 0x44}), "", {"Premature end of data"}, 1},
    {"CircularEntry", Screen().Descriptor(0, 0, 8, 1).Codes(2, {{4, 3}, {6, 3}, {6, 3}, {6, 3}, {5, 3}}).Trailer(),
     "Circular decoder table entry", {}, 0},
    // Frames far larger than their data can fill are refused before they are allocated; a frame
    // cut off in its data keeps its size, but only so many pixels of a load may go unfilled.
    {"FrameLargerThanItsDataCanFill", Screen().Descriptor(0, 0, 8192, 4096).Codes(2, CheckerCodes).Trailer(),
     "Image too large to load", {}, 0},
    {"CutOffFrameKeepsItsSize", Screen().Descriptor(0, 0, 1000, 1000).Codes(2, CheckerCodes).Trailer(), "", {}, 1},
    {"UnfilledFramesBeyondTheAllowance",
     Screen().Descriptor(0, 0, 700, 700).Codes(2, CheckerCodes).Descriptor(0, 0, 700, 700).Codes(2, CheckerCodes)
         .Descriptor(0, 0, 700, 700).Codes(2, CheckerCodes).Trailer(),
     "Image too large to load", {}, 2},
    {"MinimumCodeSizeTooLarge", Screen().Descriptor(0, 0, 2, 2).Codes(12, {{4096, 13}}).Trailer(),
     "Invalid LZW minimum code size", {}, 0},
};

// The name generator turns each row's Name into the test name, so names must be unique and made of
// letters, digits and underscores as gtest requires.
INSTANTIATE_TEST_SUITE_P(Reader, ReaderCases, ::testing::ValuesIn(ReaderTable),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.Name); });

// --- details ---------------------------------------------------------------------------------

TEST(Reader, LoadsScreenTablesAndPixels)
{
    // Screen flags 0x80 | 0x08 give a 2-entry global table with the sort bit set, and descriptor
    // flags 0x80 | 0x20 give a 2-entry local table with its sort bit set; both sort bits are
    // expected to be dropped on load. Background index 1 and aspect 49 are read as they stand.
    const std::vector<uint8_t> bytes = GifBytes()
                                           .Header(5, 4, 0x80 | 0x08, 1, 49)
                                           .Table(2)
                                           .Descriptor(3, 2, 2, 2, 0x80 | 0x20)
                                           .Table(2)
                                           .Codes(2, CheckerCodes)
                                           .Trailer();
    Loaded loaded = Load(bytes);
    ASSERT_EQ(loaded.Error, "");
    TGIFImage& image = *loaded.Image;
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 4);
    EXPECT_EQ(image.ScreenHeader().ScreenDescriptor().BackgroundColorIndex, 1);
    EXPECT_EQ(image.ScreenHeader().ScreenDescriptor().PixelAspectRatio, 49);
    EXPECT_EQ(image.GlobalTable().EntryCount(), 2);
    EXPECT_EQ(image.GlobalTable().ColorAt(1), RGBColor(1, 2, 3));
    EXPECT_FALSE(image.GlobalTable().IsSorted()) << "the sort flag is not taken over";
    TGIFSubImage* frame = image.FrameList().FrameAt(0);
    EXPECT_EQ(frame->FrameRect(), Bounds(3, 2, 2, 2));
    EXPECT_EQ(frame->LocalTable().EntryCount(), 2);
    EXPECT_FALSE(frame->LocalTable().IsSorted());
    EXPECT_EQ(PixelsOf(frame), CheckerPixels);
    // The reader consumes every byte up to and including the trailer.
    EXPECT_EQ(loaded.EndPosition, static_cast<int64_t>(bytes.size()));
}

TEST(Reader, ZeroSizedImageTakesScreenSize)
{
    // The 0 × 0 descriptor takes 3 × 1 from the screen; the codes clear, 1, 1, 1 fill exactly
    // those three pixels.
    Loaded loaded = Load(GifBytes().Header(3, 1, 0x80).Table(2).Descriptor(0, 0, 0, 0).Codes(2, {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {5, 3}}).Trailer());
    TGIFSubImage* frame = loaded.Image->FrameList().FrameAt(0);
    EXPECT_EQ(frame->FrameWidth(), 3);
    EXPECT_EQ(frame->FrameHeight(), 1);
    EXPECT_EQ(PixelsOf(frame), (std::vector<uint8_t>{1, 1, 1}));
}

TEST(Reader, ExtensionsBelongToTheFollowingFrame)
{
    // Control, loop and comment all stand before the one image, so all three attach to it in
    // stream order; the comment after the image has no image to go with and becomes a second,
    // blank frame.
    Loaded loaded = Load(Screen()
                             .Control(7, 2, true, 1)
                             .Loop(3)
                             .Comment({"first line", "second"})
                             .Raw(Checker())
                             .Comment({"closing"})
                             .Trailer());
    ASSERT_EQ(loaded.Error, "");
    ASSERT_EQ(loaded.Image->FrameList().ItemCount(), 2);
    TGIFSubImage* frame = loaded.Image->FrameList().FrameAt(0);
    ASSERT_EQ(frame->ExtensionItems().ItemCount(), 3);
    TGIFGraphicControlExtension* control = frame->ControlExtension();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->DelayTime(), 7);
    EXPECT_EQ(control->DisposalMethod(), 2);
    EXPECT_EQ(control->TransparentColorIndex(), 1);
    EXPECT_TRUE(frame->HasTransparency());
    // ExtensionAt follows stream order: 0 is the control, 1 the loop, 2 the comment.
    auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(frame->ExtensionItems().ExtensionAt(1));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->LoopCount(), 3);
    auto* comment = dynamic_cast<TGIFCommentExtension*>(frame->ExtensionItems().ExtensionAt(2));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->CommentLines(), (std::vector<std::string>{"first line", "second"}));

    TGIFSubImage* closing = loaded.Image->FrameList().FrameAt(1);
    EXPECT_TRUE(closing->IsBlank());
    ASSERT_EQ(closing->ExtensionItems().ItemCount(), 1);
    EXPECT_EQ(dynamic_cast<TGIFCommentExtension*>(closing->ExtensionItems().ExtensionAt(0))->CommentLines(),
              std::vector<std::string>{"closing"});
}

TEST(Reader, CommentLineEndsAtZeroByte)
{
    // The 4-byte sub-block holds a, b, zero, c: the line stops at the zero byte, so c is not kept.
    Loaded loaded = Load(Screen().Raw({0x21, 0xFE, 4, 'a', 'b', 0, 'c', 0}).Raw(Checker()).Trailer());
    auto* comment = dynamic_cast<TGIFCommentExtension*>(loaded.Image->FrameList().FrameAt(0)->ExtensionItems().ExtensionAt(0));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->CommentLines(), std::vector<std::string>{"ab"});
}

TEST(Reader, PlainTextExtension)
{
    // A 12-byte header: grid left 1, top 2, width 30, height 40, cell 8 × 16, foreground 1,
    // background 0, then one text sub-block and the terminator.
    Loaded loaded = Load(Screen()
                             .Raw({0x21, 0x01, 12})
                             .U16(1).U16(2).U16(30).U16(40)
                             .Raw({8, 16, 1, 0})
                             .Raw({5}).Text("hello").Raw({0})
                             .Raw(Checker())
                             .Trailer());
    ASSERT_EQ(loaded.Error, "");
    auto* text = dynamic_cast<TGIFTextExtension*>(loaded.Image->FrameList().FrameAt(0)->ExtensionItems().ExtensionAt(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->PlainTextHeader().TextGridWidth, 30);
    EXPECT_EQ(text->PlainTextHeader().CharacterCellHeight, 16);
    EXPECT_EQ(text->TextLines(), std::vector<std::string>{"hello"});
}

TEST(Reader, PlainTextHeaderOfAnotherSize)
{
    // Eight header bytes: the grid is there, the cells and colours are not. The text after the
    // header stays text, and the header is written back with its canonical size.
    const std::vector<uint8_t> block = GifBytes().Raw({0x21, 0x01, 8}).U16(1).U16(2).U16(30).U16(40).Raw({5}).Text("hello").Raw({0});
    Loaded loaded = Load(Screen().Raw(block).Raw(Checker()).Trailer());
    ASSERT_EQ(loaded.Error, "");
    ASSERT_EQ(loaded.Image->FrameList().ItemCount(), 1);
    auto* text = dynamic_cast<TGIFTextExtension*>(loaded.Image->FrameList().FrameAt(0)->ExtensionItems().ExtensionAt(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->PlainTextHeader().TextGridHeight, 40);
    EXPECT_EQ(text->PlainTextHeader().CharacterCellWidth, 0);
    EXPECT_EQ(text->TextLines(), std::vector<std::string>{"hello"});
    TMemoryStream saved;
    text->SaveToStream(saved);
    // On saving, the 8-byte header is padded with four zero bytes for the cell size and colours
    // and declared as 12.
    EXPECT_EQ(saved.Bytes(), GifBytes().Raw({0x21, 0x01, 12}).U16(1).U16(2).U16(30).U16(40).Raw({0, 0, 0, 0, 5}).Text("hello").Raw({0}).Bytes());
}

struct AppCase {
    const char* Name;
    std::vector<uint8_t> Block;
    const char* ClassName;
    std::string Identity;
    int LoopCount;
    // The sub-block payloads an unknown application extension keeps, one vector per sub-block,
    // without length bytes.
    std::vector<std::vector<uint8_t>> RawBlocks;
};

std::ostream& operator<<(std::ostream& os, const AppCase& c)
{
    return os << c.Name;
}

class ApplicationExtensions : public ::testing::TestWithParam<AppCase> {};

// The loop count and raw blocks are checked only when the extension resolves to the class that has
// them, so other rows leave those fields at 0 or empty.
TEST_P(ApplicationExtensions, ResolveToTheirClass)
{
    const AppCase& c = GetParam();
    Loaded loaded = Load(Screen().Raw(c.Block).Raw(Checker()).Trailer());
    ASSERT_EQ(loaded.Error, "");
    ASSERT_EQ(loaded.Image->FrameList().ItemCount(), 1);
    TGIFSubImage* frame = loaded.Image->FrameList().FrameAt(0);
    ASSERT_EQ(frame->ExtensionItems().ItemCount(), 1);
    auto* extension = dynamic_cast<TGIFApplicationExtension*>(frame->ExtensionItems().ExtensionAt(0));
    ASSERT_NE(extension, nullptr);
    EXPECT_STREQ(extension->ClassName(), c.ClassName);
    EXPECT_EQ(AppIdentityText(extension->AppIdentity()), c.Identity);
    if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extension)) {
        EXPECT_EQ(loop->LoopCount(), c.LoopCount);
    }
    if (auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(extension)) {
        ASSERT_EQ(unknown->RawBlocks().size(), c.RawBlocks.size());
        for (size_t i = 0; i < c.RawBlocks.size(); ++i) {
            EXPECT_EQ(unknown->RawBlocks()[i]->BlockBytes(), c.RawBlocks[i]);
        }
    }
}

// BlockSizeTen and BlockSizeTwelve carry a Netscape-like identity yet resolve to the unknown class
// because the identity block is not 11 bytes; ten bytes are padded with a zero byte and the
// twelfth byte is not part of the identity. In LoopWithBufferingAndUnknownId the count 9 comes
// from the sub-block starting 0x81, after a sub-block with id 2 and one with id 7.
const AppCase AppTable[] = {
    {"Netscape", GifBytes().Loop(5), "TGIFAppExtNSLoop", "NETSCAPE2.0", 5, {}},
    {"Animexts", GifBytes().Loop(0, "ANIMEXTS1.0"), "TGIFAppExtNSLoop", "ANIMEXTS1.0", 0, {}},
    {"LoopWithBufferingAndUnknownId",
     GifBytes().Raw({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Raw({5, 2, 1, 2, 3, 4, 4, 7, 9, 9, 9, 3, 0x81, 9, 0, 0}),
     "TGIFAppExtNSLoop", "NETSCAPE2.0", 9, {}},
    {"OtherIdentity", GifBytes().Raw({0x21, 0xFF, 11}).Text("XMP DataXMP").Raw({2, 'a', 'b', 1, 'c', 0}),
     "TGIFUnknownAppExtension", "XMP DataXMP", 0, {{'a', 'b'}, {'c'}}},
    {"BlockSizeTen", GifBytes().Raw({0x21, 0xFF, 10}).Text("NETSCAPE2.").Raw({1, 7, 0}), "TGIFUnknownAppExtension",
     std::string("NETSCAPE2.") + '\0', 0, {{7}}},
    {"BlockSizeTwelve", GifBytes().Raw({0x21, 0xFF, 12}).Text("NETSCAPE2.0!").Raw({3, 1, 4, 0, 0}),
     "TGIFUnknownAppExtension", "NETSCAPE2.0", 0, {{1, 4, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Reader, ApplicationExtensions, ::testing::ValuesIn(AppTable),
                         [](const ::testing::TestParamInfo<AppCase>& info) { return std::string(info.param.Name); });

TEST(Reader, TwoGraphicControlsBothKept)
{
    // The first control carries delay 3 and no transparency, the second delay 4 and transparent
    // index 1.
    Loaded loaded = Load(Screen().Control(3).Control(4, 0, true, 1).Raw(Checker()).Trailer());
    TGIFSubImage* frame = loaded.Image->FrameList().FrameAt(0);
    ASSERT_EQ(frame->ExtensionItems().ItemCount(), 2);
    // ControlExtension returns the first control in the list, even though both are kept.
    EXPECT_EQ(frame->ControlExtension(), frame->ExtensionItems().ExtensionAt(0));
    EXPECT_EQ(frame->ControlExtension()->DelayTime(), 3);
    EXPECT_TRUE(frame->HasTransparency()) << "the second one's flag counts too";
}

TEST(Reader, UnknownLabelIsSkippedAndTheFrameKeepsItsExtensions)
{
    // The unknown label 0x99 is dropped together with its two sub-blocks, leaving only the control
    // before it.
    Loaded loaded = Load(Screen().Control(7, 0, true, 1).Raw({0x21, 0x99, 2, 'a', 'b', 1, 'c', 0}).Raw(Checker()).Trailer());
    ASSERT_EQ(loaded.Error, "");
    EXPECT_EQ(loaded.Log.Messages(), std::vector<std::string>{"Unknown extension label 0x99 skipped"});
    ASSERT_EQ(loaded.Image->FrameList().ItemCount(), 1);
    TGIFSubImage* frame = loaded.Image->FrameList().FrameAt(0);
    EXPECT_EQ(frame->ExtensionItems().ItemCount(), 1);
    ASSERT_NE(frame->ControlExtension(), nullptr);
    EXPECT_EQ(frame->ControlExtension()->DelayTime(), 7);
    EXPECT_TRUE(frame->HasTransparency());
    EXPECT_EQ(PixelsOf(frame), CheckerPixels);
}

// Graphic control blocks of other sizes than 4 (other readers accept them) are read by their
// declared size and written back in the canonical form.
struct ControlSizeCase {
    const char* Name;
    std::vector<uint8_t> Block;
    int Delay;
    bool Transparent;
    int TransparentIndex;
    // The canonical block expected in the saved stream: always size 4 with a zero terminator.
    std::vector<uint8_t> Written;
};

std::ostream& operator<<(std::ostream& os, const ControlSizeCase& c)
{
    return os << c.Name;
}

class ControlBlockSizes : public ::testing::TestWithParam<ControlSizeCase> {};

TEST_P(ControlBlockSizes, ReadByDeclaredSizeWrittenCanonical)
{
    const ControlSizeCase& c = GetParam();
    Loaded loaded = Load(Screen().Raw(c.Block).Raw(Checker()).Trailer());
    ASSERT_EQ(loaded.Error, "");
    EXPECT_TRUE(loaded.Log.Entries.empty());
    ASSERT_EQ(loaded.Image->FrameList().ItemCount(), 1);
    TGIFSubImage* frame = loaded.Image->FrameList().FrameAt(0);
    ASSERT_NE(frame->ControlExtension(), nullptr);
    EXPECT_EQ(frame->ControlExtension()->DelayTime(), c.Delay);
    EXPECT_EQ(frame->HasTransparency(), c.Transparent);
    EXPECT_EQ(frame->ControlExtension()->TransparentColorIndex(), c.TransparentIndex);
    EXPECT_EQ(PixelsOf(frame), CheckerPixels);

    TMemoryStream saved;
    loaded.Image->SaveToStream(saved);
    const std::vector<uint8_t> expected = Screen().Raw(c.Written).Raw(Checker()).Trailer();
    // Both streams are compared from byte 13 on, past the 6-byte signature and 7-byte screen
    // descriptor, so only the global table and the blocks after it count.
    EXPECT_EQ(std::vector<uint8_t>(saved.Bytes().begin() + 13, saved.Bytes().end()),
              std::vector<uint8_t>(expected.begin() + 13, expected.end()));
}

// SizeFive drops its fifth byte 0xEE, SizeThreeWithoutIndex gets index 0, SizeZero reads as no
// delay and no transparency, and ExtraSubBlock loses the 2-byte sub-block after the control data;
// all are written back as size 4.
const ControlSizeCase ControlSizeTable[] = {
    {"SizeFour", {0x21, 0xF9, 4, 0x05, 9, 0, 1, 0}, 9, true, 1, {0x21, 0xF9, 4, 0x05, 9, 0, 1, 0}},
    {"SizeFive", {0x21, 0xF9, 5, 0x01, 7, 0, 1, 0xEE, 0}, 7, true, 1, {0x21, 0xF9, 4, 0x01, 7, 0, 1, 0}},
    {"SizeThreeWithoutIndex", {0x21, 0xF9, 3, 0x05, 10, 0, 0}, 10, true, 0, {0x21, 0xF9, 4, 0x05, 10, 0, 0, 0}},
    {"SizeZero", {0x21, 0xF9, 0}, 0, false, 0, {0x21, 0xF9, 4, 0, 0, 0, 0, 0}},
    {"ExtraSubBlock", {0x21, 0xF9, 4, 0x01, 7, 0, 1, 2, 0xAA, 0xBB, 0}, 7, true, 1, {0x21, 0xF9, 4, 0x01, 7, 0, 1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Reader, ControlBlockSizes, ::testing::ValuesIn(ControlSizeTable),
                         [](const ::testing::TestParamInfo<ControlSizeCase>& info) { return std::string(info.param.Name); });

TEST(Reader, DamagedSeparatorIsNotKept)
{
    // A stray byte where the separator belongs ends the extensions; the image is still read, and
    // written back with the right separator.
    std::vector<uint8_t> bytes = Screen().Control(5).Raw(Checker()).Trailer();
    // 13 bytes of header and screen, 6 bytes of global table (2 colours × 3) and the 8-byte
    // control block (introducer, label, size 4, four data bytes, terminator).
    const size_t separator = 13 + 6 + 8;
    ASSERT_EQ(bytes[separator], 0x2C);
    bytes[separator] = 0x2D;
    Loaded loaded = Load(bytes);
    ASSERT_EQ(loaded.Error, "");
    EXPECT_EQ(loaded.Log.Messages(), std::vector<std::string>{"Invalid extension introducer"});
    ASSERT_EQ(loaded.Image->FrameList().ItemCount(), 1);
    EXPECT_EQ(loaded.Image->FrameList().FrameAt(0)->ImageDescriptor().ImageSeparator, 0x2C);
    TMemoryStream saved;
    loaded.Image->SaveToStream(saved);
    ASSERT_GT(saved.Bytes().size(), separator);
    EXPECT_EQ(saved.Bytes()[separator], 0x2C);
}

TEST(Reader, ZeroBeforeDescriptorSplitsExtensionsOff)
{
    // The zero byte ends the pending control as a blank frame of its own, so the image after it
    // starts a second frame with no extensions.
    Loaded loaded = Load(Screen().Control(5).Raw({0}).Raw(Checker()).Trailer());
    ASSERT_EQ(loaded.Image->FrameList().ItemCount(), 2);
    EXPECT_TRUE(loaded.Image->FrameList().FrameAt(0)->IsBlank());
    EXPECT_EQ(loaded.Image->FrameList().FrameAt(0)->ExtensionItems().ItemCount(), 1);
    EXPECT_EQ(loaded.Image->FrameList().FrameAt(1)->ExtensionItems().ItemCount(), 0);
    EXPECT_EQ(PixelsOf(loaded.Image->FrameList().FrameAt(1)), CheckerPixels);
}

TEST(Reader, CutGraphicControlKeepsWhatArrived)
{
    // The block promises 4 data bytes but only the flags 1 and the low delay byte 10 arrive.
    Loaded loaded = Load(Screen().Raw({0x21, 0xF9, 4, 1, 10}));
    TGIFSubImage* frame = loaded.Image->FrameList().FrameAt(0);
    ASSERT_NE(frame->ControlExtension(), nullptr);
    EXPECT_EQ(frame->ControlExtension()->DelayTime(), 10);
    // The flags byte 1 arrived with the transparency bit, yet the cut block still reports no
    // transparency.
    EXPECT_FALSE(frame->HasTransparency()) << "a cut block does not set transparency";
}

TEST(Reader, FailureKeepsFramesReadBefore)
{
    // 0x21 0xF8 is followed by the next checker's 0x2C, which fails as an extension; the two
    // frames read before it stay in the image.
    Loaded loaded = Load(Screen().Raw(Checker()).Raw(Checker(0, 0)).Raw({0x21, 0xF8}).Raw(Checker()).Trailer());
    EXPECT_EQ(loaded.Error, "Unknown extension type");
    EXPECT_EQ(loaded.Image->FrameList().ItemCount(), 2);
    EXPECT_EQ(loaded.Image->Width(), 2);
    EXPECT_EQ(loaded.EndPosition, 0);
}

TEST(Reader, LoadingReplacesPreviousContent)
{
    TGIFImage image;
    // Earlier content with other sizes and three colours, which must all be gone after the load.
    AddFrame(image, 0, 0, 9, 9);
    AddColors(image.GlobalTable(), {clRed, clRed, clRed});
    const std::vector<uint8_t> bytes = Screen().Raw(Checker()).Trailer();
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    image.LoadFromStream(stream);
    EXPECT_EQ(image.FrameList().ItemCount(), 1);
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.GlobalTable().EntryCount(), 2);
}

// Running percentages come from bytes read out of 52: 13 bytes of header and screen plus 6 of
// table put the end of the first 16-byte checker at 35, so 35 × 100 / 52 ≈ 67, and the second
// checker ends at 51, giving 98.
TEST(Reader, ProgressReportsEachFrame)
{
    TGIFImage image;
    std::vector<std::pair<TProgressStage, int>> seen;
    std::vector<TObject*> senders;
    image.OnProgress = [&](TObject* sender, TProgressStage stage, uint8_t percent, bool, const TRect& rect,
                           const std::string& message) {
        seen.emplace_back(stage, percent);
        senders.push_back(sender);
        EXPECT_EQ(message, "Loading...");
        EXPECT_TRUE(rect == TRect{});
    };
    const std::vector<uint8_t> bytes = Screen().Raw(Checker()).Raw(Checker()).Trailer();
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    image.LoadFromStream(stream);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(TProgressStage::psStarting, 0));
    EXPECT_EQ(seen[1], std::make_pair(TProgressStage::psRunning, 67));  // 35 of 52 bytes
    EXPECT_EQ(seen[2], std::make_pair(TProgressStage::psRunning, 98));  // 51 of 52 bytes
    EXPECT_EQ(seen[3], std::make_pair(TProgressStage::psEnding, 100));
    // Running events come from the frame list, the ending event from the image itself.
    EXPECT_EQ(senders[1], &image.FrameList());
    EXPECT_EQ(senders[3], &image);

    seen.clear();
    const std::vector<uint8_t> bad = GifBytes().Text("nope!!");
    TReadOnlyMemoryStream badStream(bad.data(), static_cast<int64_t>(bad.size()));
    EXPECT_THROW(image.LoadFromStream(badStream), GIFException);
    ASSERT_EQ(seen.size(), 2u);
    // A stream that fails at the signature still sends a starting event and an ending event with 0
    // percent, and the load throws.
    EXPECT_EQ(seen[1], std::make_pair(TProgressStage::psEnding, 0));
}

TEST(Reader, CutAtEveryByteFailsCleanly)
{
    const std::vector<uint8_t> full =
        Screen().Control(3, 1, true, 1).Loop(0).Comment({"c"}).Raw(Checker()).Raw(Checker()).Trailer();
    // Every prefix from empty to whole must either load or throw with the stream back at 0; no
    // prefix may yield more than the two frames of the full stream.
    for (size_t length = 0; length <= full.size(); ++length) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(length));
        TGIFImage image;
        TReadOnlyMemoryStream stream(cut.data(), static_cast<int64_t>(cut.size()));
        try {
            image.LoadFromStream(stream);
        } catch (const GIFException&) {
            EXPECT_EQ(stream.Position(), 0) << "cut at " << length;
        }
        EXPECT_LE(image.FrameList().ItemCount(), 2) << "cut at " << length;
    }
}

// An interrupted download ends inside a frame's data: the frame keeps its size and the pixels the
// data reaches, however much of it is missing.
TEST(Reader, CutOffDownloadKeepsItsFrame)
{
    const int width = 1500;
    const int height = 1000;
    TGIFImage source;
    source.SetWidth(width);
    source.SetHeight(height);
    std::vector<TColor> colors;
    for (int i = 0; i < 256; ++i) {
        colors.push_back(RGBColor(i, 255 - i, i / 2));
    }
    AddColors(source.GlobalTable(), colors);
    // Noise, which LZW cannot shrink: the data present holds few pixels per byte.
    std::vector<uint8_t> noise(static_cast<size_t>(width) * height);
    uint32_t state = 1;
    for (uint8_t& value : noise) {
        state = state * 1103515245u + 12345u;
        value = static_cast<uint8_t>(state >> 24);
    }
    AddFrame(source, 0, 0, width, height, noise);
    TMemoryStream saved;
    source.SaveToStream(saved);
    // Only the first tenth of the saved bytes is kept.
    const std::vector<uint8_t> cut(saved.Bytes().begin(), saved.Bytes().begin() + saved.Size() / 10);

    const Loaded loaded = Load(cut);

    EXPECT_EQ(loaded.Error, "");
    ASSERT_EQ(loaded.Image->FrameList().ItemCount(), 1);
    TGIFSubImage* frame = loaded.Image->FrameList().FrameAt(0);
    EXPECT_EQ(frame->FrameWidth(), width);
    EXPECT_EQ(frame->FrameHeight(), height);
    // Only the first row is compared; a tenth of the data reaches at least that far, and the rest
    // of the frame is not checked.
    EXPECT_TRUE(std::equal(noise.begin(), noise.begin() + width, frame->PixelBuffer()));
}

TEST(Reader, MemoryBudgetRefusesHugeFrames)
{
    // The lambda keeps the budget alive only for the load, so it has ended before the expectations
    // run; under it the first checker frame loads and the second is refused.
    const Loaded loaded = [] {
        const ScopedMemoryBudget budget(7);
        return Load(Screen().Raw(Checker()).Raw(Checker()).Trailer());
    }();
    EXPECT_EQ(loaded.Error, "Image too large to load");
    EXPECT_EQ(loaded.Image->FrameList().ItemCount(), 1);
}

}  // namespace
