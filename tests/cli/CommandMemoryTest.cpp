// Every command keeps to --memory-limit, counting together what it holds: the file, its frames,
// the screens it composes and the pictures it makes. A few bytes of a GIF can declare a screen of
// gigabytes; a command then works on what the frames cover, or refuses with a message that says
// how much it would need (exit status 1), and never asks the machine for more than the limit.
//
// The sanitizer holds each run to the limit as well: no single allocation may pass it, so a buffer
// made without asking the budget ends the run instead of passing unnoticed.

#include "CliProcess.h"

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

// Three frames of 2 x 2 pixels far apart on a screen of width x height, shown for 10, 20 and 30
// hundredths.
std::string SmallFramesOnAHugeScreen(TempDir& dir, int width, int height)
{
    const std::string path = dir.File("huge-" + std::to_string(width) + ".gif");
    Document(width, height, {Black, Red, Green, Blue},
             {Frame(0, 0, 2, 2, "1111", 1, -1, 10).Looping(), Frame(100, 50, 2, 2, "2222", 1, -1, 20),
              Frame(width / 2, height / 2, 2, 2, "3333", 1, -1, 30)})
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
        LimitCase{"EditAutoCrop", 8192, {"edit", "<in>", "<out>", "--autocrop"}, 100, "4098x4098, 3 frames, 0.60 s"},
        LimitCase{"EditRotateThenDropDuplicates", 65535, {"edit", "<in>", "<out>", "--rotate", "90", "--drop-duplicates"},
                  1024, "65535x65535, 3 frames, 0.60 s"},
        // Scaling composes the whole screen: 256 MiB for one.
        LimitCase{"EditResize", 8192, {"edit", "<in>", "<out>", "--resize", "4096x"}, 100,
                  "Playing frames on 8192 x 8192 pixels needs 256 MiB"},
        // Two screens of 3 bytes a pixel to compare, and the picture written.
        LimitCase{"FramesComposite", 8192, {"frames", "--composite", "<in>", "<out>"}, 256, "needs 192 MiB of memory beside"},
        LimitCase{"Optimize", 65535, {"optimize", "<in>", "<out>"}, 100, "needs 16.0 GiB"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.Name; });

}  // namespace
