#include "AnimationBuilder.h"
#include "Photograph.h"

#include "gif/TGIFImage.h"
#include "imaging/AnimationFileExport.h"
#include "imaging/BestQualityReduction.h"
#include "imaging/BestQualityResize.h"
#include "imaging/TBestAnimationEncoder.h"

#include <gtest/gtest.h>

namespace {

constexpr int Width = 96;
constexpr int Height = 64;
constexpr int Frames = 8;
constexpr int SquareSide = 8;
constexpr int Step = 4;

// A photograph, far more colours than a table holds, with a red square walking over it: frame i
// differs from the one before only around the square.
std::vector<uint8_t> WalkingSquare(const std::vector<uint8_t>& photograph, int index)
{
    std::vector<uint8_t> rgb = photograph;
    for (int y = 20; y < 20 + SquareSide; ++y) {
        for (int x = index * Step; x < index * Step + SquareSide; ++x) {
            uint8_t* p = rgb.data() + 3 * (y * Width + x);
            p[0] = 240;
            p[1] = 16;
            p[2] = 16;
        }
    }
    return rgb;
}

Animation PhotographClip()
{
    const std::unique_ptr<TBitmap> picture = Photograph(Width, Height);
    const std::vector<uint8_t> photograph = RgbPixels(*picture);
    TBestAnimationEncoder encoder(90);
    for (int i = 0; i < Frames; ++i) {
        encoder.AddPicture(WalkingSquare(photograph, i), Width, Height, 4);
    }
    const std::unique_ptr<TGIFImage> document = encoder.Finish();
    anim::AddLoop(*document->FrameList().FrameAt(0), 3);
    return Animation::FromDocument(*document);
}

}  // namespace

TEST(BestQualityResize, LaterFramesCarryOnlyWhatMovesAndTheClipKeepsItsTimeAndLoop)
{
    const Animation clip = PhotographClip();
    const std::optional<Animation> half = ResizeWithBestQuality(clip, Width / 2, Height / 2, 90, {});
    ASSERT_TRUE(half.has_value());
    EXPECT_EQ(half->Width, Width / 2);
    EXPECT_EQ(half->Height, Height / 2);
    EXPECT_EQ(half->PlayingTime(), clip.PlayingTime());
    TGIFImage document;
    half->CopyToDocument(document);
    EXPECT_EQ(PlayCountOf(document), 3);
    // Frames reduced one by one each get colours of their own and so cover the whole screen; on
    // shared palettes the photograph stays put and only the square's path is drawn again.
    for (size_t i = 1; i < half->Frames.size(); ++i) {
        const AnimationFrame& frame = *half->Frames[i];
        EXPECT_LE(frame.Width * frame.Height, (Width / 2) * (Height / 2) / 8) << "frame " << i;
    }
}

TEST(BestQualityResize, ScreensShowingTheBackgroundAreLeftToTheOtherReductions)
{
    std::unique_ptr<TGIFImage> document = anim::MakeDocument(4, 2);
    anim::AddFrame(*document, {0, 0, 4, 2, "01230123", 1, 0, 10});
    EXPECT_FALSE(ResizeWithBestQuality(Animation::FromDocument(*document), 2, 1, 90, {}).has_value());
}
