/*
 * Checks the video file reader against real files that the ffmpeg program encodes during the run
 * from frames of solid colours. Each test opens a file with TAviFile, takes its video stream with
 * GetVideoStream, reads the header through Info and ReadFormat, and decodes positions through the
 * getter from GetFrameOpen. Every picture is compared pixel by pixel with the colour its frame was
 * written in. Failures are expected as EAviError, whose code and message FailureOf checks against
 * the error table. Tests skip when ffmpeg or ffprobe is not on the PATH, or when ffmpeg cannot
 * write a codec.
 */
#include "platform/AviError.h"
#include "platform/AviFormat.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/VideoFileReader.h"
#include "tests/platform/VideoTestTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Videos are made once per run by the ffmpeg program from frames of known solid colours.
class VideoFiles {
public:
    // A function-local static, so one temporary folder is made on first use and shared by every
    // test of the run; files made under the same name overwrite each other.
    static VideoFiles& Get()
    {
        static VideoFiles files;
        return files;
    }
    const std::string& Folder() const { return dir_.Path(); }
    std::string File(const std::string& name) const { return dir_.File(name); }

    // Encodes frames of TestColors() (in order, repeating) with the given ffmpeg output options;
    // returns the file's path, or "" when ffmpeg refused (a codec missing from this build).
    std::string Make(const std::string& name, int width, int height, const std::string& rate, int frames,
                     const std::vector<std::string>& options)
    {
        std::vector<TestColor> colors;
        for (int i = 0; i < frames; ++i) {
            // Colours cycle through the test table: frame i gets entry i modulo the table size, so
            // the same index can be recomputed later by ColorOfFrame.
            colors.push_back(TestColors()[static_cast<size_t>(i) % TestColors().size()]);
        }
        const std::string raw = File(name + ".rgb");
        WriteSolidFrames(raw, width, height, colors);
        // The raw input is read as rgb24 at the given size and rate; -y overwrites a file from an
        // earlier test, and -nostdin keeps ffmpeg from waiting on the terminal.
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                         "-s", std::to_string(width) + "x" + std::to_string(height), "-r", rate, "-i", raw};
        // The caller's options come after the input and before the output path, so ffmpeg applies
        // them to the encoded file.
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(File(name));
        // Only a zero exit status counts as success; any other status, or a program that cannot be
        // started (-1), gives the empty string that callers treat as "codec not available".
        return RunProgram(args) == 0 ? File(name) : std::string();
    }

private:
    TempDir dir_;
};

// Both programs are required, since the helpers run ffprobe as well as ffmpeg.
bool HaveFfmpeg() { return ProgramAvailable("ffmpeg") && ProgramAvailable("ffprobe"); }

// Wrapped in do/while(false) so the macro is one statement; GTEST_SKIP returns from the enclosing
// function, so this must be used directly in a test body.
#define REQUIRE_FFMPEG()                                                    \
    do {                                                                    \
        if (!HaveFfmpeg()) {                                                \
            GTEST_SKIP() << "the ffmpeg program is not installed";          \
        }                                                                   \
    } while (false)

// The colour of pixel (x, y) of a delivered picture.
TestColor PixelOf(const TPackedDib& dib, int x, int y)
{
    // For 8-bit pictures the pixel is an index into the colour table, whose 4-byte entries are
    // stored blue, green, red; 24-bit pixels are stored blue, green, red in the row itself.
    const uint8_t* row = dib.Row(y);
    if (dib.BitCount() == 8) {
        const uint8_t* entry = dib.ColorTable() + 4 * row[x];
        return TestColor{entry[2], entry[1], entry[0]};
    }
    const uint8_t* bgr = row + 3 * x;
    return TestColor{bgr[2], bgr[1], bgr[0]};
}

int Distance(TestColor a, TestColor b)
{
    // Distance is the largest difference over the three channels, so a tolerance of 12 allows each
    // channel to move by up to 12.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Asserts that every pixel of the picture is within tolerance of the colour.
void ExpectSolid(const TPackedDib& dib, TestColor expected, int tolerance, const std::string& where)
{
    // Only the worst pixel is reported against the tolerance; the message shows the centre pixel,
    // which is enough to tell which colour was delivered instead.
    int worst = 0;
    for (int y = 0; y < dib.Height(); ++y) {
        for (int x = 0; x < dib.Width(); ++x) {
            worst = std::max(worst, Distance(PixelOf(dib, x, y), expected));
        }
    }
    EXPECT_LE(worst, tolerance) << where << ": expected (" << int(expected.r) << "," << int(expected.g) << ","
                                << int(expected.b) << "), centre is (" << int(PixelOf(dib, dib.Width() / 2, dib.Height() / 2).r)
                                << "," << int(PixelOf(dib, dib.Width() / 2, dib.Height() / 2).g) << ","
                                << int(PixelOf(dib, dib.Width() / 2, dib.Height() / 2).b) << ")";
}

TestColor ColorOfFrame(int frame) { return TestColors()[static_cast<size_t>(frame) % TestColors().size()]; }

// The EAviError code a call fails with; the test fails when it does not.
template <typename Call>
TAviError FailureOf(Call call)
{
    try {
        call();
    } catch (const EAviError& e) {
        // Besides the code, the exception's text must be exactly the table's message for that
        // code.
        EXPECT_STREQ(e.what(), AviErrorMessage(e.Code()));
        return e.Code();
    }
    // Reached only when no EAviError was thrown; the test is already marked failed, and the
    // returned code merely satisfies the signature.
    ADD_FAILURE() << "no EAviError";
    return TAviError::aeOpenFile;
}

// ---- Codecs and containers ----

struct CodecCase {
    // Name used as the test's suffix and in failure messages.
    std::string name;
    std::string file;
    std::vector<std::string> options;
    // Rate as ffmpeg takes it, which may be a fraction such as "30000/1001"; scale and perSecond
    // are what the reader must report for it.
    std::string rate;       // frame rate given to ffmpeg
    int width;
    int height;
    int frames;
    uint32_t scale;         // what the stream header must say
    uint32_t perSecond;
    // Palette files are delivered at 8 bits, every other case at 24.
    int bitCount;           // of the delivered pictures
    // Zero for lossless codecs (raw, FFV1, QuickTime RLE), 12 for lossy ones.
    int tolerance;          // lossy codecs change colours a little
};

std::ostream& operator<<(std::ostream& out, const CodecCase& c) { return out << c.name; }

class VideoCodecs : public testing::TestWithParam<CodecCase> {};

TEST_P(VideoCodecs, EveryPositionShowsItsFrame)
{
    REQUIRE_FFMPEG();
    const CodecCase& c = GetParam();
    // Encoding happens inside the test so that a missing codec becomes a skip for that case alone
    // rather than a failure.
    const std::string path = VideoFiles::Get().Make(c.file, c.width, c.height, c.rate, c.frames, c.options);
    if (path.empty()) {
        GTEST_SKIP() << "this ffmpeg cannot write " << c.file;
    }

    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    const TAviStreamInfo info = stream.Info();
    // Every container, not just AVI, must report an AVI-style header: the ffmpeg rate becomes
    // dwScale/dwRate, dwStart is 0 and dwLength is the frame count.
    EXPECT_EQ(info.fccType, streamtypeVIDEO);
    EXPECT_EQ(info.dwScale, c.scale);
    EXPECT_EQ(info.dwRate, c.perSecond);
    EXPECT_EQ(info.dwStart, 0u);
    EXPECT_EQ(info.dwLength, static_cast<uint32_t>(c.frames));
    EXPECT_EQ(stream.Width(), c.width);
    EXPECT_EQ(stream.Height(), c.height);

    const std::vector<uint8_t> format = stream.ReadFormat();
    // The format must hold at least a BITMAPINFOHEADER, and FormatSize must agree with the bytes
    // ReadFormat returns.
    ASSERT_GE(format.size(), kBitmapInfoHeaderSize);
    EXPECT_EQ(format.size(), stream.FormatSize());
    EXPECT_EQ(static_cast<int>(GetLE32(format.data() + BitmapInfoHeader::biWidth)), c.width);

    TAviFrameGetter frames = stream.GetFrameOpen();
    // Positions are read in order from 0; GoingBackStartsOver covers other orders.
    for (int p = 0; p < c.frames; ++p) {
        const TPackedDib& dib = frames.GetFrame(p);
        ASSERT_EQ(dib.Width(), c.width);
        ASSERT_EQ(dib.Height(), c.height);
        ASSERT_EQ(dib.BitCount(), c.bitCount);
        // ImageSize must equal padded row bytes times height; widths such as 33 give 99 bytes of
        // 24-bit pixels, which is not a multiple of four.
        EXPECT_EQ(dib.ImageSize(), static_cast<uint32_t>(DibRowBytes(c.width, c.bitCount) * c.height));
        ExpectSolid(dib, ColorOfFrame(p), c.tolerance, c.name + " position " + std::to_string(p));
    }
}

// Uncompressed BGR in an AVI, used wherever exact colours are needed.
const std::vector<std::string> kRawBgr = {"-c:v", "rawvideo", "-pix_fmt", "bgr24"};

// Fields in order: name, file, ffmpeg options, rate, width, height, frames, expected scale,
// expected rate, delivered bit count, tolerance; for example "30000/1001" must come back as scale
// 1001 and rate 30000.
INSTANTIATE_TEST_SUITE_P(
    Files, VideoCodecs,
    testing::Values(
        CodecCase{"RawBgr24Avi", "raw-bgr24.avi", kRawBgr, "15", 33, 17, 9, 1, 15, 24, 0},
        CodecCase{"RawPal8Avi", "raw-pal8.avi", {"-vf", "split[a][b];[a]palettegen=reserve_transparent=0[p];[b][p]paletteuse=dither=none", "-c:v", "rawvideo", "-pix_fmt", "pal8"}, "25", 16, 9, 6, 1, 25, 8, 0},
        CodecCase{"MjpegAvi", "mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p"}, "8", 32, 24, 5, 1, 8, 24, 12},
        CodecCase{"Mpeg4BFramesAvi", "mpeg4.avi", {"-c:v", "mpeg4", "-bf", "2", "-q:v", "2"}, "25", 48, 32, 12, 1, 25, 24, 12},
        CodecCase{"H264Mp4", "h264.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-qp", "4"}, "30000/1001", 64, 48, 9, 1001, 30000, 24, 12},
        CodecCase{"H264Mov", "h264.mov", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-qp", "4"}, "24", 32, 32, 5, 1, 24, 24, 12},
        CodecCase{"Vp9WebM", "vp9.webm", {"-c:v", "libvpx-vp9", "-crf", "4", "-b:v", "0", "-deadline", "realtime", "-cpu-used", "8"}, "12", 32, 32, 6, 1, 12, 24, 12},
        CodecCase{"Ffv1Mkv", "ffv1.mkv", {"-c:v", "ffv1", "-pix_fmt", "bgr0"}, "10", 31, 15, 5, 1, 10, 24, 0},
        CodecCase{"QtRleMov", "qtrle.mov", {"-c:v", "qtrle", "-pix_fmt", "rgb24"}, "20", 17, 11, 4, 1, 20, 24, 0}),
    [](const testing::TestParamInfo<CodecCase>& info) { return info.param.name; });

// ---- Failures ----

TEST(VideoFileReader, FilesThatAreNoVideoFailToOpen)
{
    // A missing file, text bytes, an empty file and a single PNG picture all fail in the TAviFile
    // constructor with aeOpenFile.
    REQUIRE_FFMPEG();
    VideoFiles& files = VideoFiles::Get();
    WriteFileBytes(files.File("notes.avi"), std::vector<uint8_t>(4000, 'x'));
    WriteFileBytes(files.File("empty.avi"), {});
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=8x8",
                          "-frames:v", "1", files.File("picture.png")}),
              0);
    for (const char* name : {"missing.avi", "notes.avi", "empty.avi", "picture.png"}) {
        // The constructor throws, so the object exists only inside the lambda.
        EXPECT_EQ(FailureOf([&] { TAviFile file(files.File(name)); }), TAviError::aeOpenFile) << name;
    }
    // A folder, and names that FFmpeg's protocols would otherwise take for something else.
    EXPECT_EQ(FailureOf([&] { TAviFile file(files.Folder()); }), TAviError::aeOpenFile);
    // With the prefix the name is not an existing file, so it must fail like any other missing
    // file.
    EXPECT_EQ(FailureOf([&] { TAviFile file("concat:" + files.File("notes.avi")); }), TAviError::aeOpenFile);
}

// Opening an audio-only file succeeds; the failure comes only when a video stream is asked for,
// and its code is aeOpenStream.
TEST(VideoFileReader, SoundOnlyFileHasNoVideoStream)
{
    REQUIRE_FFMPEG();
    const std::string path = VideoFiles::Get().File("sound.avi");
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.3",
                          "-c:a", "pcm_s16le", path}),
              0);
    TAviFile file(path);
    EXPECT_EQ(FailureOf([&] { file.GetVideoStream(); }), TAviError::aeOpenStream);
}

TEST(VideoFileReader, VideoWithSoundUsesTheVideoStream)
{
    REQUIRE_FFMPEG();
    VideoFiles& files = VideoFiles::Get();
    const std::string silent = files.Make("for-sound.avi", 16, 16, "10", 4, kRawBgr);
    // Mapping audio first makes the sound stream 0, so the reader must search for the video stream
    // rather than take the first one.
    const std::string path = files.File("sound-first.avi");
    // The sound stream comes first in the file.
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.4", "-i",
                          silent, "-map", "0:a", "-map", "1:v", "-c:a", "pcm_s16le", "-c:v", "copy", path}),
              0);
    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    EXPECT_EQ(stream.Info().dwLength, 4u);
    TAviFrameGetter frames = stream.GetFrameOpen();
    for (int p = 0; p < 4; ++p) {
        ExpectSolid(frames.GetFrame(p), ColorOfFrame(p), 0, "position " + std::to_string(p));
    }
}

// With three frames, -1 and 3 (equal to dwLength) are both outside; the getter must stay usable
// after the failures, so position 2 still decodes.
TEST(VideoFileReader, PositionsOutsideTheStreamFail)
{
    REQUIRE_FFMPEG();
    const std::string path = VideoFiles::Get().Make("range.avi", 8, 8, "10", 3, kRawBgr);
    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    TAviFrameGetter frames = stream.GetFrameOpen();
    EXPECT_EQ(FailureOf([&] { frames.GetFrame(-1); }), TAviError::aeDecompressFrame);
    EXPECT_EQ(FailureOf([&] { frames.GetFrame(3); }), TAviError::aeDecompressFrame);
    ExpectSolid(frames.GetFrame(2), ColorOfFrame(2), 0, "last position");
}

// MPEG-4 with two B-frames stores pictures out of display order; this order jumps back (9 to 2, 11
// to 0), repeats a position (3, 3) and jumps forward (3 to 11).
TEST(VideoFileReader, GoingBackStartsOver)
{
    REQUIRE_FFMPEG();
    const std::string path = VideoFiles::Get().Make("back.avi", 48, 32, "25", 12, {"-c:v", "mpeg4", "-bf", "2", "-q:v", "2"});
    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    TAviFrameGetter frames = stream.GetFrameOpen();
    for (int p : {9, 2, 3, 3, 11, 0}) {
        ExpectSolid(frames.GetFrame(p), ColorOfFrame(p), 12, "position " + std::to_string(p));
    }
}

// A cut-off copy of a file.
std::string Truncated(const std::string& source, size_t length, const std::string& name)
{
    std::vector<uint8_t> bytes = ReadFileBytes(source);
    // A length past the end keeps the whole file rather than growing it.
    bytes.resize(std::min(bytes.size(), length));
    const std::string path = VideoFiles::Get().File(name);
    WriteFileBytes(path, bytes);
    return path;
}

TEST(VideoFileReader, CutOffFileKeepsItsFirstFramesAndFailsAfterThem)
{
    REQUIRE_FFMPEG();
    // 10 frames of 33 × 17 pixels: 1700 bytes each.
    const std::string source = VideoFiles::Get().Make("whole.avi", 33, 17, "10", 10, kRawBgr);
    const size_t size = ReadFileBytes(source).size();
    // Half the file keeps the header and the first frames, so dwLength still says 10 from the
    // header while positions past the cut fail with aeDecompressFrame.
    const std::string path = Truncated(source, size / 2, "half.avi");

    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    EXPECT_EQ(stream.Info().dwLength, 10u);
    TAviFrameGetter frames = stream.GetFrameOpen();
    ExpectSolid(frames.GetFrame(0), ColorOfFrame(0), 0, "position 0");
    ExpectSolid(frames.GetFrame(2), ColorOfFrame(2), 0, "position 2");
    EXPECT_EQ(FailureOf([&] { frames.GetFrame(9); }), TAviError::aeDecompressFrame);
}

TEST(VideoFileReader, DamagedFilesFailWithAMessageAndNeverHang)
{
    REQUIRE_FFMPEG();
    VideoFiles& files = VideoFiles::Get();
    // Make returns an empty path for any codec this ffmpeg lacks, and such sources are skipped
    // below.
    const std::vector<std::string> sources = {
        files.Make("damaged.avi", 16, 16, "10", 6, {"-c:v", "mpeg4", "-q:v", "2"}),
        files.Make("damaged.mp4", 16, 16, "10", 6, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}),
        files.Make("damaged.mkv", 16, 16, "10", 6, {"-c:v", "ffv1"}),
    };
    for (const std::string& source : sources) {
        if (source.empty()) {
            continue;
        }
        const std::vector<uint8_t> whole = ReadFileBytes(source);
        // Cuts at 10% through 90% of the file, all written to the same cut.bin, each read fully
        // from dwStart to dwLength.
        for (int cut = 1; cut < 10; ++cut) {
            const std::string where = source + " cut at " + std::to_string(cut) + "/10";
            const std::string path = Truncated(source, whole.size() * static_cast<size_t>(cut) / 10, "cut.bin");
            // Any outcome is accepted except an exception of another type or a hang: either every
            // reported position decodes at the right width, or an EAviError is thrown.
            try {
                TAviFile file(path);
                TAviStream stream = file.GetVideoStream();
                const TAviStreamInfo info = stream.Info();
                stream.ReadFormat();
                TAviFrameGetter frames = stream.GetFrameOpen();
                for (int64_t p = info.dwStart; p < static_cast<int64_t>(info.dwLength); ++p) {
                    const TPackedDib& dib = frames.GetFrame(p);
                    EXPECT_EQ(dib.Width(), 16) << where;
                }
            } catch (const EAviError&) {
                // A message from the table is the right answer to a damaged file.
            }
        }
    }
}

// ---- Positions and times ----

// The AVI muxer stores a frame missing from the input as an empty sample.
TEST(VideoFileReader, EmptySampleShowsThePictureBefore)
{
    REQUIRE_FFMPEG();
    // The select filter drops input frame 3 and passthrough keeps the other timestamps, leaving a
    // gap at position 3 in the eight-position stream.
    const std::string path = VideoFiles::Get().Make(
        "gap.avi", 16, 8, "10", 8, {"-vf", "select='not(eq(n\\,3))'", "-fps_mode", "passthrough", "-c:v", "rawvideo", "-pix_fmt", "bgr24"});
    ASSERT_FALSE(path.empty());
    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    ASSERT_EQ(stream.Info().dwLength, 8u);
    TAviFrameGetter frames = stream.GetFrameOpen();
    for (int p = 0; p < 8; ++p) {
        // Position 3 must repeat frame 2's picture; the others show their own colour.
        ExpectSolid(frames.GetFrame(p), ColorOfFrame(p == 3 ? 2 : p), 0, "position " + std::to_string(p));
    }
}

// A copy of an AVI file with fields of its video stream header changed.
std::string PatchStreamHeader(const std::string& source, const std::string& name,
                              const std::vector<std::pair<size_t, uint32_t>>& fields)
{
    std::vector<uint8_t> bytes = ReadFileBytes(source);
    const char tag[] = "strh";
    // The first "strh" is the video stream's, as these files hold only that stream.
    auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    EXPECT_NE(at, bytes.end());
    // Skips the 4-byte chunk tag and the 4-byte chunk size to reach the AVISTREAMHEADER, where
    // dwScale sits at 20, dwRate at 24, dwStart at 28 and dwLength at 32.
    const size_t header = static_cast<size_t>(at - bytes.begin()) + 8;
    for (const auto& [offset, value] : fields) {
        PutLE32(bytes.data() + header + offset, value);
    }
    const std::string path = VideoFiles::Get().File(name);
    WriteFileBytes(path, bytes);
    return path;
}

TEST(VideoFileReader, AviHeaderValuesAreReportedAsStored)
{
    REQUIRE_FFMPEG();
    const std::string source = VideoFiles::Get().Make("header.avi", 16, 8, "30", 6, kRawBgr);
    // scale 2, rate 60: the same speed as 1/30, reported as the file says it.
    {
        // 2/60 is the same frame duration as 1/30, yet the reader must report 2 and 60 rather than
        // reduce the fraction.
        TAviFile file(PatchStreamHeader(source, "scale2.avi", {{20, 2}, {24, 60}}));
        const TAviStreamInfo info = file.GetVideoStream().Info();
        EXPECT_EQ(info.dwScale, 2u);
        EXPECT_EQ(info.dwRate, 60u);
    }
    // A rate of 0 (damaged, but it has a delay rule of its own): the frames still come in order.
    {
        // Scale 250 with rate 0 would give no usable frame duration, and every position must still
        // decode in order.
        TAviFile file(PatchStreamHeader(source, "rate0.avi", {{20, 250}, {24, 0}}));
        TAviStream stream = file.GetVideoStream();
        const TAviStreamInfo info = stream.Info();
        EXPECT_EQ(info.dwScale, 250u);
        EXPECT_EQ(info.dwRate, 0u);
        TAviFrameGetter frames = stream.GetFrameOpen();
        for (int p = 0; p < 6; ++p) {
            ExpectSolid(frames.GetFrame(p), ColorOfFrame(p), 0, "rate 0, position " + std::to_string(p));
        }
    }
    // A stream that starts at 2: its samples sit at positions 2 and on.
    {
        // With dwStart 2 and dwLength 6, position 2 holds the first stored frame, so position p
        // shows frame p - 2.
        TAviFile file(PatchStreamHeader(source, "start2.avi", {{28, 2}}));
        TAviStream stream = file.GetVideoStream();
        const TAviStreamInfo info = stream.Info();
        EXPECT_EQ(info.dwStart, 2u);
        EXPECT_EQ(info.dwLength, 6u);
        TAviFrameGetter frames = stream.GetFrameOpen();
        for (int p = 2; p < 6; ++p) {
            ExpectSolid(frames.GetFrame(p), ColorOfFrame(p - 2), 0, "start 2, position " + std::to_string(p));
        }
    }
    // A length no file of this size can hold is not believed.
    {
        const std::string path = PatchStreamHeader(source, "long.avi", {{32, 0x7fffffff}});
        TAviFile file(path);
        // The bound checked is one position per 8 bytes of file, so a length of 0x7fffffff in a
        // file a few kilobytes long must be reduced.
        EXPECT_LE(file.GetVideoStream().Info().dwLength, ReadFileBytes(path).size() / 8);
    }
}

TEST(VideoFileReader, MissingStreamFormatFailsAtTheFormat)
{
    REQUIRE_FFMPEG();
    const std::string source = VideoFiles::Get().Make("format.avi", 16, 8, "10", 2, kRawBgr);
    std::vector<uint8_t> bytes = ReadFileBytes(source);
    const char tag[] = "strf";
    const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    ASSERT_NE(at, bytes.end());
    // Changing the fourth letter turns "strf" into "strx", so the stream header is still found but
    // its format is not.
    at[3] = 'x';  // the format chunk becomes an unknown one
    const std::string path = VideoFiles::Get().File("no-format.avi");
    WriteFileBytes(path, bytes);

    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    // Info and dwLength come from the stream header and still work; only FormatSize and ReadFormat
    // fail, both with aeFormatSize.
    EXPECT_EQ(stream.Info().dwLength, 2u);
    EXPECT_EQ(FailureOf([&] { stream.FormatSize(); }), TAviError::aeFormatSize);
    EXPECT_EQ(FailureOf([&] { stream.ReadFormat(); }), TAviError::aeFormatSize);
}

// Index of the test colour nearest to a picture's centre.
int FrameShown(const TPackedDib& dib)
{
    // Only the centre pixel is used; ties keep the lower index, because the comparison is strict.
    const TestColor centre = PixelOf(dib, dib.Width() / 2, dib.Height() / 2);
    int best = 0;
    for (size_t i = 1; i < TestColors().size(); ++i) {
        if (Distance(centre, TestColors()[i]) < Distance(centre, TestColors()[static_cast<size_t>(best)])) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

TEST(VideoFileReader, VariableFrameRateIsShownInTime)
{
    REQUIRE_FFMPEG();
    // Seven frames at 0.0, 0.1, 0.2, 0.6, 0.7, 0.8 and 0.9 seconds.
    const std::string path = VideoFiles::Get().Make(
        "vfr.mkv", 16, 16, "10", 7, {"-vf", "setpts='(N+3*gte(N\\,3))*0.1/TB'", "-fps_mode", "vfr", "-c:v", "ffv1"});
    ASSERT_FALSE(path.empty());
    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    const TAviStreamInfo info = stream.Info();
    ASSERT_GT(info.dwRate, 0u);
    ASSERT_GT(info.dwLength, 0u);
    TAviFrameGetter frames = stream.GetFrameOpen();
    std::vector<int> shown;
    for (int64_t p = 0; p < static_cast<int64_t>(info.dwLength); ++p) {
        shown.push_back(FrameShown(frames.GetFrame(p)));
    }
    // The pictures keep their order, the video opens with its first and ends with its last, and
    // the picture at 0.2 s stays on while nothing else comes.
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), 6);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // seconds is the reported duration of one position; for example scale 1 and rate 10 give 0.1,
    // so 0.4 s rounds to position 4, which must still show frame 2.
    const double seconds = static_cast<double>(info.dwScale) / info.dwRate;
    const int64_t at04 = static_cast<int64_t>(0.4 / seconds + 0.5);
    ASSERT_LT(at04, static_cast<int64_t>(shown.size()));
    EXPECT_EQ(shown[static_cast<size_t>(at04)], 2) << "scale " << info.dwScale << " rate " << info.dwRate;
}

// ---- Formats and bitmaps ----

TEST(VideoFileReader, PaletteVideoKeepsItsColourTable)
{
    REQUIRE_FFMPEG();
    const std::string path = VideoFiles::Get().Make(
        "palette.avi", 9, 5, "10", 3,
        {"-vf", "split[a][b];[a]palettegen=reserve_transparent=0[p];[b][p]paletteuse=dither=none", "-c:v", "rawvideo", "-pix_fmt", "pal8"});
    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    const std::vector<uint8_t> format = stream.ReadFormat();
    ASSERT_GT(format.size(), kBitmapInfoHeaderSize);
    EXPECT_EQ(GetLE16(format.data() + BitmapInfoHeader::biBitCount), 8);
    // Number of 4-byte colour entries after the header in the stream's format.
    const size_t colors = (format.size() - kBitmapInfoHeaderSize) / 4;

    TAviFrameGetter frames = stream.GetFrameOpen();
    TPackedDib dib = frames.GetFrame(1);
    ASSERT_EQ(dib.BitCount(), 8);
    ASSERT_EQ(dib.ColorCount(), 256);
    // The frame's table is the stream's: copying the stream's over it changes nothing.
    EXPECT_EQ(std::memcmp(dib.ColorTable(), format.data() + kBitmapInfoHeaderSize, 4 * std::min<size_t>(colors, 256)), 0);
    // Bytes covers the whole packed picture, so the overlay must leave both table and pixels
    // unchanged.
    const std::vector<uint8_t> before = dib.Bytes();
    dib.OverlayColorTable(format);
    EXPECT_EQ(dib.Bytes(), before);
}

// The import's way to a bitmap (a bitmap file in memory) and the direct one agree.
TEST(VideoFileReader, FramesBecomeBitmapsEitherWay)
{
    // Both a 24-bit and an 8-bit palette file at width 13, which pads each row.
    REQUIRE_FFMPEG();
    VideoFiles& files = VideoFiles::Get();
    const std::vector<std::string> paths = {
        files.Make("bitmap24.avi", 13, 7, "10", 2, kRawBgr),
        files.Make("bitmap8.avi", 13, 7, "10", 2,
                   {"-vf", "split[a][b];[a]palettegen=reserve_transparent=0[p];[b][p]paletteuse=dither=none", "-c:v", "rawvideo", "-pix_fmt", "pal8"}),
    };
    for (const std::string& path : paths) {
        TAviFile file(path);
        TAviStream stream = file.GetVideoStream();
        TAviFrameGetter frames = stream.GetFrameOpen();
        const TPackedDib& dib = frames.GetFrame(1);

        TBitmap direct;
        dib.AssignTo(direct);
        TMemoryStream memory;
        dib.SaveToBitmapFile(memory);
        // The memory stream is left at the end after saving, so it must be rewound before loading.
        memory.SetPosition(0);
        TBitmap loaded;
        loaded.LoadFromStream(memory);

        ASSERT_EQ(direct.GetWidth(), 13);
        ASSERT_EQ(loaded.GetWidth(), 13);
        ASSERT_EQ(loaded.GetHeight(), 7);
        // The direct route must keep the picture's depth: pf8bit for palette pictures, pf24bit
        // otherwise.
        EXPECT_EQ(direct.PixelFormat(), dib.BitCount() == 8 ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
        const QImage a = direct.ToImage();
        const QImage b = loaded.ToImage();
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 13; ++x) {
                const TestColor c = PixelOf(dib, x, y);
                // Both bitmaps must match the delivered picture exactly at every pixel.
                EXPECT_EQ(a.pixel(x, y), qRgb(c.r, c.g, c.b)) << path;
                EXPECT_EQ(b.pixel(x, y), qRgb(c.r, c.g, c.b)) << path;
            }
        }
    }
}

} // namespace
