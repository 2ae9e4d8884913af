// The AVI export, read back by FFmpeg (the ffprobe and ffmpeg programs): codec, frame count, frame
// rate and the pixels of every frame.

#include "imaging/AviExport.h"

#include "platform/AviError.h"
#include "platform/Stream.h"
#include "platform/VideoFileReader.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/platform/VideoTestTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace optfix;

// Both programs are needed: ffprobe reads stream values and packet times, and ffmpeg decodes the
// pixels.
bool HaveFfmpeg() { return ProgramAvailable("ffmpeg") && ProgramAvailable("ffprobe"); }

// A macro rather than a function because GTEST_SKIP returns only from the function it is written
// in, and the test body itself must stop.
#define REQUIRE_FFMPEG()                                              \
    if (!HaveFfmpeg()) {                                              \
        GTEST_SKIP() << "the ffmpeg program is not installed";        \
    }

// What FFmpeg makes of an exported file.
struct Decoded {
    std::string codec, pixelFormat, frameRate, frames;
    int width = 0, height = 0;
    // A blank frame leaves a gap here, as in 0, 1, 3.
    std::vector<int> times;  // presentation times of the samples, in frame periods
    std::vector<std::vector<TestColor>> pictures;  // every sample's pixels, rows from the top
};

// Reads the stream fields and packet times with ffprobe, then decodes every sample to rgb24 in a
// scratch file. The raw bytes are cut into pictures of width × height × 3 bytes. A zero size or a
// trailing partial picture adds nothing.
Decoded Decode(const std::string& path, const std::string& scratch)
{
    Decoded d;
    d.codec = ProbeValue(path, "codec_name");
    d.pixelFormat = ProbeValue(path, "pix_fmt");
    d.frameRate = ProbeValue(path, "r_frame_rate");
    d.frames = ProbeValue(path, "nb_frames");
    d.width = std::atoi(ProbeValue(path, "width").c_str());
    d.height = std::atoi(ProbeValue(path, "height").c_str());
    std::string packets;
    EXPECT_EQ(RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of",
                          "csv=p=0", path},
                         &packets),
              0);
    std::stringstream lines(packets);
    for (std::string line; std::getline(lines, line);) {
        // The first packet of a palette stream carries a side-data column as well.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            d.times.push_back(std::stoi(line));
        }
    }
    // Passthrough writes each stored sample once, so a gap in the stream is not filled with a
    // repeated picture.
    EXPECT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-fps_mode", "passthrough", "-f",
                          "rawvideo", "-pix_fmt", "rgb24", scratch}),
              0);
    const std::vector<uint8_t> rgb = ReadFileBytes(scratch);
    const size_t pixels = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
    for (size_t at = 0; pixels > 0 && at + 3 * pixels <= rgb.size(); at += 3 * pixels) {
        std::vector<TestColor> picture;
        for (size_t i = 0; i < pixels; ++i) {
            picture.push_back(TestColor{rgb[at + 3 * i], rgb[at + 3 * i + 1], rgb[at + 3 * i + 2]});
        }
        d.pictures.push_back(picture);
    }
    return d;
}

TestColor Rgb(TColor c)
{
    // TColor keeps red in the low byte, then green, then blue.
    return TestColor{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8 & 0xFF),
                     static_cast<uint8_t>(c >> 16 & 0xFF)};
}

std::string Show(const TestColor& c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// The picture a frame's pixel string shows through a colour table, rows from the top.
std::vector<TestColor> Expected(const std::string& pixels, const std::vector<TColor>& table)
{
    std::vector<TestColor> picture;
    for (char c : pixels) {
        // IndexOf(c) must fall inside the table, so callers pad the table for indices past its
        // end.
        picture.push_back(Rgb(table[static_cast<size_t>(IndexOf(c))]));
    }
    return picture;
}

void ExpectPicture(const std::vector<TestColor>& actual, const std::vector<TestColor>& expected, int width,
                   const std::string& what)
{
    // The sizes must match first, since the loop below indexes both pictures. Each mismatch is
    // reported as (x, y) using the given width.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_TRUE(actual[i].r == expected[i].r && actual[i].g == expected[i].g && actual[i].b == expected[i].b)
            << what << " at (" << i % static_cast<size_t>(width) << "," << i / static_cast<size_t>(width)
            << "): " << Show(actual[i]) << " instead of " << Show(expected[i]);
    }
}

// Six colours, indices 0 to 5.
const std::vector<TColor> Table = {Red, Green, Blue, White, Black, Yellow};

}  // namespace

// ---- Frames as stored, one colour table ----

TEST(AviExport, FramesOfTheGlobalTableKeepTheirExactColours)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    const std::vector<std::string> pixels = {"012345" "543210" "000111", "111111" "222222" "333333",
                                             "5a5a5a" "444444" "012012"};
    // Index 'a' (10) lies past the table: black, as in any 8-bit picture.
    auto doc = Document(6, 3, Table,
                        {Frame(0, 0, 6, 3, pixels[0], 0, -1, 10), Frame(0, 0, 6, 3, pixels[1], 0, -1, 10),
                         Frame(0, 0, 6, 3, pixels[2], 0, 2, 10)});
    ExportAvi(*doc, dir.File("out.avi"));

    const Decoded d = Decode(dir.File("out.avi"), dir.File("out.rgb"));
    EXPECT_EQ(d.codec, "rawvideo");
    // pal8 means 8-bit indices into a palette: the stored indices are kept, not converted to true
    // colour.
    EXPECT_EQ(d.pixelFormat, "pal8");
    EXPECT_EQ(d.frameRate, "10/1");  // 100 / 10
    EXPECT_EQ(d.frames, "3");
    EXPECT_EQ(d.width, 6);
    EXPECT_EQ(d.height, 3);
    ASSERT_EQ(d.pictures.size(), 3u);
    std::vector<TColor> withBlack = Table;
    // Padded to 11 entries so that index 10 ('a') maps to black in Expected.
    withBlack.resize(11, Black);
    for (size_t f = 0; f < 3; ++f) {
        // A transparent colour is written as the colour it stands for: the frames are written as stored.
        ExpectPicture(d.pictures[f], Expected(pixels[f], withBlack), 6, "frame " + std::to_string(f));
    }
}

TEST(AviExport, FramesWithLocalTablesAreDitheredOntoTheCube)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    const TColor grey = RGBColor(100, 100, 100);
    const TColor orange = RGBColor(255, 128, 0);
    // Every frame has only a local table, and the document has no global one.
    auto doc = Document(8, 4, {},
                        {Frame(0, 0, 8, 4, Repeat("01230123", 4), 0, -1, 10).Local({Red, Green, Blue, White}),
                         Frame(0, 0, 8, 4, Repeat("01", 16), 0, -1, 10).Local({grey, orange}),
                         Frame(0, 0, 8, 4, Repeat("1", 32), 0, -1, 10).Local({Black, Yellow})});
    ExportAvi(*doc, dir.File("cube.avi"));

    const Decoded d = Decode(dir.File("cube.avi"), dir.File("cube.rgb"));
    EXPECT_EQ(d.pixelFormat, "pal8");
    EXPECT_EQ(d.frames, "3");
    ASSERT_EQ(d.pictures.size(), 3u);
    // Colours of the cube come out as they are.
    ExpectPicture(d.pictures[0], Expected(Repeat("01230123", 4), {Red, Green, Blue, White}), 8, "frame 0");
    ExpectPicture(d.pictures[2], Expected(Repeat("1", 32), {Black, Yellow}), 8, "frame 2");
    // The others become a mix of cube colours whose average stays close to the original.
    long sum[3] = {0, 0, 0};
    for (const TestColor& c : d.pictures[1]) {
        // Each channel is a multiple of 51, one of 0, 51, 102, 153, 204 or 255.
        EXPECT_TRUE(c.r % 51 == 0 && c.g % 51 == 0 && c.b % 51 == 0) << Show(c);
        sum[0] += c.r;
        sum[1] += c.g;
        sum[2] += c.b;
    }
    // The 32 pixels alternate grey and orange, so the true average is their midpoint, for example
    // (100 + 255) / 2 = 177.5 for red. Dithering may miss it by up to 16.
    EXPECT_NEAR(sum[0] / 32.0, (100 + 255) / 2.0, 16);
    EXPECT_NEAR(sum[1] / 32.0, (100 + 128) / 2.0, 16);
    EXPECT_NEAR(sum[2] / 32.0, (100 + 0) / 2.0, 16);
}

// ---- One frame rate ----

struct DelayCase {
    const char* name;
    std::vector<int> delays;        // -1: no graphic control extension
    std::vector<bool> localTables;  // per frame
    // The expected dwScale, in hundredths of a second per sample.
    int scale;
    const char* frameRate;          // as ffprobe reduces 100 / scale
};

class AviExportDelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(AviExportDelayTest, ChoosesTheScale)
{
    const DelayCase& c = GetParam();
    std::vector<FrameRecipe> frames;
    for (size_t i = 0; i < c.delays.size(); ++i) {
        // A negative entry gives a frame without a control extension and a delay of 0.
        FrameRecipe frame = Frame(0, 0, 2, 2, "0123", c.delays[i] < 0 ? -1 : 0, -1, c.delays[i] < 0 ? 0 : c.delays[i]);
        if (c.localTables[i]) {
            frame.Local({Red, Green, Blue, White});
        }
        frames.push_back(frame);
    }
    auto doc = Document(2, 2, {Red, Green, Blue, White}, frames);
    // Checked before REQUIRE_FFMPEG, so the scale is tested even where FFmpeg is missing.
    EXPECT_EQ(AviExportDelay(*doc), c.scale);

    REQUIRE_FFMPEG();
    TempDir dir;
    ExportAvi(*doc, dir.File("rate.avi"));
    EXPECT_EQ(ProbeValue(dir.File("rate.avi"), "r_frame_rate"), c.frameRate);
    TAviFile file(dir.File("rate.avi"));
    const TAviStreamInfo info = file.GetVideoStream().Info();
    // The frame rate is dwRate / dwScale = 100 / scale samples per second; for scale 6 that is
    // 100/6, which ffprobe reduces to 50/3.
    EXPECT_EQ(info.dwScale, static_cast<uint32_t>(c.scale));
    EXPECT_EQ(info.dwRate, 100u);
}

// Zero delays do not count: 0, 0, 20 gives 20, and all zero or no control extensions gives 1, that
// is 100 per second. A frame without a delay keeps the scale found so far.
INSTANTIATE_TEST_SUITE_P(
    Delays, AviExportDelayTest,
    ::testing::Values(
        DelayCase{"AllTenWithLocalTables", {10, 10, 10}, {true, true, true}, 10, "10/1"},
        // The speed of the animation: delay 4 is 25 frames a second, as in every browser.
        DelayCase{"TwentyFivePerSecond", {4, 4, 4}, {true, true, true}, 4, "25/1"},
        DelayCase{"NoControlExtensions", {-1, -1}, {true, true}, 1, "100/1"},
        DelayCase{"FirstDelaysZero", {0, 0, 20}, {true, true, true}, 20, "5/1"},
        DelayCase{"AllZero", {0, 0, 0}, {true, true, true}, 1, "100/1"},
        // Without local tables the walk goes to the end: the last delay counts.
        DelayCase{"GlobalTableOnlyTakesTheLast", {5, 7, 13}, {false, false, false}, 13, "100/13"},
        // The walk stops at the first local table seen with a delay above 0.
        DelayCase{"StopsOnceALocalTableIsSeen", {4, 6, 8}, {false, true, false}, 6, "50/3"},
        DelayCase{"AFrameWithoutDelayKeepsTheCandidate", {9, -1, -1}, {true, true, true}, 9, "100/9"}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

// ---- Positions, sizes, files ----

TEST(AviExport, ABlankFrameLeavesItsPositionEmpty)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    auto doc = Document(4, 2, Table,
                        {Frame(0, 0, 4, 2, "00000000", 0, -1, 20), Frame(0, 0, 4, 2, "11111111", 0, -1, 20),
                         Frame(0, 0, 4, 2, "22222222", 0, -1, 20), Frame(0, 0, 4, 2, "33333333", 0, -1, 20)});
    // Freeing frame 2's pixels leaves it blank, with its place still in the list.
    doc->FrameList().FrameAt(2)->FreePixels();
    ASSERT_TRUE(doc->FrameList().FrameAt(2)->IsBlank());
    std::vector<int> steps;
    // The callback gets each frame index, including the blank frame's.
    ExportAvi(*doc, dir.File("gap.avi"), [&steps](int i) { steps.push_back(i); });
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3}));

    const Decoded d = Decode(dir.File("gap.avi"), dir.File("gap.rgb"));
    EXPECT_EQ(d.frames, "4");
    // Four frame positions but three samples: time 2 has none, so the third picture is frame 3.
    EXPECT_EQ(d.times, (std::vector<int>{0, 1, 3}));
    ASSERT_EQ(d.pictures.size(), 3u);
    ExpectPicture(d.pictures[1], Expected("11111111", Table), 4, "frame 1");
    ExpectPicture(d.pictures[2], Expected("33333333", Table), 4, "frame 3");
}

// Frame 0 is 4 x 3 at (2, 2) of a 10 x 8 animation. Frame 1 (6 x 4 at (3, 3)) reaches past its
// right and bottom edges, frame 2 (3 x 3 at (0, 0)) past its left and top edges: each is placed at
// its offset from frame 0, cut at the edges, on black.
TEST(AviExport, FramesOfOtherSizesArePlacedAtTheirOffsetAndCut)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    auto doc = Document(10, 8, Table,
                        {Frame(2, 2, 4, 3, "0123" "1230" "2301", 0, -1, 10),
                         Frame(3, 3, 6, 4, "555555" "522225" "523325" "555555", 0, -1, 10),
                         Frame(0, 0, 3, 3, "111" "131" "113", 0, -1, 10)});
    ExportAvi(*doc, dir.File("sizes.avi"));

    const Decoded d = Decode(dir.File("sizes.avi"), dir.File("sizes.rgb"));
    EXPECT_EQ(d.width, 4);
    EXPECT_EQ(d.height, 3);
    ASSERT_EQ(d.pictures.size(), 3u);
    std::vector<TColor> table = Table;
    const char k = '4';  // black
    ExpectPicture(d.pictures[0], Expected("0123" "1230" "2301", table), 4, "frame 0");
    // Frame 1 sits one pixel right of and below frame 0. Row 0 stays black, and rows 1 and 2 get
    // black followed by the first three pixels of frame 1's rows 0 and 1 ("555" and "522").
    ExpectPicture(d.pictures[1], Expected(std::string(4, k) + k + "555" + k + "522", table), 4, "frame 1");
    // Frame 2 starts two pixels left of and above frame 0, so only its pixel (2, 2), a '3', lands
    // in the picture, at (0, 0). The rest is black.
    ExpectPicture(d.pictures[2], Expected(std::string("3") + k + k + k + std::string(8, k), table), 4, "frame 2");

    // The header's frame rectangle is the animation's, the samples are frame 0's size.
    TAviFile file(dir.File("sizes.avi"));
    TAviStream stream = file.GetVideoStream();
    const TAviStreamInfo info = stream.Info();
    EXPECT_EQ(info.rcFrame, (TRect{0, 0, 10, 8}));
    // One byte per pixel of frame 0: 4 × 3 = 12.
    EXPECT_EQ(info.dwSuggestedBufferSize, 4u * 3u);
    // 1064 bytes is a 40-byte bitmap header plus 256 palette entries of 4 bytes.
    EXPECT_EQ(stream.ReadFormat().size(), 1064u);
}

TEST(AviExport, AOneFrameAnimationGivesOneSample)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    auto doc = Document(5, 1, Table, {Frame(0, 0, 5, 1, "01234")});
    ExportAvi(*doc, dir.File("one.avi"));
    const Decoded d = Decode(dir.File("one.avi"), dir.File("one.rgb"));
    EXPECT_EQ(d.frames, "1");
    // The frame has no delay, so the scale is 1, which gives 100 per second.
    EXPECT_EQ(d.frameRate, "100/1");
    ASSERT_EQ(d.pictures.size(), 1u);
    ExpectPicture(d.pictures[0], Expected("01234", Table), 5, "frame 0");
}

TEST(AviExport, AnExistingFileIsReplaced)
{
    REQUIRE_FFMPEG();
    TempDir dir;
    WriteFileBytes(dir.File("old.avi"), std::vector<uint8_t>(100000, 0x55));
    auto doc = Document(2, 1, Table, {Frame(0, 0, 2, 1, "01"), Frame(0, 0, 2, 1, "10")});
    ExportAvi(*doc, dir.File("old.avi"));
    // The old file is truncated: a two-frame 2 × 1 video is far smaller than the 100000 bytes
    // written first.
    EXPECT_LT(ReadFileBytes(dir.File("old.avi")).size(), 100000u);
    EXPECT_EQ(ProbeValue(dir.File("old.avi"), "nb_frames"), "2");
}

TEST(AviExport, TheAnimationIsNotChanged)
{
    // No FFmpeg is needed: the test compares the document's saved bytes and playback options
    // before and after the export.
    TempDir dir;
    auto doc = Document(8, 2, {}, {Frame(0, 0, 8, 2, "0101010101010101", 0, 1, 10).Local({RGBColor(90, 20, 200), Green}),
                                   Frame(2, 0, 4, 2, "00110011", 2, -1, 0).Local({Blue, RGBColor(1, 2, 3)})});
    TMemoryStream before;
    doc->SaveToStream(before);
    const TPlaybackOptions options = doc->PlaybackOptions();
    ExportAvi(*doc, dir.File("same.avi"));
    TMemoryStream after;
    doc->SaveToStream(after);
    ASSERT_EQ(before.Size(), after.Size());
    EXPECT_EQ(std::memcmp(before.Memory(), after.Memory(), static_cast<size_t>(before.Size())), 0);
    EXPECT_EQ(doc->PlaybackOptions(), options);
}

// ---- Failures ----

TAviError ErrorOf(const TGIFImage& doc, const std::string& path)
{
    try {
        ExportAvi(doc, path);
    } catch (const EAviError& e) {
        // The AVI error code is returned so that each test can compare it. Without a throw, a
        // failure is recorded and aeOpenFile is returned.
        return e.Code();
    }
    ADD_FAILURE() << "no error";
    return TAviError::aeOpenFile;
}

TEST(AviExport, AFileThatCannotBeCreatedFails)
{
    TempDir dir;
    auto doc = Document(2, 1, Table, {Frame(0, 0, 2, 1, "01")});
    EXPECT_EQ(ErrorOf(*doc, dir.File("no such folder/out.avi")), TAviError::aeCreateFile);
    try {
        // The same failure, caught as the base Exception, carries this message.
        ExportAvi(*doc, dir.File("no such folder/out.avi"));
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Failed to create AVI file");
    }
}

TEST(AviExport, NoPictureInTheFirstFrameFails)
{
    TempDir dir;
    TGIFImage empty;
    // An empty document, and a first frame of 0 × 0, both fail with aeBitmapInfo even though the
    // second frame has pixels.
    EXPECT_EQ(ErrorOf(empty, dir.File("empty.avi")), TAviError::aeBitmapInfo);
    auto doc = Document(4, 4, Table, {Frame(0, 0, 0, 0, ""), Frame(0, 0, 2, 1, "01")});
    EXPECT_EQ(ErrorOf(*doc, dir.File("zero.avi")), TAviError::aeBitmapInfo);
    // What was written is no video.
    EXPECT_NE(RunProgram({"ffprobe", "-v", "error", dir.File("zero.avi")}), 0);
    // A file the failed export was to replace stays as it was.
    const std::vector<uint8_t> old(100, 0x55);
    WriteFileBytes(dir.File("old.avi"), old);
    // The failure must leave an existing file byte for byte as it was.
    EXPECT_EQ(ErrorOf(*doc, dir.File("old.avi")), TAviError::aeBitmapInfo);
    EXPECT_EQ(ReadFileBytes(dir.File("old.avi")), old);
}
