// Lossy compression of a whole document: frames are compressed side by side.

#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/LossyCompression.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int Width = 48;
constexpr int Height = 16;
constexpr int Grays = 64;

// A frame of noisy grey ramps on a table of Grays greys, sharing `pixels` when given.
TGIFSubImage* AddNoisyFrame(TGIFImage& image, uint32_t seed, const TGIFSubImage::TSharedPixels& pixels = nullptr)
{
    auto* frame = new TGIFSubImage(&image);
    image.FrameList().AppendItem(frame);
    frame->SetFrameBounds(0, 0, Width, Height);
    if (pixels) {
        frame->SharePixels(pixels);
        return frame;
    }
    uint8_t* out = frame->WritablePixelBuffer();
    for (int i = 0; i < Width * Height; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int ramp = (i % Width) * Grays / Width;
        out[i] = static_cast<uint8_t>(std::clamp(ramp + static_cast<int>(seed >> 30) - 1, 0, Grays - 1));
    }
    return frame;
}

void AddGreys(TGIFImage& image)
{
    for (int i = 0; i < Grays; ++i) {
        const auto level = static_cast<uint8_t>(i * 255 / (Grays - 1));
        image.GlobalTable().AddColor(RGBColor(level, level, level));
    }
}

std::vector<uint8_t> PixelsOf(const TGIFSubImage& frame)
{
    return std::vector<uint8_t>(frame.PixelBuffer(), frame.PixelBuffer() + frame.PixelBufferSize());
}

}  // namespace

TEST(LossyCompression, EveryFrameComesOutAsIfCompressedAloneAndSharedPixelsStay)
{
    constexpr int Quality = 50;
    // Frames 0 to 3 are copies sharing one buffer of pixels, which the undo history holds too.
    TGIFImage image;
    AddGreys(image);
    const TGIFSubImage* first = AddNoisyFrame(image, 1);
    const TGIFSubImage::TSharedPixels history = first->SharedPixels();
    const std::vector<uint8_t> before = *history;
    for (int i = 1; i < 4; ++i) {
        AddNoisyFrame(image, 0, history);
    }
    for (uint32_t seed = 2; seed < 12; ++seed) {
        AddNoisyFrame(image, seed);
    }
    std::vector<std::vector<uint8_t>> expected;
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        TGIFImage alone;
        AddGreys(alone);
        TGIFSubImage* copy = AddNoisyFrame(alone, 0, image.FrameList().FrameAt(i)->SharedPixels());
        CompressLossy(alone, Quality);
        expected.push_back(PixelsOf(*copy));
    }
    ASSERT_NE(expected.front(), before) << "the tolerance lets the coder substitute colours";

    CompressLossy(image, Quality);

    EXPECT_EQ(*history, before);
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        EXPECT_EQ(PixelsOf(*image.FrameList().FrameAt(i)), expected[static_cast<size_t>(i)]) << "frame " << i;
    }
}

namespace {

// What may happen to a compressed document before it is saved.
enum class TAfterPass { Nothing, PixelWritten, RowOrderChanged };

struct TKeptCase {
    const char* Name;
    int Quality;
    bool Interlaced;
    bool LocalTables;
    TAfterPass After;
};

std::vector<uint8_t> SavedBytes(TGIFImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Bytes();
}

class LossyKeptData : public ::testing::TestWithParam<TKeptCase> {};

}  // namespace

// The lossy pass keeps the bytes of the way it took for the writer: the file must be the one
// coding the frames afresh gives, also after changes that make the kept bytes stale.
TEST_P(LossyKeptData, FileIsTheOneCodingAfreshGives)
{
    const TKeptCase& c = GetParam();
    TGIFImage image;
    AddGreys(image);
    for (uint32_t seed = 1; seed < 5; ++seed) {
        TGIFSubImage* frame = AddNoisyFrame(image, seed);
        if (c.Interlaced) {
            frame->ImageDescriptor().PackedFields |= idInterlaced;
        }
        if (c.LocalTables) {
            frame->LocalTable().Assign(&image.GlobalTable());
        }
    }
    CompressLossy(image, c.Quality);
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        ASSERT_NE(image.FrameList().FrameAt(i)->KeptImageData(), nullptr) << "the noise lets frame " << i << " substitute";
    }
    switch (c.After) {
    case TAfterPass::Nothing:
        break;
    case TAfterPass::PixelWritten:
        image.FrameList().FrameAt(1)->WritablePixelBuffer()[Width + 3] ^= 1;
        break;
    case TAfterPass::RowOrderChanged:
        image.FrameList().FrameAt(2)->ImageDescriptor().PackedFields ^= idInterlaced;
        break;
    }
    // Coded afresh: a copy keeps no bytes.
    TGIFImage afresh;
    afresh.Assign(&image);
    for (int i = 0; i < afresh.FrameList().ItemCount(); ++i) {
        ASSERT_EQ(afresh.FrameList().FrameAt(i)->KeptImageData(), nullptr);
    }

    EXPECT_EQ(SavedBytes(image), SavedBytes(afresh));
    // Kept only for the next save.
    EXPECT_EQ(image.FrameList().FrameAt(0)->KeptImageData(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LossyKeptData,
    ::testing::Values(TKeptCase{"Substituted", 50, false, false, TAfterPass::Nothing},
                      TKeptCase{"Interlaced", 50, true, false, TAfterPass::Nothing},
                      TKeptCase{"LocalTables", 50, false, true, TAfterPass::Nothing},
                      TKeptCase{"PixelWrittenAfter", 50, false, false, TAfterPass::PixelWritten},
                      TKeptCase{"RowOrderChangedAfter", 50, true, false, TAfterPass::RowOrderChanged}),
    [](const ::testing::TestParamInfo<TKeptCase>& info) { return std::string(info.param.Name); });
