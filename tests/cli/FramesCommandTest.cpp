// flipvane-cli frames: every frame as a PNG, alone or as the player's screen after it.

#include "CliProcess.h"

#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void AddFrame(TGIFImage& doc, int left, int top, int width, int height, const char* pixels, int disposal,
              int transparent)
{
    auto* frame = new TGIFSubImage(&doc);
    frame->SetFrameBounds(left, top, width, height);
    for (int i = 0; pixels[i] != 0; ++i) {
        frame->PixelBuffer()[i] = static_cast<uint8_t>(pixels[i] - '0');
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

TEST(FramesCommand, WrongCommandLinesAndUnreadableFiles)
{
    TempDir dir;
    EXPECT_EQ(RunCli({"frames", Q(dir.File("only-one"))}).ExitCode, 2);
    EXPECT_EQ(RunCli({"frames", "--bogus", "a.gif", Q(dir.Path())}).ExitCode, 2);
    const CliRun missing = RunCli({"frames", Q(dir.File("missing.gif")), Q(dir.Path())});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_FALSE(missing.Err.empty());
}
