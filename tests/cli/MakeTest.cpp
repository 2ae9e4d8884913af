// flipvane-cli make: pictures in, one animation out, run as a separate process.

#include "CliProcess.h"

#include "gif/GIFImage.h"
#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/TJPEGImage.h"
#include "tests/imaging/PlayedScreens.h"
#include "tests/support/GifBytes.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>

namespace {

// Runs the CLI as a separate process with "make" put before the given arguments; every test below
// goes through it, so the exit code and the error text come from the real program.
CliRun Make(const QStringList& args) { return RunCli(QStringList{"make"} + args); }

// Binary mode writes the bytes exactly as given, creating or truncating the file; the stream
// closes when `out` leaves scope, so the file is complete once this returns.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The default-constructed iterator `{}` is the end of the stream, so the vector takes every
    // byte up to end of file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every file of a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> FolderContents(const std::string& folder)
{
    // Keyed by file name in a sorted map, two snapshots compare equal only when the same files
    // exist with the same bytes, whatever order the directory was listed in; directory_iterator
    // does not go into subfolders.
    std::map<std::string, std::vector<uint8_t>> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        contents[entry.path().filename().string()] = ReadBytes(entry.path().string());
    }
    return contents;
}

// A 4 x 3 bitmap in three colours: red, blue, and a green column.
void WriteBmp(const std::string& path)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(4, 3);
    // Column 3 is lime and the rest of row 0 red, the other rows blue: 3 red, 6 blue and 3 lime
    // pixels, counts the local-table test below relies on.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            bitmap.SetPixelColor(x, y, x == 3 ? clLime : (y == 0 ? clRed : clBlue));
        }
    }
    bitmap.SaveToFile(path);
}

// A smooth gradient gives the JPEG coder many colours; red is x * 4 and green y * 4, so for sizes
// up to 64 the values stay below 256 and the casts never wrap.
std::vector<uint8_t> JpegBytes(int width, int height)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap.SetPixelColor(x, y, RGBColor(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 128));
        }
    }
    return EncodeJpeg(bitmap, 90, false, false);
}

// Returns its argument so a load can stand inside an expression.
TGIFImage& Load(TGIFImage& image, const std::string& path)
{
    image.LoadFromFile(path);
    return image;
}

// Maps the palette index at (x, y) through the frame's active table, so tests compare colours
// rather than indices whose order depends on how the table was built.
TColor ColorAt(TGIFSubImage& frame, int x, int y) { return frame.ActiveTable().ColorAt(frame.PixelAt(x, y)); }

}  // namespace

TEST(CliMake, PicturesOfDifferentSizesGrowTheAnimation)
{
    TempDir dir;
    WriteBmp(dir.File("a.bmp"));
    QImage png(6, 2, QImage::Format_RGB32);
    png.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(png.save(Q(dir.File("b.png"))));
    // Octree is named explicitly because the default reduction merges repeated pictures; the
    // screen must grow to 6 x 3, the widest width (6 of the PNG) and tallest height (3 of the
    // BMP).
    const CliRun run = Make({"--reduction", "octree", Q(dir.File("out.gif")), Q(dir.File("a.bmp")), Q(dir.File("b.png"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    TGIFImage image;
    Load(image, dir.File("out.gif"));
    ASSERT_EQ(image.FrameList().ItemCount(), 2);
    EXPECT_EQ(image.Width(), 6);
    EXPECT_EQ(image.Height(), 3);
    TGIFSubImage& first = *image.FrameList().FrameAt(0);
    TGIFSubImage& second = *image.FrameList().FrameAt(1);
    // An octree palette reproduces pictures with few colours exactly, Floyd-Steinberg or not.
    EXPECT_EQ(ColorAt(first, 0, 0), clRed);
    EXPECT_EQ(ColorAt(first, 1, 2), clBlue);
    EXPECT_EQ(ColorAt(first, 3, 1), clLime);
    EXPECT_EQ(ColorAt(second, 5, 1), RGBColor(10, 20, 30));
    // Local tables sorted by use: blue (6 pixels) first; unused entries dropped (the file pads the
    // three colours to a table of four).
    EXPECT_EQ(first.LocalTable().ColorAt(0), clBlue);
    // Three used colours are stored in a table of four entries, since a GIF colour table holds a
    // power of two.
    EXPECT_EQ(first.LocalTable().EntryCount(), 4);
    for (TGIFSubImage* frame : {&first, &second}) {
        ASSERT_NE(frame->ControlExtension(), nullptr);
        // With no --delay each picture gets a delay of 10 hundredths.
        EXPECT_EQ(frame->ControlExtension()->DelayTime(), 10);
    }
    // -1 stays only if no looping extension is found on the first frame; 0 in that extension means
    // play for ever.
    int loops = -1;
    for (int i = 0; i < first.ExtensionItems().ItemCount(); ++i) {
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(first.ExtensionItems().ExtensionAt(i))) {
            loops = loop->LoopCount();
        }
    }
    EXPECT_EQ(loops, 0);

    // Qt's GIF reader, as a peer, sees the same first frame.
    QImageReader reader(Q(dir.File("out.gif")));
    QImage peer;
    ASSERT_TRUE(reader.read(&peer));
    EXPECT_EQ(peer.pixelColor(3, 1), QColor(0, 255, 0));
    // Qt reports -1 for an animation that loops for ever, matching the 0 stored in the file.
    EXPECT_EQ(reader.loopCount(), -1);
}

TEST(CliMake, OptionsChooseReductionDelayAndLoops)
{
    TempDir dir;
    WriteBytes(dir.File("p.jpg"), JpegBytes(16, 8));
    const CliRun run = Make({"--reduction", "websafe", "--dither=nearest", "--delay", "25", "--loop", "3",
                              Q(dir.File("out.gif")), Q(dir.File("p.jpg"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TGIFImage image;
    Load(image, dir.File("out.gif"));
    ASSERT_EQ(image.FrameList().ItemCount(), 1);
    TGIFSubImage& frame = *image.FrameList().FrameAt(0);
    EXPECT_EQ(frame.ControlExtension()->DelayTime(), 25);
    // Every web-safe component is a multiple of 51 (0, 51, ..., 255), so any other value in the
    // table would mean a colour outside that palette.
    for (int i = 0; i < frame.LocalTable().EntryCount(); ++i) {
        const TColor c = frame.LocalTable().ColorAt(i);
        EXPECT_EQ(GetRValue(c) % 51, 0);
        EXPECT_EQ(GetGValue(c) % 51, 0);
        EXPECT_EQ(GetBValue(c) % 51, 0);
    }
    QImageReader reader(Q(dir.File("out.gif")));
    // --loop 3 is stored as the loop count and read back by Qt as 3.
    EXPECT_EQ(reader.loopCount(), 3);
}

TEST(CliMake, BestMergesRepeatedPicturesAndKeepsFewColoursExactly)
{
    TempDir dir;
    WriteBmp(dir.File("a.bmp"));
    TBitmap other;
    other.SetPixelFormat(TPixelFormat::pf24bit);
    other.SetSize(4, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            other.SetPixelColor(x, y, RGBColor(255, 255, 0));
        }
    }
    other.SaveToFile(dir.File("c.bmp"));
    // Two identical a.bmp in a row become one frame of 5 + 5 = 10 hundredths, while c.bmp, all
    // yellow, stays a frame of 5; --quality=100 also checks the form with an equals sign.
    const CliRun run = Make({"--reduction", "best", "--quality=100", "--delay", "5", Q(dir.File("out.gif")),
                              Q(dir.File("a.bmp")), Q(dir.File("a.bmp")), Q(dir.File("c.bmp"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TGIFImage image;
    Load(image, dir.File("out.gif"));
    ASSERT_EQ(image.FrameList().ItemCount(), 2);
    TGIFSubImage& first = *image.FrameList().FrameAt(0);
    EXPECT_EQ(first.ControlExtension()->DelayTime(), 10);
    EXPECT_EQ(ColorAt(first, 0, 0), clRed);
    EXPECT_EQ(ColorAt(first, 1, 2), clBlue);
    EXPECT_EQ(ColorAt(first, 3, 1), clLime);
    TGIFSubImage& second = *image.FrameList().FrameAt(1);
    EXPECT_EQ(second.ControlExtension()->DelayTime(), 5);
    EXPECT_EQ(ColorAt(second, 0, 0), RGBColor(255, 255, 0));
}

// Users of the command line expect the best the tool has: without --reduction, make encodes with
// "Best quality" at quality 90, which merges a picture that repeats the one before into it.
TEST(CliMake, TheBestReductionIsTheDefault)
{
    TempDir dir;
    WriteBmp(dir.File("a.bmp"));
    // Without --reduction the two identical pictures merge, so the single frame lasts 10 + 10 = 20
    // hundredths.
    const CliRun run = Make({Q(dir.File("out.gif")), Q(dir.File("a.bmp")), Q(dir.File("a.bmp"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TGIFImage image;
    Load(image, dir.File("out.gif"));
    ASSERT_EQ(image.FrameList().ItemCount(), 1);
    EXPECT_EQ(image.FrameList().FrameAt(0)->ControlExtension()->DelayTime(), 20);
    EXPECT_EQ(ColorAt(*image.FrameList().FrameAt(0), 3, 1), clLime);
}

// A screen recording of pictures whose colours fit a palette (text whose shade changes by 4 levels,
// a moving caret) comes out exact at the default quality 90: no pixel skipped as unchanged, no
// colour substituted by the lossy coding.
TEST(CliMake, AScreenRecordingWhoseColoursFitComesOutExact)
{
    TempDir dir;
    QStringList args = {Q(dir.File("out.gif"))};
    std::vector<QImage> pictures;
    // Each picture: a light grey field, dots every third column in rows 6 to 13 whose red
    // alternates between 30 and 34 with k, and a black caret at x = 3 + k in row 18.
    for (int k = 0; k < 5; ++k) {
        QImage picture(40, 24, QImage::Format_RGB32);
        picture.fill(qRgb(240, 240, 240));
        for (int y = 6; y < 14; ++y) {
            for (int x = 2; x < 36; x += 3) {
                picture.setPixel(x, y, qRgb(30 + 4 * (k % 2), 30, 30));
            }
        }
        picture.setPixel(3 + k, 18, qRgb(0, 0, 0));
        const QString name = Q(dir.File("shot" + std::to_string(k) + ".png"));
        ASSERT_TRUE(picture.save(name));
        args << name;
        pictures.push_back(picture);
    }
    const CliRun run = Make(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TGIFImage image;
    Load(image, dir.File("out.gif"));
    // One played screen per picture is expected, so no picture may be merged away or split.
    const std::vector<played::Screen> screens = played::PlayedScreens(image, 1);
    ASSERT_EQ(screens.size(), pictures.size());
    for (size_t k = 0; k < pictures.size(); ++k) {
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 40; ++x) {
                const QRgb expected = pictures[k].pixel(x, y);
                // Screens are stored row-major, 40 pixels a row.
                const uint32_t shown = screens[k].Pixels[static_cast<size_t>(y * 40 + x)];
                // The played screen keeps red in the low byte, unlike QRgb's 0xAARRGGBB, so the
                // expected value is rebuilt: qRgb(34, 30, 30) becomes 0xFF1E1E22.
                ASSERT_EQ(shown, 0xFF000000u | static_cast<uint32_t>(qRed(expected)) | static_cast<uint32_t>(qGreen(expected)) << 8 |
                                     static_cast<uint32_t>(qBlue(expected)) << 16)
                    << "picture " << k << " at " << x << "," << y;
            }
        }
    }
}

// Solid 2 x 2 pictures, each of its own colour.
std::vector<std::string> WriteDistinctPictures(const TempDir& dir, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
        bitmap.SetSize(2, 2);
        // Red is i * 8 (0 to 232 for 30 pictures), so no two pictures share a colour and none can
        // be merged as a repeat; green falls as red rises.
        const TColor color = RGBColor(static_cast<uint8_t>(i * 8), static_cast<uint8_t>(255 - i * 8), static_cast<uint8_t>(i % 2 * 200));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                bitmap.SetPixelColor(x, y, color);
            }
        }
        // The numbers 100 and up keep every name the same length.
        names.push_back(dir.File("p" + std::to_string(100 + i) + ".bmp"));
        bitmap.SaveToFile(names.back());
    }
    return names;
}

struct RateCase {
    const char* name;
    const char* fps;
    // Frames expected in the output; fewer than 30 means pictures were merged.
    int frames;      // of 30 pictures
    // Sum of all frame delays in hundredths: 30 pictures at 12 a second last 2.5 s, 250; at 0.5 a
    // second 60 s, 6000.
    int hundredths;  // together
};

// Each case pairs a frame rate with a reduction name, so both reductions meet every rate.
class CliMakeFrameRate : public testing::TestWithParam<std::tuple<RateCase, const char*>> {};

// Each picture starts at its time rounded to the hundredth: 29.97 and 30 a second give delays of
// 3 and 4 that add up to the pictures' time; above 50 a second pictures are merged, not stretched.
TEST_P(CliMakeFrameRate, PicturesLastAsLongAsAtTheirRate)
{
    const auto& [rate, reduction] = GetParam();
    TempDir dir;
    QStringList args = {"--reduction", reduction, "--fps", rate.fps, Q(dir.File("out.gif"))};
    for (const std::string& name : WriteDistinctPictures(dir, 30)) {
        args << Q(name);
    }
    const CliRun run = Make(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TGIFImage image;
    Load(image, dir.File("out.gif"));
    EXPECT_EQ(image.FrameList().ItemCount(), rate.frames);
    int total = 0;
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        const int delay = image.FrameList().FrameAt(i)->ControlExtension()->DelayTime();
        // No frame may be shorter than 2 hundredths: at 60 a second 30 pictures last 50
        // hundredths, which the table expects as 20 frames.
        EXPECT_GE(delay, 2) << "frame " << i;
        total += delay;
    }
    // At 29.97 a second 30 pictures last 1.001 s, which still rounds to 100 hundredths.
    EXPECT_EQ(total, rate.hundredths);
}

INSTANTIATE_TEST_SUITE_P(
    CliMake, CliMakeFrameRate,
    testing::Combine(testing::Values(RateCase{"Ntsc", "29.97", 30, 100}, RateCase{"NtscFraction", "30000/1001", 30, 100},
                                     RateCase{"Thirty", "30", 30, 100}, RateCase{"Twelve", "12", 30, 250},
                                     RateCase{"Sixty", "60", 20, 50}, RateCase{"Slow", "0.5", 30, 6000}),
                     testing::Values("octree", "best")),
    [](const testing::TestParamInfo<std::tuple<RateCase, const char*>>& info) {
        // Test names join case and reduction, for example "Ntsc_octree".
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    });

TEST(CliMake, GifPicturesGiveAllTheirFrames)
{
    TempDir dir;
    WriteBmp(dir.File("a.bmp"));
    // Octree does not merge, so two.gif keeps two frames, both with delay 0.
    ASSERT_EQ(Make({"--reduction", "octree", "--delay", "0", Q(dir.File("two.gif")), Q(dir.File("a.bmp")), Q(dir.File("a.bmp"))})
                  .ExitCode,
              0);
    // The two frames of two.gif plus a.bmp make three frames; the delay 0 frames take the --delay
    // 7 value.
    const CliRun run =
        Make({"--reduction", "octree", "--delay", "7", Q(dir.File("out.gif")), Q(dir.File("two.gif")), Q(dir.File("a.bmp"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TGIFImage image;
    Load(image, dir.File("out.gif"));
    ASSERT_EQ(image.FrameList().ItemCount(), 3);
    // Frames of the GIF had delay 0 and take the default; there is one loop extension in all.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(image.FrameList().FrameAt(i)->ControlExtension()->DelayTime(), 7) << i;
    }
    int loopExtensions = 0;
    // Looping blocks are counted over every frame, so one carried over from two.gif would show as
    // a second.
    for (int i = 0; i < 3; ++i) {
        TGIFSubImage* frame = image.FrameList().FrameAt(i);
        for (int j = 0; j < frame->ExtensionItems().ItemCount(); ++j) {
            loopExtensions += dynamic_cast<TGIFAppExtNSLoop*>(frame->ExtensionItems().ExtensionAt(j)) != nullptr ? 1 : 0;
        }
    }
    EXPECT_EQ(loopExtensions, 1);
}

// An animation made from a GIF plays as often as that GIF: its looping block's count, or once
// when it has none; a still GIF is a picture and leaves the default; --loop wins over all.
TEST(CliMake, TheFirstAnimatedGifGivesItsPlayCount)
{
    // Builds a 2 x 2 GIF with a two-entry global table, adding a looping block only when a count
    // is given.
    const auto gif = [](int frames, std::optional<int> loop) {
        GifBytes bytes;
        bytes.Header(2, 2, 0x80).Table(2);
        if (loop) {
            bytes.Loop(*loop);
        }
        for (int i = 0; i < frames; ++i) {
            bytes.Control(5).Descriptor(0, 0, 2, 2).Codes(2, {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}});
        }
        return bytes.Trailer();
    };
    const struct {
        const char* name;
        int frames;
        std::optional<int> inputLoop;
        QStringList options;
        // An empty value means no looping block was written.
        std::optional<int> madeLoop;  // none: no looping block, the GIF plays once
    } cases[] = {
        {"for ever", 2, 0, {}, 0},
        {"three times", 2, 3, {}, 3},
        {"no looping block", 2, std::nullopt, {}, std::nullopt},
        {"a still picture", 1, std::nullopt, {}, 0},
        {"--loop wins", 2, 3, {"--loop", "5"}, 5},
    };
    // A fresh folder per case keeps one case's output from being read by the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(dir.File("in.gif"), gif(c.frames, c.inputLoop));
        const CliRun run = Make(c.options + QStringList{Q(dir.File("out.gif")), Q(dir.File("in.gif"))});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        TGIFImage made;
        Load(made, dir.File("out.gif"));
        // Stays empty unless a looping block is found; a second block fails the case.
        std::optional<int> loop;
        for (int i = 0; i < made.FrameList().ItemCount(); ++i) {
            const TGIFExtensionList& extensions = made.FrameList().FrameAt(i)->ExtensionItems();
            for (int e = 0; e < extensions.ItemCount(); ++e) {
                if (const auto* block = dynamic_cast<const TGIFAppExtNSLoop*>(extensions.ExtensionAt(e))) {
                    EXPECT_FALSE(loop.has_value()) << "a second looping block";
                    loop = block->LoopCount();
                }
            }
        }
        EXPECT_EQ(loop, c.madeLoop);
    }
}

struct BadPicture {
    const char* name;
    const char* file;
    std::vector<uint8_t> bytes;
};

class CliMakeBadPictures : public testing::TestWithParam<BadPicture> {};

TEST_P(CliMakeBadPictures, FailClearlyAndWriteNothing)
{
    TempDir dir;
    WriteBmp(dir.File("good.bmp"));
    // The good picture comes first, so the failure happens after some work was done, not at the
    // first file.
    WriteBytes(dir.File(GetParam().file), GetParam().bytes);
    // An earlier animation (make refuses to replace a file that is no GIF).
    WriteBytes(dir.File("out.gif"), {'G', 'I', 'F', '8', '9', 'a', 'o', 'l', 'd'});
    const CliRun run = Make({Q(dir.File("out.gif")), Q(dir.File("good.bmp")), Q(dir.File(GetParam().file))});
    EXPECT_EQ(run.ExitCode, 1);
    // The message must name the bad file by the path given on the command line.
    EXPECT_NE(run.Err.find("Can not load file \"" + dir.File(GetParam().file) + "\""), std::string::npos) << run.Err;
    std::ifstream in(dir.File("out.gif"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "GIF89aold");
}

INSTANTIATE_TEST_SUITE_P(
    CliMake, CliMakeBadPictures,
    testing::Values(BadPicture{"TruncatedJpeg", "cut.jpg",
                               [] {
                                   // Half of a 64 x 64 JPEG: a valid start whose data ends early.
                                   std::vector<uint8_t> bytes = JpegBytes(64, 64);
                                   bytes.resize(bytes.size() / 2);
                                   return bytes;
                               }()},
                    BadPicture{"BadBmpHeader", "bad.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 99, 0, 0, 0}},
                    BadPicture{"ZeroSizeBmp", "empty.bmp", {}},
                    BadPicture{"UnknownExtension", "notes.txt", {'h', 'i'}},
                    BadPicture{"NotAGif", "fake.gif", {'G', 'I', 'F'}}),
    [](const testing::TestParamInfo<BadPicture>& info) { return std::string(info.param.name); });

// Between the two bad pictures only the first, in command-line order, may appear in the message.
TEST(CliMake, BestQualityReportsTheFirstBadPictureInOrder)
{
    // The best reduction reads its pictures a few ahead, side by side: of two bad pictures close
    // together the first is the one reported, whichever was read first, and nothing is written.
    TempDir dir;
    WriteBmp(dir.File("good.bmp"));
    std::vector<uint8_t> cut = JpegBytes(64, 64);
    cut.resize(cut.size() / 2);
    WriteBytes(dir.File("first.jpg"), cut);
    WriteBytes(dir.File("second.bmp"), {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 99, 0, 0, 0});
    const CliRun run = Make({"--reduction", "best", Q(dir.File("out.gif")), Q(dir.File("good.bmp")), Q(dir.File("first.jpg")),
                             Q(dir.File("second.bmp")), Q(dir.File("good.bmp"))});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("Can not load file \"" + dir.File("first.jpg") + "\""), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("second.bmp"), std::string::npos) << run.Err;
    // Opening a file that does not exist leaves the stream not good, which shows no output was
    // created.
    std::ifstream missing(dir.File("out.gif"));
    EXPECT_FALSE(missing.good());
}

TEST(CliMake, UsageErrors)
{
    TempDir dir;
    WriteBmp(dir.File("a.bmp"));
    // Usage errors exit with 2, apart from load failures, which exit with 1; an output with no
    // picture is one.
    EXPECT_EQ(Make({Q(dir.File("out.gif"))}).ExitCode, 2);
    EXPECT_EQ(Make({"--reduction", "median-cut", Q(dir.File("out.gif")), Q(dir.File("a.bmp"))}).ExitCode, 2);
    EXPECT_EQ(Make({"--delay", "-1", Q(dir.File("out.gif")), Q(dir.File("a.bmp"))}).ExitCode, 2);
    EXPECT_EQ(Make({"--loop", "70000", Q(dir.File("out.gif")), Q(dir.File("a.bmp"))}).ExitCode, 2);
    EXPECT_EQ(Make({"--delay"}).ExitCode, 2);
    // Every one of these frame rates is refused: zero, the smallest and largest values listed,
    // text, a zero or missing denominator, a trailing dot, a negative value and one with seven
    // decimals.
    for (const char* fps : {"0", "0.001", "1001", "abc", "1/0", "30/", "2.", "-5", "1.2345678"}) {
        EXPECT_EQ(Make({"--fps", fps, Q(dir.File("out.gif")), Q(dir.File("a.bmp"))}).ExitCode, 2) << fps;
    }
    // Quality 100 is accepted in another test; 0, 101, text and an empty value are not.
    for (const char* quality : {"0", "101", "high", ""}) {
        EXPECT_EQ(Make({"--reduction", "best", "--quality", quality, Q(dir.File("out.gif")), Q(dir.File("a.bmp"))}).ExitCode, 2)
            << quality;
    }
    // --help succeeds with exit code 0.
    EXPECT_EQ(Make({"--help"}).ExitCode, 0);
    // None of the refused command lines may have created out.gif.
    std::ifstream missing(dir.File("out.gif"));
    EXPECT_FALSE(missing.good());
}

// The output comes first. Typed last, as other tools take it, the first picture would be replaced
// by the animation; every such command line is refused and leaves every file as it was.
struct RefusedOutput {
    const char* name;
    // Each name is joined to the test folder before it is passed.
    std::vector<std::string> args;  // file names inside the test folder
    const char* reason;
};

class CliMakeRefusedOutputs : public testing::TestWithParam<RefusedOutput> {};

TEST_P(CliMakeRefusedOutputs, LeaveEveryFileAlone)
{
    TempDir dir;
    WriteBmp(dir.File("a.bmp"));
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(Q(dir.File("b.png"))));
    // out.gif is made by a real run first, so it exists as a GIF and only the refusal can protect
    // it.
    ASSERT_EQ(Make({Q(dir.File("out.gif")), Q(dir.File("a.bmp"))}).ExitCode, 0);
    WriteBytes(dir.File("notes.gif"), {'n', 'o', 't', 'e', 's'});
    // The snapshot is taken after every file is in place; any write, even of equal size, changes
    // the comparison.
    const auto before = FolderContents(dir.Path());
    QStringList args;
    for (const std::string& name : GetParam().args) {
        args << Q(dir.File(name));
    }

    const CliRun run = Make(args);

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find(GetParam().reason), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("the output comes first: flipvane-cli make [OPTIONS] OUT.gif PICTURE..."), std::string::npos)
        << run.Err;
    // Equal maps mean no file was added, removed or changed.
    EXPECT_EQ(FolderContents(dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    CliMake, CliMakeRefusedOutputs,
    testing::Values(RefusedOutput{"OutputLastAsInOtherTools", {"a.bmp", "b.png", "out.gif"}, "is not a .gif file name"},
                    RefusedOutput{"NewFileWithoutGifExtension", {"movie.png", "a.bmp"}, "is not a .gif file name"},
                    RefusedOutput{"OutputIsOneOfTheGifs", {"out.gif", "a.bmp", "./out.gif"}, "is also one of the pictures"},
                    RefusedOutput{"ExistingFileIsNoGif", {"notes.gif", "a.bmp"}, "exists and is not a GIF file"}),
    [](const testing::TestParamInfo<RefusedOutput>& info) { return std::string(info.param.name); });

TEST(CliMake, AFrameReachingPastTheLargestScreenIsRefused)
{
    TempDir dir;
    // A 2 x 2 frame at left 65534: its right edge, 65536, lies past any GIF screen.
    WriteBytes(dir.File("far.gif"), GifBytes()
                                        .Header(65535, 2, 0x80)
                                        .Table(2)
                                        .Descriptor(65534, 0, 2, 2)
                                        .Codes(2, {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}})
                                        .Trailer());
    const CliRun run = Make({Q(dir.File("out.gif")), Q(dir.File("far.gif"))});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("Image width exceeds the largest GIF screen of 65535 pixels"), std::string::npos) << run.Err;
    // The refusal comes before any output is written.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.gif")));
}
