// Lossy LZW: what the coder writes giflib must decode to the pixels the coder says it wrote, and
// every one of them within the tolerance of the original.

#include "GiflibPeer.h"

#include "gif/TGIFColorMap.h"
#include "gif/TLossyLZWEncoder.h"
#include "gif/TLZWEncoder.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int Bits = 6;
constexpr int Colors = 1 << Bits;
constexpr int Width = 120;
constexpr int Height = 90;

// A grey ramp: neighbouring entries lie sqrt(3 * 16) ≈ 6.9 levels apart.
std::vector<TGIFColor> Ramp()
{
    std::vector<TGIFColor> colors(Colors);
    for (int i = 0; i < Colors; ++i) {
        const uint8_t level = static_cast<uint8_t>(4 * i);
        colors[static_cast<size_t>(i)] = TGIFColor{level, level, level};
    }
    return colors;
}

// A shaded picture on the ramp with a little noise and a transparent band (index 0).
std::vector<uint8_t> Shading()
{
    std::mt19937 random(5);
    std::vector<uint8_t> pixels(Width * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const int value = 1 + (x + y) * (Colors - 3) / (Width + Height) + static_cast<int>(random() % 3);
            pixels[static_cast<size_t>(y * Width + x)] = static_cast<uint8_t>(y >= 40 && y < 44 ? 0 : value);
        }
    }
    return pixels;
}

// A whole GIF around one image's data, with the ramp as global table.
std::vector<uint8_t> WrapInGif(TGIFEncoder& encoder, const std::vector<TGIFColor>& colors, const std::vector<uint8_t>& pixels,
                               bool interlaced)
{
    TMemoryStream stream;
    const uint8_t header[13] = {'G', 'I', 'F', '8', '9', 'a', Width, 0, Height, 0, 0x80 | (Bits - 1), 0, 0};
    stream.WriteBuffer(header, sizeof header);
    stream.WriteBuffer(colors.data(), 3 * colors.size());
    const uint8_t descriptor[10] = {0x2C, 0, 0, 0, 0, Width, 0, Height, 0, static_cast<uint8_t>(interlaced ? 0x40 : 0)};
    stream.WriteBuffer(descriptor, sizeof descriptor);
    encoder.EncodeImage(stream, Bits, Width, Height, interlaced, pixels.data(), Colors);
    const uint8_t trailer = 0x3B;
    stream.WriteBuffer(&trailer, 1);
    return stream.Bytes();
}

struct LossyCase {
    const char* Name;
    int Tolerance;
    bool Interlaced;
};

class LossyLzw : public ::testing::TestWithParam<LossyCase> {};

}  // namespace

TEST_P(LossyLzw, GiflibDecodesWhatTheCoderKeptWithinTheTolerance)
{
    const LossyCase& c = GetParam();
    const std::vector<TGIFColor> colors = Ramp();
    const std::vector<uint8_t> pixels = Shading();
    TLossyLZWEncoder lossy(colors.data(), Colors, c.Tolerance, 0);
    const std::vector<uint8_t> bytes = WrapInGif(lossy, colors, pixels, c.Interlaced);
    TLZWEncoder exact;
    const size_t exactSize = WrapInGif(exact, colors, pixels, c.Interlaced).size();

    const PeerImage peer = GiflibDecode(bytes);
    ASSERT_EQ(peer.Frames.size(), 1u);
    const std::vector<uint8_t>& decoded = peer.Frames[0].Pixels;
    ASSERT_EQ(decoded, lossy.DecodedPixels());
    int changed = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const TGIFColor& want = colors[pixels[i]];
        const TGIFColor& got = colors[decoded[i]];
        const int dr = got.Red - want.Red, dg = got.Green - want.Green, db = got.Blue - want.Blue;
        ASSERT_LE(dr * dr + dg * dg + db * db, c.Tolerance * c.Tolerance) << "pixel " << i;
        // The index kept exact neither moves nor takes another's place.
        ASSERT_EQ(pixels[i] == 0, decoded[i] == 0) << "pixel " << i;
        changed += decoded[i] != pixels[i];
    }
    if (c.Tolerance == 0) {
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(bytes.size(), exactSize);
    } else {
        EXPECT_GT(changed, 0);
        EXPECT_LT(bytes.size() * 10, exactSize * 9) << "lossy " << bytes.size() << " bytes, exact " << exactSize;
    }
}

INSTANTIATE_TEST_SUITE_P(Tolerances, LossyLzw,
                         ::testing::Values(LossyCase{"Exact", 0, false}, LossyCase{"NeighbourEntries", 7, false},
                                           LossyCase{"Wide", 20, false}, LossyCase{"WideInterlaced", 20, true}),
                         [](const ::testing::TestParamInfo<LossyCase>& info) { return std::string(info.param.Name); });
