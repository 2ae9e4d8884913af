// What the optimiser writes plays, read by giflib, exactly as what it was given: the same screens
// for the same time. The frames on full colour tables are cropped and merged all the same.

#include "GiflibPeer.h"
#include "GiflibScreens.h"

#include "gif/GIFImage.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int Side = 256;
constexpr int Colors = 256;

std::vector<uint8_t> Save(TGIFImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Bytes();
}

void AddFrame(TGIFImage& image, const std::vector<uint8_t>& pixels)
{
    auto* frame = new TGIFSubImage(&image);
    image.FrameList().AppendItem(frame);
    frame->SetFrameBounds(0, 0, Side, Side);
    std::copy(pixels.begin(), pixels.end(), frame->WritablePixelBuffer());
    auto* control = new TGIFGraphicControlExtension(frame);
    frame->ExtensionItems().AppendItem(control);
    control->SetDisposalMethod(1);
    control->SetDelayTime(20);
}

// Two screens of noise over every one of 256 colours that differ in an 8 × 8 square at
// (100, 100), whose inside repeats the first screen: only its outline changes.
std::unique_ptr<TGIFImage> NoiseWithAChangedSquare()
{
    auto image = std::make_unique<TGIFImage>();
    image->SetWidth(Side);
    image->SetHeight(Side);
    for (int i = 0; i < Colors; ++i) {
        image->GlobalTable().AddColor(RGBColor(i, 255 - i, (i * 5) % 256));
    }
    std::vector<uint8_t> first(Side * Side);
    uint32_t seed = 99;
    for (uint8_t& p : first) {
        seed = seed * 1664525u + 1013904223u;
        p = static_cast<uint8_t>(seed >> 24);
    }
    std::vector<uint8_t> second = first;
    for (int y = 100; y < 108; ++y) {
        for (int x = 100; x < 108; ++x) {
            if (x == 100 || x == 107 || y == 100 || y == 107) {
                uint8_t& p = second[static_cast<size_t>(y) * Side + static_cast<size_t>(x)];
                p = static_cast<uint8_t>(p + 1);
            }
        }
    }
    AddFrame(*image, first);
    AddFrame(*image, second);
    return image;
}

TEST(OptimizedGiflibScreens, FullTableFrameIsCroppedToItsChangeAndMergedAndPlaysAsBefore)
{
    std::unique_ptr<TGIFImage> image = NoiseWithAChangedSquare();
    const std::vector<uint8_t> before = Save(*image);

    image->OptimizeColorTables();
    image->OptimizeFrames(ofSortTables | ofMergeUnchanged | ofCropTransparent);
    const std::vector<uint8_t> after = Save(*image);

    const PeerImage original = GiflibDecode(before);
    const PeerImage optimized = GiflibDecode(after);
    ASSERT_EQ(optimized.Error, "");
    ASSERT_EQ(optimized.Frames.size(), 2u);
    const PeerFrame& second = optimized.Frames[1];
    EXPECT_EQ(second.Left, 100);
    EXPECT_EQ(second.Top, 100);
    EXPECT_EQ(second.Width, 8);
    EXPECT_EQ(second.Height, 8);
    EXPECT_GE(second.TransparentIndex, 0);
    EXPECT_TRUE(giflibscreens::SameTimeline(giflibscreens::Timeline(original), giflibscreens::Timeline(optimized)));
    // The second frame is no longer a screen of noise.
    EXPECT_LT(after.size(), before.size() * 6 / 10);
}

}  // namespace
