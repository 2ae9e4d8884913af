// flipvane-cli optimize as a user runs it: a separate process, its report, the file it writes.

#include "CliProcess.h"

#include "gif/GIFImage.h"
#include "platform/Stream.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/imaging/PlayedScreens.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace optfix;

// Prepends the subcommand and runs the process with RunCli's default start settings, unlike Make,
// which raises the timeout for video decoding.
CliRun Optimize(const QStringList& args) { return RunCli(QStringList{"optimize"} + args); }

// Two frames with their own tables, the second repeating the first but for one pixel, a third
// repeating the second, and a loop.
std::unique_ptr<TGIFImage> Animation()
{
    // Each 6 x 4 frame's 24 indices map to the same colours through reversed tables ("012" in red,
    // green, blue and "210" in blue, green, red both show red, green, blue), except the last pixel
    // at (5, 3), blue in the first frame and green in the second; the third copies the second with
    // a delay of 15 instead of 10.
    return Document(6, 4, {},
                    {Frame(0, 0, 6, 4, Repeat("012012", 4), 1, -1, 10).Local({Red, Green, Blue}).Looping(),
                     Frame(0, 0, 6, 4, Repeat("210210", 3) + "210211", 1, -1, 10).Local({Blue, Green, Red}),
                     Frame(0, 0, 6, 4, Repeat("210210", 3) + "210211", 1, -1, 15).Local({Blue, Green, Red})});
}

QByteArray FileBytes(const std::string& path)
{
    QFile file(Q(path));
    // An empty array stands for a file that cannot be opened, so the byte comparisons below fail
    // rather than throw.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<TGIFImage> Load(const std::string& path)
{
    // The load result is not checked here; a failed load shows up in the frame counts and
    // timelines the tests compare.
    auto doc = std::make_unique<TGIFImage>();
    doc->LoadFromFile(path);
    return doc;
}

TEST(OptimizeCommand, WritesASmallerFileThatPlaysTheSameAndReportsBothSizes)
{
    TempDir dir;
    std::unique_ptr<TGIFImage> original = Animation();
    original->SaveToFile(dir.File("in.gif"));

    const CliRun run = Optimize({Q(dir.File("in.gif")), Q(dir.File("out.gif"))});

    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Both sizes are read from disk, so the report must quote the exact byte counts of the input
    // and of what was written.
    const int64_t read = QFileInfo(Q(dir.File("in.gif"))).size();
    const int64_t written = QFileInfo(Q(dir.File("out.gif"))).size();
    EXPECT_EQ(run.Out, "Animation size was reduced from " + std::to_string(read) + " bytes to " +
                           std::to_string(written) + " bytes\n");
    EXPECT_LT(written, read);
    std::unique_ptr<TGIFImage> optimized = Load(dir.File("out.gif"));
    // Frame 1 is cropped to the single changed pixel at (5, 3), and the identical third frame is
    // merged into it.
    EXPECT_EQ(optimized->FrameList().ItemCount(), 2) << "the repeated frame goes, its time stays";
    EXPECT_EQ(optimized->FrameList().FrameAt(1)->FrameRect(), Bounds(5, 3, 1, 1));
    EXPECT_GT(optimized->GlobalTable().EntryCount(), 0);
    // An empty string means the original and optimized animations show the same screens over time.
    EXPECT_EQ(played::CompareTimelines(played::Timeline(*original), played::Timeline(*optimized), 6), "");
}

TEST(OptimizeCommand, AFileThatCannotBeReducedIsCopiedAsItIs)
{
    TempDir dir;
    NoiseThatOptimizingCannotShrink()->SaveToFile(dir.File("in.gif"));

    const CliRun run = Optimize({Q(dir.File("in.gif")), Q(dir.File("out.gif"))});

    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const int64_t read = QFileInfo(Q(dir.File("in.gif"))).size();
    // When nothing can be gained, the output is the input byte for byte and the report says so.
    EXPECT_EQ(run.Out, "Animation size could not be reduced: it stays at " + std::to_string(read) + " bytes\n");
    EXPECT_EQ(FileBytes(dir.File("out.gif")), FileBytes(dir.File("in.gif")));
}

// Frames is the expected frame count, SecondFrame the rectangle of frame 1 and LocalTables whether
// frame 1 keeps its own colour table after the run.
struct OptionCase {
    std::string Name;
    std::string Option;
    int Frames;
    TRect SecondFrame;
    bool LocalTables;
};

// Lets gtest print a case by its option text instead of raw bytes.
void PrintTo(const OptionCase& c, std::ostream* out)
{
    *out << c.Option;
}

class OptimizeOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptimizeOptions, SwitchOffTheirPass)
{
    TempDir dir;
    std::unique_ptr<TGIFImage> original = Animation();
    original->SaveToFile(dir.File("in.gif"));

    const CliRun run = Optimize({Q(GetParam().Option), Q(dir.File("in.gif")), Q(dir.File("out.gif"))});

    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::unique_ptr<TGIFImage> optimized = Load(dir.File("out.gif"));
    ASSERT_EQ(optimized->FrameList().ItemCount(), GetParam().Frames);
    EXPECT_EQ(optimized->FrameList().FrameAt(1)->FrameRect(), GetParam().SecondFrame);
    EXPECT_EQ(optimized->FrameList().FrameAt(1)->LocalTable().EntryCount() > 0, GetParam().LocalTables);
    EXPECT_EQ(played::CompareTimelines(played::Timeline(*original), played::Timeline(*optimized), 6), "");
}

// Each option switches off only its own pass: without merging or cropping all three full-size
// frames stay, without colour mapping frame 1 keeps its local table, and at either quality the
// result is still the cropped two-frame file; the timeline check holds in every case.
INSTANTIATE_TEST_SUITE_P(Options, OptimizeOptions,
                         ::testing::Values(OptionCase{"NoMerge", "--no-merge", 3, Bounds(0, 0, 6, 4), false},
                                           OptionCase{"NoCrop", "--no-crop", 3, Bounds(0, 0, 6, 4), false},
                                           OptionCase{"NoColorMap", "--no-color-map", 2, Bounds(5, 3, 1, 1), true},
                                           OptionCase{"LosslessQuality", "--quality=100", 2, Bounds(5, 3, 1, 1), false},
                                           // Red, green and blue lie too far apart to stand for each other.
                                           OptionCase{"LossyQuality", "--quality=50", 2, Bounds(5, 3, 1, 1), false}),
                         [](const ::testing::TestParamInfo<OptionCase>& info) { return info.param.Name; });

TEST(OptimizeCommand, UnreadableInputFailsAndWritesNothing)
{
    TempDir dir;
    const CliRun run = Optimize({Q(dir.File("missing.gif")), Q(dir.File("out.gif"))});

    // A missing input exits with 1, prefixes the error with the command name and creates no output
    // file.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("flipvane-cli optimize: "), std::string::npos) << run.Err;
    EXPECT_FALSE(QFileInfo::exists(Q(dir.File("out.gif"))));
}

TEST(OptimizeCommand, WrongCommandLinesAreUsageErrors)
{
    TempDir dir;
    Animation()->SaveToFile(dir.File("in.gif"));
    // Exit code 2 marks usage errors: a missing output path, an unknown option, or a quality that
    // is out of range, not a number or has no value.
    EXPECT_EQ(Optimize({Q(dir.File("in.gif"))}).ExitCode, 2);
    EXPECT_EQ(Optimize({"--no-sort", Q(dir.File("in.gif")), Q(dir.File("out.gif"))}).ExitCode, 2);
    for (const char* quality : {"--quality=0", "--quality=101", "--quality=high", "--quality"}) {
        EXPECT_EQ(Optimize({quality, Q(dir.File("in.gif")), Q(dir.File("out.gif"))}).ExitCode, 2) << quality;
    }
    EXPECT_FALSE(QFileInfo::exists(Q(dir.File("out.gif"))));

    // Help is no error: it exits with 0 and prints the usage text first.
    const CliRun help = Optimize({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Out.rfind("Usage: flipvane-cli optimize", 0), 0u) << help.Out;
}

}  // namespace
