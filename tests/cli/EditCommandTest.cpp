// flipvane-cli edit as a user runs it: each option reaches its operation, operations apply in
// the order given, and wrong command lines change nothing.

#include "CliProcess.h"

#include "gif/GIFImage.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/imaging/PlayedScreens.h"
#include "tests/support/GifBytes.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace optfix;

// Every test in this file goes through here, so the subcommand comes first and the caller's
// arguments follow in the order given, which the ordering cases below rely on.
CliRun Edit(const QStringList& args) { return RunCli(QStringList{"edit"} + args); }

// 6 × 4 pixels, four frames shown for 10, 20, 10 (stored as 0) and 7 hundredths; the third
// frame repeats the screen of the second.
std::unique_ptr<TGIFImage> Animation()
{
    // The stored delays add to 37 hundredths, but every summary below prints 0.47 s because the
    // frame stored with delay 0 plays as 10: 10 + 20 + 10 + 7 = 47.
    return Document(6, 4, {Black, White, Red},
                    {Frame(0, 0, 6, 4, Repeat("000000", 4), 1, -1, 10).Looping(), Frame(1, 1, 2, 2, "1111", 1, -1, 20),
                     Frame(1, 1, 1, 1, "1", 1, -1, 0), Frame(4, 2, 2, 2, "2222", 1, -1, 7)});
}

// One row of the parametrised suite: Name becomes the test's suffix, and Operations are appended
// after IN and OUT.
struct EditCase {
    std::string Name;
    QStringList Operations;
    std::string Summary;  // what the command prints: size, frames, playing time
};

// Google Test shows this in failure messages, so a failing case reads as its command line rather
// than as the bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* out)
{
    *out << c.Operations.join(' ').toStdString();
}

class EditOperations : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditOperations, ReachTheirOperation)
{
    TempDir dir;
    Animation()->SaveToFile(dir.File("in.gif"));

    // IN and OUT come first, and the case's options follow them.
    const CliRun run = Edit(QStringList{Q(dir.File("in.gif")), Q(dir.File("out.gif"))} + GetParam().Operations);

    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The whole of standard output must be the summary line followed by a single newline.
    EXPECT_EQ(run.Out, GetParam().Summary + "\n");
    TGIFImage written;
    written.LoadFromFile(dir.File("out.gif"));
    // The written file must agree with the printed size: for "3x2, 3 frames, 0.47 s" the text
    // before the first comma is "3x2", which is compared with the reloaded Width and Height.
    EXPECT_EQ(std::to_string(written.Width()) + "x" + std::to_string(written.Height()),
              GetParam().Summary.substr(0, GetParam().Summary.find(',')));
}

// Worked cases: "3x" keeps the aspect, so 6×4 becomes 3×2; yoyo plays the two middle frames again,
// adding 20 + 10 hundredths to make 0.77 s; --delay 5 on four frames gives 0.20 s; --frames 1-2
// keeps the first two frames, 10 + 20 = 0.30 s; rotating first turns the screen into 4×6, so the
// 6×2 crop comes out 4×2.
INSTANTIATE_TEST_SUITE_P(
    Options, EditOperations,
    // Resizing ends with the optimiser, which merges the repeated screen into the one before.
    ::testing::Values(EditCase{"ResizeWidth", {"--resize", "3x"}, "3x2, 3 frames, 0.47 s"},
                      EditCase{"ResizeHeight", {"--resize", "x8"}, "12x8, 3 frames, 0.47 s"},
                      EditCase{"Crop", {"--crop", "1,1,5,3"}, "5x3, 4 frames, 0.47 s"},
                      EditCase{"AutoCrop", {"--autocrop"}, "5x3, 4 frames, 0.47 s"},
                      EditCase{"Rotate", {"--rotate", "270"}, "4x6, 4 frames, 0.47 s"},
                      EditCase{"Flip", {"--flip", "v"}, "6x4, 4 frames, 0.47 s"},
                      EditCase{"Reverse", {"--reverse"}, "6x4, 4 frames, 0.47 s"},
                      EditCase{"Yoyo", {"--yoyo"}, "6x4, 6 frames, 0.77 s"},
                      EditCase{"Speed", {"--speed", "2"}, "6x4, 4 frames, 0.24 s"},
                      EditCase{"Delay", {"--delay", "5"}, "6x4, 4 frames, 0.20 s"},
                      EditCase{"Every", {"--every", "3"}, "6x4, 2 frames, 0.47 s"},
                      EditCase{"DropDuplicates", {"--drop-duplicates"}, "6x4, 3 frames, 0.47 s"},
                      EditCase{"Frames", {"--frames", "1-2"}, "6x4, 2 frames, 0.30 s"},
                      EditCase{"InOrderCropFirst", {"--crop", "0,0,6,2", "--rotate", "90"}, "2x6, 4 frames, 0.47 s"},
                      EditCase{"InOrderRotateFirst", {"--rotate", "90", "--crop", "0,0,6,2"}, "4x2, 4 frames, 0.47 s"}),
    [](const auto& info) { return info.param.Name; });

TEST(EditCommand, ReversedFilePlaysTheScreensBackwards)
{
    TempDir dir;
    std::unique_ptr<TGIFImage> original = Animation();
    original->SaveToFile(dir.File("in.gif"));

    ASSERT_EQ(Edit({Q(dir.File("in.gif")), Q(dir.File("out.gif")), "--reverse"}).ExitCode, 0);

    // The played screens are listed in order; reversing that list gives what the reversed file
    // must show.
    std::vector<played::Screen> screens = played::PlayedScreens(*original, 1);
    std::vector<played::Screen> expected(screens.rbegin(), screens.rend());
    TGIFImage reversed;
    reversed.LoadFromFile(dir.File("out.gif"));
    // An empty string means the two timelines agree.
    EXPECT_EQ(played::CompareTimelines(expected, played::PlayedScreens(reversed, 1), 6), "");
}

TEST(EditCommand, PlayingTimeBeyondTheRangeOfAnIntIsPrinted)
{
    // 32769 frames at the longest delay play for 2147516415 hundredths, one frame more than an
    // int of hundredths can count.
    constexpr int FrameCount = 32769;
    GifBytes gif;
    gif.Header(1, 1, 0x80).Table(2);
    for (int i = 0; i < FrameCount; ++i) {
        // Each frame has the largest delay a control block holds, 65535 hundredths.
        gif.Control(65535).Descriptor(0, 0, 1, 1).Codes(2, {{4, 3}, {0, 3}, {5, 3}});
    }
    gif.Trailer();
    TempDir dir;
    std::ofstream(dir.File("long.gif"), std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.Bytes().data()), static_cast<std::streamsize>(gif.Bytes().size()));

    // --delay is the operation; it sets every frame to the delay it already has, so only the total
    // is under test.
    const CliRun run = Edit({Q(dir.File("long.gif")), Q(dir.File("out.gif")), "--delay", "65535"});

    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The hundredths are printed as seconds with two decimals: 2147516415 becomes 21475164.15.
    EXPECT_EQ(run.Out, "1x1, 32769 frames, 21475164.15 s\n");
}

// Exit code 2 marks a command line rejected on its own terms; 1 marks one that is only wrong for
// this 6×4, four-frame input, such as a crop outside the screen or frames 7-9.
struct WrongCase {
    std::string Name;
    QStringList Arguments;  // after IN OUT
    int ExitCode;
};

void PrintTo(const WrongCase& c, std::ostream* out)
{
    *out << c.Name;
}

class WrongEdits : public ::testing::TestWithParam<WrongCase> {};

TEST_P(WrongEdits, FailAndLeaveOutputAlone)
{
    TempDir dir;
    Animation()->SaveToFile(dir.File("in.gif"));

    const CliRun run = Edit(QStringList{Q(dir.File("in.gif")), Q(dir.File("out.gif"))} + GetParam().Arguments);

    EXPECT_EQ(run.ExitCode, GetParam().ExitCode) << run.Err;
    // rfind with position 0 returns 0 only when Err starts with the prefix.
    EXPECT_EQ(run.Err.rfind("flipvane-cli edit: ", 0), 0u) << run.Err;
    // A failing edit must not create the output at all, not even an empty or partial file.
    EXPECT_FALSE(QFileInfo::exists(Q(dir.File("out.gif"))));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, WrongEdits,
    ::testing::Values(WrongCase{"NoOperation", {}, 2}, WrongCase{"UnknownOption", {"--sharpen"}, 2},
                      WrongCase{"MissingValue", {"--rotate"}, 2}, WrongCase{"OddAngle", {"--rotate", "45"}, 2},
                      WrongCase{"OddFlip", {"--flip", "x"}, 2}, WrongCase{"ThreeCropNumbers", {"--crop", "1,2,3"}, 2},
                      WrongCase{"EmptyCrop", {"--crop", "1,2,0,3"}, 2}, WrongCase{"NoSize", {"--resize", "x"}, 2},
                      WrongCase{"ZeroSpeed", {"--speed", "0"}, 2}, WrongCase{"BackwardsRange", {"--frames", "3-1"}, 2},
                      WrongCase{"EveryZero", {"--every", "0"}, 2}, WrongCase{"ThirdFile", {"more.gif", "--reverse"}, 2},
                      WrongCase{"CropOutside", {"--crop", "10,10,2,2"}, 1},
                      WrongCase{"FramesBeyondTheEnd", {"--frames", "7-9"}, 1}),
    [](const auto& info) { return info.param.Name; });

TEST(EditCommand, UnreadableInputFailsAndHelpWorks)
{
    TempDir dir;
    // An input that cannot be read fails with 1, not the usage code 2, and writes nothing.
    const CliRun missing = Edit({Q(dir.File("missing.gif")), Q(dir.File("out.gif")), "--reverse"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(Q(dir.File("out.gif"))));

    // --help needs no files; it exits 0 and prints the usage text on standard output.
    const CliRun help = Edit({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Out.rfind("Usage: flipvane-cli edit", 0), 0u) << help.Out;
}

}  // namespace
