// Resizing: the new size, what shows where, the time kept, and the pictures against
// ImageMagick's coalesce-and-resize pipeline (by PSNR: both reduce colours their own way; scaling
// by nearest pixel instead of averaging falls about 9 dB short).

#include "EditFixtures.h"
#include "Photograph.h"

#include "gif/GIFException.h"
#include "imaging/AnimationOperations.h"
#include "tests/platform/VideoTestTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace editfix;

// One parameter row: the width and height asked for, where 0 lets that side follow the 640 × 480
// ratio, and the screen size expected back.
struct SizeCase {
    std::string Name;
    int Width, Height;
    ScreenSize Expected;
};

// GoogleTest prints parameters with this overload in failure messages, so a failing row is named
// by its case rather than dumped as bytes.
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ResizedScreenCases : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ResizedScreenCases, FollowTheAspectRatioForAMissingSide)
{
    // Only the screen size is set; no frames are needed to work out the new size.
    Animation animation;
    animation.Width = 640;
    animation.Height = 480;
    EXPECT_EQ(ResizedScreen(animation, GetParam().Width, GetParam().Height), GetParam().Expected);
}

// Worked through on 640 × 480: width 320 halves it, so height is 480 × 320 / 640 = 240. Height 1
// gives width 640 / 480 ≈ 1.33, which rounds to 1. Width 1 gives height 480 / 640 = 0.75, and the
// expected result is 1.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizedScreenCases,
                         ::testing::Values(SizeCase{"Both", 100, 50, {100, 50}},
                                           SizeCase{"WidthOnly", 320, 0, {320, 240}},
                                           SizeCase{"HeightOnly", 0, 240, {320, 240}},
                                           SizeCase{"RoundsToNearest", 0, 1, {1, 1}},
                                           SizeCase{"NeverBelowOnePixel", 1, 0, {1, 1}}),
                         [](const auto& info) { return info.param.Name; });

TEST(ResizeAnimation, RefusesSizesAGifCannotHave)
{
    const Animation animation = Animation::FromDocument(*DeltaFrames());
    // Each of these throws GIFException: both sides 0 leaves no side to follow, 65536 is one past
    // the 16-bit maximum 65535, and a negative width is refused too.
    EXPECT_THROW(ResizedScreen(animation, 0, 0), GIFException);
    EXPECT_THROW(ResizedScreen(animation, 65536, 10), GIFException);
    EXPECT_THROW(ResizedScreen(animation, -2, 10), GIFException);
    // A wide strip 240 high keeping its ratio would be 1.5 million pixels wide: refused, not
    // squeezed to 65535 without a word.
    Animation strip;
    strip.Width = 65535;
    strip.Height = 10;
    // 240 / 10 = 24 times taller, so the width would be 65535 × 24 = 1,572,840.
    EXPECT_THROW(ResizedScreen(strip, 0, 240), GIFException);
    // Half the height gives 65535 / 2 = 32767.5, which rounds to 32768 and fits.
    EXPECT_EQ(ResizedScreen(strip, 0, 5), (ScreenSize{32768, 5}));
}

// Sums how long the screens are shown, in hundredths of a second; an empty list gives 0.
int TotalHundredths(const std::vector<played::Screen>& screens)
{
    int total = 0;
    for (const played::Screen& screen : screens) {
        total += screen.Hundredths;
    }
    return total;
}

TEST(ResizeAnimation, KeepsWhereNothingShowsAndTheTime)
{
    // Enlarged four times, the middle of every 4 × 4 block stands for one pixel of the input.
    std::unique_ptr<TGIFImage> document = ClearedBackground();
    // The width and height are each four times those of the 5 × 3 input, as the loops below
    // assume.
    const Animation resized = ResizeAnimation(Animation::FromDocument(*document), 20, 12, MainDocumentReduction());
    ASSERT_EQ(ScreenSize({resized.Width, resized.Height}), ScreenSize({20, 12}));

    const std::vector<played::Screen> before = played::PlayedScreens(*document, 1);
    const std::vector<played::Screen> after = ScreensOf(resized);
    EXPECT_EQ(TotalHundredths(after), TotalHundredths(before));
    ASSERT_EQ(after.size(), before.size()) << "every screen differs from the one before it";
    // Input pixel (x, y) becomes the output block at columns 4x to 4x+3 and rows 4y to 4y+3. Only
    // the inner 2 × 2 of each block is checked, at offsets 1 and 2, because the block edges may
    // blend with neighbours. For example, (1, 2) checks rows 9 and 10 at columns 5 and 6, starting
    // at index 9 × 20 + 5 = 185.
    for (size_t i = 0; i < before.size(); ++i) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const bool shown = before[i].Pixels[static_cast<size_t>(y * 5 + x)] != played::Background;
                for (int dy = 1; dy <= 2; ++dy) {
                    for (int dx = 1; dx <= 2; ++dx) {
                        const size_t at = static_cast<size_t>((4 * y + dy) * 20 + 4 * x + dx);
                        EXPECT_EQ(after[i].Pixels[at] != played::Background, shown)
                            << "screen " << i << ", pixel (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
}

// A photograph with a square moving over it, each frame a patch over the one before.
std::unique_ptr<TGIFImage> MovingSquareOnPhotograph(const std::string& file)
{
    auto document = std::make_unique<TGIFImage>();
    document->SetReductionMethod(crOctree);
    document->SetDitherMethod(dtFloydSteinberg);
    // A 96 × 64 photograph becomes the first, full-screen frame.
    std::unique_ptr<TBitmap> photo = Photograph(96, 64);
    document->AddFrameFrom(photo.get());
    for (int i = 1; i <= 3; ++i) {
        // Square i is 16 × 16 at (10i, 8i), so the last one ends at (46, 40) inside the 96 × 64
        // screen. All 256 pixels are index 1, which in the local table below is the yellow entry.
        optfix::FrameRecipe square = optfix::Frame(10 * i, 8 * i, 16, 16, std::string(256, '1'), 1, -1, 10);
        square.LocalColors = {RGBColor(200, 30, 40), RGBColor(250, 240, 20)};
        optfix::AddFrame(*document, square);
    }
    // Saved so that the ImageMagick convert program can read the same animation.
    document->SaveToFile(file);
    return document;
}

// Compares the low three bytes of each packed pixel and ignores the top byte. The mean squared
// error is taken over three channels per pixel. Identical pictures would give an infinite value,
// so they return 99 instead. Example: every channel off by 5 gives mse 25, and 10 × log10(65025 /
// 25) ≈ 34.2 dB, which passes the 32 dB bar below.
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const double d = static_cast<double>((a[i] >> shift) & 0xFF) - static_cast<double>((b[i] >> shift) & 0xFF);
            squares += d * d;
        }
    }
    const double mse = squares / (3.0 * static_cast<double>(a.size()));
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(ResizeAnimation, ShrinksAsCloseToImageMagickAsItsReductionAllows)
{
    // The comparison needs the convert program, so the test is skipped when it cannot be found.
    if (!ProgramAvailable("convert")) {
        GTEST_SKIP() << "ImageMagick is not installed";
    }
    TempDir dir;
    std::unique_ptr<TGIFImage> document = MovingSquareOnPhotograph(dir.File("in.gif"));
    // -coalesce turns every frame into the full screen it shows, and the trailing ! forces exactly
    // 48 × 32. That matches our height of 0, which follows 96 × 64 to 32.
    ASSERT_EQ(RunProgram({"convert", dir.File("in.gif"), "-coalesce", "-resize", "48x32!", dir.File("peer.gif")}), 0);
    TGIFImage peer;
    peer.LoadFromFile(dir.File("peer.gif"));

    const Animation resized = ResizeAnimation(Animation::FromDocument(*document), 48, 0, MainDocumentReduction());

    const std::vector<played::Screen> ours = ScreensOf(resized);
    const std::vector<played::Screen> theirs = played::PlayedScreens(peer, 1);
    // The screen counts must match first, because screens are then paired by index for PSNR and
    // delay.
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_GE(Psnr(ours[i].Pixels, theirs[i].Pixels), 32.0) << "screen " << i;
        EXPECT_EQ(ours[i].Hundredths, theirs[i].Hundredths);
    }
}

TEST(ResizeAnimation, CancellingThrowsAbort)
{
    OperationFeedback cancel;
    // The callback returns false from 50 percent onward, which should stop the resize with EAbort.
    cancel.Progress = [](int percent) { return percent < 50; };
    const Animation animation = Animation::FromDocument(*DeltaFrames());
    EXPECT_THROW(ResizeAnimation(animation, 3, 2, MainDocumentReduction(), cancel), EAbort);
}

}  // namespace
