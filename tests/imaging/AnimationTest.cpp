// The Animation value: it holds a document without loss, plays as the painter does, and states
// made from one another share what did not change.

#include "EditFixtures.h"
#include "tests/gif/GifTestHelpers.h"

#include "gif/TGIFImage.h"
#include "imaging/AnimationOperations.h"
#include "imaging/PlaybackScene.h"
#include "platform/Stream.h"
#include "tests/support/GifBytes.h"

#include <gtest/gtest.h>

namespace {

using namespace editfix;

// A 2 × 1 image of indices 1, 0 as LZW codes of 3 bits: clear, 1, 0, end.
const std::vector<std::pair<int, int>> TwoPixels = {{4, 3}, {1, 3}, {0, 3}, {5, 3}};

// Blocks where writers put them in the wild: a control block before a comment, an interlaced
// frame, a looping block in front of the second frame, a comment after the last image.
std::unique_ptr<TGIFImage> UnusualBlocks()
{
    return Reload(GifBytes()
                      .Header(2, 1, 0x80, 1, 49)
                      .Table(2)
                      .Control(5, 2, true, 0)
                      .Comment({"first"})
                      .Descriptor(0, 0, 2, 1, 0x40)
                      .Codes(2, TwoPixels)
                      .Loop(3)
                      .Comment({"second"})
                      .Control(7, 1)
                      .Descriptor(0, 0, 2, 1)
                      .Codes(2, TwoPixels)
                      .Comment({"closing"})
                      .Trailer());
}

struct RoundTripCase {
    std::string Name;
    std::unique_ptr<TGIFImage> (*Make)();
};

void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.Name;
}

class AnimationRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(AnimationRoundTrip, SavesTheSameBytesAsTheDocument)
{
    std::unique_ptr<TGIFImage> document = GetParam().Make();
    const std::vector<uint8_t> original = Save(*document);

    TGIFImage copy;
    Animation::FromDocument(*document).CopyToDocument(copy);

    EXPECT_EQ(Save(copy), original);
}

INSTANTIATE_TEST_SUITE_P(Documents, AnimationRoundTrip,
                         ::testing::Values(RoundTripCase{"DeltaFrames", &DeltaFrames},
                                           RoundTripCase{"ClearedBackground", &ClearedBackground},
                                           RoundTripCase{"LocalTables", &LocalTables},
                                           RoundTripCase{"UnusualBlocks", &UnusualBlocks}),
                         [](const auto& info) { return info.param.Name; });

TEST(Animation, KnowsWhereLaterPassesStartAndWherePlaybackStops)
{
    const Animation unusual = Animation::FromDocument(*UnusualBlocks());
    EXPECT_EQ(unusual.Frames.size(), 3u);
    EXPECT_EQ(unusual.PlayedFrameCount(), 2) << "the closing comment makes a frame without an image";
    EXPECT_EQ(unusual.LoopStartFrame(), 1);
    EXPECT_EQ(Animation::FromDocument(*DeltaFrames()).LoopStartFrame(), 0);
}

// The painter's rules against the tests' own compositor, on animations that use each of them.
class PlaybackSceneRules : public ::testing::TestWithParam<Fixture> {};

TEST_P(PlaybackSceneRules, ShowTheScreensAViewerSees)
{
    std::unique_ptr<TGIFImage> document = GetParam().Make();
    const Animation animation = Animation::FromDocument(*document);
    const std::vector<played::Screen> expected = played::PlayedScreens(*document, 1);

    PlaybackScene scene(animation.Width, animation.Height, animation.KeepsScene());
    ASSERT_EQ(expected.size(), animation.Frames.size());
    for (size_t i = 0; i < animation.Frames.size(); ++i) {
        const ScreenPixels& shown = scene.Show(*animation.Frames[i], animation.ColorsOf(*animation.Frames[i]));
        for (size_t p = 0; p < shown.size(); ++p) {
            // The tests' compositor keeps red in the low byte.
            const uint32_t argb = shown[p];
            const uint32_t abgr = argb == NothingShown
                                      ? played::Background
                                      : (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFF) | ((argb & 0xFF) << 16);
            ASSERT_EQ(abgr, expected[i].Pixels[p]) << "frame " << i << ", pixel " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PlaybackSceneRules, ::testing::ValuesIn(DependentFixtures()),
                         [](const auto& info) { return FixtureName(info.param); });

TEST(Animation, StatesShareWhatAnOperationLeavesAlone)
{
    const Animation source = Animation::FromDocument(*DeltaFrames());

    const Animation delayed = SetFrameDelay(source, 50, {1, 2});
    EXPECT_EQ(delayed.Frames[0], source.Frames[0]);
    EXPECT_EQ(delayed.Frames[3], source.Frames[3]);
    EXPECT_NE(delayed.Frames[1], source.Frames[1]);
    EXPECT_EQ(delayed.Frames[1]->Pixels, source.Frames[1]->Pixels) << "a new delay keeps the pixels";
    EXPECT_EQ(AddedBytes(source, delayed), 0u);

    size_t pixelBytes = 0;
    for (const FramePtr& frame : source.Frames) {
        pixelBytes += frame->Pixels->size();
    }
    EXPECT_EQ(AddedBytes(source, FlipAnimation(source, FlipDirection::Vertical)), pixelBytes);
}

// The editor turns its document into an animation and back around every operation, and keeps
// both in its undo history: neither way may copy the pixels of a frame.
TEST(Animation, DocumentAndAnimationShareTheirPixels)
{
    const auto document = DeltaFrames();
    const Animation animation = Animation::FromDocument(*document);
    TGIFImage copy;
    animation.CopyToDocument(copy);
    ASSERT_EQ(copy.FrameList().ItemCount(), document->FrameList().ItemCount());
    for (int i = 0; i < document->FrameList().ItemCount(); ++i) {
        EXPECT_EQ(animation.Frames[i]->Pixels, document->FrameList().FrameAt(i)->SharedPixels()) << "frame " << i;
        EXPECT_EQ(copy.FrameList().FrameAt(i)->SharedPixels(), animation.Frames[i]->Pixels) << "frame " << i;
    }
    copy.FrameList().FrameAt(0)->WritablePixelBuffer()[0] ^= 1;
    EXPECT_NE(copy.FrameList().FrameAt(0)->PixelAt(0, 0), document->FrameList().FrameAt(0)->PixelAt(0, 0))
        << "a write copies first";
}

// A frame whose buffer is shorter than its size says (its descriptor changed under it) becomes
// an animation frame of whole rows, which the operations and playback read to the end.
TEST(Animation, AFrameWithAShortBufferGetsZeroesForItsMissingPixels)
{
    const auto document = DeltaFrames();
    TGIFSubImage& last = *document->FrameList().FrameAt(3);
    last.ImageDescriptor().ImageWidth = 4;
    const Animation animation = Animation::FromDocument(*document);
    const std::vector<uint8_t> expected{2, 2, 2, 2, 0, 0, 0, 0};
    EXPECT_EQ(*animation.Frames[3]->Pixels, expected);
}

}  // namespace
