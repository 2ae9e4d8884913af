// flipvane-cli optimize keeps what a player shows: flipvane-cli frames --composite writes the same
// screens, for the same time, before and after. Both tools run as separate processes, as a user
// would run them; the screens come from the engine's own painter, not from a test compositor.

#include "CliProcess.h"

#include "gif/GIFImage.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace optfix;

// One screen a player shows and how long, in hundredths of a second.
struct ShownScreen {
    QImage Pixels;
    int Hundredths = 0;
};

int Hundredths(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* control = frame.ControlExtension();
    if (control == nullptr || control->DelayTime() == 0) {
        return 10;
    }
    return std::max(3, control->DelayTime());
}

// The screens of one pass of the GIF file `gif`, as flipvane-cli frames --composite writes them
// into `folder`, each with its frame's time. A frame that changes nothing only lengthens the
// screen before it, so consecutive equal screens are one screen shown for their summed time.
std::vector<ShownScreen> Screens(const std::string& gif, const std::string& folder)
{
    const CliRun run = RunCli({"frames", "--composite", Q(gif), Q(folder)});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    TGIFImage doc;
    doc.LoadFromFile(gif);
    std::vector<ShownScreen> screens;
    for (int i = 0; i < doc.FrameList().ItemCount(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%03d.png", i);
        QImage image;
        EXPECT_TRUE(image.load(QDir(Q(folder)).filePath(QString::fromLatin1(name)))) << folder << "/" << name;
        image = image.convertToFormat(QImage::Format_ARGB32);
        const int time = Hundredths(*doc.FrameList().FrameAt(i));
        if (!screens.empty() && screens.back().Pixels == image) {
            screens.back().Hundredths += time;
        } else {
            screens.push_back(ShownScreen{image, time});
        }
    }
    return screens;
}

std::string Describe(const QImage& image)
{
    std::ostringstream text;
    for (int y = 0; y < image.height(); ++y) {
        text << (y > 0 ? " / " : "");
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            text << (x > 0 ? " " : "");
            if (qAlpha(p) == 0) {
                text << "......";
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%06X", p & 0xFFFFFFu);
                text << hex;
            }
        }
    }
    return text.str();
}

struct AnimationCase {
    std::string Name;
    int Width;
    int Height;
    std::vector<TColor> Global;
    std::vector<FrameRecipe> Frames;
};

void PrintTo(const AnimationCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Frames with a palette each, as made from a video: 40 colours per pair of frames, 320 in all,
// more than one table holds. The second frame of a pair repeats the first but for its last row.
std::vector<FrameRecipe> PalettePerFrame()
{
    std::vector<FrameRecipe> frames;
    for (int f = 0; f < 8; ++f) {
        std::vector<TColor> palette;
        for (int k = 0; k < 40; ++k) {
            palette.push_back(RGBColor(f * 32, k * 6, 255 - k * 5));
        }
        std::string pixels;
        for (int i = 0; i < 40; ++i) {
            pixels += static_cast<char>('0' + (i * 7 + f) % 40);  // read back up to index 48
        }
        frames.push_back(Frame(0, 0, 8, 5, pixels, 1, -1, 4).Local(palette));
        for (int i = 32; i < 40; ++i) {
            pixels[static_cast<size_t>(i)] = static_cast<char>('0' + (i * 3 + f) % 40);
        }
        frames.push_back(Frame(0, 0, 8, 5, pixels, 1, -1, 4).Local(palette));
    }
    return frames;
}

class OptimizedScreens : public ::testing::TestWithParam<AnimationCase> {};

} // namespace

TEST_P(OptimizedScreens, FramesCompositeShowsTheSameScreensBeforeAndAfter)
{
    const AnimationCase& c = GetParam();
    TempDir dir;
    std::unique_ptr<TGIFImage> original = Document(c.Width, c.Height, c.Global, c.Frames);
    original->SaveToFile(dir.File("in.gif"));
    const CliRun optimize = RunCli({"optimize", Q(dir.File("in.gif")), Q(dir.File("out.gif"))});
    ASSERT_EQ(optimize.ExitCode, 0) << optimize.Err;

    const std::vector<ShownScreen> before = Screens(dir.File("in.gif"), dir.File("before"));
    const std::vector<ShownScreen> after = Screens(dir.File("out.gif"), dir.File("after"));

    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size()) << "screens shown";
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(Describe(after[i].Pixels), Describe(before[i].Pixels)) << "screen " << i;
        EXPECT_EQ(after[i].Hundredths, before[i].Hundredths) << "time of screen " << i;
    }
}

// Pixels: one character per pixel, '0'.. are colour indices (see OptimizeFixtures.h).
INSTANTIATE_TEST_SUITE_P(
    Table, OptimizedScreens,
    ::testing::Values(
        AnimationCase{"LocalTablesAndARepeatedFrame", 6, 4, {},
                      {Frame(0, 0, 6, 4, Repeat("012012", 4), 1, -1, 10).Local({Red, Green, Blue}).Looping(),
                       Frame(0, 0, 6, 4, Repeat("210210", 3) + "210211", 1, -1, 10).Local({Blue, Green, Red}),
                       Frame(0, 0, 6, 4, Repeat("210210", 3) + "210211", 1, -1, 15).Local({Blue, Green, Red})}},
        AnimationCase{"FullFramesThatChangeAFewPixels", 5, 3, {Black, White, Red, Green},
                      {Frame(0, 0, 5, 3, "000001111122222", 1, -1, 5),
                       Frame(0, 0, 5, 3, "000001131122222", 1, -1, 5),
                       Frame(0, 0, 5, 3, "300001131122223", 1, -1, 5)}},
        AnimationCase{"SpriteDisposedToTheBackground", 6, 3, {Black, Red, Green, Blue},
                      {Frame(0, 0, 6, 3, Repeat("111111", 3), 1, -1, 4),
                       Frame(1, 1, 2, 2, "2332", 2, 3, 4),
                       Frame(3, 0, 2, 2, "3223", 2, 3, 4),
                       Frame(4, 1, 2, 2, "2222", 1, -1, 4)}},
        AnimationCase{"TransparentBordersAndPreviousRestored", 5, 4, {Black, Red, Green, Blue, White},
                      {Frame(0, 0, 5, 4, Repeat("44444", 4), 1, -1, 6),
                       Frame(0, 0, 5, 4, "00000" "01110" "00000" "00000", 3, 0, 6),
                       Frame(0, 0, 5, 4, "00000" "00000" "02220" "00000", 1, 0, 6),
                       Frame(0, 0, 5, 4, "00000" "00000" "00000" "00000", 1, 0, 6)}},
        AnimationCase{"PalettePerFrameBeyond256Colours", 8, 5, {}, PalettePerFrame()}),
    [](const ::testing::TestParamInfo<AnimationCase>& info) { return info.param.Name; });
