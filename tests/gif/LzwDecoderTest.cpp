#include "GifTestHelpers.h"

#include "gif/TLZWDecoder.h"
#include "platform/Stream.h"
#include "tests/support/GifBytes.h"

#include <algorithm>
#include <memory>

namespace {

using Codes = std::vector<std::pair<int, int>>;

// Codes that place each pixel as its own root code, with the widths a decoder expects (each
// code after the first adds a table entry and may widen the next code).
Codes RootCodes(int minCodeSize, const std::vector<int>& pixels, bool endCode = true)
{
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1;
    int next = clear + 2;
    int limit = 2 * clear;
    Codes codes = {{clear, width}};
    for (size_t i = 0; i < pixels.size(); ++i) {
        codes.emplace_back(pixels[i], width);
        if (i > 0 && next < 4096) {
            ++next;
            if (next >= limit && limit < 4096) {
                limit *= 2;
                ++width;
            }
        }
    }
    if (endCode) {
        codes.emplace_back(clear + 1, width);
    }
    return codes;
}

// The codes that make the most pixels of the fewest bits: after the root 1, each code is the one
// being defined (the string before and its first pixel again, one pixel longer each time) until
// the table is full; then the longest string again and again, repeats times, at 12 bits.
Codes DensestCodes(int minCodeSize, int repeats)
{
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1;
    int next = clear + 2;
    int limit = 2 * clear;
    Codes codes = {{clear, width}, {1, width}};
    while (next < 4096) {
        codes.emplace_back(next, width);
        ++next;
        if (next >= limit && limit < 4096) {
            limit *= 2;
            ++width;
        }
    }
    for (int i = 0; i < repeats; ++i) {
        codes.emplace_back(4095, 12);
    }
    return codes;
}

struct Decoded {
    std::unique_ptr<TGIFImage> Image = std::make_unique<TGIFImage>();
    WarningLog Log;
    std::string Error;

    TGIFSubImage* Frame(int i = 0) const { return Image->FrameList().FrameAt(i); }
    std::vector<uint8_t> Pixels(int i = 0) const
    {
        TGIFSubImage* f = Frame(i);
        return std::vector<uint8_t>(f->PixelBuffer(), f->PixelBuffer() + f->PixelBufferSize());
    }
};

Decoded Decode(const std::vector<uint8_t>& bytes)
{
    Decoded d;
    d.Log.Attach(*d.Image);
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    d.Error = GifErrorOf([&] { d.Image->LoadFromStream(stream); });
    return d;
}

GifBytes Screen(int width, int height, int tableBits = 1)
{
    return GifBytes().Header(width, height, 0x80 | (tableBits - 1)).Table(1 << tableBits);
}

TEST(LzwDecoder, DataWithoutLeadingClearCode)
{
    Decoded d = Decode(Screen(2, 2).Descriptor(0, 0, 2, 2).Codes(2, {{0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}}).Trailer());
    EXPECT_EQ(d.Error, "");
    EXPECT_EQ(d.Pixels(), (std::vector<uint8_t>{0, 1, 1, 0}));
    EXPECT_TRUE(d.Log.Entries.empty());
}

TEST(LzwDecoder, RunsOfClearCodesAreSkipped)
{
    Decoded d = Decode(
        Screen(2, 2).Descriptor(0, 0, 2, 2).Codes(2, {{4, 3}, {4, 3}, {4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}}).Trailer());
    EXPECT_EQ(d.Pixels(), (std::vector<uint8_t>{0, 1, 1, 0}));
}

TEST(LzwDecoder, CodeBeingDefinedRepeatsPreviousString)
{
    // 6 is the next free code: the previous string "1" plus its own first pixel.
    Decoded d = Decode(Screen(3, 1).Descriptor(0, 0, 3, 1).Codes(2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}).Trailer());
    EXPECT_EQ(d.Pixels(), (std::vector<uint8_t>{1, 1, 1}));
}

TEST(LzwDecoder, FullTableKeepsTwelveBitCodes)
{
    // Enough codes to fill the table, then more 12-bit codes that add nothing.
    std::vector<int> pixels(4200, 0);
    pixels.back() = 1;
    pixels[4100] = 3;
    const int count = static_cast<int>(pixels.size());
    Decoded d = Decode(Screen(count, 1, 2).Descriptor(0, 0, count, 1).Codes(2, RootCodes(2, pixels)).Trailer());
    ASSERT_EQ(d.Error, "");
    std::vector<uint8_t> expected(pixels.begin(), pixels.end());
    EXPECT_EQ(d.Pixels(), expected);
    EXPECT_TRUE(d.Log.Entries.empty());
}

TEST(LzwDecoder, MinimumCodeSizesUpToEleven)
{
    for (int m : {0, 1, 8, 11}) {
        const std::vector<int> pixels = {0, 0, 0};
        Decoded d = Decode(Screen(3, 1).Descriptor(0, 0, 3, 1).Codes(m, RootCodes(m, pixels)).Trailer());
        EXPECT_EQ(d.Error, "") << "minimum code size " << m;
        EXPECT_EQ(d.Pixels(), (std::vector<uint8_t>{0, 0, 0})) << "minimum code size " << m;
    }
}

class InterlacedRows : public ::testing::TestWithParam<std::pair<int, std::vector<int>>> {};

TEST_P(InterlacedRows, FillInInterlaceOrder)
{
    const int height = GetParam().first;
    const std::vector<int>& order = GetParam().second;
    std::vector<int> streamPixels;
    for (int i = 0; i < height; ++i) {
        streamPixels.push_back(i);
    }
    Decoded d = Decode(Screen(1, height, 3).Descriptor(0, 0, 1, height, 0x40).Codes(3, RootCodes(3, streamPixels)).Trailer());
    ASSERT_EQ(d.Error, "");
    std::vector<uint8_t> expected(static_cast<size_t>(height));
    for (int i = 0; i < height; ++i) {
        expected[static_cast<size_t>(order[static_cast<size_t>(i)])] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(d.Pixels(), expected);
}

INSTANTIATE_TEST_SUITE_P(LzwDecoder, InterlacedRows,
                         ::testing::Values(std::make_pair(1, std::vector<int>{0}), std::make_pair(2, std::vector<int>{0, 1}),
                                           std::make_pair(3, std::vector<int>{0, 2, 1}),
                                           std::make_pair(4, std::vector<int>{0, 2, 1, 3}),
                                           std::make_pair(5, std::vector<int>{0, 4, 2, 1, 3}),
                                           std::make_pair(8, std::vector<int>{0, 4, 2, 6, 1, 3, 5, 7})),
                         [](const auto& info) { return "Height" + std::to_string(info.param.first); });

TEST(LzwDecoder, CutOffDataKeepsFillValue)
{
    // The stream ends where the next length byte should be: no warning, the rest keeps the fill.
    const std::vector<uint8_t> data = GifBytes::PackCodes({{4, 3}, {1, 3}});
    Decoded plain = Decode(Screen(4, 1, 2).Descriptor(0, 0, 4, 1).Raw({2, static_cast<int>(data.size())}).Raw(data));
    EXPECT_EQ(plain.Pixels(), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_TRUE(plain.Log.Entries.empty());

    Decoded transparent =
        Decode(Screen(4, 1, 2).Control(0, 0, true, 3).Descriptor(0, 0, 4, 1).Raw({2, static_cast<int>(data.size())}).Raw(data));
    EXPECT_EQ(transparent.Pixels(), (std::vector<uint8_t>{1, 3, 3, 3}));
}

struct ShortDataCase {
    const char* Name;
    Codes Data;  // image data of a 6x1 frame whose transparent index is 3, ending early
    std::vector<uint8_t> Pixels;
    std::vector<std::string> Warnings;
};

class ShortData : public ::testing::TestWithParam<ShortDataCase> {};

// The terminator comes before the pixels are complete: the rest keeps the fill value. Only bits
// that the data holds make codes; none left at all is an under-run, a few padding bits are not.
TEST_P(ShortData, StopsAtTheEndOfTheData)
{
    const ShortDataCase& c = GetParam();
    Decoded d = Decode(Screen(6, 1, 2).Control(0, 0, true, 3).Descriptor(0, 0, 6, 1).Codes(2, c.Data).Trailer());
    EXPECT_EQ(d.Error, "");
    EXPECT_EQ(d.Pixels(), c.Pixels);
    EXPECT_EQ(d.Log.Messages(), c.Warnings);
}

INSTANTIATE_TEST_SUITE_P(
    LzwDecoder, ShortData,
    ::testing::Values(ShortDataCase{"NoBitsLeft", {{4, 3}, {1, 3}, {1, 3}, {0, 3}, {0, 4}}, {1, 1, 0, 0, 3, 3}, {"Decoder bit buffer under-run"}},
                      ShortDataCase{"PaddingBitsLeft", {{4, 3}, {1, 3}}, {1, 3, 3, 3, 3, 3}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct RecutCase {
    const char* Name;
    size_t Piece;
};

class RecutData : public ::testing::TestWithParam<RecutCase> {};

// Sub-blocks shorter than a code are legal; a code then spans two or three of them.
TEST_P(RecutData, DecodesAsInOneBlock)
{
    std::vector<int> pixels;
    for (int i = 0; i < 600; ++i) {
        pixels.push_back((i * 7 + i / 13) % 16);
    }
    const std::vector<uint8_t> whole = Screen(600, 1, 4).Descriptor(0, 0, 600, 1).Codes(4, RootCodes(4, pixels)).Trailer();
    Decoded d = Decode(GifBytes::RecutImageData(whole, GetParam().Piece));
    EXPECT_EQ(d.Error, "");
    EXPECT_EQ(d.Pixels(), std::vector<uint8_t>(pixels.begin(), pixels.end()));
    EXPECT_TRUE(d.Log.Entries.empty());
}

INSTANTIATE_TEST_SUITE_P(LzwDecoder, RecutData,
                         ::testing::Values(RecutCase{"OneByte", 1}, RecutCase{"TwoBytes", 2}, RecutCase{"ThreeBytes", 3},
                                           RecutCase{"SevenBytes", 7}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LzwDecoder, StreamEndsBeforeMinimumCodeSize)
{
    Decoded d = Decode(Screen(2, 1).Control(0, 0, true, 1).Descriptor(0, 0, 2, 1));
    EXPECT_EQ(d.Error, "");
    EXPECT_EQ(d.Pixels(), (std::vector<uint8_t>{1, 1}));
}

TEST(LzwDecoder, EarlyEndCodeSkipsRestOfData)
{
    Decoded d = Decode(Screen(4, 1)
                           .Descriptor(0, 0, 4, 1)
                           .Raw({2})
                           .SubBlocks(GifBytes::PackCodes({{4, 3}, {1, 3}, {1, 3}, {5, 3}}), false)
                           .SubBlocks({0xAA, 0xBB, 0xCC})  // data after the end code
                           .Descriptor(0, 0, 2, 1)
                           .Codes(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}})
                           .Trailer());
    EXPECT_EQ(d.Error, "");
    ASSERT_EQ(d.Image->FrameList().ItemCount(), 2);
    EXPECT_EQ(d.Pixels(0), (std::vector<uint8_t>{1, 1, 0, 0}));
    EXPECT_EQ(d.Pixels(1), (std::vector<uint8_t>{1, 0}));
    EXPECT_TRUE(d.Log.Entries.empty());
}

TEST(LzwDecoder, ExtraCodesInLastSubBlockAreIgnored)
{
    Decoded d = Decode(Screen(2, 1)
                           .Descriptor(0, 0, 2, 1)
                           .Codes(2, {{4, 3}, {1, 3}, {1, 3}, {0, 3}, {0, 4}, {0, 4}, {5, 4}})
                           .Descriptor(0, 0, 2, 1)
                           .Codes(2, {{4, 3}, {0, 3}, {1, 3}, {5, 3}})
                           .Trailer());
    EXPECT_EQ(d.Error, "");
    ASSERT_EQ(d.Image->FrameList().ItemCount(), 2);
    EXPECT_EQ(d.Pixels(0), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(d.Pixels(1), (std::vector<uint8_t>{0, 1}));
}

TEST(LzwDecoder, ExtraSubBlocksEndTheFrameList)
{
    Decoded d = Decode(Screen(2, 1)
                           .Descriptor(0, 0, 2, 1)
                           .Raw({2})
                           .SubBlocks(GifBytes::PackCodes({{4, 3}, {1, 3}, {1, 3}}), false)
                           .SubBlocks({0x12, 0x34})  // never asked for
                           .Descriptor(0, 0, 2, 1)
                           .Codes(2, {{4, 3}, {0, 3}, {1, 3}, {5, 3}})
                           .Trailer());
    EXPECT_EQ(d.Error, "");
    EXPECT_EQ(d.Image->FrameList().ItemCount(), 1);
    EXPECT_EQ(d.Log.Messages(), (std::vector<std::string>{"Unknown GIF block type", "Invalid Image trailer"}));
}

TEST(LzwDecoder, LoopThroughTwoEntriesIsRefused)
{
    // 7 before it exists makes entry 6 point at 7, then entry 7 points back at 6.
    Decoded d = Decode(Screen(16, 1).Descriptor(0, 0, 16, 1).Codes(2, {{4, 3}, {7, 3}, {6, 3}, {1, 3}, {6, 4}, {5, 4}}).Trailer());
    EXPECT_EQ(d.Error, "Circular decoder table entry");
    EXPECT_EQ(d.Image->FrameList().ItemCount(), 0);
}

// Loading refuses frames larger than their data can fill before allocating them, so the bound
// must hold for the densest data there is.
class DensestData : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(DensestData, DecodesNoMorePixelsThanTheBound)
{
    const auto [minCodeSize, repeats] = GetParam();
    const Codes codes = DensestCodes(minCodeSize, repeats);
    const uint64_t bound = TLZWDecoder::MostPixelsFrom(GifBytes::PackCodes(codes).size());
    const int width = 4096;
    const int height = static_cast<int>(bound / width + 1);
    Decoded d = Decode(Screen(width, height).Descriptor(0, 0, width, height).Codes(minCodeSize, codes).Trailer());
    ASSERT_EQ(d.Error, "");
    const std::vector<uint8_t> pixels = d.Pixels();
    const auto decoded = static_cast<uint64_t>(std::count(pixels.begin(), pixels.end(), 1));
    EXPECT_LE(decoded, bound);
}

INSTANTIATE_TEST_SUITE_P(LzwDecoder, DensestData,
                         ::testing::Values(std::make_pair(2, 0), std::make_pair(2, 1000), std::make_pair(8, 1000),
                                           std::make_pair(11, 100)),
                         [](const auto& info) {
                             return "MinCodeSize" + std::to_string(info.param.first) + "Repeats" +
                                    std::to_string(info.param.second);
                         });

TEST(LzwDecoder, ValuesBeyondTableAreStored)
{
    // A 4-colour code size with a 2-colour table: values are kept as they are.
    Decoded d = Decode(Screen(2, 1).Descriptor(0, 0, 2, 1).Codes(2, {{4, 3}, {3, 3}, {2, 3}, {5, 4}}).Trailer());
    EXPECT_EQ(d.Pixels(), (std::vector<uint8_t>{3, 2}));
}

}  // namespace
