// Every command keeps to --memory-limit, counting together what it holds: the file, its frames,
// the screens it composes and the pictures it makes. A few bytes of a GIF can declare a screen of
// gigabytes; a command then works on what the frames cover, or refuses with a message that says
// how much it would need (exit status 1), and never asks the machine for more than the limit.
//
// The sanitizer holds each run to the limit as well: no single allocation may pass it, so a buffer
// made without asking the budget ends the run instead of passing unnoticed.

#include "CliProcess.h"

#include "platform/TBitmap.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/support/TempDir.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace optfix;

CliStart LimitedTo(int megabytes)
{
    CliStart start;
    const QString options = start.Environment.value("ASAN_OPTIONS");
    start.Environment.insert("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":") +
                                                 "max_allocation_size_mb=" + QString::number(megabytes));
    return start;
}

// Three frames of 2 x 2 pixels in the middle of a screen of width x height, within 102 x 106
// pixels, shown for 10, 20 and 30 hundredths.
std::string SmallFramesOnAHugeScreen(TempDir& dir, int width, int height)
{
    const std::string path = dir.File("huge-" + std::to_string(width) + ".gif");
    const int x = width / 2;
    const int y = height / 2;
    Document(width, height, {Black, Red, Green, Blue},
             {Frame(x, y, 2, 2, "1111", 1, -1, 10).Looping(), Frame(x + 100, y + 50, 2, 2, "2222", 1, -1, 20),
              Frame(x + 54, y + 104, 2, 2, "3333", 1, -1, 30)})
        ->SaveToFile(path);
    return path;
}

struct LimitCase {
    std::string Name;
    int Side;  // of the square screen
    QStringList Command;  // <in> and <out> stand for the files
    int Megabytes;
    std::string Expected;  // exit 0: the start of what is printed; exit 1: the start of the refusal
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.Name;
}

class CommandsWithinTheLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CommandsWithinTheLimit, WorkOnWhatFramesCoverOrRefuse)
{
    const LimitCase& c = GetParam();
    TempDir dir;
    const std::string in = SmallFramesOnAHugeScreen(dir, c.Side, c.Side);
    QStringList args{"--memory-limit", QString::number(c.Megabytes)};
    for (const QString& word : c.Command) {
        args << (word == "<in>" ? Q(in) : word == "<out>" ? Q(dir.File("out")) : word);
    }
    const CliRun run = RunCli(args, LimitedTo(c.Megabytes));

    const bool refused = c.Expected.find("needs") != std::string::npos;
    EXPECT_EQ(run.ExitCode, refused ? 1 : 0) << run.Err;
    EXPECT_NE((refused ? run.Err : run.Out).find(c.Expected), std::string::npos) << run.Out << run.Err;
    if (refused) {
        EXPECT_NE(run.Err.find("more than the limit of " + std::to_string(c.Megabytes) + " MiB"), std::string::npos)
            << run.Err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandsWithinTheLimit,
    ::testing::Values(
        // Reordering, merging and cropping compose screens only where the frames draw.
        LimitCase{"EditReverse", 8192, {"edit", "<in>", "<out>", "--reverse"}, 100, "8192x8192, 3 frames, 0.60 s"},
        LimitCase{"EditYoyo", 8192, {"edit", "<in>", "<out>", "--yoyo"}, 100, "8192x8192, 4 frames, 0.80 s"},
        LimitCase{"EditEvery", 8192, {"edit", "<in>", "<out>", "--every", "2"}, 100, "8192x8192, 2 frames, 0.60 s"},
        LimitCase{"EditDropDuplicates", 8192, {"edit", "<in>", "<out>", "--drop-duplicates"}, 100,
                  "8192x8192, 3 frames, 0.60 s"},
        LimitCase{"EditAutoCrop", 8192, {"edit", "<in>", "<out>", "--autocrop"}, 100, "102x106, 3 frames, 0.60 s"},
        LimitCase{"EditRotateThenDropDuplicates", 65535, {"edit", "<in>", "<out>", "--rotate", "90", "--drop-duplicates"},
                  1024, "65535x65535, 3 frames, 0.60 s"},
        // Scaling composes the whole screen: 256 MiB for one.
        LimitCase{"EditResize", 8192, {"edit", "<in>", "<out>", "--resize", "4096x"}, 100,
                  "Playing frames on 8192 x 8192 pixels needs 256 MiB"},
        // Two screens played (over black and over white) and the picture written: 3 + 3 + 4 bytes a
        // pixel, and the painter asks for 4 bytes a pixel of the screen it draws on.
        LimitCase{"FramesComposite", 8192, {"frames", "--composite", "<in>", "<out>"}, 256,
                  "Composing frames on 8192 x 8192 pixels needs 256 MiB"},
        LimitCase{"FramesCompositeSmallerScreen", 2048, {"frames", "--composite", "<in>", "<out>"}, 64, ""},
        LimitCase{"Optimize", 65535, {"optimize", "<in>", "<out>"}, 100, "needs 16.0 GiB"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.Name; });

// The best reduction holds its scenes and their working copies for the largest picture: pictures
// that need more than the limit are refused with the size they need, and a limit that holds them
// makes the animation.
TEST(CommandsWithinTheLimit, MakeBestCountsTheEncodersPictures)
{
    TempDir dir;
    QStringList pictures;
    for (int i = 0; i < 6; ++i) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
        bitmap.SetSize(600, 600);
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 600; ++x) {
                bitmap.SetPixelColor(x, y, RGBColor(x % 256, (y + 40 * i) % 256, (x + y) % 256));
            }
        }
        const std::string path = dir.File("picture-" + std::to_string(i) + ".bmp");
        bitmap.SaveToFile(path);
        pictures << Q(path);
    }
    const CliRun refused = RunCli(QStringList{"--memory-limit", "8", "make", Q(dir.File("refused.gif"))} + pictures, LimitedTo(8));
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("The best reduction of pictures of 600 x 600 pixels needs"), std::string::npos) << refused.Err;
    EXPECT_NE(refused.Err.find("more than the limit of 8.0 MiB"), std::string::npos) << refused.Err;

    const CliRun made = RunCli(QStringList{"--memory-limit", "48", "make", Q(dir.File("made.gif"))} + pictures, LimitedTo(48));
    EXPECT_EQ(made.ExitCode, 0) << made.Err;
}

}  // namespace
