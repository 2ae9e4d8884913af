#include "AnimationBuilder.h"

#include "gif/GIFException.h"
#include "imaging/FrameFacts.h"
#include "imaging/TGIFPainter.h"
#include "platform/Clock.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TThread.h"
#include "platform/TThreadList.h"
#include "tests/support/ServeUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace anim;

namespace {

struct Event {
    std::string what;
    int frame;
    int64_t time;
    bool onMainThread;
};

// A document with three frames whose events are recorded.
class Playback : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = MakeDocument(2, 1);
        target.SetPixelFormat(TPixelFormat::pf24bit);
        target.SetSize(2, 1);
        const auto record = [this](const char* what) {
            return [this, what](TGIFPainter* painter) {
                events.push_back(Event{what, painter->ActiveFrame(), GetTickCount(), IsMainThread()});
            };
        };
        doc->OnPlayStart = record("start");
        doc->OnFrameShow = record("show");
        doc->OnFrameShown = record("shown");
        doc->OnPlayRepeat = record("repeat");
        doc->OnPlayEnd = record("end");
    }

    void AddFrames(int count, int delay)
    {
        for (int i = 0; i < count; ++i) {
            frames.push_back(AddFrame(*doc, {0, 0, 2, 1, std::string(2, static_cast<char>('0' + i % 4)), 1, -1, delay}));
        }
    }

    TGIFPainter* Start(TPlaybackOptions options = DefaultPlaybackOptions & ~poDitherDisplay)
    {
        TGIFPainter* painter = doc->CreatePainter(&slot, &target.Canvas(), options, Rect(0, 0, 2, 1));
        EXPECT_NE(painter, nullptr);
        if (painter != nullptr) {
            painter->StartPainting();
        }
        return painter;
    }

    // The painter clears the slot from its own thread, under the painter list's lock.
    bool Gone()
    {
        TThreadList<TGIFPainter*>::Guard painters(doc->PainterList());
        return slot == nullptr && painters->empty();
    }

    // The frames shown, in order.
    std::vector<int> Shown() const
    {
        std::vector<int> shown;
        for (const Event& e : events) {
            if (e.what == "show") {
                shown.push_back(e.frame);
            }
        }
        return shown;
    }

    // When each frame was shown, in milliseconds of the tick count.
    std::vector<int64_t> ShowTimes() const
    {
        std::vector<int64_t> times;
        for (const Event& e : events) {
            if (e.what == "show") {
                times.push_back(e.time);
            }
        }
        return times;
    }

    std::unique_ptr<TGIFImage> doc;
    std::vector<TGIFSubImage*> frames;
    TBitmap target;
    TGIFPainter* slot = nullptr;
    std::vector<Event> events;
};

} // namespace

TEST_F(Playback, FiresItsEventsInOrderOnTheMainThread)
{
    AddFrames(3, 3);
    Start();
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    std::vector<std::string> sequence;
    for (const Event& e : events) {
        sequence.push_back(e.what + std::to_string(e.frame));
        EXPECT_TRUE(e.onMainThread) << e.what;
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{"start0", "show0", "shown0", "show1", "shown1", "show2", "shown2",
                                                  "end-1"}));
    // The last frame shown stays on the target.
    EXPECT_EQ(target.PixelColor(0, 0), Green);
}

TEST_F(Playback, WaitsTwelveMillisecondsPerHundredth)
{
    AddFrames(3, 5);  // 60 ms between frames
    Start();
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    const std::vector<int64_t> shows = ShowTimes();
    ASSERT_EQ(shows.size(), 3u);
    // Half of an overshoot is taken off the next wait, so allow for some shortening.
    EXPECT_GE(shows[1] - shows[0], 40);
    EXPECT_GE(shows[2] - shows[1], 30);
    EXPECT_LT(shows[2] - shows[0], 5000);
}

TEST_F(Playback, FrameWithoutDelayIsShownForATenthOfASecond)
{
    AddFrames(2, 0);
    Start();
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    const std::vector<int64_t> shows = ShowTimes();
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_GE(shows[1] - shows[0], 90);  // 10 hundredths at 12 ms
}

namespace {

struct DelayCase {
    const char* name;
    int stored;    // -1: no graphic control extension
    int expected;  // hundredths
};

class PainterFrameDelay : public ::testing::TestWithParam<DelayCase> {};

} // namespace

TEST_P(PainterFrameDelay, ShortDelaysAreRaised)
{
    auto doc = MakeDocument(1, 1);
    TGIFSubImage* frame = GetParam().stored < 0 ? AddFrame(*doc, {0, 0, 1, 1, "1"})
                                                : AddFrame(*doc, {0, 0, 1, 1, "1", 1, -1, GetParam().stored});
    EXPECT_EQ(PlayedDelay(*frame), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PainterFrameDelay,
                         ::testing::Values(DelayCase{"none", -1, 10}, DelayCase{"zero", 0, 10}, DelayCase{"one", 1, 3},
                                           DelayCase{"two", 2, 3}, DelayCase{"three", 3, 3},
                                           DelayCase{"long", 65535, 65535}),
                         [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

namespace {

struct WaitCase {
    const char* name;
    int hundredths;
    int64_t drift;
    int speed;
    std::optional<int> expected;  // milliseconds; none: the computation fails
};

class ScaledWait : public ::testing::TestWithParam<WaitCase> {};

} // namespace

TEST_P(ScaledWait, TwelveMillisecondsPerHundredthLessTheDrift)
{
    const WaitCase& c = GetParam();
    EXPECT_EQ(TGIFPainter::ScaledWait(c.hundredths, c.drift, c.speed), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledWait,
    ::testing::Values(WaitCase{"plain", 5, 0, 100, 60}, WaitCase{"drift_taken_off", 5, 20, 100, 40},
                      // A result of -1 is a wait cut short, not a failure: no twelve-second stall.
                      WaitCase{"minus_one_is_no_wait", 5, 61, 100, -1},
                      WaitCase{"drift_beyond_the_delay", 3, 500, 100, -464},
                      WaitCase{"half_speed_doubles", 3, 0, 50, 72}, WaitCase{"odd_speed_rounds", 1, 0, 7, 171},
                      WaitCase{"longest_delay", 65535, 0, 100, 786420}, WaitCase{"no_speed", 5, 0, 0, std::nullopt},
                      WaitCase{"slow_speed", 65535, 0, 1, 78642000},
                      WaitCase{"result_beyond_32_bits", 65535, -2000000000, 1, std::nullopt},
                      WaitCase{"overflowing_drift", 5, -(int64_t{1} << 40), 100, std::nullopt}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST_F(Playback, WithoutLoopExtensionPlaysOnce)
{
    AddFrames(3, 3);
    Start();
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
}

TEST_F(Playback, LoopCountPlaysThatManyPassesFromTheFrameWithTheExtension)
{
    AddFrames(4, 3);
    AddLoop(*frames[2], 3);
    Start();
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 2, 3, 2, 3}));
    int repeats = 0;
    for (const Event& e : events) {
        repeats += e.what == "repeat" ? 1 : 0;
    }
    EXPECT_EQ(repeats, 2);
}

TEST_F(Playback, WithoutRepeatOptionPlaysOnceDespiteTheLoopExtension)
{
    AddFrames(2, 3);
    AddLoop(*frames[0], 5);
    Start((DefaultPlaybackOptions & ~poDitherDisplay) & ~poRepeat);
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1}));
}

TEST_F(Playback, WithoutPlayFramesShowsOnlyTheFirstFrame)
{
    AddFrames(3, 3);
    Start((DefaultPlaybackOptions & ~poDitherDisplay) & ~poPlayFrames);
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    EXPECT_EQ(Shown(), (std::vector<int>{0}));
}

TEST_F(Playback, LoopCountZeroPlaysUntilStopped)
{
    AddFrames(2, 3);
    AddLoop(*frames[0], 0);
    TGIFPainter* painter = Start();
    ASSERT_TRUE(ServeUntil([&] { return Shown().size() >= 9; }));  // more than four passes
    EXPECT_FALSE(Gone());
    painter->StopPainting();
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
}

TEST_F(Playback, StopsPromptlyDuringALongDelay)
{
    AddFrames(2, 3000);  // 36 seconds between frames
    TGIFPainter* painter = Start();
    ASSERT_TRUE(ServeUntil([&] { return painter->FirstFramePainted(); }));
    const int64_t stop = GetTickCount();
    painter->StopPainting();
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    EXPECT_LT(GetTickCount() - stop, 10000);
    EXPECT_EQ(Shown(), (std::vector<int>{0}));
}

TEST_F(Playback, HandlerMayJumpToAnotherFrame)
{
    AddFrames(4, 3);
    doc->OnFrameShown = [](TGIFPainter* painter) {
        if (painter->ActiveFrame() == 0) {
            painter->SetActiveFrame(2);
        }
    };
    Start();
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 2, 3}));
}

TEST_F(Playback, PassStopsAtABlankFrame)
{
    AddFrames(2, 3);
    doc->FrameList().AppendItem(new TGIFSubImage(doc.get()));
    AddFrames(1, 3);
    Start();
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1}));
}

TEST_F(Playback, SuspendedPainterThatIsStoppedStillLeavesTheList)
{
    AddFrames(2, 3);
    TGIFPainter* painter = doc->CreatePainter(&slot, &target.Canvas(), DefaultPlaybackOptions, Rect(0, 0, 2, 1));
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(doc->PainterList().Count(), 1);
    painter->StopPainting();
    ASSERT_TRUE(ServeUntil([&] { return Gone(); }));
    EXPECT_TRUE(events.empty());
}

TEST_F(Playback, NoPainterForAnEmptyDocumentOrRectangle)
{
    TGIFPainter* stale = reinterpret_cast<TGIFPainter*>(&target);
    slot = stale;
    EXPECT_EQ(doc->CreatePainter(&slot, &target.Canvas(), DefaultPlaybackOptions, Rect(0, 0, 2, 1)), nullptr);
    EXPECT_EQ(slot, nullptr);
    AddFrames(2, 3);
    EXPECT_EQ(doc->CreatePainter(&slot, &target.Canvas(), DefaultPlaybackOptions, Rect(2, 0, 2, 1)), nullptr);
    EXPECT_EQ(doc->PainterList().Count(), 0);
}

TEST_F(Playback, FailureEndsThePlayAndReachesTheErrorHandler)
{
    // No colour table anywhere: rendering the first frame fails.
    doc = std::make_unique<TGIFImage>();
    doc->SetWidth(2);
    doc->SetHeight(1);
    AddFrame(*doc, {0, 0, 2, 1, "00", 1});
    AddFrame(*doc, {0, 0, 2, 1, "00", 1});
    std::string reported;
    SetThreadErrorHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const GIFException& e) {
            reported = e.Message();
        } catch (...) {
            reported = "another error";
        }
    });
    Start();
    ASSERT_TRUE(ServeUntil([&] { return Gone() && !reported.empty(); }));
    SetThreadErrorHandler(nullptr);
    EXPECT_EQ(reported, "No global or local color table defined");
}

TEST_F(Playback, DestroyingTheDocumentStopsItsPainters)
{
    AddFrames(3, 500);
    Start();
    ASSERT_TRUE(ServeUntil([&] { return !events.empty(); }));
    doc.reset();  // must wait for the painter, serving its requests meanwhile
    EXPECT_EQ(slot, nullptr);
}

TEST_F(Playback, PainterWithoutThreadPlaysOnTheCallingThread)
{
    AddFrames(2, 1);
    TGIFPainter* painter = doc->CreatePainter(&slot, &target.Canvas(), poPlayFrames | poUseTransparency, Rect(0, 0, 2, 1));
    ASSERT_NE(painter, nullptr);
    painter->StartPainting();  // returns when the play has ended; the painter is gone then
    EXPECT_TRUE(Gone());
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1}));
    EXPECT_EQ(target.PixelColor(1, 0), Red);
}
