// flipvane-cli frames: every frame as a PNG, alone or as the player's screen after it.

#include "CliProcess.h"

#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "tests/support/GifBytes.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

void AddFrame(TGIFImage& doc, int left, int top, int width, int height, const char* pixels, int disposal,
              int transparent)
{
    auto* frame = new TGIFSubImage(&doc);
    frame->SetFrameBounds(left, top, width, height);
    for (int i = 0; pixels[i] != 0; ++i) {
        frame->WritablePixelBuffer()[i] = static_cast<uint8_t>(pixels[i] - '0');
    }
    auto* control = new TGIFGraphicControlExtension(frame);
    frame->ExtensionItems().AppendItem(control);
    control->SetDisposalMethod(disposal);
    control->SetDelayTime(5);
    if (transparent >= 0) {
        control->SetTransparentColorFlag(true);
        control->SetTransparentColorIndex(transparent);
    }
    doc.FrameList().AppendItem(frame);
}

// A 3 x 2 screen: a red frame with a transparent pixel that is disposed to the background, then
// a green pixel elsewhere, then a blue one drawn over the first frame's place and restored.
std::string WriteAnimation(TempDir& dir)
{
    TGIFImage doc;
    doc.SetWidth(3);
    doc.SetHeight(2);
    for (TColor c : {RGBColor(0, 0, 0), RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(0, 0, 255)}) {
        doc.GlobalTable().AddColor(c);
    }
    AddFrame(doc, 0, 0, 2, 1, "13", 2, 3);
    AddFrame(doc, 1, 1, 1, 1, "2", 1, -1);
    AddFrame(doc, 0, 0, 1, 1, "3", 3, -1);
    const std::string path = dir.File("in.gif");
    doc.SaveToFile(path);
    return path;
}

// Pixels as letters: R, G, B, K for opaque colours, '.' for transparent, '?' for anything else.
std::string Pixels(const std::string& file)
{
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(file))) << file;
    image = image.convertToFormat(QImage::Format_ARGB32);
    std::string text;
    for (int y = 0; y < image.height(); ++y) {
        if (y > 0) {
            text += ' ';
        }
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0) {
                text += '.';
            } else if (qAlpha(p) != 255) {
                text += '?';
            } else {
                switch (p & 0xFFFFFF) {
                case 0xFF0000: text += 'R'; break;
                case 0x00FF00: text += 'G'; break;
                case 0x0000FF: text += 'B'; break;
                case 0x000000: text += 'K'; break;
                default: text += '?';
                }
            }
        }
    }
    return text;
}

// A screen of size x size pixels with one-pixel frames along its diagonal.
std::string WriteLargeScreen(TempDir& dir, const std::string& name, int size, int frames)
{
    GifBytes gif;
    gif.Header(size, size, 0x80).Table(2);
    for (int i = 0; i < frames; ++i) {
        gif.Control(5).Descriptor(i, i, 1, 1).Codes(2, {{4, 3}, {0, 3}, {5, 3}});
    }
    const std::vector<uint8_t> bytes = gif.Trailer().Bytes();
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The most memory one run of flipvane-cli held at once, in kilobytes; its output is dropped.
// AddressSanitizer, when the program has it, reuses freed memory at once so that only what the
// program holds counts.
long PeakKilobytes(const std::vector<std::string>& args)
{
    const char* cli = std::getenv("FLIPVANE_CLI");
    std::vector<std::string> words = {cli != nullptr ? cli : FLIPVANE_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"ASAN_OPTIONS=quarantine_size_mb=0"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) != 0) {
            environment.emplace_back(*variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return -1;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return usage.ru_maxrss;
}

} // namespace

TEST(FramesCommand, WritesEachFrameAloneWithItsTransparency)
{
    TempDir dir;
    const std::string in = WriteAnimation(dir);
    const std::string out = dir.File("frames");
    const CliRun run = RunCli({"frames", Q(in), Q(out)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Pixels(out + "/frame-000.png"), "R.");
    EXPECT_EQ(Pixels(out + "/frame-001.png"), "G");
    EXPECT_EQ(Pixels(out + "/frame-002.png"), "B");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out + "/frame-003.png")));
}

TEST(FramesCommand, CompositeShowsTheScreenAfterEachFrame)
{
    TempDir dir;
    const std::string in = WriteAnimation(dir);
    const std::string out = dir.File("screens");
    const CliRun run = RunCli({"frames", "--composite", Q(in), Q(out)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Pixels(out + "/frame-000.png"), "R.. ...");
    EXPECT_EQ(Pixels(out + "/frame-001.png"), "... .G.");  // the first frame went back to background
    EXPECT_EQ(Pixels(out + "/frame-002.png"), "B.. .G.");
}

// One red pixel in the corner of a screen of side x side pixels.
std::string WriteLargeScreen(TempDir& dir, int side)
{
    TGIFImage doc;
    doc.SetWidth(side);
    doc.SetHeight(side);
    doc.GlobalTable().AddColor(RGBColor(0, 0, 0));
    doc.GlobalTable().AddColor(RGBColor(255, 0, 0));
    AddFrame(doc, 0, 0, 1, 1, "1", 1, -1);
    const std::string path = dir.File("screen-" + std::to_string(side) + ".gif");
    doc.SaveToFile(path);
    return path;
}

// A few bytes can declare a screen of 65535 x 65535 pixels: composing it is refused with a
// message that says why before the memory is asked for, and so is a screen beyond a lower limit.
TEST(FramesCommand, CompositeBeyondTheMemoryLimitIsRefused)
{
    TempDir dir;
    const CliRun huge = RunCli({"frames", "--composite", Q(WriteLargeScreen(dir, 65535)), Q(dir.File("huge"))});
    EXPECT_EQ(huge.ExitCode, 1);
    EXPECT_NE(huge.Err.find("65535 x 65535 pixels needs 12.0 GiB of memory, more than the limit of"), std::string::npos)
        << huge.Err;

    const std::string large = WriteLargeScreen(dir, 1000);
    const CliRun limited = RunCli({"--memory-limit", "1", "frames", "--composite", Q(large), Q(dir.File("limited"))});
    EXPECT_EQ(limited.ExitCode, 1);
    EXPECT_NE(limited.Err.find("more than the limit of 1.0 MiB"), std::string::npos) << limited.Err;
    EXPECT_EQ(RunCli({"frames", "--composite", Q(large), Q(dir.File("free"))}).ExitCode, 0);
}

TEST(FramesCommand, WrongCommandLinesAndUnreadableFiles)
{
    TempDir dir;
    EXPECT_EQ(RunCli({"frames", Q(dir.File("only-one"))}).ExitCode, 2);
    EXPECT_EQ(RunCli({"frames", "--bogus", "a.gif", Q(dir.Path())}).ExitCode, 2);
    const CliRun missing = RunCli({"frames", Q(dir.File("missing.gif")), Q(dir.Path())});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_FALSE(missing.Err.empty());
}

// Each screen is written as soon as it is composed: four times the frames take no more memory.
TEST(FramesCommand, CompositeMemoryDoesNotGrowWithTheFrames)
{
    constexpr int Size = 700;
    constexpr long ScreenKilobytes = Size * Size * 4 / 1024;  // one 32-bit picture of the screen
    TempDir dir;
    const long few = PeakKilobytes({"frames", "--composite", WriteLargeScreen(dir, "few.gif", Size, 6), dir.File("few")});
    const long many =
        PeakKilobytes({"frames", "--composite", WriteLargeScreen(dir, "many.gif", Size, 24), dir.File("many")});
    EXPECT_LT(many - few, 3 * ScreenKilobytes) << few << " KB for 6 frames, " << many << " KB for 24";
}
