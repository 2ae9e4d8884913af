// flipvane-cli make with video files among its inputs: each picture of the video becomes a frame,
// as the editor's video import makes it, with the video's own delay.

#include "CliProcess.h"

#include "gif/GIFImage.h"
#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "platform/Color.h"
#include "platform/TBitmap.h"
#include "tests/platform/VideoTestTools.h"
#include "tests/support/TempDir.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Decoding videos takes longer than the other commands.
CliRun Make(const QStringList& args)
{
    CliStart start;
    start.TimeoutMs = 120000;
    return RunCli(QStringList{"make"} + args, start);
}

// A video of solid frames in the test colours, made by ffmpeg; "" when this ffmpeg cannot.
std::string MakeVideo(const TempDir& dir, const std::string& name, int width, int height, const std::string& rate,
                      int frames, const std::vector<std::string>& options)
{
    std::vector<TestColor> colors;
    for (int i = 0; i < frames; ++i) {
        colors.push_back(TestColors()[static_cast<size_t>(i) % TestColors().size()]);
    }
    const std::string raw = dir.File(name + ".rgb");
    WriteSolidFrames(raw, width, height, colors);
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                     "-s", std::to_string(width) + "x" + std::to_string(height), "-r", rate, "-i", raw};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir.File(name));
    return RunProgram(args) == 0 ? dir.File(name) : std::string();
}

const std::vector<std::string> kRawBgr = {"-c:v", "rawvideo", "-pix_fmt", "bgr24"};

void WriteBmp(const std::string& path, int width, int height, TColor color)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap.SetPixelColor(x, y, color);
        }
    }
    bitmap.SaveToFile(path);
}

TColor CentreColor(TGIFSubImage& frame)
{
    return frame.ActiveTable().ColorAt(frame.PixelAt(frame.FrameWidth() / 2, frame.FrameHeight() / 2));
}

TColor ColorOf(TestColor c) { return RGBColor(c.r, c.g, c.b); }

int LoopExtensionsOf(TGIFSubImage& frame)
{
    int found = 0;
    for (int i = 0; i < frame.ExtensionItems().ItemCount(); ++i) {
        found += dynamic_cast<TGIFAppExtNSLoop*>(frame.ExtensionItems().ExtensionAt(i)) != nullptr ? 1 : 0;
    }
    return found;
}

#define REQUIRE_FFMPEG()                                               \
    do {                                                               \
        if (!ProgramAvailable("ffmpeg")) {                             \
            GTEST_SKIP() << "the ffmpeg program is not installed";     \
        }                                                              \
    } while (false)

}  // namespace

TEST(CliMakeVideo, VideoFramesKeepTheirDelayAmongPictures)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    WriteBmp(dir.File("first.bmp"), 4, 4, clRed);
    const std::string avi = MakeVideo(dir, "clip.avi", 12, 6, "8", 3, kRawBgr);
    const std::string mkv = MakeVideo(dir, "clip.MKV", 6, 10, "25", 2, {"-c:v", "ffv1"});
    ASSERT_FALSE(avi.empty());
    ASSERT_FALSE(mkv.empty());

    const CliRun run = Make({"--delay", "30", "--loop", "2", Q(dir.File("out.gif")), Q(dir.File("first.bmp")), Q(avi), Q(mkv)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    TGIFImage image;
    image.LoadFromFile(dir.File("out.gif"));
    ASSERT_EQ(image.FrameList().ItemCount(), 6);
    EXPECT_EQ(image.Width(), 12);
    EXPECT_EQ(image.Height(), 10);
    // The picture takes --delay; 8 pictures a second start at 0, 12.5 and 25 hundredths (halves
    // rounding up) and end at 37.5, 25 a second last 4 each.
    const std::vector<int> delays = {30, 13, 12, 13, 4, 4};
    const std::vector<TColor> centres = {clRed, ColorOf(TestColors()[0]), ColorOf(TestColors()[1]),
                                         ColorOf(TestColors()[2]), ColorOf(TestColors()[0]), ColorOf(TestColors()[1])};
    int loops = 0;
    for (int i = 0; i < 6; ++i) {
        TGIFSubImage& frame = *image.FrameList().FrameAt(i);
        ASSERT_NE(frame.ControlExtension(), nullptr) << i;
        EXPECT_EQ(frame.ControlExtension()->DelayTime(), delays[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(CentreColor(frame), centres[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(frame.FrameLeft(), 0);
        EXPECT_EQ(frame.FrameTop(), 0);
        loops += LoopExtensionsOf(frame);
    }
    // The loop count of the command line, once, on the first frame; the video's own is dropped.
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(LoopExtensionsOf(*image.FrameList().FrameAt(0)), 1);
}

// 240 pictures a second once made frames of delay 0, which viewers stretch to a tenth of a
// second each; the pictures now share frames of at least 2 hundredths that last as long as the
// video, whatever --delay says.
TEST(CliMakeVideo, PicturesFasterThanViewersShowShareFramesInRealTime)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    const std::string mp4 = MakeVideo(dir, "fast.mp4", 16, 16, "240", 24, {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    if (mp4.empty()) {
        GTEST_SKIP() << "this ffmpeg cannot write H.264";
    }
    for (const char* reduction : {"best", "octree"}) {
        const CliRun run = Make({"--delay", "9", "--reduction", reduction, Q(dir.File("out.gif")), Q(mp4)});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        TGIFImage image;
        image.LoadFromFile(dir.File("out.gif"));
        ASSERT_GT(image.FrameList().ItemCount(), 0);
        int total = 0;
        for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
            const int delay = image.FrameList().FrameAt(i)->ControlExtension()->DelayTime();
            EXPECT_GE(delay, 2) << reduction << " frame " << i;
            total += delay;
        }
        EXPECT_EQ(total, 10) << reduction;
    }
}

TEST(CliMakeVideo, AVideoThatFailsNamesItsFileAndMessageAndWritesNothing)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    WriteBmp(dir.File("good.bmp"), 4, 4, clBlue);
    const std::string sound = dir.File("sound.avi");
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.2", "-c:a",
                          "pcm_s16le", sound}),
              0);
    // An earlier animation (make refuses to replace a file that is no GIF).
    const std::vector<uint8_t> old = {'G', 'I', 'F', '8', '9', 'a', 'o', 'l', 'd'};
    WriteFileBytes(dir.File("out.gif"), old);

    const CliRun run = Make({Q(dir.File("out.gif")), Q(dir.File("good.bmp")), Q(sound)});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("Can not load file \"" + sound + "\": Failed to open AVI stream"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFileBytes(dir.File("out.gif")), old);
}

// A 7 KB Matroska file: two full-HD pictures a minute apart in a stream that declares 1000
// frames a second, so 60001 frames of 2 MB each.
std::string SparseFullHdVideo(const TempDir& dir)
{
    const std::string video = dir.File("sparse.mkv");
    const int made = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "color=c=red:s=1920x1080:r=1000:d=0.002", "-vf", "setpts=N*60/TB", "-fps_mode",
                                 "passthrough", "-c:v", "libx264", "-preset", "ultrafast", video});
    return made == 0 ? video : std::string();
}

// A reduction that makes every frame before the animation is written holds them all: the import
// works out what that needs before decoding and refuses; OUT stays as it was.
TEST(CliMakeVideo, AVideoBeyondTheMemoryLimitIsRefusedBeforeDecoding)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    const std::string video = SparseFullHdVideo(dir);
    ASSERT_FALSE(video.empty());
    // An earlier animation (make refuses to replace a file that is no GIF).
    const std::vector<uint8_t> old = {'G', 'I', 'F', '8', '9', 'a', 'o', 'l', 'd'};
    WriteFileBytes(dir.File("out.gif"), old);

    const CliRun run = Make({"--reduction", "octree", Q(dir.File("out.gif")), Q(video)});

    EXPECT_EQ(run.ExitCode, 1);
    // Each frame's byte a pixel three times (the import's document, the animation, its saving),
    // and the pictures in decoding.
    EXPECT_NE(run.Err.find("Importing 60001 frames of 1920 x 1080 pixels needs 347.7 GiB of memory, more than the limit of"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(ReadFileBytes(dir.File("out.gif")), old);
}

// The best reduction writes a video's frames part by part as they are made: what it holds does not
// grow with the video's length, so the same video is made within the default limit, its two
// pictures a minute apart.
TEST(CliMakeVideo, TheBestReductionStreamsALongVideo)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    const std::string video = SparseFullHdVideo(dir);
    ASSERT_FALSE(video.empty());

    const CliRun run = Make({Q(dir.File("out.gif")), Q(video)});

    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TGIFImage image;
    image.LoadFromFile(dir.File("out.gif"));
    ASSERT_EQ(image.FrameList().ItemCount(), 1) << "the same picture twice is one frame";
    EXPECT_EQ(image.Width(), 1920);
    // Red, give or take the video coding's rounding.
    const TColor centre = CentreColor(*image.FrameList().FrameAt(0));
    EXPECT_GE(GetRValue(centre), 240);
    EXPECT_LE(GetGValue(centre) + GetBValue(centre), 32);
}

// Under a small limit the parts are small: sixty pictures go out in several parts, which play as
// the animation made in one part does, frame for frame, with one loop extension.
TEST(CliMakeVideo, PartsOfAStreamedVideoPlayAsOne)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    const std::string video = MakeVideo(dir, "clip.avi", 160, 120, "10", 60, kRawBgr);
    ASSERT_FALSE(video.empty());

    ASSERT_EQ(Make({"--loop", "3", Q(dir.File("whole.gif")), Q(video)}).ExitCode, 0);
    const CliRun parts = Make({"--memory-limit", "6", "--loop", "3", Q(dir.File("parts.gif")), Q(video)});
    ASSERT_EQ(parts.ExitCode, 0) << parts.Err;

    TGIFImage whole;
    whole.LoadFromFile(dir.File("whole.gif"));
    TGIFImage streamed;
    streamed.LoadFromFile(dir.File("parts.gif"));
    ASSERT_EQ(streamed.FrameList().ItemCount(), whole.FrameList().ItemCount());
    ASSERT_EQ(streamed.FrameList().ItemCount(), 60);
    int loops = 0;
    for (int i = 0; i < 60; ++i) {
        TGIFSubImage& frame = *streamed.FrameList().FrameAt(i);
        EXPECT_EQ(frame.ControlExtension()->DelayTime(), 10) << i;
        EXPECT_EQ(CentreColor(frame), CentreColor(*whole.FrameList().FrameAt(i))) << i;
        EXPECT_EQ(CentreColor(frame), ColorOf(TestColors()[static_cast<size_t>(i) % TestColors().size()])) << i;
        EXPECT_GT(frame.ActiveTable().EntryCount(), 0) << i;
        loops += LoopExtensionsOf(frame);
    }
    EXPECT_EQ(loops, 1);
}

TEST(CliMakeVideo, TheMemoryLimitOptionSetsTheBudget)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    const std::string video = MakeVideo(dir, "clip.avi", 320, 240, "10", 8, kRawBgr);
    ASSERT_FALSE(video.empty());

    // The frames made whole: each held three times, and the pictures in decoding (2.9 MiB).
    const CliRun refused = Make({"--memory-limit", "2", "--reduction", "octree", Q(dir.File("refused.gif")), Q(video)});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("Importing 8 frames of 320 x 240 pixels needs 2.9 MiB of memory, more than the limit of 2.0 MiB"),
              std::string::npos)
        << refused.Err;
    EXPECT_EQ(Make({"--memory-limit=3", "--reduction", "octree", Q(dir.File("made.gif")), Q(video)}).ExitCode, 0);
    // The best reduction, streamed, asks for its parts and the encoder's pictures.
    const CliRun streamRefused = Make({"--memory-limit", "1", Q(dir.File("refused.gif")), Q(video)});
    EXPECT_EQ(streamRefused.ExitCode, 1);
    EXPECT_NE(streamRefused.Err.find("Importing frames of 320 x 240 pixels needs"), std::string::npos) << streamRefused.Err;
    EXPECT_NE(streamRefused.Err.find("more than the limit of 1.0 MiB"), std::string::npos) << streamRefused.Err;
    EXPECT_EQ(Make({"--memory-limit=8", Q(dir.File("made.gif")), Q(video)}).ExitCode, 0);
}

// --start, --end, --max-fps and --width on a 2-second video of 25 different pictures a second,
// through both the streamed best reduction and the whole-animation octree one.
struct VideoOptionsCase {
    std::string name;
    QStringList options;
    int frames;
    int width;
    int height;
    int firstPicture;  // the video picture the first frame shows
    int duration;      // of the whole animation, in hundredths
};

class CliMakeVideoOptions : public testing::TestWithParam<std::tuple<VideoOptionsCase, const char*>> {};

TEST_P(CliMakeVideoOptions, TakeTheStretchRateAndWidthAsked)
{
    REQUIRE_FFMPEG();
    const auto& [c, reduction] = GetParam();
    TempDir dir;
    const std::string video = MakeVideo(dir, "clip.mp4", 16, 8, "25", 50,
                                        {"-c:v", "libx264", "-pix_fmt", "yuv444p", "-qp", "0", "-g", "10"});
    if (video.empty()) {
        GTEST_SKIP() << "this ffmpeg cannot write H.264";
    }
    const CliRun run = Make(c.options + QStringList{"--reduction", reduction, Q(dir.File("out.gif")), Q(video)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    TGIFImage image;
    image.LoadFromFile(dir.File("out.gif"));
    ASSERT_EQ(image.FrameList().ItemCount(), c.frames);
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
    int total = 0;
    for (int i = 0; i < c.frames; ++i) {
        total += image.FrameList().FrameAt(i)->ControlExtension()->DelayTime();
    }
    EXPECT_EQ(total, c.duration);
    const TestColor expected = TestColors()[static_cast<size_t>(c.firstPicture) % TestColors().size()];
    const TColor centre = CentreColor(*image.FrameList().FrameAt(0));
    EXPECT_LE(std::abs(GetRValue(centre) - expected.r) + std::abs(GetGValue(centre) - expected.g) +
                  std::abs(GetBValue(centre) - expected.b),
              24);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliMakeVideoOptions,
    testing::Combine(testing::Values(VideoOptionsCase{"Stretch", {"--start", "1", "--end", "1.4"}, 10, 16, 8, 25, 40},
                                     VideoOptionsCase{"RateAndWidth", {"--max-fps", "5", "--width", "8"}, 10, 8, 4, 0, 200}),
                     testing::Values("best", "octree")),
    [](const testing::TestParamInfo<std::tuple<VideoOptionsCase, const char*>>& info) {
        return std::get<0>(info.param).name + (std::string(std::get<1>(info.param)) == "best" ? "Best" : "Octree");
    });

TEST(CliMakeVideo, VideoOptionsThatCannotApplyAreUsageErrors)
{
    TempDir dir;
    WriteBmp(dir.File("still.bmp"), 4, 4, clRed);
    const std::vector<QStringList> refused = {
        {"--start", "2", "--end", "1", Q(dir.File("out.gif")), Q(dir.File("clip.mp4"))},
        {"--start", "1,5", Q(dir.File("out.gif")), Q(dir.File("clip.mp4"))},
        {"--max-fps", "0", Q(dir.File("out.gif")), Q(dir.File("clip.mp4"))},
        {"--width", "320", Q(dir.File("out.gif")), Q(dir.File("still.bmp"))},
    };
    for (const QStringList& args : refused) {
        const CliRun run = Make(args);
        EXPECT_EQ(run.ExitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(run.Err.empty());
    }
    EXPECT_FALSE(std::ifstream(dir.File("out.gif")).good());
}
