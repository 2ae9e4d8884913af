// Recording on a Wayland desktop through its portal: a session bus and a PipeWire server of the
// test's own, and a test portal on that bus whose "screen" is a PipeWire stream of known
// pictures. What the recorder asks the portal for, the pictures it gets (exactly, in every byte
// order, cut to a region) and what it says when there is no portal or the user cancels.

#include "platform/CroppedScreenSource.h"
#include "platform/Exceptions.h"
#include "platform/PortalScreenCast.h"
#include "platform/RecordingSpool.h"
#include "platform/ScreenCapture.h"
#include "platform/ScreenRecorder.h"
#include "tests/platform/wayland/TestPictures.h"
#include "tests/platform/wayland/TestProcess.h"
#include "tests/platform/wayland/WaylandTestSession.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kScreenWidth = 64;
constexpr int kScreenHeight = 48;

// How long a picture the portal was told to show may take to arrive: it comes within one of the
// portal's 20 ms periods; this only stops a broken test from waiting for ever.
constexpr auto kArrivalWait = std::chrono::seconds(30);
constexpr auto kGrabStep = std::chrono::milliseconds(5);

class WaylandCaptureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session_ = new WaylandTestSession; }
    static void TearDownTestSuite()
    {
        delete session_;
        session_ = nullptr;
    }

    void SetUp() override
    {
        if (!session_->Missing().empty()) {
            GTEST_SKIP() << session_->Missing();
        }
        ASSERT_TRUE(session_->Error().empty()) << session_->Error();
        environment_ = std::make_unique<SessionEnvironment>(session_->Environment());
    }
    void TearDown() override
    {
        portal_.reset();
        environment_.reset();
    }

    // Starts the test portal with these options; it is on the bus when this returns.
    void StartPortal(const std::vector<std::string>& options)
    {
        std::vector<std::string> command = {FAKE_SCREENCAST_PORTAL, "--width", std::to_string(kScreenWidth), "--height",
                                            std::to_string(kScreenHeight)};
        command.insert(command.end(), options.begin(), options.end());
        portal_ = std::make_unique<TestProcess>(command, session_->Environment());
        ASSERT_TRUE(portal_->Error().empty()) << portal_->Error();
        ASSERT_EQ(portal_->ReadLine(), "ready");
    }

    static WaylandTestSession* session_;
    std::unique_ptr<SessionEnvironment> environment_;
    std::unique_ptr<TestProcess> portal_;
};

WaylandTestSession* WaylandCaptureTest::session_ = nullptr;

uint32_t PixelAt(const TScreenPicture& picture, int x, int y)
{
    const uint8_t* p = &picture.Rgb[(size_t(y) * picture.Width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The picture is test picture `shown` from left, top on, pixel for pixel.
void ExpectTestPicture(const TScreenPicture& picture, int shown, int left, int top, int width, int height)
{
    ASSERT_EQ(picture.Width, width);
    ASSERT_EQ(picture.Height, height);
    ASSERT_EQ(picture.Rgb.size(), size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(PixelAt(picture, x, y), TestPixel(shown, x + left, y + top)) << "at " << x << "," << y;
        }
    }
}

// Grabs until a picture comes.
bool GrabNext(TScreenSource& source, TScreenPicture& picture)
{
    const auto deadline = std::chrono::steady_clock::now() + kArrivalWait;
    while (!source.Grab(picture)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kGrabStep);
    }
    return true;
}

std::string OpeningError(const TCaptureTarget& target)
{
    try {
        OpenScreenSource(target, TPointerDrawing::Left);
    } catch (const EPlatformError& e) {
        return e.Message();
    }
    return "(no error)";
}

TEST_F(WaylandCaptureTest, ARegionOfTheSharedMonitorArrivesExactlyAndOnlyItsChangesAreNew)
{
    StartPortal({"--format", "BGRx"});
    constexpr int kLeft = 16;
    constexpr int kTop = 8;
    constexpr int kWidth = 30;
    constexpr int kHeight = 24;
    auto source = OpenScreenSource(TCaptureTarget::Region(kLeft, kTop, kWidth, kHeight), TPointerDrawing::Drawn);
    // A monitor, with the pointer in its pictures.
    EXPECT_EQ(portal_->ReadLine(), "selected types=1 cursor_mode=2");
    ASSERT_EQ(source->Width(), kWidth);
    ASSERT_EQ(source->Height(), kHeight);

    TScreenPicture picture;
    ASSERT_TRUE(source->Grab(picture));
    ExpectTestPicture(picture, 0, kLeft, kTop, kWidth, kHeight);
    // The screen keeps sending the same picture: nothing new.
    EXPECT_FALSE(source->Grab(picture));

    // A change outside the region is no new picture; the next one inside it is.
    portal_->WriteLine("show 1");
    portal_->WriteLine("show 2");
    ASSERT_TRUE(GrabNext(*source, picture));
    ExpectTestPicture(picture, 2, kLeft, kTop, kWidth, kHeight);
    EXPECT_FALSE(source->Grab(picture));

    // Done recording: the session is closed, so the desktop stops casting.
    source.reset();
    EXPECT_EQ(portal_->ReadLine(), "closed");
}

// The editor's way: the user picks a monitor in the desktop's dialog, then draws the region on
// its first picture.
TEST_F(WaylandCaptureTest, ARegionDrawnOnTheFirstPictureOfTheMonitorIsRecorded)
{
    EXPECT_TRUE(DesktopPicksScreenSource());
    StartPortal({"--format", "BGRx"});
    auto monitor = OpenScreenSource(TCaptureTarget::OfMonitor(0), TPointerDrawing::Left);
    TScreenPicture first;
    ASSERT_TRUE(monitor->Grab(first));
    auto region = CropScreenSource(std::move(monitor), first, 16, 8, 30, 24);
    TScreenPicture picture;
    ASSERT_TRUE(region->Grab(picture));
    ExpectTestPicture(picture, 0, 16, 8, 30, 24);
    portal_->WriteLine("show 1");
    portal_->WriteLine("show 2");
    ASSERT_TRUE(GrabNext(*region, picture));
    ExpectTestPicture(picture, 2, 16, 8, 30, 24);
}

TEST_F(WaylandCaptureTest, EveryPixelFormatAndKindOfSourceGivesTheWholePictureExactly)
{
    const struct {
        const char* Format;
        TCaptureTarget Target;
        TPointerDrawing Pointer;
        const char* Selection;
    } cases[] = {
        {"BGRx", TCaptureTarget::OfMonitor(0), TPointerDrawing::Left, "selected types=1 cursor_mode=1"},
        {"RGBx", TCaptureTarget::OfWindow(0), TPointerDrawing::Drawn, "selected types=2 cursor_mode=2"},
        {"xBGR", TCaptureTarget::OfWindow(0), TPointerDrawing::Left, "selected types=2 cursor_mode=1"},
        {"BGRA", TCaptureTarget::OfMonitor(0), TPointerDrawing::Drawn, "selected types=1 cursor_mode=2"},
        {"RGB", TCaptureTarget::OfMonitor(0), TPointerDrawing::Left, "selected types=1 cursor_mode=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        StartPortal({"--format", c.Format});
        auto source = OpenScreenSource(c.Target, c.Pointer);
        EXPECT_EQ(portal_->ReadLine(), c.Selection);
        TScreenPicture picture;
        ASSERT_TRUE(source->Grab(picture));
        ExpectTestPicture(picture, 0, 0, 0, kScreenWidth, kScreenHeight);
        source.reset();
        EXPECT_EQ(portal_->ReadLine(), "closed");
        portal_.reset();
    }
}

TEST_F(WaylandCaptureTest, AWindowInsideALargerBufferGivesTheWindowOnly)
{
    StartPortal({"--format", "BGRx", "--crop", "5,7,33,21"});
    auto source = OpenScreenSource(TCaptureTarget::OfWindow(0), TPointerDrawing::Left);
    EXPECT_EQ(portal_->ReadLine(), "selected types=2 cursor_mode=1");
    TScreenPicture picture;
    ASSERT_TRUE(source->Grab(picture));
    ExpectTestPicture(picture, 0, 5, 7, 33, 21);
}

TEST_F(WaylandCaptureTest, TheRecorderTakesThePicturesAndStopsCleanly)
{
    StartPortal({"--format", "BGRx"});
    TempDir folder;
    TRecordingSpool spool(folder.Path(), 0);
    constexpr double kRate = 25;
    TScreenRecorder recorder(OpenScreenSource(TCaptureTarget::Region(16, 8, 30, 24), TPointerDrawing::Left), spool, kRate);
    // The recorder takes pictures on its own thread; the test waits for it to have kept each
    // picture before showing the next, whatever the machine's load.
    const auto waitForChanges = [&](int64_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kArrivalWait;
        while (spool.ChangedCount() < count && std::chrono::steady_clock::now() < deadline && !recorder.Failed()) {
            std::this_thread::sleep_for(kGrabStep);
        }
    };
    recorder.Start();
    waitForChanges(1);
    portal_->WriteLine("show 2");
    waitForChanges(2);
    recorder.Stop();
    ASSERT_FALSE(recorder.Failed()) << recorder.Error();
    ASSERT_EQ(spool.ChangedCount(), 2);

    const std::vector<TRecordingSpool::TEntry> entries = spool.Entries();
    TRecordingSpool::TReader reader(spool);
    int shown = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Changed) {
            ExpectTestPicture(reader.PictureAt(int64_t(i)), shown, 16, 8, 30, 24);
            shown = 2;
        }
    }
}

// The command line has no Qt application: the portal's answers reach it all the same.
TEST_F(WaylandCaptureTest, TheCommandLineRecordsARegionThroughThePortal)
{
    StartPortal({"--format", "BGRx"});
    TempDir folder;
    const std::string out = folder.File("recorded.gif");
    const std::string command = std::string(std::getenv("FLIPVANE_CLI")) +
                                " record --region 16,8,30,24 --duration 0.5 --no-pointer " + out + " 2>" +
                                folder.File("errors.txt");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(portal_->ReadLine(), "selected types=1 cursor_mode=1");
    EXPECT_EQ(portal_->ReadLine(), "closed");
    // The GIF's logical screen is the region's size (16-bit little-endian fields after "GIF89a").
    std::ifstream gif(out, std::ios::binary);
    unsigned char header[10] = {};
    ASSERT_TRUE(gif.read(reinterpret_cast<char*>(header), sizeof header));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 6), "GIF89a");
    EXPECT_EQ(header[6] | header[7] << 8, 30);
    EXPECT_EQ(header[8] | header[9] << 8, 24);
}

TEST_F(WaylandCaptureTest, ARegionBeyondTheSharedPictureIsRefusedWithTheReason)
{
    StartPortal({"--format", "BGRx"});
    EXPECT_EQ(OpeningError(TCaptureTarget::Region(40, 30, 30, 20)),
              "The region 40,30,30,20 is not within the shared picture of 64x48 pixels");
    EXPECT_EQ(portal_->ReadLine(), "selected types=1 cursor_mode=1");
    // Nothing is left casting.
    EXPECT_EQ(portal_->ReadLine(), "closed");
}

TEST_F(WaylandCaptureTest, ACancelledDialogAndAMissingPortalAreExplained)
{
    // No portal on the bus, then no bus at all.
    EXPECT_EQ(OpeningError(TCaptureTarget::OfMonitor(0)), kNoWaylandPortalMessage);
    TempDir empty;
    {
        SessionEnvironment noBus({"DBUS_SESSION_BUS_ADDRESS=unix:path=" + empty.File("bus"), "XDG_RUNTIME_DIR=" + empty.Path()});
        EXPECT_EQ(OpeningError(TCaptureTarget::OfMonitor(0)), kNoWaylandPortalMessage);
    }
    {
        SessionEnvironment unset({"XDG_RUNTIME_DIR=" + empty.Path()});
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_EQ(OpeningError(TCaptureTarget::OfMonitor(0)), kNoWaylandPortalMessage);
    }

    StartPortal({"--format", "BGRx", "--cancel"});
    EXPECT_EQ(OpeningError(TCaptureTarget::OfMonitor(0)), "The screen recording was cancelled in the desktop's sharing dialog");
    EXPECT_EQ(portal_->ReadLine(), "selected types=1 cursor_mode=1");
    EXPECT_EQ(portal_->ReadLine(), "closed");

    StartPortal({"--format", "BGRx", "--vanish"});
    EXPECT_EQ(OpeningError(TCaptureTarget::OfMonitor(0)), "The desktop portal went away before it started the screen recording");
}

TEST_F(WaylandCaptureTest, ThePortalEndingTheCastEndsTheRecordingWithTheReason)
{
    StartPortal({"--format", "BGRx"});
    auto source = OpenScreenSource(TCaptureTarget::OfMonitor(0), TPointerDrawing::Left);
    TScreenPicture picture;
    ASSERT_TRUE(source->Grab(picture));
    portal_->Stop();
    const auto deadline = std::chrono::steady_clock::now() + kArrivalWait;
    try {
        while (std::chrono::steady_clock::now() < deadline) {
            EXPECT_FALSE(source->Grab(picture));
            std::this_thread::sleep_for(kGrabStep);
        }
        ADD_FAILURE() << "the recording went on without its stream";
    } catch (const EPlatformError& e) {
        EXPECT_EQ(e.Message(), "The desktop stopped the screen recording");
    }
}

// The editor opens a source from its window's thread, which keeps handling its events while the
// desktop's dialog is open (here the dialog is done only when an event of that thread says so);
// a recording thread of its own has no events to handle.
TEST_F(WaylandCaptureTest, OpensFromAThreadWithAQtEventLoopAndFromOneWithout)
{
    StartPortal({"--format", "RGBx", "--hold"});
    {
        int argc = 1;
        char name[] = "wayland_capture_tests";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        QTimer::singleShot(0, [this] { portal_->WriteLine("answer"); });
        // Should the events not be handled, the dialog is done anyway, later, and the test fails
        // instead of waiting for ever.
        std::mutex mutex;
        std::condition_variable done;
        bool opened = false;
        bool rescued = false;
        std::thread rescue([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!done.wait_for(lock, kArrivalWait, [&] { return opened; })) {
                rescued = true;
                portal_->WriteLine("answer");
            }
        });
        auto source = OpenScreenSource(TCaptureTarget::OfMonitor(0), TPointerDrawing::Left);
        {
            std::lock_guard<std::mutex> lock(mutex);
            opened = true;
        }
        done.notify_all();
        rescue.join();
        EXPECT_FALSE(rescued);
        TScreenPicture picture;
        ASSERT_TRUE(source->Grab(picture));
        ExpectTestPicture(picture, 0, 0, 0, kScreenWidth, kScreenHeight);
    }
    std::unique_ptr<TScreenSource> opened;
    std::thread opening([&opened] { opened = OpenScreenSource(TCaptureTarget::OfMonitor(0), TPointerDrawing::Left); });
    portal_->WriteLine("answer");
    opening.join();
    TScreenPicture picture;
    ASSERT_TRUE(opened->Grab(picture));
    ExpectTestPicture(picture, 0, 0, 0, kScreenWidth, kScreenHeight);
}

}  // namespace
