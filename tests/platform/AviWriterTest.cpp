/*
 * Tests TAviWriter by exporting a small 8-bit palette animation and reading the result back:
 * through the ffprobe and ffmpeg programs where installed, through the project's own TAviFile
 * reader, and byte by byte against the expected RIFF layout. Export drives the writer in order:
 * CreateStream, SetFormat, Write for each position, then Close. Every pixel is computed by
 * IndexAt, so any frame can be checked without storing it. A parameterised suite checks that calls
 * out of order or with bad values throw EAviError with the matching code and message. Further
 * tests cover paths that cannot be created, refused samples, unfinished exports and replaced
 * files.
 */
#include "platform/AviError.h"
#include "platform/AviWriter.h"
#include "platform/TPackedDib.h"
#include "platform/VideoFileReader.h"
#include "tests/platform/VideoTestTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

// Both programs are needed, because ProbeValue reads stream values through ffprobe and the pixel
// checks decode with ffmpeg.
bool HaveFfmpeg() { return ProgramAvailable("ffmpeg") && ProgramAvailable("ffprobe"); }

template <typename Call>
TAviError FailureOf(Call call)
{
    try {
        call();
    } catch (const EAviError& e) {
        EXPECT_STREQ(e.what(), AviErrorMessage(e.Code()));
        return e.Code();
    }
    ADD_FAILURE() << "no EAviError";
    return TAviError::aeOpenFile;
}

constexpr int kColors = 7;
// Seven distinct colours, so a wrong index shows up as a wrong colour after decoding.
const TestColor kPalette[kColors] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {250, 250, 250},
                                     {0, 0, 0},     {128, 64, 32}, {32, 128, 255}};

// Pixel (x, y) of frame f in the test animation.
uint8_t IndexAt(int x, int y, int f) { return static_cast<uint8_t>((x + 2 * y + 3 * f) % kColors); }

// An 8-bit picture of frame f, as the export hands it to the writer.
TPackedDib Frame(int width, int height, int f)
{
    TPackedDib dib(width, height, 8);
    for (int i = 0; i < kColors; ++i) {
        dib.SetColor(i, kPalette[i].r, kPalette[i].g, kPalette[i].b);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Example: IndexAt(1, 2, 3) = (1 + 4 + 9) % 7 = 0, so that pixel of frame 3 is palette
            // entry 0, {200, 10, 10}.
            dib.Row(y)[x] = IndexAt(x, y, f);
        }
    }
    return dib;
}

TAviStreamInfo VideoHeader(uint32_t delay, uint32_t bufferSize, TRect frame)
{
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    // The scale is the delay and the rate a fixed 65, so frames run at 65/delay per second: a
    // delay of 10 gives 6.5, which ffprobe reports as 13/2.
    info.dwScale = delay;
    info.dwRate = 65;
    info.dwSuggestedBufferSize = bufferSize;
    info.rcFrame = frame;
    return info;
}

// Writes the test animation at the given positions; the export's sequence of calls.
void Export(const std::string& path, int width, int height, uint32_t delay, const std::vector<uint32_t>& positions,
            TRect frameRect = {})
{
    TPackedDib first = Frame(width, height, 0);
    TAviWriter writer(path);
    // The frame rectangle defaults to the frame's own size; a test can pass the animation's larger
    // rectangle instead.
    writer.CreateStream(VideoHeader(delay, first.ImageSize(), frameRect.IsEmpty() ? Rect(0, 0, width, height) : frameRect));
    // Only the header and colour table go here, HeaderSize bytes (1064 in these tests); pixels
    // follow through Write.
    writer.SetFormat(first.Data(), first.HeaderSize());
    // Positions are sample numbers, and a position missing from the list becomes a blank sample;
    // each frame's content uses its position as the frame number.
    for (uint32_t p : positions) {
        const TPackedDib dib = Frame(width, height, static_cast<int>(p));
        writer.Write(p, dib.Bits(), dib.ImageSize());
    }
    writer.Close();
}

// ---- Read back by FFmpeg ----

TEST(AviWriter, FfmpegReadsEveryFrameBack)
{
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "the ffmpeg program is not installed";
    }
    TempDir dir;
    const std::string path = dir.File("out.avi");
    const int width = 5;  // rows of 5 bytes are padded to 8
    const int height = 3;
    const int frames = 4;
    Export(path, width, height, 10, {0, 1, 2, 3});

    EXPECT_EQ(ProbeValue(path, "codec_name"), "rawvideo");
    EXPECT_EQ(ProbeValue(path, "pix_fmt"), "pal8");
    EXPECT_EQ(ProbeValue(path, "r_frame_rate"), "13/2");  // 65 / 10
    EXPECT_EQ(ProbeValue(path, "width"), "5");
    EXPECT_EQ(ProbeValue(path, "height"), "3");
    EXPECT_EQ(ProbeValue(path, "nb_frames"), "4");
    EXPECT_EQ(ProbeValue(path, "nb_read_frames", true), "4");

    const std::string raw = dir.File("out.rgb");
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", raw}), 0);
    const std::vector<uint8_t> rgb = ReadFileBytes(raw);
    // rgb24 output has no row padding: 4 frames × 5 × 3 pixels × 3 bytes = 180, with rows from the
    // top.
    ASSERT_EQ(rgb.size(), static_cast<size_t>(frames * width * height * 3));
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Example: frame 1, y 2, x 3 starts at ((1 × 3 + 2) × 5 + 3) × 3 = 84.
                const uint8_t* px = rgb.data() + ((f * height + y) * width + x) * 3;
                const TestColor& want = kPalette[IndexAt(x, y, f)];
                EXPECT_EQ(px[0], want.r) << "frame " << f << " x " << x << " y " << y;
                EXPECT_EQ(px[1], want.g);
                EXPECT_EQ(px[2], want.b);
            }
        }
    }

    // Our own reader sees the header as written and the frames' indices and table.
    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    const TAviStreamInfo info = stream.Info();
    EXPECT_EQ(info.dwScale, 10u);
    EXPECT_EQ(info.dwRate, 65u);
    EXPECT_EQ(info.dwLength, 4u);
    const TPackedDib first = Frame(width, height, 0);
    // The format read back must equal the first frame's header and colour table, the 1064 bytes
    // given to SetFormat.
    EXPECT_EQ(stream.ReadFormat(), std::vector<uint8_t>(first.Data(), first.Data() + 1064));
    TAviFrameGetter getter = stream.GetFrameOpen();
    for (int f = 0; f < frames; ++f) {
        const TPackedDib& dib = getter.GetFrame(f);
        ASSERT_EQ(dib.BitCount(), 8);
        // Four bytes per palette entry, so 4 × kColors covers the seven used entries.
        EXPECT_EQ(std::memcmp(dib.ColorTable(), first.ColorTable(), 4 * kColors), 0);
        for (int y = 0; y < height; ++y) {
            // Only width bytes of each row are compared, leaving the row padding unchecked here.
            EXPECT_EQ(std::memcmp(dib.Row(y), Frame(width, height, f).Row(y), width), 0) << "frame " << f;
        }
    }
}

TEST(AviWriter, BlankFrameLeavesItsPositionEmpty)
{
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "the ffmpeg program is not installed";
    }
    TempDir dir;
    const std::string path = dir.File("gap.avi");
    // Position 2 is skipped, yet the stream length counts it, so ffprobe reports 4 frames.
    Export(path, 4, 2, 20, {0, 1, 3});
    EXPECT_EQ(ProbeValue(path, "nb_frames"), "4");

    // The samples keep their times: FFmpeg finds pictures at 0, 1 and 3.
    std::string packets;
    ASSERT_EQ(RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of",
                          "csv=p=0", path},
                         &packets),
              0);
    std::vector<int> times;
    std::stringstream lines(packets);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            times.push_back(std::stoi(line));  // the first palette packet has a side-data column too
        }
    }
    EXPECT_EQ(times, (std::vector<int>{0, 1, 3}));
    const std::string raw = dir.File("gap.rgb");
    // passthrough keeps ffmpeg from filling the gap with a repeated picture, so exactly three
    // pictures come out.
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-fps_mode", "passthrough", "-f",
                          "rawvideo", "-pix_fmt", "rgb24", raw}),
              0);
    const std::vector<uint8_t> rgb = ReadFileBytes(raw);
    // One rgb24 picture of 4 × 2 pixels; the third picture, at offset 2 × frame, is the one at
    // position 3, and only the red byte of its top row is checked.
    const size_t frame = 4 * 2 * 3;
    ASSERT_EQ(rgb.size(), 3 * frame);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(rgb[2 * frame + 3 * static_cast<size_t>(x)], kPalette[IndexAt(x, 0, 3)].r);
    }

    // Our reader shows the picture before at the empty position.
    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    TAviFrameGetter getter = stream.GetFrameOpen();
    const std::vector<uint8_t> second = getter.GetFrame(1).Bytes();
    EXPECT_EQ(getter.GetFrame(2).Bytes(), second);
    // Position 3 has its own sample again, so it shows frame 3's pixels.
    EXPECT_EQ(getter.GetFrame(3).Row(0)[0], IndexAt(0, 0, 3));
}

// ---- The file, byte by byte ----

struct ParsedChunk {
    std::string id;
    size_t at;    // offset of the chunk's id
    // The size as the chunk declares it, without any pad byte.
    uint32_t size;
};

// Reads the four-character id at the given offset; the caller must make sure four bytes exist
// there.
std::string Id(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

TEST(AviWriter, LaysTheFileOutAsRiffAvi)
{
    TempDir dir;
    const std::string path = dir.File("layout.avi");
    // Animation 20 × 10, first frame 5 × 3; position 2 blank.
    Export(path, 5, 3, 7, {0, 1, 3}, Rect(0, 0, 20, 10));
    const std::vector<uint8_t> b = ReadFileBytes(path);
    ASSERT_GT(b.size(), 12u);

    EXPECT_EQ(Id(b, 0), "RIFF");
    // The RIFF size covers everything after its own 8-byte id and size.
    EXPECT_EQ(GetLE32(&b[4]), b.size() - 8);
    EXPECT_EQ(Id(b, 8), "AVI ");
    EXPECT_EQ(Id(b, 12), "LIST");
    EXPECT_EQ(Id(b, 20), "hdrl");
    // The list's size counts from its type field at 20, so adding it to 20 gives the end of
    // 'hdrl'.
    const size_t hdrlEnd = 20 + GetLE32(&b[16]);
    EXPECT_EQ(Id(b, 24), "avih");
    ASSERT_EQ(GetLE32(&b[28]), 56u);
    const uint8_t* avih = &b[32];
    EXPECT_EQ(GetLE32(avih + 0), 107692u);  // 7 / 65 s in microseconds
    EXPECT_EQ(GetLE32(avih + 12), AVIF_HASINDEX);
    EXPECT_EQ(GetLE32(avih + 16), 4u);      // total frames, the blank one included
    EXPECT_EQ(GetLE32(avih + 24), 1u);      // streams
    // Width and height here are the first frame's 5 × 3, while the stream header's rectangle below
    // holds the animation's 20 × 10.
    EXPECT_EQ(GetLE32(avih + 32), 5u);
    EXPECT_EQ(GetLE32(avih + 36), 3u);

    // 88 is the 'avih' body at 32 plus its 56 bytes.
    EXPECT_EQ(Id(b, 88), "LIST");
    EXPECT_EQ(Id(b, 96), "strl");
    EXPECT_EQ(Id(b, 100), "strh");
    ASSERT_EQ(GetLE32(&b[104]), 56u);
    const uint8_t* strh = &b[108];
    EXPECT_EQ(Id(b, 108), "vids");
    EXPECT_EQ(GetLE32(strh + 4), 0u);    // handler: uncompressed
    EXPECT_EQ(GetLE32(strh + 8), 0u);    // flags
    EXPECT_EQ(GetLE32(strh + 20), 7u);   // scale = delay
    EXPECT_EQ(GetLE32(strh + 24), 65u);  // rate
    EXPECT_EQ(GetLE32(strh + 28), 0u);   // start
    EXPECT_EQ(GetLE32(strh + 32), 4u);   // length
    EXPECT_EQ(GetLE32(strh + 36), 24u);  // suggested buffer: 8 bytes × 3 rows
    EXPECT_EQ(GetLE16(strh + 48), 0);
    EXPECT_EQ(GetLE16(strh + 50), 0);
    EXPECT_EQ(GetLE16(strh + 52), 20);   // frame rectangle: the animation's size
    EXPECT_EQ(GetLE16(strh + 54), 10);

    // 164 = 108 + 56, the end of the stream header body.
    EXPECT_EQ(Id(b, 164), "strf");
    ASSERT_EQ(GetLE32(&b[168]), 1064u);
    const TPackedDib first = Frame(5, 3, 0);
    EXPECT_EQ(std::memcmp(&b[172], first.Data(), 1064), 0);
    // The bit count is the 16-bit field at offset 14, so the upper half of the 32-bit read is
    // masked off.
    EXPECT_EQ(GetLE32(&b[172 + 14]) & 0xffff, 8u);    // bit count
    EXPECT_EQ(GetLE32(&b[172 + 20]), 24u);            // image size
    // 1064 is even, so no pad byte follows the format, and the header list ends right after it.
    EXPECT_EQ(hdrlEnd, 172u + 1064u);

    const size_t movi = hdrlEnd;
    EXPECT_EQ(Id(b, movi), "LIST");
    EXPECT_EQ(Id(b, movi + 8), "movi");
    // Like the header list, the 'movi' size counts from its type field at movi + 8.
    const size_t moviEnd = movi + 8 + GetLE32(&b[movi + 4]);
    std::vector<ParsedChunk> samples;
    for (size_t at = movi + 12; at < moviEnd;) {
        samples.push_back({Id(b, at), at, GetLE32(&b[at + 4])});
        // Each step skips the 8-byte id and size, the body, and one pad byte when the size is odd;
        // the blank position is a chunk of size 0.
        at += 8 + samples.back().size + (samples.back().size & 1);
    }
    ASSERT_EQ(samples.size(), 4u);
    const std::vector<uint32_t> sizes = {24, 24, 0, 24};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(samples[i].id, "00db");
        EXPECT_EQ(samples[i].size, sizes[i]);
    }
    // Rows bottom-up, padded to 4 bytes.
    const uint8_t* bottomRow = &b[samples[3].at + 8];
    for (int x = 0; x < 5; ++x) {
        // The first row in the sample is the picture's bottom row, y 2; byte 5 begins the 3
        // padding bytes that bring 5 up to 8.
        EXPECT_EQ(bottomRow[x], IndexAt(x, 2, 3));
    }
    EXPECT_EQ(bottomRow[5], 0);

    EXPECT_EQ(Id(b, moviEnd), "idx1");
    ASSERT_EQ(GetLE32(&b[moviEnd + 4]), 4u * 16);
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t* entry = &b[moviEnd + 8 + 16 * i];
        EXPECT_EQ(Id(b, moviEnd + 8 + 16 * i), "00db");
        // Written frames are marked as key frames; the empty sample at position 2 gets flags 0.
        EXPECT_EQ(GetLE32(entry + 4), i == 2 ? 0u : AVIIF_KEYFRAME);
        EXPECT_EQ(movi + 8 + GetLE32(entry + 8), samples[i].at);  // from the 'movi' type
        EXPECT_EQ(GetLE32(entry + 12), sizes[i]);
    }
    // 4 entries of 16 bytes make 64, and the index ends the file.
    EXPECT_EQ(moviEnd + 8 + 64, b.size());
}

// RLE-compressed samples (odd sizes, padded) go in '00dc' chunks and decode as palette frames.
TEST(AviWriter, CompressedSamplesArePaddedAndDecode)
{
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "the ffmpeg program is not installed";
    }
    TempDir dir;
    const std::string path = dir.File("rle.avi");
    const int width = 6;
    const int height = 3;
    TPackedDib format = Frame(width, height, 0);
    std::vector<uint8_t> header(format.Data(), format.Data() + format.HeaderSize());
    // Only the compression field changes, so the first frame's colour table is kept, while the
    // samples are given as RLE bytes instead of raw rows.
    PutLE32(header.data() + BitmapInfoHeader::biCompression, BI_RLE8);
    {
        TAviWriter writer(path);
        writer.CreateStream(VideoHeader(5, 0, Rect(0, 0, width, height)));
        writer.SetFormat(header.data(), header.size());
        for (uint32_t f = 0; f < 2; ++f) {
            // Each row one run of colour (row + frame); rows bottom-up; a stray byte after the end.
            std::vector<uint8_t> rle;
            for (int y = height - 1; y >= 0; --y) {
                // Each row is one run: the count (the width), the colour index, then the 0, 0
                // end-of-line code.
                rle.insert(rle.end(), {static_cast<uint8_t>(width), static_cast<uint8_t>((y + f) % kColors), 0, 0});
            }
            // 0, 1 ends the picture; the stray 0xEE makes each sample 3 × 4 + 3 = 15 bytes, an odd
            // size the writer must pad.
            rle.insert(rle.end(), {0, 1, 0xEE});
            ASSERT_EQ(rle.size() % 2, 1u);
            writer.Write(f, rle.data(), rle.size());
        }
        writer.Close();
    }
    const std::vector<uint8_t> b = ReadFileBytes(path);
    const char tag[] = "00dc";
    // Compressed samples use '00dc' chunks, where raw ones use '00db'.
    EXPECT_NE(std::search(b.begin(), b.end(), tag, tag + 4), b.end());
    // The RIFF size must still match the file once the odd samples are padded.
    EXPECT_EQ(GetLE32(&b[4]), b.size() - 8);
    EXPECT_EQ(ProbeValue(path, "codec_name"), "msrle");

    TAviFile file(path);
    TAviStream stream = file.GetVideoStream();
    TAviFrameGetter getter = stream.GetFrameOpen();
    for (int f = 0; f < 2; ++f) {
        const TPackedDib& dib = getter.GetFrame(f);
        ASSERT_EQ(dib.BitCount(), 8);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Colour table entries are stored blue, green, red, so entry[2] is the red value.
                const uint8_t* entry = dib.ColorTable() + 4 * dib.Row(y)[x];
                // Rows were written bottom-up from y = height - 1, so after decoding, row y has
                // colour (y + f) % kColors.
                const TestColor& want = kPalette[(y + f) % kColors];
                EXPECT_EQ(entry[2], want.r) << "frame " << f << " x " << x << " y " << y;
                EXPECT_EQ(entry[1], want.g);
                EXPECT_EQ(entry[0], want.b);
            }
        }
    }
}

// ---- Failures ----

struct FailureCase {
    std::string name;
    // Receives the fresh writer and a 4 × 4 frame, and makes the call that must throw.
    std::function<void(TAviWriter&, const TPackedDib&)> call;
    TAviError expected;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class AviWriterFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(AviWriterFailures, FailWithTheirMessage)
{
    TempDir dir;
    // Each case gets a new writer on its own temporary path, so no state carries over from another
    // case.
    TAviWriter writer(dir.File("fail.avi"));
    const TPackedDib frame = Frame(4, 4, 0);
    EXPECT_EQ(FailureOf([&] { GetParam().call(writer, frame); }), GetParam().expected);
}

void Ready(TAviWriter& w, const TPackedDib& f)
{
    // Scale 10, the full 4 × 4 rectangle, then the format: the setup every later Write needs.
    w.CreateStream(VideoHeader(10, f.ImageSize(), Rect(0, 0, 4, 4)));
    w.SetFormat(f.Data(), f.HeaderSize());
}

// Each case pairs the call that must fail with the code it must throw; its name becomes the test
// name.
INSTANTIATE_TEST_SUITE_P(
    Calls, AviWriterFailures,
    testing::Values(
        FailureCase{"SecondStream", [](TAviWriter& w, const TPackedDib& f) { Ready(w, f); w.CreateStream(VideoHeader(1, 0, {})); },
                    TAviError::aeCreateStream},
        FailureCase{"ScaleZero", [](TAviWriter& w, const TPackedDib&) { w.CreateStream(VideoHeader(0, 0, {})); },
                    TAviError::aeCreateStream},
        FailureCase{"SoundStream",
                    [](TAviWriter& w, const TPackedDib&) {
                        TAviStreamInfo info = VideoHeader(1, 0, {});
                        info.fccType = streamtypeAUDIO;
                        // Only video streams are taken; an audio type is refused at CreateStream.
                        w.CreateStream(info);
                    },
                    TAviError::aeCreateStream},
        FailureCase{"FormatWithoutStream", [](TAviWriter& w, const TPackedDib& f) { w.SetFormat(f.Data(), f.HeaderSize()); },
                    TAviError::aeSetFormat},
        FailureCase{"FormatTooShort",
                    [](TAviWriter& w, const TPackedDib& f) {
                        w.CreateStream(VideoHeader(1, 0, {}));
                        // 39 bytes is one short of the 40-byte bitmap info header.
                        w.SetFormat(f.Data(), 39);
                    },
                    TAviError::aeSetFormat},
        FailureCase{"FormatTwice", [](TAviWriter& w, const TPackedDib& f) { Ready(w, f); w.SetFormat(f.Data(), f.HeaderSize()); },
                    TAviError::aeSetFormat},
        FailureCase{"FrameWithoutFormat",
                    [](TAviWriter& w, const TPackedDib& f) {
                        w.CreateStream(VideoHeader(1, 0, {}));
                        // Write before SetFormat is refused, even once a stream exists.
                        w.Write(0, f.Bits(), f.ImageSize());
                    },
                    TAviError::aeAddFrame},
        FailureCase{"PositionGoingBack",
                    [](TAviWriter& w, const TPackedDib& f) {
                        Ready(w, f);
                        w.Write(3, f.Bits(), f.ImageSize());
                        // Positions must not go back: 2 after 3 is refused.
                        w.Write(2, f.Bits(), f.ImageSize());
                    },
                    TAviError::aeAddFrame},
        FailureCase{"BeyondFourGigabytes",
                    [](TAviWriter& w, const TPackedDib& f) {
                        Ready(w, f);
                        w.Write(0xfffffff0u, f.Bits(), f.ImageSize());
                    },
                    TAviError::aeAddFrame},
        FailureCase{"CloseWithoutFormat", [](TAviWriter& w, const TPackedDib&) { w.Close(); }, TAviError::aeCreateFile}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(AviWriter, FileThatCannotBeCreatedFails)
{
    TempDir dir;
    // A path inside a missing folder and a path that is itself a folder both fail in the
    // constructor.
    EXPECT_EQ(FailureOf([&] { TAviWriter writer(dir.File("missing/folder/out.avi")); }), TAviError::aeCreateFile);
    EXPECT_EQ(FailureOf([&] { TAviWriter writer(dir.Path()); }), TAviError::aeCreateFile);
    // A pipe takes no video, which is finished by seeking back, and is not replaced by one either.
    const std::string pipe = dir.File("pipe.avi");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening the read end first, without blocking, means a later open of the pipe for writing
    // does not wait for a reader.
    const int readEnd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_EQ(FailureOf([&] { TAviWriter writer(pipe); }), TAviError::aeCreateFile);
    close(readEnd);
    // The pipe is still a pipe, so no regular file was put in its place.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST(AviWriter, RefusedSampleLeavesTheFileWritable)
{
    TempDir dir;
    const std::string path = dir.File("after-refusal.avi");
    const TPackedDib f = Frame(4, 4, 0);
    TAviWriter writer(path);
    Ready(writer, f);
    writer.Write(0, f.Bits(), f.ImageSize());
    EXPECT_EQ(FailureOf([&] { writer.Write(0xfffffff0u, f.Bits(), f.ImageSize()); }), TAviError::aeAddFrame);
    // The refused write adds nothing; the length stays at the single sample written before it.
    EXPECT_EQ(writer.Length(), 1u);
    writer.Write(1, f.Bits(), f.ImageSize());
    writer.Close();
    TAviFile file(path);
    // The later write at position 1 is kept, and the closed file has length 2.
    EXPECT_EQ(file.GetVideoStream().Info().dwLength, 2u);
}

// An export that stops half-way leaves no file that could pass for a finished video, and whatever
// the path held before stays as it was.
TEST(AviWriter, UnfinishedFileLeavesThePathAsItWas)
{
    TempDir dir;
    const std::string fresh = dir.File("unfinished.avi");
    const std::string existing = dir.File("existing.avi");
    const std::vector<uint8_t> old(1000, 0xAB);
    WriteFileBytes(existing, old);
    for (const std::string& path : {fresh, existing}) {
        const TPackedDib f = Frame(4, 4, 0);
        TAviWriter writer(path);
        Ready(writer, f);
        writer.Write(0, f.Bits(), f.ImageSize());
        // Each writer goes out of scope here without Close.
        writer.Write(1, f.Bits(), f.ImageSize());
    }
    // Nothing finished is left at the fresh path, so opening it fails.
    EXPECT_EQ(FailureOf([&] { TAviFile file(fresh); }), TAviError::aeOpenFile);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(ReadFileBytes(existing), old);
    // Only existing.avi remains in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file stays";
}

TEST(AviWriter, ExistingFileIsReplaced)
{
    TempDir dir;
    const std::string path = dir.File("old.avi");
    WriteFileBytes(path, std::vector<uint8_t>(100000, 0xAB));
    Export(path, 3, 3, 10, {0});
    const std::vector<uint8_t> b = ReadFileBytes(path);
    EXPECT_EQ(GetLE32(&b[4]), b.size() - 8);
    // The old 100000 bytes are not kept: the new file is far smaller, and its RIFF size matches
    // its own length.
    EXPECT_LT(b.size(), 2000u);
    TAviFile file(path);
    EXPECT_EQ(file.GetVideoStream().Info().dwLength, 1u);
}

} // namespace
