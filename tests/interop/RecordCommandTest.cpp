// flipvane-cli record on an X server started by the test: the GIF it writes is read by giflib
// with the size of the region and the length of the recording.

#include "GiflibPeer.h"
#include "tests/cli/CliProcess.h"
#include "tests/platform/X11TestScreen.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int TotalDelay(const PeerImage& image)
{
    int total = 0;
    for (const PeerFrame& frame : image.Frames) {
        total += frame.Delay;
    }
    return total;
}

// The colour of a pixel of the first frame, which shows the whole screen.
uint32_t FirstFrameColour(const PeerImage& image, int x, int y)
{
    const PeerFrame& frame = image.Frames.at(0);
    const std::vector<uint8_t>& table = frame.LocalColors.empty() ? image.GlobalColors : frame.LocalColors;
    const size_t index = frame.Pixels.at(size_t(y - frame.Top) * frame.Width + (x - frame.Left));
    return uint32_t(table.at(index * 3)) << 16 | uint32_t(table.at(index * 3 + 1)) << 8 | table.at(index * 3 + 2);
}

class RecordCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(screen_.Display().empty()) << screen_.Error();
        environment_.insert("DISPLAY", Q(screen_.Display()));
        environment_.remove("WAYLAND_DISPLAY");
        environment_.remove("XDG_SESSION_TYPE");
        environment_.insert("XDG_CACHE_HOME", Q(folder_.File("cache")));
        screen_.Fill(0, 0, kScreenWidth, kScreenHeight, 0x203040);
    }

    // Starts the command without waiting for it.
    void Start(QProcess& process, const QStringList& args)
    {
        const char* path = std::getenv("FLIPVANE_CLI");
        process.setProcessEnvironment(environment_);
        process.start(QString::fromLocal8Bit(path != nullptr ? path : FLIPVANE_CLI_PATH), args);
        ASSERT_TRUE(process.waitForStarted());
    }

    // The spool files the recordings left.
    size_t SpoolFiles() const
    {
        std::error_code error;
        size_t count = 0;
        for (std::filesystem::recursive_directory_iterator it(folder_.File("cache"), error), end; !error && it != end;
             it.increment(error)) {
            count += it->is_regular_file() ? 1 : 0;
        }
        return count;
    }

    X11TestScreen screen_{kScreenWidth, kScreenHeight};
    TempDir folder_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
};

TEST_F(RecordCommandTest, ARecordingOfTwoSecondsIsAGifOfTheRegionThatLastsTwoSeconds)
{
    const std::string out = folder_.File("out.gif");
    QProcess process;
    Start(process, {"record", "--region", "20,30,100,60", "--fps", "10", "--duration", "2", "--no-pointer", Q(out)});
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    screen_.Fill(20, 30, 50, 60, 0xF0E0D0);
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const PeerImage image = GiflibDecode(ReadFile(out));
    ASSERT_EQ(image.Error, "");
    EXPECT_EQ(image.Width, 100);
    EXPECT_EQ(image.Height, 60);
    ASSERT_GE(image.Frames.size(), 2u);
    EXPECT_EQ(FirstFrameColour(image, 0, 0), 0x203040u);
    EXPECT_EQ(FirstFrameColour(image, 99, 59), 0x203040u);
    // Two seconds within one frame time (a tenth at 10 a second).
    EXPECT_NEAR(TotalDelay(image), 200, 10);
    // A screen that stays still makes no frames: one for each paint (and one at most for a
    // picture taken while the paint was going on).
    EXPECT_LE(image.Frames.size(), 3u);
    EXPECT_EQ(SpoolFiles(), 0u);
}

TEST_F(RecordCommandTest, InterruptingTheRecordingWritesWhatWasRecorded)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::string out = folder_.File("interrupted-" + std::to_string(signal) + ".gif");
        QProcess process;
        Start(process, {"record", "--region", "0,0,64,48", "--fps", "10", Q(out)});
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(120000));
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << signal;
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const PeerImage image = GiflibDecode(ReadFile(out));
        ASSERT_EQ(image.Error, "");
        EXPECT_EQ(image.Width, 64);
        // About a second: from the first picture to the signal (the program's start comes before).
        EXPECT_GE(TotalDelay(image), 20);
        EXPECT_LE(TotalDelay(image), 110);
    }
}

// A file system of a few kilobytes at path: a tmpfs where mounting is allowed; otherwise false.
bool MountTinyDisk(const std::string& path)
{
    std::filesystem::create_directories(path);
    return mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
}

size_t FilesUnder(const std::string& folder)
{
    std::error_code error;
    size_t count = 0;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        count += it->is_regular_file() ? 1 : 0;
    }
    return count;
}

TEST_F(RecordCommandTest, ADiskThatFillsWhileRecordingLeavesNoOutputAndNoSpool)
{
    const std::string out = folder_.File("out.gif");
    QProcess process;
    // A limit on the size of the files the program writes: the disk looks roomy before the
    // recording starts and fills while it goes on.
    process.setChildProcessModifier([] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // A memory limit of 1 MB keeps only a little of the recording in memory; noise that no
    // compression shrinks fills the disk within a few pictures.
    Start(process, {"--memory-limit", "1", "record", "--region", "0,0,160,120", "--fps", "20", "--duration", "5", Q(out)});
    // Painted until the program gives up (or its five seconds are over, which fails below).
    for (uint32_t seed = 1; !process.waitForFinished(30) && seed < 400; ++seed) {
        screen_.Noise(0, 0, 160, 120, seed);
    }
    const std::string errors = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 1) << errors;
    EXPECT_NE(errors.find("spool file"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(FilesUnder(folder_.File("cache")), 0u);
}

TEST_F(RecordCommandTest, ADiskWithoutRoomForAMinuteIsRefusedBeforeRecording)
{
    const std::string disk = folder_.File("disk");
    if (!MountTinyDisk(disk)) {
        GTEST_SKIP() << "mounting a small disk needs the right to mount";
    }
    environment_.insert("XDG_CACHE_HOME", Q(disk + "/cache"));
    QProcess process;
    Start(process, {"record", "--region", "0,0,160,120", "--duration", "5", Q(disk + "/out.gif")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string errors = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 1) << errors;
    EXPECT_NE(errors.find("not enough free space to record"), std::string::npos) << errors;
    EXPECT_EQ(FilesUnder(disk), 0u);
    umount(disk.c_str());
}

TEST_F(RecordCommandTest, ASizeLimitIsMetOrTheRecordingFailsWithoutOutput)
{
    // Noise that no palette or coder shrinks much.
    screen_.Noise(0, 0, 100, 60, 7);
    const struct {
        const char* Limit;
        int ExitCode;
    } cases[] = {{"10M", 0}, {"1K", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit);
        const std::string out = folder_.File(std::string("limited-") + c.Limit + ".gif");
        QProcess process;
        Start(process, {"record", "--region", "0,0,100,60", "--duration", "0.5", "--max-size", c.Limit, Q(out)});
        ASSERT_TRUE(process.waitForFinished(120000));
        const std::string errors = process.readAllStandardError().toStdString();
        ASSERT_EQ(process.exitCode(), c.ExitCode) << errors;
        if (c.ExitCode == 0) {
            const PeerImage image = GiflibDecode(ReadFile(out));
            EXPECT_EQ(image.Error, "");
            EXPECT_EQ(image.Width, 100);
        } else {
            EXPECT_NE(errors.find("Cannot fit under 1.0 KB"), std::string::npos) << errors;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

TEST_F(RecordCommandTest, WrongCommandLinesAreUsageErrorsAndAMissingDisplayAFailure)
{
    const std::string out = folder_.File("never.gif");
    const std::vector<QStringList> usage = {
        {"record"},
        {"record", "--region", "1,2,3", Q(out)},
        {"record", "--region", "0,0,0,5", Q(out)},
        {"record", "--window", "zz", Q(out)},
        {"record", "--fps", "0", Q(out)},
        {"record", "--fps", "51", Q(out)},
        {"record", "--duration", "-1", Q(out)},
        {"record", "--region", "0,0,5,5", "--monitor", "0", Q(out)},
        {"record", Q(folder_.File("out.png"))},
    };
    for (const QStringList& args : usage) {
        EXPECT_EQ(RunCli(args).ExitCode, 2) << args.join(' ').toStdString();
    }
    CliStart noDisplay;
    noDisplay.Environment = environment_;
    noDisplay.Environment.remove("DISPLAY");
    const CliRun run = RunCli({"record", "--duration", "1", Q(out)}, noDisplay);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("DISPLAY"), std::string::npos) << run.Err;
    CliStart offScreen;
    offScreen.Environment = environment_;
    const CliRun outside = RunCli({"record", "--region", "300,0,100,10", "--duration", "1", Q(out)}, offScreen);
    EXPECT_EQ(outside.ExitCode, 1);
    EXPECT_NE(outside.Err.find("not within the screen"), std::string::npos) << outside.Err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
