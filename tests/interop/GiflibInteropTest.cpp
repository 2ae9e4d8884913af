/*
 * Checks that the GIF writer and reader in TGIFImage agree with giflib in both directions. Files
 * built and saved through TGIFImage are decoded by giflib (GiflibDecode) and compared field by
 * field with what was built. Files that giflib encodes from a PeerImage are loaded by TGIFImage
 * and compared with giflib's own decode of the same bytes. One case table drives both directions,
 * and some cases run again with their image data re-cut by GifBytes::RecutImageData. Pixels and
 * colour tables come from seeded mt19937 generators, so each run rebuilds the same bytes.
 */
#include "GiflibPeer.h"

#include "gif/GIFImage.h"
#include "platform/Stream.h"
#include "tests/support/GifBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <tuple>

namespace {

// Pixels with both runs and noise, so that strings grow long and the table fills and clears.
std::vector<uint8_t> TestPixels(int width, int height, int colors, uint32_t seed)
{
    // The fixed seed makes the pixels, and so the saved bytes, the same on every run.
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The image is cut into 16x16 blocks, and a block is noise when the sum of its block
            // column and row is a multiple of 3: block (0,0) is noise, block (1,0) is not.
            const bool noise = (x / 16 + y / 16) % 3 == 0;
            // Outside noise, (x/4 + y/7) % colors gives runs of four equal pixels along a row.
            // Both branches take a remainder by colors, so colors must be positive.
            const int value = noise ? static_cast<int>(random() % static_cast<uint32_t>(colors)) : (x / 4 + y / 7) % colors;
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(value);
        }
    }
    return pixels;
}

// Returns 3 * count bytes, one per channel, each taken from the low byte of a draw; a count of 0
// gives an empty table.
std::vector<uint8_t> TableBytes(int count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> colors;
    for (int i = 0; i < 3 * count; ++i) {
        colors.push_back(static_cast<uint8_t>(random()));
    }
    return colors;
}

// Adds one colour per RGB triple, so the size must be a multiple of 3.
void Fill(TGIFColorMap& table, const std::vector<uint8_t>& colors)
{
    for (size_t i = 0; i < colors.size(); i += 3) {
        table.AddColor(RGBColor(colors[i], colors[i + 1], colors[i + 2]));
    }
}

// What giflib reports for a table: our padded table as written.
std::vector<uint8_t> Padded(const std::vector<uint8_t>& colors)
{
    if (colors.empty()) {
        return colors;
    }
    // Finds the smallest power of two, at least 2, whose entries hold every colour. For 5 colours
    // (15 bytes): 2 entries give 6 < 15, 4 give 12 < 15, 8 give 24, so 9 zero bytes are added. An
    // empty table stays empty and stands for no table.
    size_t entries = 2;
    while (entries * 3 < colors.size()) {
        entries *= 2;
    }
    std::vector<uint8_t> padded = colors;
    padded.resize(entries * 3, 0);
    return padded;
}

std::vector<uint8_t> Save(TGIFImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Bytes();
}

struct WriteCase {
    const char* Name;
    int Width, Height;
    int GlobalColors;  // 0: none
    int LocalColors;   // 0: none
    bool Interlaced;
    int Frames;
    bool Transparent;
};

std::ostream& operator<<(std::ostream& os, const WriteCase& c)
{
    return os << c.Name;
}

class WrittenByUs : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WrittenByUs, GiflibReadsTheSame)
{
    const WriteCase& c = GetParam();
    TGIFImage image;
    const std::vector<uint8_t> global = TableBytes(c.GlobalColors, 1);
    Fill(image.GlobalTable(), global);
    // Index 1 when the table has more than one entry, so the check below is not met by a default
    // of 0 alone.
    image.ScreenHeader().ScreenDescriptor().BackgroundColorIndex = c.GlobalColors > 1 ? 1 : 0;
    std::vector<std::vector<uint8_t>> locals;
    for (int f = 0; f < c.Frames; ++f) {
        auto* frame = new TGIFSubImage(&image);
        image.FrameList().AppendItem(frame);
        // The frames move around the screen: frame 2 sits at (2,0) and frame 3 at (0,1).
        frame->SetFrameBounds(f % 3, f % 2, c.Width, c.Height);
        locals.push_back(TableBytes(c.LocalColors, 10 + f));
        Fill(frame->LocalTable(), locals.back());
        // Pixel values stay below the size of the table the frame uses: its local table if it has
        // one, else the global one.
        const int colors = c.LocalColors > 0 ? c.LocalColors : c.GlobalColors;
        const std::vector<uint8_t> pixels = TestPixels(c.Width, c.Height, colors, 100 + f);
        std::copy(pixels.begin(), pixels.end(), frame->WritablePixelBuffer());
        if (c.Interlaced) {
            frame->ImageDescriptor().PackedFields |= idInterlaced;
        }
        auto* control = new TGIFGraphicControlExtension(frame);
        frame->ExtensionItems().AppendItem(control);
        control->SetDelayTime(5 + f);
        control->SetDisposalMethod(f % 4);
        if (c.Transparent) {
            control->SetTransparentColorFlag(true);
            // The transparent index always lies inside the table the frame uses.
            control->SetTransparentColorIndex(f % colors);
        }
        // Only the first frame carries the looping extension, and giflib must report its count of
        // 7 for the whole file.
        if (f == 0) {
            auto* loop = new TGIFAppExtNSLoop(frame);
            loop->SetLoopCount(7);
            frame->ExtensionItems().AppendItem(loop);
        }
    }

    const std::vector<uint8_t> bytes = Save(image);
    const PeerImage peer = GiflibDecode(bytes);
    ASSERT_EQ(peer.Error, "");
    EXPECT_EQ(peer.Width, image.Width());
    EXPECT_EQ(peer.Height, image.Height());
    EXPECT_EQ(peer.GlobalColors, Padded(global));
    EXPECT_EQ(peer.Background, image.ScreenHeader().ScreenDescriptor().BackgroundColorIndex);
    EXPECT_EQ(peer.LoopCount, 7);
    ASSERT_EQ(static_cast<int>(peer.Frames.size()), c.Frames);
    for (int f = 0; f < c.Frames; ++f) {
        const PeerFrame& p = peer.Frames[static_cast<size_t>(f)];
        TGIFSubImage* frame = image.FrameList().FrameAt(f);
        EXPECT_EQ(p.Left, frame->FrameLeft());
        EXPECT_EQ(p.Top, frame->FrameTop());
        EXPECT_EQ(p.Width, c.Width);
        EXPECT_EQ(p.Height, c.Height);
        EXPECT_EQ(p.Interlaced, frame->IsInterlaced());
        // A frame without a local table has an empty vector on both sides, because Padded leaves
        // empty input empty.
        EXPECT_EQ(p.LocalColors, Padded(locals[static_cast<size_t>(f)]));
        EXPECT_EQ(p.Pixels, std::vector<uint8_t>(frame->PixelBuffer(), frame->PixelBuffer() + frame->PixelBufferSize()))
            << "frame " << f;
        EXPECT_TRUE(p.HasControl);
        EXPECT_EQ(p.Delay, 5 + f);
        EXPECT_EQ(p.Disposal, f % 4);
        // giflib reports -1 for a frame without a transparent colour.
        EXPECT_EQ(p.TransparentIndex, c.Transparent ? frame->ControlExtension()->TransparentColorIndex() : -1);
    }
}

// Fields are name, width, height, global colours, local colours, interlaced, frames, transparent.
// OddLocalSize pads 5 local colours to 8. InterlacedTiny has 3 rows, so the second interlace pass
// (rows 4, 12, and so on) is empty.
const WriteCase WriteTable[] = {
    {"TwoColours", 37, 23, 2, 0, false, 1, false},
    {"GlobalTable256", 160, 120, 256, 0, false, 2, true},
    {"LocalTables", 64, 48, 0, 16, false, 3, true},
    {"OddLocalSize", 33, 17, 4, 5, false, 2, false},
    {"InterlacedGlobal", 50, 37, 64, 0, true, 2, false},
    {"InterlacedTiny", 3, 3, 8, 0, true, 1, true},
    {"InterlacedWithLocalTable", 40, 30, 0, 32, true, 1, false},
    {"LargeNoise", 400, 300, 256, 0, false, 1, false},
    {"SinglePixel", 1, 1, 2, 0, false, 1, false},
    {"ThinColumn", 1, 200, 0, 3, false, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Interop, WrittenByUs, ::testing::ValuesIn(WriteTable),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.Name); });

class WrittenByGiflib : public ::testing::TestWithParam<WriteCase> {};

// The screen is 2 wider and 1 taller than the frames, so the largest offsets (2,1) still fit
// inside it.
PeerImage GiflibSource(const WriteCase& c)
{
    PeerImage source;
    source.Width = c.Width + 2;
    source.Height = c.Height + 1;
    // Tables are padded before giflib writes them, so they hold the same bytes that giflib will
    // read back.
    source.GlobalColors = Padded(TableBytes(c.GlobalColors, 3));
    source.Background = 0;
    source.LoopCount = 2;
    for (int f = 0; f < c.Frames; ++f) {
        PeerFrame frame;
        frame.Left = f % 3;
        frame.Top = f % 2;
        frame.Width = c.Width;
        frame.Height = c.Height;
        frame.Interlaced = c.Interlaced;
        frame.LocalColors = Padded(TableBytes(c.LocalColors, 20 + f));
        const int colors = c.LocalColors > 0 ? c.LocalColors : c.GlobalColors;
        frame.Pixels = TestPixels(c.Width, c.Height, colors, 200 + f);
        frame.HasControl = true;
        frame.Delay = 3 * f + 1;
        frame.Disposal = f % 3;
        frame.TransparentIndex = c.Transparent ? f % colors : -1;
        source.Frames.push_back(frame);
    }
    return source;
}

void ExpectWeReadWhatGiflibReads(const std::vector<uint8_t>& bytes)
{
    const PeerImage peer = GiflibDecode(bytes);
    ASSERT_EQ(peer.Error, "");

    TGIFImage image;
    std::vector<std::string> warnings;
    // Any warning from the loader fails the check, even when the decoded data match.
    image.OnWarningMessage = [&](TObject*, uint8_t, const std::string& m) { warnings.push_back(m); };
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    image.LoadFromStream(stream);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(image.Width(), peer.Width);
    EXPECT_EQ(image.Height(), peer.Height);
    std::vector<uint8_t> ours;
    // Rebuilds the global table as RGB bytes so that it can be compared with giflib's byte list.
    for (int i = 0; i < image.GlobalTable().EntryCount(); ++i) {
        const TColor color = image.GlobalTable().ColorAt(i);
        ours.insert(ours.end(), {GetRValue(color), GetGValue(color), GetBValue(color)});
    }
    EXPECT_EQ(ours, peer.GlobalColors);
    ASSERT_EQ(image.FrameList().ItemCount(), static_cast<int>(peer.Frames.size()));
    for (int f = 0; f < image.FrameList().ItemCount(); ++f) {
        TGIFSubImage* frame = image.FrameList().FrameAt(f);
        const PeerFrame& p = peer.Frames[static_cast<size_t>(f)];
        EXPECT_EQ(frame->FrameRect(), Bounds(p.Left, p.Top, p.Width, p.Height));
        EXPECT_EQ(frame->IsInterlaced(), p.Interlaced);
        // Local tables are compared by size only.
        EXPECT_EQ(frame->LocalTable().EntryCount() * 3, static_cast<int>(p.LocalColors.size()));
        EXPECT_EQ(std::vector<uint8_t>(frame->PixelBuffer(), frame->PixelBuffer() + frame->PixelBufferSize()), p.Pixels)
            << "frame " << f;
        ASSERT_NE(frame->ControlExtension(), nullptr);
        EXPECT_EQ(frame->ControlExtension()->DelayTime(), p.Delay);
        EXPECT_EQ(frame->ControlExtension()->DisposalMethod(), p.Disposal);
        EXPECT_EQ(frame->HasTransparency(), p.TransparentIndex >= 0);
        if (p.TransparentIndex >= 0) {
            EXPECT_EQ(frame->ControlExtension()->TransparentColorIndex(), p.TransparentIndex);
        }
    }
}

// A full LZW table may go on coding without new strings (12-bit codes up to 4095) until a clear
// code: giflib, and our reader, must read such data as we wrote it. The pixels repeat a pattern
// of every colour (the table fills and stays), then turn to noise (a clear code goes out), then
// repeat again.
// A frame that uses only the first entries of a wide table is coded with codes no wider than its
// pixels need: giflib and we read the same pixels, with the table the frame was written on.
TEST(Interop, FramesUsingTheFirstEntriesOfAWideTableCodeNarrowAndReadTheSame)
{
    // The expected minimum code size is the number of bits that hold the highest pixel value, but
    // never fewer than 2: 4 needs 3 bits, 127 needs 7, 128 needs 8.
    const struct {
        int HighestValue;
        int CodeSize;
    } cases[] = {{0, 2}, {3, 2}, {4, 3}, {100, 7}, {127, 7}, {128, 8}, {255, 8}};
    for (const auto& c : cases) {
        TGIFImage image;
        const std::vector<uint8_t> table = TableBytes(256, 3);
        Fill(image.GlobalTable(), table);
        auto* frame = new TGIFSubImage(&image);
        image.FrameList().AppendItem(frame);
        frame->SetFrameBounds(0, 0, 40, 30);
        uint8_t* pixels = frame->WritablePixelBuffer();
        for (int i = 0; i < 40 * 30; ++i) {
            // 7 shares no factor with any HighestValue + 1 in the cases, so every value from 0 to
            // the highest appears; for 4, i = 2 gives 14 % 5 = 4.
            pixels[i] = static_cast<uint8_t>(i * 7 % (c.HighestValue + 1));
        }
        frame->ExtensionItems().AppendItem(new TGIFGraphicControlExtension(frame));
        // With no local table and one 8-byte control block, the code size byte sits at 13 + 768 +
        // 8 + 10 = 799.
        const std::vector<uint8_t> bytes = Save(image);
        // Header and screen, the table, the control block, the descriptor, the minimum code size.
        EXPECT_EQ(bytes.at(13 + 3 * 256 + 8 + 10), c.CodeSize) << c.HighestValue;
        const PeerImage peer = GiflibDecode(bytes);
        ASSERT_EQ(peer.Error, "") << c.HighestValue;
        EXPECT_EQ(peer.GlobalColors, table);
        EXPECT_EQ(peer.Frames.at(0).Pixels, std::vector<uint8_t>(pixels, pixels + 40 * 30)) << c.HighestValue;
        ExpectWeReadWhatGiflibReads(bytes);
    }
}

// A 640x300 frame: the rows of the middle third (100 to 199) are noise, and the rows around them
// are runs of three that step through every byte value. The table fills, stays full through a
// repeating pattern, and then meets noise.
TEST(Interop, GiflibReadsCodesOfAFullTable)
{
    constexpr int Width = 640;
    constexpr int Height = 300;
    std::mt19937 random(5);
    TGIFImage image;
    Fill(image.GlobalTable(), TableBytes(256, 2));
    auto* frame = new TGIFSubImage(&image);
    image.FrameList().AppendItem(frame);
    frame->SetFrameBounds(0, 0, Width, Height);
    uint8_t* pixels = frame->WritablePixelBuffer();
    for (int i = 0; i < Width * Height; ++i) {
        // The row is i / Width, so this is true for rows 100 through 199.
        const bool noise = i / Width >= Height / 3 && i / Width < 2 * Height / 3;
        pixels[i] = static_cast<uint8_t>(noise ? random() : static_cast<uint32_t>(i / 3 % 256 ^ i / 768 % 7));
    }
    frame->ExtensionItems().AppendItem(new TGIFGraphicControlExtension(frame));
    const std::vector<uint8_t> bytes = Save(image);
    const PeerImage peer = GiflibDecode(bytes);
    ASSERT_EQ(peer.Error, "");
    ASSERT_EQ(peer.Frames.size(), 1u);
    EXPECT_EQ(peer.Frames[0].Pixels, std::vector<uint8_t>(pixels, pixels + Width * Height));
    ExpectWeReadWhatGiflibReads(bytes);
}

// giflib writes the file from the same case, and our reader must read it as giflib does.
TEST_P(WrittenByGiflib, WeReadWhatGiflibReads)
{
    ExpectWeReadWhatGiflibReads(GiflibEncode(GiflibSource(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Interop, WrittenByGiflib, ::testing::ValuesIn(WriteTable),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.Name); });

// The same files with their image data cut into sub-blocks shorter than one code, or not much
// longer: a code then spans two or three sub-blocks.
class RecutByGiflib : public ::testing::TestWithParam<std::tuple<WriteCase, size_t>> {};

TEST_P(RecutByGiflib, WeReadWhatGiflibReads)
{
    // Each RecutTable case runs with pieces of 1, 2, 3 and 7 bytes, 16 runs in all.
    const auto& [c, piece] = GetParam();
    ExpectWeReadWhatGiflibReads(GifBytes::RecutImageData(GiflibEncode(GiflibSource(c)), piece));
}

const WriteCase RecutTable[] = {
    {"TwoColours", 37, 23, 2, 0, false, 1, false},
    {"LocalTables", 64, 48, 0, 16, false, 3, true},
    {"InterlacedGlobal", 50, 37, 64, 0, true, 2, false},
    {"LargeNoise", 400, 300, 256, 0, false, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Interop, RecutByGiflib,
                         ::testing::Combine(::testing::ValuesIn(RecutTable), ::testing::Values(size_t{1}, size_t{2}, size_t{3}, size_t{7})),
                         [](const auto& info) {
                             // Names each run after its case and piece size, as in
                             // TwoColoursPieces3.
                             return std::string(std::get<0>(info.param).Name) + "Pieces" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
