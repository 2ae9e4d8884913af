#include "AnimationBuilder.h"

#include "gif/GIFException.h"
#include "imaging/FrameFacts.h"
#include "imaging/TGIFPainter.h"
#include "imaging/TPlaybackSchedule.h"
#include "platform/Clock.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TThread.h"
#include "platform/TThreadList.h"
#include "tests/support/ServeUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace anim;

namespace {

struct Event {
    std::string what;
    int frame;
    int64_t time;  // by the fake clock
    bool onMainThread;
};

// Time that moves only when the painter waits, or when a test's event handler takes time as a
// busy main thread would. Each wait may end `late()` milliseconds after the time asked for, as
// waits do on a loaded machine.
class FakeClock : public TClock {
public:
    int64_t now = 5000;
    std::function<int64_t()> late = [] { return 0; };

    int64_t Now() override { return now; }
    void Sleep(int milliseconds) override
    {
        if (milliseconds > 0) {
            now += milliseconds + late();
        }
    }
    bool WaitFor(TEvent&, int64_t milliseconds) override
    {
        now += milliseconds + late();
        return false;
    }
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
                events.push_back(Event{what, painter->ActiveFrame(), clock.now, IsMainThread()});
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

    // Plays on the calling thread by the fake clock, start to end.
    void PlayByTheFakeClock()
    {
        TGIFPainter* painter = doc->CreatePainter(&slot, &target.Canvas(), poPlayFrames | poRepeat, Rect(0, 0, 2, 1));
        ASSERT_NE(painter, nullptr);
        painter->SetClock(clock);
        painter->StartPainting();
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

    // When each frame was shown, by the fake clock.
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
    FakeClock clock;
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

namespace {

struct ShownForCase {
    const char* name;
    int stored;  // hundredths
    int speed;   // percent
    int64_t milliseconds;
};

class FrameShownFor : public Playback, public ::testing::WithParamInterface<ShownForCase> {};

} // namespace

TEST_P(FrameShownFor, TenMillisecondsPerHundredth)
{
    const ShownForCase& c = GetParam();
    doc->SetPlaybackSpeed(c.speed);
    AddFrames(2, c.stored);
    PlayByTheFakeClock();
    const std::vector<int64_t> shows = ShowTimes();
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[1] - shows[0], c.milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameShownFor,
                         ::testing::Values(ShownForCase{"no_delay_a_tenth_of_a_second", 0, 100, 100},
                                           ShownForCase{"one_hundredth_as_browsers_show_it", 1, 100, 100},
                                           ShownForCase{"two_hundredths_as_stored", 2, 100, 20},
                                           ShownForCase{"four_hundredths", 4, 100, 40},
                                           ShownForCase{"half_speed_twice_as_long", 4, 50, 80},
                                           ShownForCase{"odd_speed_rounds", 3, 7, 429}),
                         [](const ::testing::TestParamInfo<ShownForCase>& info) { return std::string(info.param.name); });

namespace {

// A machine under load: waits that end up to `lateBy` milliseconds late, and a main thread that
// takes `paint` milliseconds for each frame.
struct LoadCase {
    const char* name;
    int lateBy;
    int paint;
};

class PlayingTime : public Playback, public ::testing::WithParamInterface<LoadCase> {};

} // namespace

// 160 frames at 25 frames a second play for 6.4 seconds, as in a browser: time lost to late waits
// and slow painting is made up by the waits after.
TEST_P(PlayingTime, IsTheSumOfTheDelays)
{
    const LoadCase& c = GetParam();
    std::minstd_rand random(7);
    clock.late = [&] { return static_cast<int64_t>(random() % (c.lateBy + 1)); };
    AddFrames(160, 4);
    AddLoop(*frames[0], 2);
    doc->OnFrameShow = [&](TGIFPainter* painter) {
        events.push_back(Event{"show", painter->ActiveFrame(), clock.now, true});
        clock.now += c.paint;
    };
    PlayByTheFakeClock();
    const std::vector<int64_t> shows = ShowTimes();
    ASSERT_EQ(shows.size(), 320u);
    const int64_t pass = shows[160] - shows[0];
    EXPECT_GE(pass, 6400 - 128);
    EXPECT_LE(pass, 6400 + 128);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayingTime,
                         ::testing::Values(LoadCase{"idle", 0, 0}, LoadCase{"late_waits", 15, 0},
                                           LoadCase{"slow_painting", 0, 25}, LoadCase{"late_and_slow", 15, 20}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// A main thread that was busy for two seconds does not make the play rush through the frames it
// missed: it goes on from there at its own pace.
TEST_F(Playback, AfterAStallThePlayGoesOnAtItsPace)
{
    AddFrames(30, 4);
    doc->OnFrameShow = [&](TGIFPainter* painter) {
        events.push_back(Event{"show", painter->ActiveFrame(), clock.now, true});
        if (painter->ActiveFrame() == 10) {
            clock.now += 2000;
        }
    };
    PlayByTheFakeClock();
    const std::vector<int64_t> shows = ShowTimes();
    ASSERT_EQ(shows.size(), 30u);
    EXPECT_EQ(shows[11] - shows[10], 2000);
    for (size_t i = 12; i < shows.size(); ++i) {
        EXPECT_EQ(shows[i] - shows[i - 1], 40) << "frame " << i;
    }
}

namespace {

// A play handed over at frame 2 of four frames of 4 hundredths, in its second pass through a
// loop count of `loops`, with frame 3 due 70 ms later.
struct ResumeCase {
    const char* name;
    int loops;
    int pass;
    std::vector<int> shown;
};

class ResumedPlay : public Playback, public ::testing::WithParamInterface<ResumeCase> {};

} // namespace

// The handed-over frame shows at once over the screen handed over (through its transparent
// pixel), the next one when it was due, the later ones after their delays; the passes count on.
TEST_P(ResumedPlay, GoesOnFromTheFrameHandedOver)
{
    const ResumeCase& c = GetParam();
    for (const char* pixels : {"11", "22", "03", "11"}) {
        const int transparent = std::string(pixels) == "03" ? 0 : -1;
        frames.push_back(AddFrame(*doc, {0, 0, 2, 1, pixels, 1, transparent, 4}));
    }
    AddLoop(*frames[0], c.loops);
    TBitmap underlay;
    underlay.SetPixelFormat(TPixelFormat::pf24bit);
    underlay.SetSize(2, 1);
    underlay.Canvas().Brush.Color = clWhite;
    underlay.Canvas().FillRect(Rect(0, 0, 2, 1));
    std::vector<TColor> firstShown;
    doc->OnFrameShown = [&](TGIFPainter*) {
        if (firstShown.empty()) {
            firstShown = {target.PixelColor(0, 0), target.PixelColor(1, 0)};
        }
    };
    TGIFPainter* painter = doc->CreatePainter(&slot, &target.Canvas(), poPlayFrames | poRepeat | poUseTransparency,
                                              Rect(0, 0, 2, 1));
    ASSERT_NE(painter, nullptr);
    painter->SetClock(clock);
    painter->ResumeFrom(TPlaybackPosition{2, c.pass, clock.now + 70}, underlay.Canvas());

    painter->StartPainting();

    EXPECT_EQ(firstShown, (std::vector<TColor>{clWhite, Blue}));
    EXPECT_EQ(Shown(), c.shown);
    // The frame on screen keeps the time it was handed over with; then each has its 40 ms.
    std::vector<int64_t> gaps;
    const std::vector<int64_t> shows = ShowTimes();
    for (size_t i = 1; i < shows.size(); ++i) {
        gaps.push_back(shows[i] - shows[i - 1]);
    }
    std::vector<int64_t> expected(c.shown.size() - 1, 40);
    expected.front() = 70;
    EXPECT_EQ(gaps, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResumedPlay,
    ::testing::Values(ResumeCase{"the_pass_under_way_is_the_last", 2, 2, {2, 3}},
                      ResumeCase{"a_pass_left_starts_at_the_first_frame", 3, 2, {2, 3, 0, 1, 2, 3}},
                      ResumeCase{"a_loop_count_below_the_passes_played_ends_this_pass", 2, 5, {2, 3}}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

namespace {

struct DelayCase {
    const char* name;
    int stored;    // -1: no graphic control extension
    int expected;  // hundredths
};

class PainterFrameDelay : public ::testing::TestWithParam<DelayCase> {};

} // namespace

TEST_P(PainterFrameDelay, DelaysBelowTwoShowAsBrowsersShowThem)
{
    auto doc = MakeDocument(1, 1);
    TGIFSubImage* frame = GetParam().stored < 0 ? AddFrame(*doc, {0, 0, 1, 1, "1"})
                                                : AddFrame(*doc, {0, 0, 1, 1, "1", 1, -1, GetParam().stored});
    EXPECT_EQ(PlayedDelay(*frame), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PainterFrameDelay,
                         ::testing::Values(DelayCase{"none", -1, 10}, DelayCase{"zero", 0, 10}, DelayCase{"one", 1, 10},
                                           DelayCase{"two", 2, 2}, DelayCase{"three", 3, 3},
                                           DelayCase{"long", 65535, 65535}),
                         [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

namespace {

struct ScheduleCase {
    const char* name;
    std::vector<int64_t> wakeUps;   // when the painter looks at the clock before each frame
    std::vector<int64_t> expected;  // what it is told to wait then
};

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

} // namespace

// Frames of 4 hundredths from a play started at 1000.
TEST_P(Schedule, WaitsForAbsoluteDeadlines)
{
    TPlaybackSchedule schedule(100);
    schedule.Start(1000);
    std::vector<int64_t> waits;
    for (int64_t now : GetParam().wakeUps) {
        schedule.Advance(4);
        waits.push_back(schedule.WaitFrom(now));
    }
    EXPECT_EQ(waits, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    ::testing::Values(ScheduleCase{"on_time", {1000, 1040, 1080}, {40, 40, 40}},
                      ScheduleCase{"early", {1010, 1050}, {30, 30}},
                      // A frame shown late shortens the next wait rather than postponing them all.
                      ScheduleCase{"late_is_made_up", {1000, 1065, 1080}, {40, 15, 40}},
                      ScheduleCase{"late_twice_running", {1060, 1100, 1110}, {0, 0, 10}},
                      // Further behind than a quarter second: the play goes on from there.
                      ScheduleCase{"far_behind_starts_over", {1000, 1400, 1400}, {40, 0, 40}},
                      ScheduleCase{"just_within_reach", {1000, 1330, 1330}, {40, 0, 0}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return std::string(info.param.name); });

namespace {

struct DurationCase {
    const char* name;
    int hundredths;
    int speed;
    int64_t milliseconds;
};

class DelayMilliseconds : public ::testing::TestWithParam<DurationCase> {};

} // namespace

TEST_P(DelayMilliseconds, TenPerHundredthAtTheSpeed)
{
    const DurationCase& c = GetParam();
    EXPECT_EQ(TPlaybackSchedule::DelayMilliseconds(c.hundredths, c.speed), c.milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayMilliseconds,
                         ::testing::Values(DurationCase{"plain", 4, 100, 40}, DurationCase{"double_speed", 5, 200, 25},
                                           DurationCase{"odd_speed_rounds", 1, 7, 143},
                                           DurationCase{"longest_at_slowest", 65535, 1, 65535000},
                                           DurationCase{"no_speed_waits_ten_seconds", 5, 0, 10000},
                                           DurationCase{"negative_speed_waits_ten_seconds", 5, -100, 10000}),
                         [](const ::testing::TestParamInfo<DurationCase>& info) { return std::string(info.param.name); });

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
