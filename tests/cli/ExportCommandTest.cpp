// flipvane-cli export as a user runs it: the file it writes read back by a decoder of its own
// (Pillow over libwebp's animation decoder), screen by screen and time by time.

#include "gif/GIFImage.h"
#include "imaging/Animation.h"
#include "imaging/AnimationFileExport.h"
#include "imaging/ComposedScreens.h"
#include "tests/cli/CliProcess.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace optfix;

// Prints "loop N", then one line per frame: its duration in milliseconds and its pixels as
// RRGGBBAA words (every fully transparent pixel as 00000000, as its colour is nobody's business).
const char* const kPillowScreens = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print("loop", im.info.get("loop", 1))
for i in range(getattr(im, "n_frames", 1)):
    im.seek(i)
    rgba = im.convert("RGBA")
    words = []
    for r, g, b, a in rgba.getdata():
        words.append("00000000" if a == 0 else "%02x%02x%02x%02x" % (r, g, b, a))
    print(round(im.info["duration"]), " ".join(words))
)";

std::string PythonWithPillow()
{
    // The system's interpreter, which has Debian's Pillow, before any other on the path.
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        QProcess process;
        process.start(candidate, {"-c", "import PIL.WebPImagePlugin"});
        if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
            return candidate;
        }
    }
    return "";
}

std::string RunProgram(const std::string& program, const QStringList& args)
{
    QProcess process;
    process.start(Q(program), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

std::string Word(uint32_t argb)
{
    if ((argb >> 24) == 0) {
        return "00000000";
    }
    char text[9];
    std::snprintf(text, sizeof text, "%06x%02x", argb & 0xFFFFFFu, argb >> 24);
    return text;
}

// Writes a Python script for another decoder into dir and gives its path.
std::string WrittenScript(const TempDir& dir, const char* name, const char* text)
{
    const std::string path = dir.File(name);
    QFile script(Q(path));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly)) << path;
    script.write(text);
    return path;
}

// What the decoder should print: the screens the engine plays, each for its played delay (a
// screen that repeats the one before only lengthens it: both formats store it so).
std::string ExpectedScreens(const TGIFImage& document, int playCount)
{
    const Animation animation = Animation::FromDocument(document);
    ComposedScreens screens(animation);
    std::vector<std::pair<int, std::string>> shown;
    for (int i = 0; i < screens.Count(); ++i) {
        std::string pixels;
        for (const uint32_t pixel : screens.At(i)) {
            pixels += " " + Word(pixel);
        }
        const int milliseconds = animation.Frames[static_cast<size_t>(i)]->PlayedDelay() * 10;
        if (!shown.empty() && shown.back().second == pixels) {
            shown.back().first += milliseconds;
        } else {
            shown.emplace_back(milliseconds, pixels);
        }
    }
    std::ostringstream out;
    out << "loop " << playCount << "\n";
    for (const auto& [milliseconds, pixels] : shown) {
        out << milliseconds << pixels << "\n";
    }
    return out.str();
}

std::unique_ptr<TGIFImage> WithLoopCount(std::unique_ptr<TGIFImage> document, int count)
{
    document->SetLoopExtension(count);
    return document;
}

struct ExportCase {
    const char* Name;
    std::function<std::unique_ptr<TGIFImage>()> Make;
    int PlayCount;
    // Each screen shows at most 256 colours, so that it comes back as a GIF frame exactly.
    bool ScreensFitATable = true;
};

const std::vector<ExportCase>& LosslessCases()
{
    static const std::vector<ExportCase> cases = {
        // Delays 0 and 1 play as 10 hundredths; a transparent frame over a kept scene; a frame
        // giving its area back to the background; no looping block: one pass.
        {"transparency, disposal and the fastest delays",
         [] {
             return Document(4, 3, {Red, Green, Blue, White},
                             {Frame(0, 0, 4, 3, "012301230123", 1, -1, 0), Frame(1, 1, 2, 2, "3030", 2, 3, 1),
                              Frame(0, 0, 2, 1, "11", 1, -1, 5), Frame(2, 2, 2, 1, "22", 0, -1, 300)});
         },
         1},
        // A first frame that leaves most of the screen transparent; loops for ever.
        {"a partly transparent start, endless",
         [] {
             return WithLoopCount(Document(3, 2, {Black, Yellow},
                                           {Frame(1, 0, 2, 2, "0101", 1, 0, 7), Frame(0, 1, 3, 1, "111", 1, -1, 2)}),
                                  0);
         },
         0},
        // Local tables on every frame, three passes.
        {"local tables, three passes",
         [] {
             return WithLoopCount(Document(2, 2, {},
                                           {Frame(0, 0, 2, 2, "0123", 1, -1, 4).Local({Red, Green, Blue, White}),
                                            Frame(0, 0, 2, 2, "1010", 1, -1, 65535).Local({Black, Yellow})}),
                                  3);
         },
         3},
        // 400 colours in all, more than a palette holds: APNG stores RGBA; the second frame
        // changes every other pixel and leaves one transparent.
        {"more colours than a palette",
         [] {
             std::vector<TColor> first, second;
             for (int i = 0; i < 200; ++i) {
                 first.push_back(RGBColor(i, 255 - i, 7));
                 second.push_back(RGBColor(7, i, 255 - i));
             }
             auto document = Document(20, 20, {},
                                      {Frame(0, 0, 20, 20, std::string(400, '0'), 1, -1, 10).Local(first),
                                       Frame(0, 0, 20, 20, std::string(400, '0'), 1, 0, 10).Local(second)});
             for (int f = 0; f < 2; ++f) {
                 uint8_t* pixels = document->FrameList().FrameAt(f)->WritablePixelBuffer();
                 for (int i = 0; i < 400; ++i) {
                     pixels[i] = static_cast<uint8_t>(f == 0 ? i % 200 : (i % 2 == 0 ? 0 : (i * 7) % 200));
                 }
             }
             return document;
         },
         1, false},
    };
    return cases;
}

}  // namespace

TEST(ExportCommand, LosslessWebPAndApngShowTheScreensAtTheirTimesToAnotherDecoder)
{
    const std::string python = PythonWithPillow();
    if (python.empty()) {
        GTEST_SKIP() << "Python with Pillow's WebP support is not installed";
    }
    TempDir dir;
    const std::string screensScript = WrittenScript(dir, "screens.py", kPillowScreens);
    for (const ExportCase& c : LosslessCases()) {
        for (const auto& [name, format] : {std::pair{"out.webp", "WebP"}, std::pair{"out.png", "APNG"}}) {
            SCOPED_TRACE(std::string(c.Name) + ", " + format);
            c.Make()->SaveToFile(dir.File("in.gif"));
            const CliRun run = RunCli({"export", Q(dir.File("in.gif")), Q(dir.File(name))});
            ASSERT_EQ(run.ExitCode, 0) << run.Err;
            EXPECT_EQ(run.Out.rfind(std::string(format) + " lossless, ", 0), 0u) << run.Out;
            TGIFImage reloaded;
            reloaded.LoadFromFile(dir.File("in.gif"));
            EXPECT_EQ(RunProgram(python, {Q(screensScript), Q(dir.File(name))}),
                      ExpectedScreens(reloaded, c.PlayCount));
        }
    }
}

TEST(ExportCommand, LossyWebPKeepsEveryScreenAndItsTime)
{
    const std::string python = PythonWithPillow();
    if (python.empty()) {
        GTEST_SKIP() << "Python with Pillow's WebP support is not installed";
    }
    TempDir dir;
    const std::unique_ptr<TGIFImage> document = LosslessCases().front().Make();
    document->SaveToFile(dir.File("in.gif"));
    const CliRun run = RunCli({"export", "--quality", "90", Q(dir.File("in.gif")), Q(dir.File("out.webp"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind("WebP, 4 screens, 3.25 seconds: ", 0), 0u) << run.Out;
    const std::string durations = RunProgram(python, {"-c",
                                               "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                               "for i in range(im.n_frames):\n    im.seek(i); im.load(); print(im.info['duration'])",
                                               Q(dir.File("out.webp"))});
    EXPECT_EQ(durations, "100\n100\n50\n3000\n");
}

// Flat colours with sharp edges, where the second screen moves a block by 3 levels of red: too
// small a change for lossy coding to keep at all, and one a lossless frame holds in a few bytes.
TEST(ExportCommand, LossyWebPKeepsFlatScreensExactWithTheirSmallChanges)
{
    const std::string python = PythonWithPillow();
    if (python.empty()) {
        GTEST_SKIP() << "Python with Pillow's WebP support is not installed";
    }
    TempDir dir;
    const std::string screensScript = WrittenScript(dir, "screens.py", kPillowScreens);
    const TColor grey = RGBColor(100, 100, 100), redderGrey = RGBColor(103, 100, 100);
    Document(8, 4, {grey, RGBColor(20, 40, 200), redderGrey, Yellow},
             {Frame(0, 0, 8, 4, "00001111000011110000111100001111", 1, -1, 10),
              Frame(0, 0, 4, 4, "2222222222222222", 1, -1, 10), Frame(2, 1, 4, 2, "33333333", 1, -1, 10)})
        ->SaveToFile(dir.File("in.gif"));
    const CliRun run = RunCli({"export", "--quality", "75", Q(dir.File("in.gif")), Q(dir.File("out.webp"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TGIFImage reloaded;
    reloaded.LoadFromFile(dir.File("in.gif"));
    EXPECT_EQ(RunProgram(python, {Q(screensScript), Q(dir.File("out.webp"))}), ExpectedScreens(reloaded, 1));
}

TEST(ExportCommand, RefusesWhatItCannotDoWithAUsageMessage)
{
    TempDir dir;
    Document(2, 1, {Red, Blue}, {Frame(0, 0, 2, 1, "01", 1, -1, 10)})->SaveToFile(dir.File("in.gif"));
    const QString in = Q(dir.File("in.gif"));
    const struct {
        QStringList Args;
        const char* Message;
    } cases[] = {
        {{in, Q(dir.File("out.txt"))}, "names no format by its extension"},
        {{"--format", "tiff", in, Q(dir.File("out.webp"))}, "--format needs webp, apng, mp4 or webm"},
        {{"--quality", "0", in, Q(dir.File("out.webp"))}, "--quality needs a number from 1 to 100"},
        {{"--lossless", "--quality", "50", in, Q(dir.File("out.webp"))}, "exclude each other"},
        {{"--lossless", in, Q(dir.File("out.mp4"))}, "MP4 cannot be lossless"},
        {{"--background", "white", in, Q(dir.File("out.mp4"))}, "six hexadecimal digits"},
        {{in, in}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const CliRun run = RunCli(QStringList{"export"} + c.Args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
}

TEST(ExportCommand, AFailedExportLeavesAnExistingFileAsItWas)
{
    TempDir dir;
    // A screen of 4000 × 4000 pixels takes 61 MiB to compose, more than the limit allows.
    Document(4000, 4000, {Red, Blue}, {Frame(0, 0, 2, 1, "01", 1, -1, 10)})->SaveToFile(dir.File("in.gif"));
    for (const char* name : {"out.webp", "out.mp4"}) {
        SCOPED_TRACE(name);
        QFile existing(Q(dir.File(name)));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
        existing.close();
        const CliRun run = RunCli({"--memory-limit", "32", "export", Q(dir.File("in.gif")), Q(dir.File(name))});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Err.find("memory"), std::string::npos) << run.Err;
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll().toStdString(), "keep me");
        existing.close();
    }
    EXPECT_EQ(QDir(Q(dir.Path())).entryList(QDir::Files).size(), 3) << "no temporary file is left behind";
}

TEST(ExportCommand, MakeReadsTheWebPAndApngBackAsTheSameScreensAndTimes)
{
    // make's optimisation may join or crop frames: the screens at each hundredth are compared.
    const auto timeline = [](const TGIFImage& document) {
        const Animation animation = Animation::FromDocument(document);
        ComposedScreens screens(animation);
        std::vector<ScreenPixels> shown;
        for (int i = 0; i < screens.Count(); ++i) {
            for (int t = 0; t < animation.Frames[static_cast<size_t>(i)]->PlayedDelay(); ++t) {
                shown.push_back(screens.At(i));
            }
        }
        return shown;
    };
    TempDir dir;
    for (const ExportCase& c : LosslessCases()) {
        if (!c.ScreensFitATable) {
            continue;
        }
        for (const char* name : {"out.webp", "out.png"}) {
            SCOPED_TRACE(std::string(c.Name) + ", " + name);
            c.Make()->SaveToFile(dir.File("in.gif"));
            ASSERT_EQ(RunCli({"export", Q(dir.File("in.gif")), Q(dir.File(name))}).ExitCode, 0);
            const CliRun made = RunCli({"make", "--loop", "2", Q(dir.File("back.gif")), Q(dir.File(name))});
            ASSERT_EQ(made.ExitCode, 0) << made.Err;
            TGIFImage original;
            original.LoadFromFile(dir.File("in.gif"));
            TGIFImage back;
            back.LoadFromFile(dir.File("back.gif"));
            EXPECT_TRUE(timeline(back) == timeline(original));
        }
    }
}

namespace {

// Screens of 16 × 9 pixels (an odd height, padded to 10 in the video by repeating the last row) of large flat areas, which
// any codec keeps close; a transparent frame shows the background through.
std::unique_ptr<TGIFImage> VideoAnimation()
{
    const std::string stripes = Repeat("0000111122223333", 9);
    const std::string block = Repeat("33333333", 4);
    return Document(16, 9, {Red, Green, Blue, White},
                    {Frame(0, 0, 16, 9, stripes, 1, -1, 0), Frame(4, 2, 8, 4, block, 2, -1, 7),
                     Frame(0, 0, 16, 9, Repeat("0", 144), 1, 0, 33), Frame(8, 0, 8, 9, Repeat("2", 72), 1, -1, 250)});
}

// ffprobe's lines without the empty ones and the side data some frames add after a comma.
std::string ProbeLines(const std::string& program, const QStringList& args)
{
    std::string lines;
    for (const QString& line : Q(RunProgram(program, args)).split('\n', Qt::SkipEmptyParts)) {
        lines += (line.endsWith(',') ? line.chopped(1) : line).toStdString() + "\n";
    }
    return lines;
}

uint32_t Over(uint32_t pixel, uint32_t background) { return (pixel >> 24) == 0 ? background : pixel & 0xFFFFFFu; }

}  // namespace

TEST(ExportCommand, VideosShowTheScreensAtTheirTimesOverTheBackground)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty()) {
        GTEST_SKIP() << "FFmpeg's programs are not installed";
    }
    TempDir dir;
    VideoAnimation()->SaveToFile(dir.File("in.gif"));
    TGIFImage document;
    document.LoadFromFile(dir.File("in.gif"));
    const Animation animation = Animation::FromDocument(document);
    constexpr uint32_t kBackground = 0x00FF00;
    for (const char* name : {"out.mp4", "out.webm"}) {
        SCOPED_TRACE(name);
        // A high quality, so that what is compared is the screens and not the codec's loss.
        const CliRun run = RunCli({"export", "--background", "00ff00", "--quality", "90", Q(dir.File("in.gif")),
                                   Q(dir.File(name))});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::string probe = ProbeLines("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                         "stream=width,height,pix_fmt:frame=pts_time", "-of", "csv=p=0",
                                                         Q(dir.File(name))});
        // The starts 0, 10, 17 and 50 hundredths; 16 × 10 pixels in 4:2:0.
        EXPECT_EQ(probe, "0.000000\n0.100000\n0.170000\n0.500000\n16,10,yuv420p\n");
        QProcess decode;
        decode.start("ffmpeg", {"-v", "error", "-i", Q(dir.File(name)), "-f", "rawvideo", "-pix_fmt", "rgb24",
                                "-fps_mode", "passthrough", "-"});
        ASSERT_TRUE(decode.waitForFinished(60000));
        const QByteArray rgb = decode.readAllStandardOutput();
        ASSERT_EQ(rgb.size(), 4 * 16 * 10 * 3) << decode.readAllStandardError().toStdString();
        ComposedScreens screens(animation);
        for (int i = 0; i < screens.Count(); ++i) {
            double error = 0;
            for (int y = 0; y < 10; ++y) {
                for (int x = 0; x < 16; ++x) {
                    // The padding row repeats the last.
                    const uint32_t expected = Over(screens.At(i)[static_cast<size_t>(std::min(y, 8) * 16 + x)], kBackground);
                    const auto* got = reinterpret_cast<const uint8_t*>(rgb.data()) + ((i * 10 + y) * 16 + x) * 3;
                    for (int c = 0; c < 3; ++c) {
                        error += std::abs(static_cast<int>((expected >> (16 - 8 * c)) & 0xFF) - got[c]);
                    }
                }
            }
            // Flat areas come back within a few levels; colour edges blur over a pixel in 4:2:0.
            EXPECT_LT(error / (16 * 10 * 3), 6.0) << "screen " << i;
        }
    }
}

namespace {

// 30 screens of 240 × 120 pixels at 25 a second, each of its own noise over 64 colours: no format
// stores it in a few bytes, and lower qualities, rates and sizes all make it smaller.
std::unique_ptr<TGIFImage> NoisyAnimation()
{
    std::vector<TColor> colours;
    for (int i = 0; i < 64; ++i) {
        colours.push_back(RGBColor(i * 4, 255 - i * 4, (i * 37) % 256));
    }
    std::vector<FrameRecipe> frames;
    for (int f = 0; f < 30; ++f) {
        frames.push_back(Frame(0, 0, 240, 120, std::string(240 * 120, '0'), 1, -1, 4));
    }
    auto document = Document(240, 120, colours, frames);
    uint32_t seed = 7;
    for (int f = 0; f < 30; ++f) {
        uint8_t* pixels = document->FrameList().FrameAt(f)->WritablePixelBuffer();
        for (int i = 0; i < 240 * 120; ++i) {
            seed = seed * 1664525u + 1013904223u;
            pixels[i] = static_cast<uint8_t>((seed >> 16) % 64);
        }
    }
    return document;
}

}  // namespace

TEST(ExportCommand, MaxSizeGivesUpQualityThenRateThenSizeAndFailsWithTheSmallest)
{
    TempDir dir;
    NoisyAnimation()->SaveToFile(dir.File("in.gif"));
    const QString in = Q(dir.File("in.gif"));
    const QString out = Q(dir.File("out.webp"));
    const struct {
        const char* Limit;
        uint64_t Bytes;
        int ExitCode;
        const char* FirstTry;
        const char* Chosen;  // what the last line before the summary starts with
    } cases[] = {
        {"10M", 10000000, 0, "lossless, every frame, 240\u00d7120: ", "lossless, every frame"},
        {"300K", 300000, 0, "lossless, every frame", "quality "},
        {"100", 100, 1, "lossless, every frame", "quality 1, 5 frames a second, 180\u00d790: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit);
        QFile existing(out);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
        existing.close();
        const CliRun run = RunCli({"export", "--max-size", c.Limit, in, out});
        ASSERT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        const QStringList lines = Q(run.Out).split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 1);
        EXPECT_TRUE(lines.front().startsWith(c.FirstTry)) << run.Out;
        if (c.ExitCode == 0) {
            EXPECT_LE(QFileInfo(out).size(), static_cast<qint64>(c.Bytes));
            ASSERT_GE(lines.size(), 2);
            // The file written is the last try that fitted.
            const QString summary = lines.back();
            EXPECT_TRUE(summary.startsWith("WebP")) << run.Out;
            EXPECT_NE(run.Out.find(c.Chosen), std::string::npos) << run.Out;
        } else {
            EXPECT_TRUE(lines.back().startsWith(c.Chosen)) << run.Out;
            EXPECT_NE(run.Err.find("Cannot fit under 100 bytes: the smallest is "), std::string::npos) << run.Err;
            ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
            EXPECT_EQ(existing.readAll().toStdString(), "keep me");
            existing.close();
        }
    }
}

TEST(OptimizeCommand, MaxSizeKeepsTheOptimisedFileWhenItFitsAndElseSearchesOrFails)
{
    TempDir dir;
    NoisyAnimation()->SaveToFile(dir.File("in.gif"));
    const QString in = Q(dir.File("in.gif"));
    const QString out = Q(dir.File("out.gif"));
    const qint64 inputSize = QFileInfo(in).size();
    const QByteArray kept("GIF89a, keep me");
    const struct {
        QString Limit;
        int ExitCode;
        bool Searched;
    } cases[] = {
        {"10M", 0, false},
        {QString::number(inputSize / 2), 0, true},
        {"100", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit.toStdString());
        QFile existing(out);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write(kept);
        existing.close();
        const CliRun run = RunCli({"optimize", "--max-size", c.Limit, in, out});
        ASSERT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        // Each try of the search is told as make and export tell theirs.
        EXPECT_EQ(run.Out.find("frames a second") != std::string::npos || run.Out.find("every frame") != std::string::npos,
                  c.Searched) << run.Out;
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        const QByteArray written = existing.readAll();
        existing.close();
        if (c.ExitCode == 0) {
            EXPECT_LE(written.size(), c.Limit == "10M" ? 10000000 : c.Limit.toLongLong());
            EXPECT_TRUE(written.startsWith("GIF89a") && written.size() > 100);
        } else {
            EXPECT_NE(run.Err.find("Cannot fit under 100 bytes"), std::string::npos) << run.Err;
            EXPECT_EQ(written, kept);
        }
    }
    EXPECT_EQ(RunCli({"optimize", "--max-size", "lots", in, out}).ExitCode, 2);
}

TEST(EditCommand, MaxSizeMakesTheEditedAnimationFitOrFails)
{
    TempDir dir;
    NoisyAnimation()->SaveToFile(dir.File("in.gif"));
    const QString in = Q(dir.File("in.gif"));
    const QString out = Q(dir.File("out.gif"));
    const qint64 half = QFileInfo(in).size() / 2;
    const CliRun fitted = RunCli({"edit", "--max-size", QString::number(half), in, out, "--reverse"});
    ASSERT_EQ(fitted.ExitCode, 0) << fitted.Err;
    EXPECT_LE(QFileInfo(out).size(), half);
    EXPECT_NE(fitted.Out.find("quality "), std::string::npos) << fitted.Out;
    // A limit alone is a job of its own.
    EXPECT_EQ(RunCli({"edit", "--max-size", QString::number(half), in, out}).ExitCode, 0);
    const CliRun failed = RunCli({"edit", "--max-size", "100", in, Q(dir.File("none.gif")), "--reverse"});
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_NE(failed.Err.find("Cannot fit under 100 bytes"), std::string::npos) << failed.Err;
    EXPECT_FALSE(QFileInfo::exists(Q(dir.File("none.gif"))));
    EXPECT_EQ(RunCli({"edit", "--max-size", "0", in, out, "--reverse"}).ExitCode, 2);
}

TEST(MakeCommand, MaxSizeKeepsTheAnimationAsMadeWhenItFitsAndElseSearchesOrFails)
{
    TempDir dir;
    NoisyAnimation()->SaveToFile(dir.File("in.gif"));
    const QString out = Q(dir.File("out.gif"));
    const struct {
        const char* Limit;
        int ExitCode;
        const char* LastTry;
    } cases[] = {
        {"10M", 0, "quality 100, every frame, 240\u00d7120: "},
        {"100", 1, "quality 1, 5 frames a second, 180\u00d790: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit);
        QFile existing(out);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("GIF89a, keep me");
        existing.close();
        const CliRun run = RunCli({"make", "--max-size", c.Limit, out, Q(dir.File("in.gif"))});
        ASSERT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        const QStringList lines = Q(run.Out).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.back().startsWith(c.LastTry)) << run.Out;
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        const QByteArray written = existing.readAll();
        existing.close();
        if (c.ExitCode == 0) {
            EXPECT_EQ(lines.size(), 1) << run.Out;
            EXPECT_LE(written.size(), 10000000);
            EXPECT_TRUE(written.startsWith("GIF89a") && written.size() > 1000);
        } else {
            EXPECT_NE(run.Err.find("Cannot fit under 100 bytes: the smallest is "), std::string::npos) << run.Err;
            EXPECT_EQ(written, QByteArray("GIF89a, keep me"));
        }
    }
}

namespace {

// Writes an APNG like a cartoon or a game's board taken from a video: tiles of 24 saturated
// colours, each with a square of another inside, a red disc moving over them, and a little noise
// (up to 2 levels) on every pixel. The chroma that lossy WebP halves blurs every edge between two
// colours, and the noise makes each screen cost many bytes stored exactly.
const char* const kPillowFlatTiles = R"(
import random, sys
from PIL import Image, ImageDraw
random.seed(1)
colours = [tuple(random.randrange(256) for _ in range(3)) for _ in range(24)]
screens = []
for t in range(6):
    im = Image.new("RGB", (96, 64))
    draw = ImageDraw.Draw(im)
    for y in range(0, 64, 8):
        for x in range(0, 96, 8):
            draw.rectangle([x, y, x + 7, y + 7], fill=colours[(x // 8 * 7 + y // 8 * 3) % 24])
            draw.rectangle([x + 2, y + 2, x + 5, y + 5], fill=colours[(x // 8 * 5 + y // 8 * 11 + 1) % 24])
    draw.ellipse([10 + 4 * t, 20, 30 + 4 * t, 40], fill=(255, 0, 0))
    im.putdata([tuple(min(255, max(0, c + random.randint(-2, 2))) for c in p) for p in im.getdata()])
    screens.append(im)
screens[0].save(sys.argv[1], save_all=True, append_images=screens[1:], duration=100, loop=0)
)";

// Prints the mean PSNR (red, green, blue) of the screens of the second file against the first's,
// each screen of the first compared with the one the second shows at its start.
const char* const kPillowMeanPsnr = R"(
import math, sys
from PIL import Image
def timeline(path):
    im, end, shown = Image.open(path), 0, []
    for i in range(getattr(im, "n_frames", 1)):
        im.seek(i)
        im.load()
        shown.append((end, list(im.convert("RGB").getdata())))
        end += im.info["duration"]
    return shown
source, coded = timeline(sys.argv[1]), timeline(sys.argv[2])
total = 0.0
for start, pixels in source:
    shown = [p for s, p in coded if s <= start][-1]
    squared = sum((a - b) ** 2 for p, q in zip(pixels, shown) for a, b in zip(p, q))
    total += 99.0 if squared == 0 else 10 * math.log10(255 ** 2 * 3 * len(pixels) / squared)
print("%.1f" % (total / len(source)))
)";

// Prints "loop N", then one line per screen: the millisecond it ends (counted from the start, so
// that times a file keeps as fractions compare as they add up) and its pixels as above. A screen
// that repeats the one before only makes it end later.
const char* const kPillowTimeline = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print("loop", im.info.get("loop", 1))
end, shown = 0.0, []
for i in range(getattr(im, "n_frames", 1)):
    im.seek(i)
    im.load()
    end += im.info["duration"]
    words = " ".join("00000000" if a == 0 else "%02x%02x%02x%02x" % (r, g, b, a)
                     for r, g, b, a in im.convert("RGBA").getdata())
    if shown and shown[-1][1] == words:
        shown.pop()
    shown.append((round(end), words))
for end, words in shown:
    print(end, words)
)";

// An animation of another maker: FFmpeg's test picture, 30 screens a second for 0.3 seconds, so
// that no time is a whole hundredth, in more colours than a GIF frame holds.
void MakeWithFFmpeg(const std::string& file, const QStringList& format)
{
    RunProgram("ffmpeg", QStringList{"-v", "error", "-f", "lavfi", "-i", "testsrc=size=24x16:rate=30:duration=0.3"} +
                             format + QStringList{"-y", Q(file)});
}

QStringList ApngPlaying(int plays) { return {"-plays", QString::number(plays), "-f", "apng"}; }
QStringList WebPPlaying(int plays) { return {"-c:v", "libwebp_anim", "-lossless", "1", "-loop", QString::number(plays)}; }

}  // namespace

TEST(ExportCommand, WebPAndApngOfAnotherMakerConvertWithEveryScreenAndMillisecond)
{
    const std::string python = PythonWithPillow();
    if (python.empty() || QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        GTEST_SKIP() << "Python with Pillow's WebP support or FFmpeg's program is not installed";
    }
    TempDir dir;
    const std::string timelineScript = WrittenScript(dir, "timeline.py", kPillowTimeline);
    const struct {
        const char* In;
        QStringList Made;
        const char* Out;
        const char* Summary;
    } cases[] = {
        {"in.webp", WebPPlaying(3), "out.png", "APNG lossless, "},
        {"in.png", ApngPlaying(3), "out.webp", "WebP lossless, "},
        {"in.png", ApngPlaying(3), "again.png", "APNG lossless, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.In) + " to " + c.Out);
        MakeWithFFmpeg(dir.File(c.In), c.Made);
        const CliRun run = RunCli({"export", Q(dir.File(c.In)), Q(dir.File(c.Out))});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Out.rfind(c.Summary, 0), 0u) << run.Out;
        const std::string expected = RunProgram(python, {Q(timelineScript), Q(dir.File(c.In))});
        EXPECT_EQ(expected.rfind("loop 3\n", 0), 0u) << expected.substr(0, 40);
        EXPECT_EQ(RunProgram(python, {Q(timelineScript), Q(dir.File(c.Out))}), expected);
    }
}

// Lossy coding cannot keep such colours apart at any quality: the screens as a GIF's "Best
// quality" reduction shows them, stored exactly, keep them closer in fewer bytes than lossless.
TEST(ExportCommand, LossyWebPOfFlatColoursKeepsThemAsTheBestReductionDoes)
{
    const std::string python = PythonWithPillow();
    if (python.empty()) {
        GTEST_SKIP() << "Python with Pillow's WebP support is not installed";
    }
    TempDir dir;
    RunProgram(python, {Q(WrittenScript(dir, "tiles.py", kPillowFlatTiles)), Q(dir.File("in.png"))});
    const CliRun lossy = RunCli({"export", "--quality", "90", Q(dir.File("in.png")), Q(dir.File("lossy.webp"))});
    ASSERT_EQ(lossy.ExitCode, 0) << lossy.Err;
    EXPECT_EQ(lossy.Out.rfind("WebP of reduced colours stored exactly, 6 screens, 0.60 seconds: ", 0), 0u) << lossy.Out;
    ASSERT_EQ(RunCli({"export", Q(dir.File("in.png")), Q(dir.File("lossless.webp"))}).ExitCode, 0);
    EXPECT_LT(QFileInfo(Q(dir.File("lossy.webp"))).size(), QFileInfo(Q(dir.File("lossless.webp"))).size());
    const std::string psnr = WrittenScript(dir, "psnr.py", kPillowMeanPsnr);
    // Lossy frames come out below 30 dB here, even at quality 100.
    EXPECT_GE(std::stod(RunProgram(python, {Q(psnr), Q(dir.File("in.png")), Q(dir.File("lossy.webp"))})), 40.0);
}

TEST(ExportCommand, RefusesAnInputThatIsNoAnimationItReads)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        GTEST_SKIP() << "FFmpeg's program is not installed";
    }
    TempDir dir;
    QFile text(Q(dir.File("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    MakeWithFFmpeg(dir.File("still.png"), {"-frames:v", "1"});
    const struct {
        const char* In;
        const char* Message;
    } cases[] = {
        {"notes.txt", "is no GIF, WebP or PNG file: export reads GIF files, animated WebP files and animated PNGs"},
        {"still.png", "it is a still picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In);
        const CliRun run = RunCli({"export", Q(dir.File(c.In)), Q(dir.File("out.webp"))});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_FALSE(QFileInfo::exists(Q(dir.File("out.webp"))));
    }
}

TEST(ExportCommand, ExportAndMakeKeepTheLoopCountOfAWebPOrApng)
{
    const std::string python = PythonWithPillow();
    if (python.empty() || QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        GTEST_SKIP() << "Python with Pillow's WebP support or FFmpeg's program is not installed";
    }
    TempDir dir;
    const auto pillowLoop = [&](const std::string& file) {
        const std::string loop = RunProgram(python, {"-c", "import sys\nfrom PIL import Image\n"
                                                           "print(Image.open(sys.argv[1]).info.get('loop', 1))",
                                                     Q(file)});
        return std::stoi(loop);
    };
    const auto gifLoop = [](const std::string& file) {
        TGIFImage made;
        made.LoadFromFile(file);
        return PlayCountOf(made);
    };
    // Passes: 0 for ever, one (the GIF then has no looping block), several.
    for (const int plays : {0, 1, 3}) {
        SCOPED_TRACE(plays);
        MakeWithFFmpeg(dir.File("in.png"), ApngPlaying(plays));
        ASSERT_EQ(RunCli({"export", Q(dir.File("in.png")), Q(dir.File("out.webp"))}).ExitCode, 0);
        EXPECT_EQ(pillowLoop(dir.File("out.webp")), plays);
        ASSERT_EQ(RunCli({"export", Q(dir.File("out.webp")), Q(dir.File("back.png"))}).ExitCode, 0);
        EXPECT_EQ(pillowLoop(dir.File("back.png")), plays);
        for (const char* in : {"in.png", "out.webp"}) {
            ASSERT_EQ(RunCli({"make", Q(dir.File("made.gif")), Q(dir.File(in))}).ExitCode, 0);
            EXPECT_EQ(gifLoop(dir.File("made.gif")), plays) << in;
        }
        ASSERT_EQ(RunCli({"make", "--loop", "5", Q(dir.File("made.gif")), Q(dir.File("in.png"))}).ExitCode, 0);
        EXPECT_EQ(gifLoop(dir.File("made.gif")), 5) << "--loop wins";
    }
}

// An APNG keeps its frames until the end (the frame count and the palette come first in the
// file): a long animation whose every frame changes the whole screen fits a memory limit that
// its frames' pixels, held as they are, would not.
TEST(ExportCommand, ALongApngKeepsItsFramesPackedWithinTheMemoryLimit)
{
    TempDir dir;
    constexpr int kSide = 256;
    constexpr int kFrames = 160;
    std::vector<FrameRecipe> frames;
    for (int i = 0; i < kFrames; ++i) {
        frames.push_back(Frame(0, 0, kSide, kSide, std::string(kSide * kSide, static_cast<char>('0' + i % 4)), 1, -1, 4));
    }
    Document(kSide, kSide, {Red, Green, Blue, White}, frames)->SaveToFile(dir.File("in.gif"));

    const CliRun run = RunCli({"--memory-limit", "64", "export", Q(dir.File("in.gif")), Q(dir.File("out.png"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_GT(QFileInfo(Q(dir.File("out.png"))).size(), 0);
}
