// Reordering and dropping frames: what plays is the input's screens in the new order, each for
// its time, in every pass; frames that still show their screen are taken over as they are.

#include "EditFixtures.h"

#include "gif/GIFException.h"
#include "imaging/AnimationOperations.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace editfix;
using Screens = std::vector<played::Screen>;

// Apply is the operation under test.
struct OrderOperation {
    std::string Name;
    std::function<Animation(const Animation&)> Apply;
    // The screens of one pass of the result, from the screens of one pass of the input.
    std::function<Screens(const Screens&)> Expected;
};

void PrintTo(const OrderOperation& c, std::ostream* out)
{
    *out << c.Name;
}

// One pass played backwards, with each screen keeping its own time.
Screens Reversed(const Screens& screens)
{
    return Screens(screens.rbegin(), screens.rend());
}

// Keeps the even-indexed screens and adds each odd one's time to the screen kept before it. With
// times 10, 20 and 30 this gives 30 and 30. Index 0 is always kept first, so back() has a screen
// to add to.
Screens EveryOther(const Screens& screens)
{
    Screens kept;
    for (size_t i = 0; i < screens.size(); ++i) {
        if (i % 2 == 0) {
            kept.push_back(screens[i]);
        } else {
            kept.back().Hundredths += screens[i].Hundredths;
        }
    }
    return kept;
}

const std::vector<OrderOperation>& AllOrderOperations()
{
    static const std::vector<OrderOperation> all = {
        {"Reverse", [](const Animation& a) { return ReverseFrames(a); }, Reversed},
        {"ReverseFirstAndThird", [](const Animation& a) { return ReverseFrames(a, {2, 0}); },
         [](const Screens& s) {
             Screens swapped = s;
             std::swap(swapped[0], swapped[2]);
             return swapped;
         }},
        {"Yoyo", [](const Animation& a) { return YoyoFrames(a); },
         [](const Screens& s) {
             Screens there = s;
             there.insert(there.end(), s.rbegin() + 1, s.rend() - 1);
             return there;
         }},
        {"TrimToSecondAndThird", [](const Animation& a) { return TrimFrames(a, 1, 2); },
         [](const Screens& s) { return Screens(s.begin() + 1, s.begin() + 3); }},
        {"KeepEverySecond", [](const Animation& a) { return KeepEveryNthFrame(a, 2); }, EveryOther},
        {"RemoveDuplicates", [](const Animation& a) { return RemoveDuplicateFrames(a); }, Joined},
    };
    return all;
}

using Case = std::tuple<Fixture, OrderOperation>;

class OrderOperations : public ::testing::TestWithParam<Case> {};

// Takes one pass of the input's played screens, rearranges it as expected, and doubles it with
// TwoPasses. A result that plays correctly only once therefore fails.
TEST_P(OrderOperations, PlayTheInputsScreensInTheirNewOrder)
{
    const auto& [fixture, operation] = GetParam();
    std::unique_ptr<TGIFImage> document = fixture.Make();
    const Animation result = operation.Apply(Animation::FromDocument(*document));

    const Screens expected = TwoPasses(operation.Expected(played::PlayedScreens(*document, 1)));
    EXPECT_EQ(played::CompareTimelines(expected, TimelineOf(result), result.Width), "");
}

// Every fixture runs with every order operation, and each test is named by both.
INSTANTIATE_TEST_SUITE_P(Fixtures, OrderOperations,
                         ::testing::Combine(::testing::ValuesIn(DependentFixtures()),
                                            ::testing::ValuesIn(AllOrderOperations())),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::get<0>(info.param).Name + "_" + std::get<1>(info.param).Name;
                         });

// Three full-screen frames of 10, 20 and 30 hundredths. Only the first carries the looping
// extension.
std::unique_ptr<TGIFImage> WholeScreens()
{
    return Document(3, 2, {Black, White, Red},
                    {Frame(0, 0, 3, 2, "000111", 1, -1, 10).Looping(), Frame(0, 0, 3, 2, "111222", 1, -1, 20),
                     Frame(0, 0, 3, 2, "222000", 1, -1, 30)});
}

// Full-screen frames need no redrawing when moved. Reversing swaps the pixels of frames 0 and 2,
// takes over frame 1 itself, and adds no bytes.
TEST(ReorderedAnimation, FramesThatShowTheirScreenOnTheirOwnAreTakenOver)
{
    const Animation source = Animation::FromDocument(*WholeScreens());
    const Animation reversed = ReverseFrames(source);

    ASSERT_EQ(reversed.Frames.size(), 3u);
    EXPECT_EQ(reversed.Frames[0]->Pixels, source.Frames[2]->Pixels);
    EXPECT_EQ(reversed.Frames[1], source.Frames[1]);
    EXPECT_EQ(reversed.Frames[2]->Pixels, source.Frames[0]->Pixels);
    EXPECT_EQ(reversed.HeadExtensions, source.HeadExtensions) << "the looping block stays in front";
    EXPECT_EQ(AddedBytes(source, reversed), 0u);
}

// The test expects 40 from delays of 10, 20 and 0, so the frame with no delay counts as 10
// hundredths here.
TEST(ReorderedAnimation, DuplicatesMergeWithTheirTimeAdded)
{
    // The second frame repeats the first; the third paints a pixel in the colour it already has.
    const Animation source = Animation::FromDocument(*Document(
        3, 1, {Black, White},
        {Frame(0, 0, 3, 1, "010", 1, -1, 10), Frame(0, 0, 3, 1, "010", 1, -1, 20), Frame(1, 0, 1, 1, "1", 1, -1, 0),
         Frame(0, 0, 1, 1, "1", 1, -1, 5)}));
    const Animation merged = RemoveDuplicateFrames(source);

    ASSERT_EQ(merged.Frames.size(), 2u);
    EXPECT_EQ(merged.Frames[0]->StoredDelay(), 40);
    EXPECT_EQ(merged.Frames[0]->Pixels, source.Frames[0]->Pixels);
    // The last frame changes pixel 0, so it is taken over as it is.
    EXPECT_EQ(merged.Frames[1], source.Frames[3]);
}

TEST(ReorderedAnimation, KeepingEveryNthAddsTheTimeOfTheDroppedFrames)
{
    const Animation source = Animation::FromDocument(*WholeScreens());
    // The frames keep 10 + 20 and 30 hundredths.
    const Animation kept = KeepEveryNthFrame(source, 2);

    ASSERT_EQ(kept.Frames.size(), 2u);
    EXPECT_EQ(kept.Frames[0]->StoredDelay(), 30);
    EXPECT_EQ(kept.Frames[1]->StoredDelay(), 30);
}

// Three frames of the longest delay merge into 196605 hundredths: more than one delay holds (a
// 16-bit or int sum of more such frames wrapped around), so the screen stays for three frames.
TEST(ReorderedAnimation, AMergedTimeBeyondTheLongestDelayIsSplitAcrossFrames)
{
    const Animation source = Animation::FromDocument(*Document(
        3, 1, {Black, White},
        {Frame(0, 0, 3, 1, "010", 1, -1, 65535), Frame(0, 0, 3, 1, "010", 1, -1, 65535), Frame(0, 0, 3, 1, "010", 1, -1, 65535),
         Frame(0, 0, 1, 1, "1", 1, -1, 5)}));
    // Both ways merge the three equal screens. KeepEveryNthFrame(3) keeps frame 0 with all three
    // delays, and frame 3 with its 5.
    for (const Animation& merged : {RemoveDuplicateFrames(source), KeepEveryNthFrame(source, 3)}) {
        ASSERT_EQ(merged.Frames.size(), 4u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(merged.Frames[static_cast<size_t>(i)]->StoredDelay(), 65535) << i;
        }
        EXPECT_EQ(merged.PlayingTime(), 3 * 65535 + 5);
    }
}

TEST(ReorderedAnimation, FramesWithoutAnImageStayAtTheEnd)
{
    // A frame appended without an image.
    std::unique_ptr<TGIFImage> document = WholeScreens();
    auto* closing = new TGIFSubImage(document.get());
    document->FrameList().AppendItem(closing);
    const Animation source = Animation::FromDocument(*document);

    const Animation reversed = ReverseFrames(source);

    ASSERT_EQ(reversed.Frames.size(), 4u);
    // Reversing leaves the frame without an image last and unchanged.
    EXPECT_EQ(reversed.Frames[3], source.Frames[3]);
}

TEST(ReorderedAnimation, OnAnEmptyScreenFramesMoveAsTheyAre)
{
    // A file may declare a screen of 0 x 0 pixels; viewers that widen it to the frames show them.
    Animation source = Animation::FromDocument(*WholeScreens());
    source.Width = 0;
    source.Height = 0;

    EXPECT_EQ(RemoveDuplicateFrames(source).Frames, source.Frames) << "no frame merges away";
    const Animation reversed = ReverseFrames(source);
    ASSERT_EQ(reversed.Frames.size(), 3u);
    EXPECT_EQ(reversed.Frames[0]->Pixels, source.Frames[2]->Pixels);
    EXPECT_EQ(reversed.Frames[2]->Pixels, source.Frames[0]->Pixels);
}

// A progress callback that returns false cancels the operation, which ends with EAbort instead of
// a result.
TEST(ReorderedAnimation, CancellingThrowsAbort)
{
    const Animation source = Animation::FromDocument(*DeltaFrames());
    OperationFeedback cancel;
    cancel.Progress = [](int) { return false; };
    EXPECT_THROW(ReverseFrames(source, {}, cancel), EAbort);
}

// Refused with GIFException: a trim whose start is after its end, a trim at frames 4 and 5, a
// reversal that names frame 9, and keeping every 0th frame.
TEST(ReorderedAnimation, RefuseFramesThatDoNotExist)
{
    const Animation source = Animation::FromDocument(*DeltaFrames());
    EXPECT_THROW(TrimFrames(source, 2, 1), GIFException);
    EXPECT_THROW(TrimFrames(source, 4, 5), GIFException);
    EXPECT_THROW(ReverseFrames(source, {0, 9}), GIFException);
    EXPECT_THROW(KeepEveryNthFrame(source, 0), GIFException);
}

}  // namespace
