// Video import: videos made by the ffmpeg program in several codecs, containers and frame rates
// become frames with the stream's delay, the fixed web-safe reduction and the looping extension.

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/TVideoImport.h"
#include "platform/AviError.h"
#include "platform/Color.h"
#include "tests/platform/VideoTestTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

TEST(VideoExtension, NamesTheVideoFilesTheImportReads)
{
    for (const char* name : {"a.avi", "A.AVI", "b.Mp4", "/x.y/c.mov", "d.webm", "e.MKV"}) {
        EXPECT_TRUE(HasVideoExtension(name)) << name;
    }
    for (const char* name : {"a.gif", "avi", "a.avi.bmp", "/x.avi/clip", "a.mpg", "a."}) {
        EXPECT_FALSE(HasVideoExtension(name)) << name;
    }
}

// ---- Videos made by ffmpeg ----

class VideoFolder {
public:
    static VideoFolder& Get()
    {
        static VideoFolder folder;
        return folder;
    }
    std::string File(const std::string& name) const { return dir_.File(name); }

    // Encodes frames of the given solid colours at the given rate with ffmpeg's output options;
    // "" when this ffmpeg cannot (a codec missing from its build).
    std::string Make(const std::string& name, int width, int height, const std::string& rate,
                     const std::vector<TestColor>& colors, const std::vector<std::string>& options)
    {
        const std::string raw = File(name + ".rgb");
        WriteSolidFrames(raw, width, height, colors);
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                         "-s", std::to_string(width) + "x" + std::to_string(height), "-r", rate, "-i", raw};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(File(name));
        return RunProgram(args) == 0 ? File(name) : std::string();
    }

private:
    TempDir dir_;
};

#define REQUIRE_FFMPEG()                                               \
    do {                                                               \
        if (!ProgramAvailable("ffmpeg")) {                             \
            GTEST_SKIP() << "the ffmpeg program is not installed";     \
        }                                                              \
    } while (false)

const std::vector<std::string> kRawBgr = {"-c:v", "rawvideo", "-pix_fmt", "bgr24"};
const std::vector<std::string> kRawPal8 = {
    "-vf", "split[a][b];[a]palettegen=reserve_transparent=0[p];[b][p]paletteuse=dither=none", "-c:v", "rawvideo",
    "-pix_fmt", "pal8"};

std::vector<TestColor> FirstColors(int count)
{
    std::vector<TestColor> colors;
    for (int i = 0; i < count; ++i) {
        colors.push_back(TestColors()[static_cast<size_t>(i) % TestColors().size()]);
    }
    return colors;
}

TestColor PixelOf(TGIFSubImage& frame, int x, int y)
{
    const TColor color = frame.ActiveTable().ColorAt(frame.PixelRow(y)[x]);
    return TestColor{GetRValue(color), GetGValue(color), GetBValue(color)};
}

// The frame's colour averaged over all its pixels: what the eye sees of a dithered area.
TestColor MeanColor(TGIFSubImage& frame)
{
    long sum[3] = {0, 0, 0};
    for (int y = 0; y < frame.FrameHeight(); ++y) {
        for (int x = 0; x < frame.FrameWidth(); ++x) {
            const TestColor c = PixelOf(frame, x, y);
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
        }
    }
    const long n = static_cast<long>(frame.FrameWidth()) * frame.FrameHeight();
    return TestColor{static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n), static_cast<uint8_t>(sum[2] / n)};
}

int Distance(TestColor a, TestColor b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

std::string Describe(TestColor c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Every pixel of the frame within tolerance of the colour.
void ExpectSolid(TGIFSubImage& frame, TestColor expected, int tolerance, const std::string& where)
{
    int worst = 0;
    for (int y = 0; y < frame.FrameHeight(); ++y) {
        for (int x = 0; x < frame.FrameWidth(); ++x) {
            worst = std::max(worst, Distance(PixelOf(frame, x, y), expected));
        }
    }
    EXPECT_LE(worst, tolerance) << where << ": expected " << Describe(expected) << ", mean "
                                << Describe(MeanColor(frame));
}

int DelayOf(const TGIFSubImage& frame)
{
    return frame.ControlExtension() != nullptr ? frame.ControlExtension()->DelayTime() : -1;
}

int TotalDelay(TGIFImage& document)
{
    int total = 0;
    for (int i = 0; i < document.FrameList().ItemCount(); ++i) {
        total += DelayOf(*document.FrameList().FrameAt(i));
    }
    return total;
}

int LoopExtensions(TGIFSubImage& frame, int* count = nullptr)
{
    int found = 0;
    for (int i = 0; i < frame.ExtensionItems().ItemCount(); ++i) {
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(frame.ExtensionItems().ExtensionAt(i))) {
            ++found;
            if (count != nullptr) {
                *count = loop->LoopCount();
            }
        }
    }
    return found;
}

std::unique_ptr<TGIFImage> Import(const std::string& path)
{
    TVideoImport video(path);
    return video.ReadFrames();
}

struct CodecCase {
    std::string name;
    std::string file;
    std::vector<std::string> options;
    std::string rate;
    int width;
    int height;
    int frames;
    int hundredths;  // the frames' delays together: the video's length
    int tolerance;  // lossy codecs shift colours: compared by each frame's mean colour
};

std::ostream& operator<<(std::ostream& out, const CodecCase& c) { return out << c.name; }

class VideoCodecs : public testing::TestWithParam<CodecCase> {};

// The solid test colours are all in the colour cube, so a lossless video comes out exactly.
TEST_P(VideoCodecs, EveryPictureBecomesAFrameAndTheyLastAsLongAsTheVideo)
{
    REQUIRE_FFMPEG();
    const CodecCase& c = GetParam();
    const std::string path = VideoFolder::Get().Make(c.file, c.width, c.height, c.rate, FirstColors(c.frames), c.options);
    if (path.empty()) {
        GTEST_SKIP() << "this ffmpeg cannot write " << c.file;
    }

    TVideoImport video(path);
    EXPECT_EQ(video.FrameCount(), c.frames);
    const std::unique_ptr<TGIFImage> document = video.ReadFrames();
    ASSERT_EQ(document->FrameList().ItemCount(), c.frames);
    EXPECT_EQ(TotalDelay(*document), c.hundredths);
    for (int i = 0; i < c.frames; ++i) {
        const std::string where = c.name + " frame " + std::to_string(i);
        TGIFSubImage& frame = *document->FrameList().FrameAt(i);
        ASSERT_EQ(frame.FrameWidth(), c.width) << where;
        ASSERT_EQ(frame.FrameHeight(), c.height) << where;
        EXPECT_EQ(frame.FrameLeft(), 0) << where;
        EXPECT_EQ(frame.FrameTop(), 0) << where;
        EXPECT_GE(DelayOf(frame), 2) << where;
        const TestColor expected = TestColors()[static_cast<size_t>(i) % TestColors().size()];
        if (c.tolerance == 0) {
            ExpectSolid(frame, expected, 0, where);
        } else {
            EXPECT_LE(Distance(MeanColor(frame), expected), c.tolerance)
                << where << ": expected " << Describe(expected) << ", mean " << Describe(MeanColor(frame));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, VideoCodecs,
    testing::Values(
        // 4 pictures at 15 a second last 26.67 hundredths, 3 at 8 a second 37.5 (a half rounds up).
        CodecCase{"RawBgr24Avi", "raw-bgr24.avi", kRawBgr, "15", 13, 7, 4, 27, 0},
        CodecCase{"RawPal8Avi", "raw-pal8.avi", kRawPal8, "25", 9, 6, 3, 12, 0},
        CodecCase{"MjpegAvi", "mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p"}, "8", 32, 16, 3, 38, 12},
        CodecCase{"Mpeg4BFramesAvi", "mpeg4.avi", {"-c:v", "mpeg4", "-bf", "2", "-q:v", "2"}, "20", 32, 32, 6, 30, 12},
        CodecCase{"H264Mp4", "h264.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-qp", "4"}, "30000/1001", 32, 16, 4, 13, 12},
        CodecCase{"H264Mov", "h264.mov", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-qp", "4"}, "24", 16, 16, 3, 13, 12},
        CodecCase{"Vp8WebM", "vp8.webm", {"-c:v", "libvpx", "-crf", "4", "-b:v", "1M", "-deadline", "realtime", "-cpu-used", "8"}, "12", 32, 16, 3, 25, 16},
        CodecCase{"Ffv1Mkv", "ffv1.mkv", {"-c:v", "ffv1", "-pix_fmt", "bgr0"}, "10", 11, 5, 3, 30, 0}),
    [](const testing::TestParamInfo<CodecCase>& info) { return info.param.name; });

// ---- Timing ----

struct ClipRate {
    std::string name;
    std::string rate;  // as ffmpeg takes it
    int pictures;      // in three seconds
};

std::ostream& operator<<(std::ostream& out, const ClipRate& c) { return out << c.name; }

class ThreeSecondVideo : public testing::TestWithParam<std::tuple<ClipRate, bool>> {};

// Each picture's delay rounded on its own played 60 fps 20 % slow and 30 fps 10 % fast; with
// either reduction the animation now plays as long as the video, with no delay that viewers
// would stretch to 10 hundredths.
TEST_P(ThreeSecondVideo, PlaysAsLongAsTheVideo)
{
    REQUIRE_FFMPEG();
    const auto& [clip, best] = GetParam();
    const std::string path = VideoFolder::Get().Make("rate-" + clip.name + ".avi", 8, 8, clip.rate, FirstColors(clip.pictures), kRawBgr);
    ASSERT_FALSE(path.empty());
    TVideoImport video(path);
    if (best) {
        video.UseBestQuality(90);
    }
    const std::unique_ptr<TGIFImage> document = video.ReadFrames();
    EXPECT_NEAR(TotalDelay(*document), 300, 1);
    for (int i = 0; i < document->FrameList().ItemCount(); ++i) {
        EXPECT_GE(DelayOf(*document->FrameList().FrameAt(i)), 2) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ThreeSecondVideo,
    testing::Combine(testing::Values(ClipRate{"Fps60", "60", 180}, ClipRate{"Fps50", "50", 150},
                                     ClipRate{"Ntsc", "30000/1001", 90}, ClipRate{"Fps30", "30", 90},
                                     ClipRate{"Fps25", "25", 75}, ClipRate{"Fps24", "24", 72},
                                     ClipRate{"Fps15", "15", 45}, ClipRate{"Fps12", "12", 36}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<ClipRate, bool>>& info) {
        return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Best" : "Classic");
    });

// A variable frame rate: ten pictures 4 hundredths apart, then twenty 12 apart. Positions at the
// average rate would repeat some of them and skip others; each keeps its own time.
TEST(VideoImport, AVariableFrameRateKeepsThePicturesTimes)
{
    REQUIRE_FFMPEG();
    const std::string path = VideoFolder::Get().Make("variable.mkv", 8, 8, "25", FirstColors(30),
                                                     {"-vf", "setpts='if(lt(N,10),N,10+(N-10)*3)'", "-fps_mode", "vfr",
                                                      "-c:v", "ffv1"});
    ASSERT_FALSE(path.empty());
    for (const bool best : {false, true}) {
        TVideoImport video(path);
        if (best) {
            video.UseBestQuality(90);
        }
        const std::unique_ptr<TGIFImage> document = video.ReadFrames();
        ASSERT_EQ(document->FrameList().ItemCount(), 30) << "best " << best;
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(DelayOf(*document->FrameList().FrameAt(i)), i < 10 || i == 29 ? 4 : 12) << "frame " << i << " best " << best;
        }
    }
}

TEST(VideoImport, OnlyTheFirstFrameCarriesTheLoopForEver)
{
    REQUIRE_FFMPEG();
    const std::string path = VideoFolder::Get().Make("loop.avi", 8, 8, "10", FirstColors(3), kRawBgr);
    const std::unique_ptr<TGIFImage> document = Import(path);
    ASSERT_EQ(document->FrameList().ItemCount(), 3);
    int count = -1;
    EXPECT_EQ(LoopExtensions(*document->FrameList().FrameAt(0), &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(LoopExtensions(*document->FrameList().FrameAt(1)), 0);
    EXPECT_EQ(LoopExtensions(*document->FrameList().FrameAt(2)), 0);
}

// Colours outside the cube: true-colour pictures are dithered onto the 216 colours (Floyd-Steinberg
// mixes the two neighbours of mid grey where nearest colour would pick one), while a palette
// video keeps its own colours exactly.
TEST(VideoImport, TrueColourIsDitheredOntoTheCubeAndPalettesAreKept)
{
    REQUIRE_FFMPEG();
    const std::vector<TestColor> colors = {{128, 128, 128}, {10, 200, 90}};

    const std::string rgb = VideoFolder::Get().Make("grey-rgb.avi", 16, 16, "10", colors, kRawBgr);
    const std::unique_ptr<TGIFImage> dithered = Import(rgb);
    ASSERT_EQ(dithered->FrameList().ItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        TGIFSubImage& frame = *dithered->FrameList().FrameAt(i);
        std::set<TColor> used;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const TestColor c = PixelOf(frame, x, y);
                EXPECT_TRUE(c.r % 51 == 0 && c.g % 51 == 0 && c.b % 51 == 0) << Describe(c) << " is no cube colour";
                used.insert(RGBColor(c.r, c.g, c.b));
            }
        }
        EXPECT_GE(used.size(), 2u) << "frame " << i << " is not dithered";
        EXPECT_LE(Distance(MeanColor(frame), colors[static_cast<size_t>(i)]), 6) << Describe(MeanColor(frame));
    }

    const std::string pal8 = VideoFolder::Get().Make("grey-pal8.avi", 16, 16, "10", colors, kRawPal8);
    const std::unique_ptr<TGIFImage> kept = Import(pal8);
    ASSERT_EQ(kept->FrameList().ItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        ExpectSolid(*kept->FrameList().FrameAt(i), colors[static_cast<size_t>(i)], 0, "palette frame " + std::to_string(i));
    }
}

// ---- Stream headers ----

// A copy of an AVI file with fields of its video stream header changed.
std::string PatchStreamHeader(const std::string& source, const std::string& name,
                              const std::vector<std::pair<size_t, uint32_t>>& fields)
{
    std::vector<uint8_t> bytes = ReadFileBytes(source);
    const char tag[] = "strh";
    const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    EXPECT_NE(at, bytes.end());
    const size_t header = static_cast<size_t>(at - bytes.begin()) + 8;
    for (const auto& [offset, value] : fields) {
        for (int b = 0; b < 4; ++b) {
            bytes[header + offset + static_cast<size_t>(b)] = static_cast<uint8_t>(value >> (8 * b));
        }
    }
    const std::string path = VideoFolder::Get().File(name);
    WriteFileBytes(path, bytes);
    return path;
}

constexpr size_t kScale = 20;
constexpr size_t kRate = 24;
constexpr size_t kStart = 28;
constexpr size_t kLength = 32;

TEST(VideoImport, RateZeroTakesTheScaleInTenThousandths)
{
    REQUIRE_FFMPEG();
    const std::string source = VideoFolder::Get().Make("rate.avi", 8, 4, "10", FirstColors(4), kRawBgr);
    const std::unique_ptr<TGIFImage> document = Import(PatchStreamHeader(source, "rate0.avi", {{kScale, 250}, {kRate, 0}}));
    ASSERT_EQ(document->FrameList().ItemCount(), 4);
    // 2.5 hundredths a picture: starting at 0, 3, 5 and 8, the last ending at 10.
    const int delays[] = {3, 2, 3, 2};
    for (int i = 0; i < 4; ++i) {
        TGIFSubImage& frame = *document->FrameList().FrameAt(i);
        EXPECT_EQ(DelayOf(frame), delays[i]);
        ExpectSolid(frame, TestColors()[static_cast<size_t>(i)], 0, "frame " + std::to_string(i));
    }
}

// Positions run from the stream's start for as many pictures as its length says: a stream that
// starts late keeps all its pictures.
TEST(VideoImport, AStreamThatStartsLateKeepsEveryPicture)
{
    REQUIRE_FFMPEG();
    const std::string source = VideoFolder::Get().Make("start.avi", 8, 4, "10", FirstColors(5), kRawBgr);
    const std::unique_ptr<TGIFImage> document = Import(PatchStreamHeader(source, "start2.avi", {{kStart, 2}}));
    ASSERT_EQ(document->FrameList().ItemCount(), 5);
    for (int i = 0; i < 5; ++i) {
        ExpectSolid(*document->FrameList().FrameAt(i), TestColors()[static_cast<size_t>(i)], 0, "frame " + std::to_string(i));
    }
}

TEST(VideoImport, AStreamOfLengthZeroGivesNoFrames)
{
    REQUIRE_FFMPEG();
    const std::string source = VideoFolder::Get().Make("length.avi", 8, 4, "10", FirstColors(2), kRawBgr);
    TVideoImport video(PatchStreamHeader(source, "length0.avi", {{kLength, 0}}));
    EXPECT_EQ(video.FrameCount(), 0);
    int steps = 0;
    EXPECT_EQ(video.ReadFrames([&](int, int) {
                  ++steps;
                  return true;
              })->FrameList().ItemCount(),
              0);
    EXPECT_EQ(steps, 0);
}

// ---- Options: the stretch, the rate cap and the size ----

struct OptionsCase {
    std::string name;
    TVideoImportOptions options;
    int width;
    int height;
    std::vector<int> delays;  // of the frames made
    int firstPicture;         // the picture the first frame shows
};

std::ostream& operator<<(std::ostream& out, const OptionsCase& c) { return out << c.name; }

TVideoImportOptions Stretch(int64_t start, int64_t end, int rate = 0, int width = 0)
{
    TVideoImportOptions options;
    options.StartHundredths = start;
    options.EndHundredths = end;
    options.MaxPicturesPerSecond = rate;
    options.ScaledWidth = width;
    return options;
}

std::vector<int> Repeated(int count, int delay) { return std::vector<int>(static_cast<size_t>(count), delay); }

// A container and codec the options are tried in: every picture a key picture, or a key picture
// every ten with pictures predicted from others in between (a late start seeks to a key picture).
struct VideoKind {
    std::string name;
    std::string file;
    std::vector<std::string> options;
};

const VideoKind kEveryPictureKey{"Avi", "options.avi", kRawBgr};
const VideoKind kKeyEveryTen{"Mp4", "options.mp4",
                             {"-c:v", "libx264", "-pix_fmt", "yuv444p", "-qp", "0", "-g", "10", "-sc_threshold", "0", "-bf", "2"}};

class VideoOptions : public testing::TestWithParam<std::tuple<OptionsCase, bool, VideoKind>> {};

// Two seconds of 25 pictures a second, 16 x 8, each picture 4 hundredths: the frames made show
// the pictures of the stretch at the size asked, and a rate cap keeps the first picture of each
// 1/N second while the frames still last as long as the stretch; the estimate never falls short.
TEST_P(VideoOptions, TakeTheStretchRateAndSizeAsked)
{
    REQUIRE_FFMPEG();
    const auto& [c, best, kind] = GetParam();
    const std::string path = VideoFolder::Get().Make(kind.file, 16, 8, "25", FirstColors(50), kind.options);
    if (path.empty()) {
        GTEST_SKIP() << "this ffmpeg cannot write " << kind.file;
    }
    TVideoImport video(path);
    if (best) {
        video.UseBestQuality(90);
    }
    video.SetOptions(c.options);
    const int estimated = video.EstimatedFrameCount();

    const std::unique_ptr<TGIFImage> document = video.ReadFrames();

    std::vector<int> delays;
    for (int i = 0; i < document->FrameList().ItemCount(); ++i) {
        delays.push_back(DelayOf(*document->FrameList().FrameAt(i)));
    }
    EXPECT_EQ(delays, c.delays);
    EXPECT_GE(estimated, static_cast<int>(c.delays.size()));
    ASSERT_FALSE(delays.empty());
    TGIFSubImage& first = *document->FrameList().FrameAt(0);
    EXPECT_EQ(first.FrameWidth(), c.width);
    EXPECT_EQ(first.FrameHeight(), c.height);
    EXPECT_EQ(video.FrameWidth(), c.width);
    EXPECT_EQ(video.FrameHeight(), c.height);
    const TestColor expected = TestColors()[static_cast<size_t>(c.firstPicture) % TestColors().size()];
    EXPECT_LE(Distance(MeanColor(first), expected), 8) << "expected " << Describe(expected) << ", mean " << Describe(MeanColor(first));
    EXPECT_EQ(LoopExtensions(first), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoOptions,
    testing::Combine(
        testing::Values(
            OptionsCase{"Defaults", TVideoImportOptions{}, 16, 8, Repeated(50, 4), 0},
            // Pictures 10 to 29; the end cuts the last one short.
            OptionsCase{"Stretch", Stretch(40, 118), 16, 8, [] { auto d = Repeated(20, 4); d.back() = 2; return d; }(), 10},
            // The picture on show at 0.5 s (it started at 0.48) opens the stretch.
            OptionsCase{"StretchInsideAPicture", Stretch(50, 70), 16, 8, {2, 4, 4, 4, 4, 2}, 12},
            OptionsCase{"RateCap", Stretch(0, TVideoImportOptions::kToTheEnd, 10), 16, 8,
                        [] { std::vector<int> d; for (int i = 0; i < 10; ++i) { d.push_back(12); d.push_back(8); } return d; }(), 0},
            OptionsCase{"ScaledToAWidth", Stretch(0, TVideoImportOptions::kToTheEnd, 0, 6), 6, 3, Repeated(50, 4), 0},
            OptionsCase{"AllTogether", Stretch(50, 150, 5, 4), 4, 2, {22, 20, 20, 20, 18}, 12}),
        testing::Bool(), testing::Values(kEveryPictureKey, kKeyEveryTen)),
    [](const testing::TestParamInfo<std::tuple<OptionsCase, bool, VideoKind>>& info) {
        return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Best" : "Classic") + std::get<2>(info.param).name;
    });

// A stretch late in a video starts decoding at the key picture before it, not at the first.
TEST(VideoImport, ALateStretchIsReachedWithoutDecodingThePicturesBeforeIt)
{
    REQUIRE_FFMPEG();
    const std::string path = VideoFolder::Get().Make(kKeyEveryTen.file, 16, 8, "25", FirstColors(50), kKeyEveryTen.options);
    if (path.empty()) {
        GTEST_SKIP() << "this ffmpeg cannot write " << kKeyEveryTen.file;
    }
    TVideoImport video(path);
    video.SetOptions(Stretch(130, TVideoImportOptions::kToTheEnd));  // picture 32 on, key pictures at 30 and 40
    std::vector<std::pair<int, int>> steps;
    const auto document = video.ReadFrames([&](int index, int count) {
        steps.emplace_back(index, count);
        return true;
    });

    EXPECT_EQ(document->FrameList().ItemCount(), 18);
    // At most 20 pictures decoded (from the key picture at 30), and the step that ends the progress.
    EXPECT_LE(steps.size(), 21u);
    // The progress runs over the stretch: from its start to its last step, never back.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().first, 0);
    EXPECT_EQ(steps.back().first, steps.back().second - 1);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
}

// A stretch that ends early still takes its progress to the end.
TEST(VideoImport, TheProgressOfAnEarlyEndingStretchRunsToItsEnd)
{
    REQUIRE_FFMPEG();
    const std::string path = VideoFolder::Get().Make("early.avi", 8, 4, "10", FirstColors(40), kRawBgr);
    TVideoImport video(path);
    video.SetOptions(Stretch(50, 150));  // pictures 5 to 14 of 40
    std::vector<std::pair<int, int>> steps;
    video.ReadFrames([&](int index, int count) {
        steps.emplace_back(index, count);
        return true;
    });
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().second, video.StretchPictureCount());
    EXPECT_LT(video.StretchPictureCount(), video.FrameCount());
    EXPECT_EQ(steps.back().first, steps.back().second - 1);
}

// ---- Progress ----

TEST(VideoImport, EachPictureIsAnnouncedAndStoppingKeepsTheFramesMade)
{
    REQUIRE_FFMPEG();
    const std::string path = VideoFolder::Get().Make("steps.avi", 8, 4, "10", FirstColors(5), kRawBgr);
    {
        TVideoImport video(path);
        std::vector<std::pair<int, int>> steps;
        const auto document = video.ReadFrames([&](int index, int count) {
            steps.emplace_back(index, count);
            return true;
        });
        EXPECT_EQ(document->FrameList().ItemCount(), 5);
        EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}));
    }
    {
        TVideoImport video(path);
        const auto document = video.ReadFrames([](int index, int) { return index < 2; });
        ASSERT_EQ(document->FrameList().ItemCount(), 2);
        ExpectSolid(*document->FrameList().FrameAt(1), TestColors()[1], 0, "frame 1");
        EXPECT_EQ(LoopExtensions(*document->FrameList().FrameAt(0)), 1);
    }
}

// ---- Failures ----

std::string FailureOf(const std::string& path)
{
    try {
        Import(path);
    } catch (const EAviError& e) {
        EXPECT_STREQ(e.what(), AviErrorMessage(e.Code()));
        return e.what();
    }
    return "no EAviError";
}

struct FailureCase {
    std::string name;
    std::string message;
    // Makes the file from a good 4-frame raw AVI.
    std::function<std::string(const std::string& good)> make;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

std::string WithBytes(const std::string& name, std::vector<uint8_t> bytes)
{
    const std::string path = VideoFolder::Get().File(name);
    WriteFileBytes(path, bytes);
    return path;
}

// The good file with the first occurrence of a tag renamed.
std::string Renamed(const std::string& good, const std::string& name, const char* tag, const char* replacement)
{
    std::vector<uint8_t> bytes = ReadFileBytes(good);
    const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    EXPECT_NE(at, bytes.end());
    std::copy(replacement, replacement + 4, at);
    return WithBytes(name, bytes);
}

class VideoFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(VideoFailures, StopTheImportWithTheirMessage)
{
    REQUIRE_FFMPEG();
    const std::string good = VideoFolder::Get().Make("good.avi", 16, 8, "10", FirstColors(4), kRawBgr);
    ASSERT_FALSE(good.empty());
    const FailureCase& c = GetParam();
    EXPECT_EQ(FailureOf(c.make(good)), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, VideoFailures,
    testing::Values(
        FailureCase{"MissingFile", "Failed to open AVI file", [](const std::string&) { return VideoFolder::Get().File("none.avi"); }},
        FailureCase{"TextFile", "Failed to open AVI file",
                    [](const std::string&) { return WithBytes("text.avi", std::vector<uint8_t>(2000, 'x')); }},
        FailureCase{"SoundOnly", "Failed to open AVI stream",
                    [](const std::string&) {
                        const std::string path = VideoFolder::Get().File("sound.avi");
                        EXPECT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                              "sine=duration=0.2", "-c:a", "pcm_s16le", path}),
                                  0);
                        return path;
                    }},
        FailureCase{"SoundOnlyMkv", "Failed to open AVI stream",
                    [](const std::string&) {
                        const std::string path = VideoFolder::Get().File("sound.mkv");
                        EXPECT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                              "sine=duration=0.2", "-c:a", "pcm_s16le", path}),
                                  0);
                        return path;
                    }},
        FailureCase{"NoStreamFormat", "Failed to get AVI stream format size",
                    [](const std::string& good) { return Renamed(good, "no-format.avi", "strf", "strx"); }},
        FailureCase{"StreamFormatCutShort", "Failed to get AVI stream format",
                    [](const std::string& good) {
                        // The format chunk claims more bytes than its list holds.
                        std::vector<uint8_t> bytes = ReadFileBytes(good);
                        const char tag[] = "strf";
                        const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
                        EXPECT_NE(at, bytes.end());
                        at[4] = 0x88;
                        at[5] = 0x13;  // 5000
                        return WithBytes("long-format.avi", bytes);
                    }},
        FailureCase{"UnknownCodec", "Failed to start AVI decompression",
                    [](const std::string& good) {
                        // Raw frames claim a compression no decoder knows.
                        std::vector<uint8_t> bytes = ReadFileBytes(good);
                        const char tag[] = "strf";
                        const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
                        EXPECT_NE(at, bytes.end());
                        std::copy_n("QQQQ", 4, at + 8 + 16);
                        const char handler[] = "strh";
                        const auto strh = std::search(bytes.begin(), bytes.end(), handler, handler + 4);
                        std::copy_n("QQQQ", 4, strh + 8 + 4);
                        return WithBytes("unknown-codec.avi", bytes);
                    }},
        FailureCase{"CutShort", "Failed to decompress AVI frame",
                    [](const std::string& good) {
                        // Two whole pictures, then the file breaks off inside the third.
                        std::vector<uint8_t> bytes = ReadFileBytes(good);
                        const char movi[] = "movi";
                        auto at = std::search(bytes.begin(), bytes.end(), movi, movi + 4);
                        const char sample[] = "00d";
                        for (int i = 0; i < 3 && at != bytes.end(); ++i) {
                            at = std::search(at + 1, bytes.end(), sample, sample + 3);
                        }
                        EXPECT_LT(at + 100, bytes.end());
                        bytes.erase(at + 100, bytes.end());
                        return WithBytes("cut.avi", bytes);
                    }}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
