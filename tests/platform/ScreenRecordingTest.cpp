// Recording the screen of an X server started by the test, on which the test paints known
// pictures and moves the pointer.

#include "platform/Exceptions.h"
#include "platform/RecordingSpool.h"
#include "platform/ScreenCapture.h"
#include "platform/ScreenRecorder.h"
#include "tests/platform/X11TestScreen.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;

// The test's server is the display of the code under test for the test's length.
class ScreenRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(screen_.Display().empty()) << screen_.Error();
        const char* display = std::getenv("DISPLAY");
        savedDisplay_ = display != nullptr ? display : "";
        hadDisplay_ = display != nullptr;
        setenv("DISPLAY", screen_.Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_SESSION_TYPE");
        screen_.Fill(0, 0, kScreenWidth, kScreenHeight, 0x000000);
    }
    void TearDown() override
    {
        if (hadDisplay_) {
            setenv("DISPLAY", savedDisplay_.c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }

    X11TestScreen screen_{kScreenWidth, kScreenHeight};
    std::string savedDisplay_;
    bool hadDisplay_ = false;
};

uint32_t PixelAt(const TScreenPicture& picture, int x, int y)
{
    const uint8_t* p = &picture.Rgb[(size_t(y) * picture.Width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The picture of a region where the screen shows `inside` in the rectangle and `outside` around it.
void ExpectPainted(const TScreenPicture& picture, int left, int top, int right, int bottom, uint32_t inside, uint32_t outside)
{
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x) {
            const bool in = x >= left && x < right && y >= top && y < bottom;
            ASSERT_EQ(PixelAt(picture, x, y), in ? inside : outside) << "at " << x << "," << y;
        }
    }
}

TEST_F(ScreenRecordingTest, ARegionGivesExactlyItsPixelsAndAStillScreenNoPicture)
{
    screen_.Fill(40, 30, 20, 10, 0x12AB34);
    auto source = OpenScreenSource(TCaptureTarget::Region(30, 25, 50, 40), TPointerDrawing::Left);
    ASSERT_EQ(source->Width(), 50);
    ASSERT_EQ(source->Height(), 40);
    TScreenPicture picture;
    ASSERT_TRUE(source->Grab(picture));
    ASSERT_EQ(picture.Rgb.size(), 50u * 40 * 3);
    ExpectPainted(picture, 10, 5, 30, 15, 0x12AB34, 0x000000);

    EXPECT_FALSE(source->Grab(picture));
    // Drawing outside the region changes nothing in it.
    screen_.Fill(200, 200, 10, 10, 0xFFFFFF);
    EXPECT_FALSE(source->Grab(picture));
    screen_.Fill(30, 25, 5, 5, 0xFEDCBA);
    ASSERT_TRUE(source->Grab(picture));
    EXPECT_EQ(PixelAt(picture, 0, 0), 0xFEDCBAu);
    EXPECT_EQ(PixelAt(picture, 10, 5), 0x12AB34u);
    // Drawing the same again changes no pixel: no new picture.
    screen_.Fill(30, 25, 5, 5, 0xFEDCBA);
    EXPECT_FALSE(source->Grab(picture));
}

TEST_F(ScreenRecordingTest, AWindowAndAMonitorGiveTheirAreas)
{
    const uint32_t window = screen_.OpenWindow(100, 60, 70, 50, 0x5060A0);
    screen_.Fill(0, 0, kScreenWidth, 10, 0x00FF00);
    auto ofWindow = OpenScreenSource(TCaptureTarget::OfWindow(window), TPointerDrawing::Left);
    TScreenPicture picture;
    ASSERT_TRUE(ofWindow->Grab(picture));
    ASSERT_EQ(picture.Width, 70);
    ASSERT_EQ(picture.Height, 50);
    ExpectPainted(picture, 0, 0, 70, 50, 0x5060A0, 0);

    auto monitor = OpenScreenSource(TCaptureTarget::OfMonitor(0), TPointerDrawing::Left);
    ASSERT_TRUE(monitor->Grab(picture));
    ASSERT_EQ(picture.Width, kScreenWidth);
    ASSERT_EQ(picture.Height, kScreenHeight);
    EXPECT_EQ(PixelAt(picture, 5, 5), 0x00FF00u);
    EXPECT_EQ(PixelAt(picture, 120, 80), 0x5060A0u);
}

TEST_F(ScreenRecordingTest, TargetsNotOnTheScreenAreRefusedWithTheReason)
{
    const struct {
        TCaptureTarget Target;
        const char* Reason;
    } cases[] = {
        {TCaptureTarget::Region(300, 200, 50, 50), "is not within the screen of 320x240"},
        {TCaptureTarget::Region(0, 0, 0, 10), "is not within the screen"},
        {TCaptureTarget::OfWindow(0x7FFFFF), "no window 0x7fffff"},
        {TCaptureTarget::OfMonitor(3), "no monitor 3"},
    };
    for (const auto& c : cases) {
        try {
            OpenScreenSource(c.Target, TPointerDrawing::Drawn);
            ADD_FAILURE() << c.Reason;
        } catch (const EPlatformError& e) {
            EXPECT_NE(e.Message().find(c.Reason), std::string::npos) << e.Message();
        }
    }
}

TEST_F(ScreenRecordingTest, NoDisplayAndWaylandSessionsAreExplained)
{
    unsetenv("DISPLAY");
    EXPECT_THROW(OpenScreenSource(TCaptureTarget::OfMonitor(0), TPointerDrawing::Left), EPlatformError);
    setenv("DISPLAY", ":9999", 1);
    EXPECT_THROW(OpenScreenSource(TCaptureTarget::OfMonitor(0), TPointerDrawing::Left), EPlatformError);
    EXPECT_FALSE(DesktopPicksScreenSource());
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_TRUE(DesktopPicksScreenSource());
    // A session bus where no portal can answer, whatever the machine running the test has.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus != nullptr ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/flipvane-test-bus", 1);
    try {
        OpenScreenSource(TCaptureTarget::OfMonitor(0), TPointerDrawing::Left);
        ADD_FAILURE();
    } catch (const EPlatformError& e) {
        EXPECT_NE(e.Message().find("needs xdg-desktop-portal"), std::string::npos) << e.Message();
    }
    if (bus != nullptr) {
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    unsetenv("WAYLAND_DISPLAY");
}

// The pictures with and without the pointer differ, and only within a cursor's reach of x, y.
void ExpectPointerAt(const TScreenPicture& drawn, const TScreenPicture& bare, int x, int y)
{
    constexpr int kCursorReach = 32;
    int differing = 0;
    for (int row = 0; row < drawn.Height; ++row) {
        for (int column = 0; column < drawn.Width; ++column) {
            if (PixelAt(drawn, column, row) != PixelAt(bare, column, row)) {
                ++differing;
                ASSERT_LT(std::abs(column - x), kCursorReach) << column << "," << row;
                ASSERT_LT(std::abs(row - y), kCursorReach) << column << "," << row;
            }
        }
    }
    EXPECT_GT(differing, 0) << "no pointer near " << x << "," << y;
}

TEST_F(ScreenRecordingTest, ThePointerIsDrawnWhereItIsAndOnlyThere)
{
    screen_.MovePointer(60, 50);
    auto withPointer = OpenScreenSource(TCaptureTarget::Region(0, 0, 160, 120), TPointerDrawing::Drawn);
    auto without = OpenScreenSource(TCaptureTarget::Region(0, 0, 160, 120), TPointerDrawing::Left);
    TScreenPicture drawn;
    TScreenPicture bare;
    ASSERT_TRUE(withPointer->Grab(drawn));
    ASSERT_TRUE(without->Grab(bare));
    ExpectPointerAt(drawn, bare, 60, 50);
    ExpectPainted(bare, 0, 0, 0, 0, 0, 0);

    // Moving the pointer alone is a change of the picture with the pointer, not of the other.
    screen_.MovePointer(100, 90);
    ASSERT_TRUE(withPointer->Grab(drawn));
    EXPECT_FALSE(without->Grab(bare));
    ExpectPointerAt(drawn, bare, 100, 90);
}

TEST_F(ScreenRecordingTest, TheRecorderKeepsEachPaintedPictureWithItsTimeAndStillPeriodsAsTimesOnly)
{
    TempDir folder;
    TRecordingSpool spool(folder.Path(), 0);
    constexpr double kRate = 20;
    TScreenRecorder recorder(OpenScreenSource(TCaptureTarget::Region(0, 0, 64, 48), TPointerDrawing::Left), spool, kRate);
    const uint32_t colours[] = {0x102030, 0xA0B0C0, 0x00FF7F};
    using Clock = std::chrono::steady_clock;
    const Clock::time_point beforeStart = Clock::now();
    recorder.Start();
    for (const uint32_t colour : colours) {
        screen_.Fill(0, 0, 64, 48, colour);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    recorder.Pause();
    screen_.Fill(0, 0, 64, 48, 0xFFFFFF);  // not recorded
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    screen_.Fill(0, 0, 64, 48, colours[2]);
    recorder.Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    recorder.Stop();
    const int64_t wall = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - beforeStart).count();
    ASSERT_FALSE(recorder.Failed()) << recorder.Error();

    const std::vector<TRecordingSpool::TEntry> entries = spool.Entries();
    TRecordingSpool::TReader reader(spool);
    std::vector<uint32_t> shown;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Changed) {
            const TScreenPicture& picture = reader.PictureAt(int64_t(i));
            ExpectPainted(picture, 0, 0, 64, 48, PixelAt(picture, 0, 0), 0);
            shown.push_back(PixelAt(picture, 0, 0));
        }
    }
    // The black screen the recording may have started on, then each colour once; the pause
    // left nothing.
    if (!shown.empty() && shown.front() == 0) {
        shown.erase(shown.begin());
    }
    ASSERT_EQ(shown, std::vector<uint32_t>(std::begin(colours), std::end(colours)));
    // Times are checked only for order and against the sleeps, which are lower bounds, so that a
    // loaded machine taking pictures late does not fail the test.
    // Still periods are there as pictures of their own times, several a second.
    EXPECT_GT(entries.size(), 2 * shown.size());
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_GT(entries[i].Time, entries[i - 1].Time);
    }
    // The length is the time recorded: the wall clock less the pause.
    EXPECT_LE(recorder.Length(), wall);
    EXPECT_GE(recorder.Length(), 1400000);
    EXPECT_LE(entries.back().Time, recorder.Length());
}

}  // namespace
