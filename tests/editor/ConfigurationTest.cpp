/*
 * Checks reading and writing of the configuration file, a list of Key=value lines. Reading goes
 * through the keys in one fixed order and takes, for each, the value of the first line whose key
 * matches without regard to case. It stops at the first integer that does not parse, leaving that
 * key and every later one as the configuration already held them. Words are upper-cased and
 * checked against known values, and some out-of-range numbers keep the held value. Writing uses
 * the same order with CR LF and puts optional keys last, only when they differ from the built-in
 * values. Later groups check the title-window decision, the folder choice, web addresses and the
 * recent-files list.
 */
#include "editor/Configuration.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Every key of a file written at exit, in its order, with the built-in values.
const char* const DefaultFile =
    "Left=317\r\nTop=114\r\nWidth=586\r\nHeight=459\r\nWindowState=0\r\nPreviewHeight=93\r\n"
    "Color0=16777215\r\nColor1=16711680\r\nColor2=255\r\nColor3=0\r\nInsertMode=ASK\r\n"
    "Reduction=FLOYD_STEINBERG\r\nWinPalette=YES\r\nDefaultDelay=10\r\nListBgColor=16744576\r\n"
    "ShowSplash=YES\r\n";

void WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the CR LF, lone CR and byte-order-mark bytes of each case exactly as
    // written.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file is read with line endings untouched, so it can be compared with DefaultFile
    // byte for byte.
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares every field so that a failure names the one that differs.
void ExpectSame(const TConfiguration& expected, const TConfiguration& actual)
{
    EXPECT_EQ(expected.Left, actual.Left);
    EXPECT_EQ(expected.Top, actual.Top);
    EXPECT_EQ(expected.Width, actual.Width);
    EXPECT_EQ(expected.Height, actual.Height);
    EXPECT_EQ(expected.Maximized, actual.Maximized);
    EXPECT_EQ(expected.PreviewHeight, actual.PreviewHeight);
    EXPECT_EQ(expected.PreviewColors, actual.PreviewColors);
    EXPECT_EQ(expected.InsertMode, actual.InsertMode);
    EXPECT_EQ(expected.Reduction, actual.Reduction);
    EXPECT_EQ(expected.WinPalette, actual.WinPalette);
    EXPECT_EQ(expected.Comment, actual.Comment);
    EXPECT_EQ(expected.DefaultDelay, actual.DefaultDelay);
    EXPECT_EQ(expected.ListBgColor, actual.ListBgColor);
    EXPECT_EQ(expected.ShowSplash, actual.ShowSplash);
    EXPECT_EQ(expected.Quality, actual.Quality);
    EXPECT_EQ(expected.FeedbackUrl, actual.FeedbackUrl);
    EXPECT_EQ(expected.ForumsUrl, actual.ForumsUrl);
    EXPECT_EQ(expected.StripZoom, actual.StripZoom);
    EXPECT_EQ(expected.UndoMemoryLimit, actual.UndoMemoryLimit);
    EXPECT_EQ(expected.RecentFiles, actual.RecentFiles);
    EXPECT_EQ(expected.ImportMemoryLimit, actual.ImportMemoryLimit);
    EXPECT_EQ(expected.FitUnder, actual.FitUnder);
    EXPECT_EQ(expected.FitUnderKilobytes, actual.FitUnderKilobytes);
}

struct ReadCase {
    const char* name;
    std::string file;
    std::function<void(TConfiguration&)> expect;  // changes from the built-in values
};

// Lets GoogleTest print a failing case by its name.
std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name; }

// Holds every key up to ShowSplash with a value other than the built-in one. Cases can append the
// keys that follow ShowSplash and check that reading reaches them.
const std::string FullFile =
    "Left=10\r\nTop=20\r\nWidth=700\r\nHeight=500\r\nWindowState=0\r\nPreviewHeight=120\r\n"
    "Color0=1\r\nColor1=2\r\nColor2=3\r\nColor3=4\r\nInsertMode=SCALE\r\nReduction=STUCKI\r\n"
    "WinPalette=NO\r\nComment=made with care\r\nDefaultDelay=25\r\nListBgColor=8421504\r\n"
    "ShowSplash=NO\r\n";

// The settings FullFile holds.
void FullFileValues(TConfiguration& c)
{
    c.Left = 10, c.Top = 20, c.Width = 700, c.Height = 500, c.PreviewHeight = 120;
    c.PreviewColors = {1, 2, 3, 4};
    c.InsertMode = "SCALE", c.Reduction = "STUCKI", c.WinPalette = "NO", c.Comment = "made with care";
    c.DefaultDelay = 25, c.ListBgColor = 8421504, c.ShowSplash = false;
}

// A key without a line has an empty value, which does not parse as a number. In
// KeysIgnoreCaseAndFirstLineWins, Width has no line, so only Left=5 and Top=8 are taken. In
// KeyWithBlankBeforeEqualsDoesNotMatch the key "Left " is not Left, so reading fails at Left and
// even Top=12 is not read.
const ReadCase ReadCases[] = {
    {"EmptyFile", "", [](TConfiguration&) {}},
    {"EveryKey", FullFile,
     [](TConfiguration& c) {
         c.Left = 10, c.Top = 20, c.Width = 700, c.Height = 500, c.PreviewHeight = 120;
         c.PreviewColors = {1, 2, 3, 4};
         c.InsertMode = "SCALE", c.Reduction = "STUCKI", c.WinPalette = "NO", c.Comment = "made with care";
         c.DefaultDelay = 25, c.ListBgColor = 8421504, c.ShowSplash = false;
     }},
    // A width that is not a number stops the reading there: left and top from the file, all the
    // rest (also the "NO" for the title window) from the built-in values.
    {"BadWidthKeepsLeftAndTopOnly",
     "Left=10\r\nTop=20\r\nWidth=abc\r\nHeight=500\r\nWindowState=1\r\nPreviewHeight=120\r\n"
     "Color0=1\r\nColor1=2\r\nColor2=3\r\nColor3=4\r\nInsertMode=SCALE\r\nDefaultDelay=25\r\n"
     "ListBgColor=1\r\nShowSplash=NO\r\n",
     [](TConfiguration& c) { c.Left = 10, c.Top = 20; }},
    {"LowerCaseWordsAreUpperCased",
     "Left=1\nTop=2\nWidth=3\nHeight=4\nWindowState=0\nPreviewHeight=5\nColor0=0\nColor1=0\nColor2=0\n"
     "Color3=0\nInsertMode=scale\nReduction=greyscale\nWinPalette=no\nDefaultDelay=10\n"
     "ListBgColor=0\nShowSplash=No\n",
     [](TConfiguration& c) {
         // Words are compared after upper-casing: scale, greyscale and no are all taken, and
         // ShowSplash=No gives false.
         c.Left = 1, c.Top = 2, c.Width = 3, c.Height = 4, c.PreviewHeight = 5, c.PreviewColors = {0, 0, 0, 0};
         c.InsertMode = "SCALE", c.Reduction = "GREYSCALE", c.WinPalette = "NO", c.ListBgColor = 0;
         c.ShowSplash = false;
     }},
    {"UnknownWordsFallBack",
     "Left=1\nTop=2\nWidth=3\nHeight=4\nWindowState=0\nPreviewHeight=5\nColor0=0\nColor1=0\nColor2=0\n"
     "Color3=0\nInsertMode=grow\nReduction=fancy\nWinPalette=yes please\nDefaultDelay=10\n"
     "ListBgColor=0\nShowSplash=never\n",
     [](TConfiguration& c) {
         // Unknown words fall back key by key: InsertMode to ASK, Reduction to FLOYD_STEINBERG and
         // WinPalette to NO. ShowSplash, which only NO turns off, becomes true.
         c.Left = 1, c.Top = 2, c.Width = 3, c.Height = 4, c.PreviewHeight = 5, c.PreviewColors = {0, 0, 0, 0};
         c.InsertMode = "ASK", c.Reduction = "FLOYD_STEINBERG", c.WinPalette = "NO", c.ListBgColor = 0;
         c.ShowSplash = true;
     }},
    {"IncreaseAndNetscapeAreKnown",
     "Left=1\nTop=2\nWidth=3\nHeight=4\nWindowState=0\nPreviewHeight=5\nColor0=0\nColor1=0\nColor2=0\n"
     "Color3=0\nInsertMode=Increase\nReduction=NetScape\nWinPalette=Yes\nDefaultDelay=10\n"
     "ListBgColor=0\nShowSplash=YES\n",
     [](TConfiguration& c) {
         // Mixed-case Increase and the mixed-case reduction word upper-case to known values, and
         // Yes to YES.
         c.Left = 1, c.Top = 2, c.Width = 3, c.Height = 4, c.PreviewHeight = 5, c.PreviewColors = {0, 0, 0, 0};
         c.InsertMode = "INCREASE", c.Reduction = "NETSCAPE", c.WinPalette = "YES", c.ListBgColor = 0;
     }},
    {"BestAndItsQuality",
     "Left=1\nTop=2\nWidth=3\nHeight=4\nWindowState=0\nPreviewHeight=5\nColor0=0\nColor1=0\nColor2=0\n"
     "Color3=0\nInsertMode=ASK\nReduction=best\nWinPalette=NO\nDefaultDelay=10\nListBgColor=0\nShowSplash=YES\n"
     "Quality=70\n",
     [](TConfiguration& c) {
         // best is a known reduction, and Quality=70 lies within range, so it is taken.
         c.Left = 1, c.Top = 2, c.Width = 3, c.Height = 4, c.PreviewHeight = 5, c.PreviewColors = {0, 0, 0, 0};
         c.Reduction = "BEST", c.WinPalette = "NO", c.ListBgColor = 0, c.Quality = 70;
     }},
    {"QualityOutOfRangeKeepsTheDefault",
     "Left=1\nTop=2\nWidth=3\nHeight=4\nWindowState=0\nPreviewHeight=5\nColor0=0\nColor1=0\nColor2=0\n"
     "Color3=0\nInsertMode=ASK\nReduction=BEST\nWinPalette=NO\nDefaultDelay=10\nListBgColor=0\nShowSplash=YES\n"
     "Quality=101\n",
     [](TConfiguration& c) {
         // Quality=101 lies beyond the accepted range, so Quality keeps its built-in value and the
         // other keys still count.
         c.Left = 1, c.Top = 2, c.Width = 3, c.Height = 4, c.PreviewHeight = 5, c.PreviewColors = {0, 0, 0, 0};
         c.Reduction = "BEST", c.WinPalette = "NO", c.ListBgColor = 0;
     }},
    {"KeysIgnoreCaseAndFirstLineWins", "LEFT=5\r\nleft=7\r\nTop=8\r\n",
     [](TConfiguration& c) { c.Left = 5, c.Top = 8; }},
    {"MissingWindowStateMaximises", "Left=1\r\nTop=2\r\nWidth=300\r\nHeight=200\r\n",
     [](TConfiguration& c) { c.Left = 1, c.Top = 2, c.Width = 300, c.Height = 200, c.Maximized = true; }},
    {"WindowStateOtherThanZeroMaximises", "Left=1\r\nTop=2\r\nWidth=300\r\nHeight=200\r\nWindowState=2\r\n",
     [](TConfiguration& c) { c.Left = 1, c.Top = 2, c.Width = 300, c.Height = 200, c.Maximized = true; }},
    // Without a PreviewHeight line the empty value does not parse: the window keys count, the
    // colours and everything after them keep their built-in values.
    {"MissingIntegerKeyStopsLaterKeys",
     "Left=1\r\nTop=2\r\nWidth=300\r\nHeight=200\r\nWindowState=0\r\nColor0=5\r\nInsertMode=SCALE\r\n",
     [](TConfiguration& c) { c.Left = 1, c.Top = 2, c.Width = 300, c.Height = 200; }},
    {"CommentContainingEqualsIsReadWhole",
     "Left=1\nTop=2\nWidth=3\nHeight=4\nWindowState=0\nPreviewHeight=5\nColor0=0\nColor1=0\nColor2=0\n"
     "Color3=0\nComment=a=b = c\nDefaultDelay=10\nListBgColor=0\n",
     [](TConfiguration& c) {
         // Only the first = splits key from value, so the comment keeps its later = signs and
         // blanks.
         c.Left = 1, c.Top = 2, c.Width = 3, c.Height = 4, c.PreviewHeight = 5, c.PreviewColors = {0, 0, 0, 0};
         c.WinPalette = "NO", c.Comment = "a=b = c", c.ListBgColor = 0;
     }},
    {"ValuesAreNotTrimmed",
     "Left=1\nTop=2\nWidth=3\nHeight=4\nWindowState=0\nPreviewHeight=5\nColor0=0\nColor1=0\nColor2=0\n"
     "Color3=0\nInsertMode=SCALE \nComment=  spaced  \nDefaultDelay=10\nListBgColor=0\n",
     [](TConfiguration& c) {
         // The trailing blank makes "SCALE " no known word, so InsertMode falls back to ASK.
         // Comment keeps both its leading and trailing blanks.
         c.Left = 1, c.Top = 2, c.Width = 3, c.Height = 4, c.PreviewHeight = 5, c.PreviewColors = {0, 0, 0, 0};
         c.InsertMode = "ASK", c.WinPalette = "NO", c.Comment = "  spaced  ", c.ListBgColor = 0;
     }},
    {"CrLfAndCrAndLfAllEndLines", "Left=1\rTop=2\nWidth=3\r\nHeight=4\r\rWindowState=0\n\nPreviewHeight=5",
     [](TConfiguration& c) { c.Left = 1, c.Top = 2, c.Width = 3, c.Height = 4, c.PreviewHeight = 5; }},
    {"LinesWithoutEqualsAndUnknownKeysAreIgnored", "# settings\r\nLeft\r\nColour=9\r\nLeft=11\r\nTop=12\r\n",
     [](TConfiguration& c) { c.Left = 11, c.Top = 12; }},
    {"KeyWithBlankBeforeEqualsDoesNotMatch", "Left =11\r\nTop=12\r\n", [](TConfiguration&) {}},
    {"NegativeAndSystemColours",
     "Left=-8\nTop=-8\nWidth=3\nHeight=4\nWindowState=0\nPreviewHeight=5\nColor0=-2147483643\n"
     "Color1=2147483647\nColor2=0\nColor3=0\nDefaultDelay=-1\nListBgColor=-2147483633\n",
     [](TConfiguration& c) {
         // Signed values anywhere in the int range are taken for positions, colours and the delay.
         c.Left = -8, c.Top = -8, c.Width = 3, c.Height = 4, c.PreviewHeight = 5;
         c.PreviewColors = {-2147483643, 2147483647, 0, 0}, c.DefaultDelay = -1, c.ListBgColor = -2147483633;
         c.WinPalette = "NO";  // no line: anything but "YES" is "NO"
     }},
    {"NumberTooLargeStops",
     "Left=1\nTop=2\nWidth=3\nHeight=4\nWindowState=0\nPreviewHeight=5\nColor0=0\nColor1=0\nColor2=0\n"
     "Color3=0\nDefaultDelay=2147483648\nListBgColor=0\nShowSplash=NO\n",
     [](TConfiguration& c) {
         // 2147483648 is one more than the largest int, so DefaultDelay fails and ListBgColor and
         // ShowSplash=NO are not read. WinPalette comes before it and has no line, so it becomes
         // NO.
         c.Left = 1, c.Top = 2, c.Width = 3, c.Height = 4, c.PreviewHeight = 5, c.PreviewColors = {0, 0, 0, 0};
         c.WinPalette = "NO";
     }},
    {"WebAddressesFollowShowSplash",
     FullFile + "FeedbackUrl=https://example.org/bugs?product=flipvane\r\nForumsUrl=HTTP://forum.example.org/\r\n",
     [](TConfiguration& c) {
         // The two addresses come after ShowSplash. An upper-case HTTP scheme still counts, and
         // each value is kept as written.
         c.Left = 10, c.Top = 20, c.Width = 700, c.Height = 500, c.PreviewHeight = 120;
         c.PreviewColors = {1, 2, 3, 4};
         c.InsertMode = "SCALE", c.Reduction = "STUCKI", c.WinPalette = "NO", c.Comment = "made with care";
         c.DefaultDelay = 25, c.ListBgColor = 8421504, c.ShowSplash = false;
         c.FeedbackUrl = "https://example.org/bugs?product=flipvane", c.ForumsUrl = "HTTP://forum.example.org/";
     }},
    // The menu items promise a web page: a local file or another scheme in the file is not
    // handed to the desktop, the built-in page stays.
    {"AddressesThatAreNotWebPagesAreIgnored",
     FullFile + "FeedbackUrl=file:///usr/bin/xterm\r\nForumsUrl=javascript:alert(1)\r\n",
     [](TConfiguration& c) {
         // Neither value is a web address, so both keep the built-in addresses, while all of
         // FullFile's keys still apply.
         c.Left = 10, c.Top = 20, c.Width = 700, c.Height = 500, c.PreviewHeight = 120;
         c.PreviewColors = {1, 2, 3, 4};
         c.InsertMode = "SCALE", c.Reduction = "STUCKI", c.WinPalette = "NO", c.Comment = "made with care";
         c.DefaultDelay = 25, c.ListBgColor = 8421504, c.ShowSplash = false;
     }},
    {"MemoryLimitInMegabytes", FullFile + "ImportMemoryLimit=512\r\n",
     [](TConfiguration& c) {
         // The memory limit follows the other keys and is taken as written.
         c.Left = 10, c.Top = 20, c.Width = 700, c.Height = 500, c.PreviewHeight = 120;
         c.PreviewColors = {1, 2, 3, 4};
         c.InsertMode = "SCALE", c.Reduction = "STUCKI", c.WinPalette = "NO", c.Comment = "made with care";
         c.DefaultDelay = 25, c.ListBgColor = 8421504, c.ShowSplash = false, c.ImportMemoryLimit = 512;
     }},
    // A limit that is no positive number would refuse everything: the default stands instead.
    {"MemoryLimitThatIsNoPositiveNumberIsTheDefault", "Left=1\nImportMemoryLimit=-5\n", [](TConfiguration& c) { c.Left = 1; }},
    // Like every key after a bad number, the addresses are not read either.
    {"BadNumberStopsBeforeTheAddresses",
     "Left=1\r\nTop=x\r\nFeedbackUrl=https://example.org/bugs\r\n", [](TConfiguration& c) { c.Left = 1; }},
    {"ZoomAndRecentFilesFollowTheAddresses",
     FullFile + "StripZoom=50\r\nRecentFile1=/home/a/b.gif\r\nRecentFile2=c=d.gif\r\n",
     [](TConfiguration& c) {
         // StripZoom and the RecentFile keys follow the addresses, and a recent path keeps any =
         // after the first.
         FullFileValues(c);
         c.StripZoom = 50, c.RecentFiles = {"/home/a/b.gif", "c=d.gif"};
     }},
    // The zoom is written only when it is not 100 %: its absence must not lose the recent files.
    {"RecentFilesWithoutZoom", FullFile + "RecentFile1=/x.gif\r\nRecentFile3=/gap.gif\r\nRecentFile9=/ninth.gif\r\n",
     [](TConfiguration& c) {
         // Gaps in the numbering are skipped, so RecentFile1 and RecentFile3 give two entries.
         // RecentFile9 lies beyond the eighth and is not read.
         FullFileValues(c);
         c.RecentFiles = {"/x.gif", "/gap.gif"};
     }},
    {"ZoomOutOfRangeIsBroughtIn", FullFile + "StripZoom=1000\r\n",
     [](TConfiguration& c) {
         // 1000 is above the largest zoom, so it is clamped to MaxStripZoom instead of stopping
         // the reading.
         FullFileValues(c);
         c.StripZoom = TConfiguration::MaxStripZoom;
     }},
    {"ZoomThatIsNoNumberStopsBeforeTheRecentFiles", FullFile + "StripZoom=fit\r\nRecentFile1=/x.gif\r\n",
     [](TConfiguration& c) {
         // The word fit does not parse as a number, so reading stops there and RecentFile1 is
         // never reached.
         FullFileValues(c);
     }},
    {"UndoMemoryLimitFollowsTheZoom", FullFile + "StripZoom=50\r\nUndoMemoryLimit=64\r\nRecentFile1=/x.gif\r\n",
     [](TConfiguration& c) {
         // UndoMemoryLimit sits between the zoom and the recent files in the reading order.
         FullFileValues(c);
         c.StripZoom = 50, c.UndoMemoryLimit = 64, c.RecentFiles = {"/x.gif"};
     }},
    {"UndoMemoryLimitThatIsNoPositiveNumberKeepsTheDefault",
     FullFile + "UndoMemoryLimit=0\r\nRecentFile1=/x.gif\r\n",
     [](TConfiguration& c) {
         // 0 is no positive limit, so the built-in one stays. Unlike a bad number, it does not
         // stop the recent files.
         FullFileValues(c);
         c.RecentFiles = {"/x.gif"};
     }},
    {"SignWithoutDigitsStops", "Left=1\nTop=-\nWidth=3\n", [](TConfiguration& c) { c.Left = 1; }},
    {"ByteOrderMarkIsSkipped", "\xEF\xBB\xBFLeft=9\r\nTop=10\r\n", [](TConfiguration& c) { c.Left = 9, c.Top = 10; }},
};

class ConfigurationReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ConfigurationReading, AppliesKeysUntilTheFirstThatDoesNotParse)
{
    TempDir dir;
    const std::string path = dir.File("default.cfg");
    WriteFile(path, GetParam().file);

    TConfiguration expected;
    // expected starts from a default TConfiguration, the same start as actual, and gets only the
    // case's changes.
    GetParam().expect(expected);
    TConfiguration actual;
    // LoadConfiguration returns true whenever the file exists, even when reading stopped at a bad
    // key, as every case here asserts.
    ASSERT_TRUE(LoadConfiguration(path, actual));
    ExpectSame(expected, actual);
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigurationReading, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigurationFile, MissingFileKeepsEverySetting)
{
    TempDir dir;
    TConfiguration config;
    config.Left = 42;
    config.ShowSplash = false;
    // Without a file, LoadConfiguration returns false and leaves every field as the caller set it,
    // not at the built-in values.
    EXPECT_FALSE(LoadConfiguration(dir.File("default.cfg"), config));
    EXPECT_EQ(42, config.Left);
    EXPECT_FALSE(config.ShowSplash);
}

TEST(ConfigurationFile, ReadingStartsFromTheValuesHeld)
{
    // Keys after the first that fails keep what the window held, not the built-in values.
    TConfiguration config;
    config.Height = 333;
    config.Comment = "kept";
    // Width=3 is taken, then Height=x fails, so Height and the later Comment keep 333 and kept.
    ParseConfiguration("Left=1\r\nTop=2\r\nWidth=3\r\nHeight=x\r\nComment=lost\r\n", config);
    EXPECT_EQ(3, config.Width);
    EXPECT_EQ(333, config.Height);
    EXPECT_EQ("kept", config.Comment);
}

TEST(ConfigurationFile, WritesEveryKeyInOrderWithCrLf)
{
    // A default configuration writes exactly DefaultFile, so every optional key writes no line
    // while it holds its built-in value.
    EXPECT_EQ(DefaultFile, FormatConfiguration(TConfiguration{}));
}

TEST(ConfigurationFile, WritesAQualityOnlyWhenItDiffersFromTheBuiltInOne)
{
    TConfiguration config;
    config.Quality = 70;
    // A quality other than the built-in one is written directly after ShowSplash.
    EXPECT_NE(std::string::npos, FormatConfiguration(config).find("\r\nShowSplash=YES\r\nQuality=70\r\n"));
    // The built-in one writes no line (DefaultFile has none).
}

TEST(ConfigurationFile, WritesMaximisedStateNegativeNumbersCommentAndNo)
{
    TConfiguration config;
    config.Left = -4;
    config.Top = -4;
    config.Maximized = true;
    config.PreviewColors = {-2147483643, 1, 2, 3};
    config.Comment = "x=y";
    config.ShowSplash = false;
    const std::string text = FormatConfiguration(config);
    // find returning 0 means the text begins with Left. The rfind check below means ShowSplash=NO
    // is the very last line, and WindowState=1 marks the maximised window.
    EXPECT_EQ(0u, text.find("Left=-4\r\nTop=-4\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nWindowState=1\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nColor0=-2147483643\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nWinPalette=YES\r\nComment=x=y\r\nDefaultDelay=10\r\n"));
    EXPECT_EQ(text.size() - std::string("ShowSplash=NO\r\n").size(), text.rfind("ShowSplash=NO\r\n"));
}

TEST(ConfigurationFile, WebAddressesAreWrittenLastOnlyWhenChanged)
{
    // The built-in addresses write nothing (the existing file layout stays as it was); a changed one
    // follows ShowSplash.
    EXPECT_EQ(std::string::npos, FormatConfiguration(TConfiguration{}).find("Url="));
    TConfiguration config;
    config.ForumsUrl = "https://forum.example.org/flipvane";
    std::string expected = DefaultFile;
    expected += "ForumsUrl=https://forum.example.org/flipvane\r\n";
    EXPECT_EQ(expected, FormatConfiguration(config));
    // With both addresses changed, FeedbackUrl comes before ForumsUrl, right after ShowSplash.
    config.FeedbackUrl = "http://example.org/feedback";
    EXPECT_NE(std::string::npos,
              FormatConfiguration(config).find("ShowSplash=YES\r\nFeedbackUrl=http://example.org/feedback\r\n"
                                               "ForumsUrl=https://forum.example.org/flipvane\r\n"));
}

TEST(ConfigurationFile, MemoryLimitIsWrittenLastOnlyWhenSet)
{
    // Without a line the default follows the machine the file is used on.
    EXPECT_EQ(std::string::npos, FormatConfiguration(TConfiguration{}).find("ImportMemoryLimit"));
    TConfiguration config;
    config.ImportMemoryLimit = 2048;
    // A set limit is the one line after everything in DefaultFile.
    EXPECT_EQ(std::string(DefaultFile) + "ImportMemoryLimit=2048\r\n", FormatConfiguration(config));
}

// The recorder's choices: one line, written last once they differ from the built-in ones, read
// back whole; a damaged line keeps what it still says and the held values for the rest.
TEST(ConfigurationFile, RecorderChoicesAreOneLineWrittenOnlyWhenChanged)
{
    EXPECT_EQ(std::string::npos, FormatConfiguration(TConfiguration{}).find("Recorder"));
    TConfiguration config;
    // Every recorder choice goes into a single Recorder line of space-separated words, compared
    // here in full.
    config.Recorder.Kind = TCaptureTarget::TKind::Monitor;
    config.Recorder.Region = {12, 34, 560, 78};
    config.Recorder.Monitor = 1;
    config.Recorder.Rate = 25;
    config.Recorder.Pointer = false;
    config.Recorder.Countdown = true;
    const std::string text = FormatConfiguration(config);
    EXPECT_EQ(std::string(DefaultFile) + "Recorder=target monitor region 12,34,560,78 monitor 1 rate 25 no-pointer countdown\r\n",
              text);
    TConfiguration read;
    ParseConfiguration(text, read);
    // Reading the written line back gives the same choices, by the settings' own ==.
    EXPECT_TRUE(read.Recorder == config.Recorder);

    TRecorderSettings damaged;
    damaged.Rate = 20;
    // The settings already hold rate 20. The region 5,6,0,8 has no width and is dropped, so X and
    // Width keep the held 0 and 640. The rate 99 is refused, while pointer is still taken.
    ParseRecorderSettings("target region region 5,6,0,8 rate 99 pointer", damaged);
    EXPECT_EQ(0, damaged.Region.X) << "a region without width is no region";
    EXPECT_EQ(640, damaged.Region.Width);
    EXPECT_EQ(20, damaged.Rate) << "99 pictures a second is beyond the recorder";
    EXPECT_TRUE(damaged.Pointer);
}

// The "Fit under" row of the save dialogs: nothing is written while it is as built in (unticked,
// 8 MB), and a size beyond what the row takes keeps the value held.
TEST(ConfigurationFile, FitUnderIsWrittenLastOnlyWhenChanged)
{
    TConfiguration config;
    config.FitUnder = true;
    // Both keys go last, FitUnder then FitUnderKB, and only because they differ from the built-in
    // ones.
    config.FitUnderKilobytes = 500;
    EXPECT_EQ(std::string(DefaultFile) + "FitUnder=YES\r\nFitUnderKB=500\r\n", FormatConfiguration(config));
    TConfiguration read;
    // yes is upper-cased and taken. A size of 0 is outside what the row takes, so the held default
    // size stays.
    ParseConfiguration(std::string(DefaultFile) + "FitUnder=yes\r\nFitUnderKB=0\r\n", read);
    EXPECT_TRUE(read.FitUnder);
    EXPECT_EQ(TConfiguration::DefaultFitUnderKilobytes, read.FitUnderKilobytes);
}

TEST(ConfigurationFile, BuiltInWebAddressesAreWebAddresses)
{
    // The built-in addresses pass the same IsWebAddress check that addresses read from a file must
    // pass.
    EXPECT_TRUE(IsWebAddress(TConfiguration::DefaultFeedbackUrl));
    EXPECT_TRUE(IsWebAddress(TConfiguration::DefaultForumsUrl));
}

TEST(ConfigurationFile, EmptyCommentWritesNoLine)
{
    EXPECT_EQ(std::string::npos, FormatConfiguration(TConfiguration{}).find("Comment"));
}

TEST(ConfigurationFile, CommentWithLineBreaksStaysOneLine)
{
    // A line break would end the comment's line and let its rest pose as another key.
    TConfiguration config;
    // The CR and the LF each become a blank, giving two blanks. The comment stays one line, and
    // its tail does not become a ShowSplash key.
    config.Comment = "first\r\nShowSplash=NO";
    TConfiguration back;
    ParseConfiguration(FormatConfiguration(config), back);
    EXPECT_EQ("first  ShowSplash=NO", back.Comment);
    EXPECT_TRUE(back.ShowSplash);
}

TEST(ConfigurationFile, WrittenFileReadsBackTheSameSettings)
{
    TempDir dir;
    const std::string path = dir.File("default.cfg");
    TConfiguration config;
    // Every field moves away from its built-in value, optional keys included, so a key lost in
    // writing or reading shows up in ExpectSame.
    config.Left = 5, config.Top = 6, config.Width = 640, config.Height = 480, config.Maximized = true;
    config.PreviewHeight = 150, config.PreviewColors = {7, 8, 9, 10};
    config.InsertMode = "INCREASE", config.Reduction = "NEAREST", config.WinPalette = "NO";
    config.Comment = "a = b", config.DefaultDelay = 7, config.ListBgColor = 12, config.ShowSplash = false;
    config.Quality = 40;
    config.FeedbackUrl = "https://example.org/a=b", config.ForumsUrl = "http://example.org:8080/forum#top";
    // StripZoomFit must survive the round trip, and the recent paths hold a blank and an =.
    config.StripZoom = TConfiguration::StripZoomFit, config.RecentFiles = {"/a b/c.gif", "/d/e=f.gif"};
    config.UndoMemoryLimit = 100;
    config.ImportMemoryLimit = 300;
    config.FitUnder = true, config.FitUnderKilobytes = 500;
    ASSERT_TRUE(SaveConfiguration(path, config));

    TConfiguration back;
    ASSERT_TRUE(LoadConfiguration(path, back));
    ExpectSame(config, back);
}

TEST(ConfigurationFile, SavingReplacesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.File("default.cfg");
    // The 5000-byte old file is longer than the new text, so any tail left over would show in the
    // comparison.
    WriteFile(path, std::string(5000, 'x'));
    ASSERT_TRUE(SaveConfiguration(path, TConfiguration{}));
    EXPECT_EQ(DefaultFile, ReadFile(path));
}

TEST(ConfigurationFile, SavingWhereNoFileCanBeMadeFailsQuietly)
{
    TempDir dir;
    WriteFile(dir.File("plain-file"), "not a folder");
    // The folder part of the path is a plain file, so no file can be made. SaveConfiguration
    // returns false without throwing.
    EXPECT_FALSE(SaveConfiguration(dir.File("plain-file") + "/default.cfg", TConfiguration{}));
}

struct SplashCase {
    const char* name;
    const char* file;  // nullptr: no file at all
    bool shown;
};

std::ostream& operator<<(std::ostream& out, const SplashCase& c) { return out << c.name; }

class SplashDecision : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashDecision, ReadsShowSplashOnItsOwn)
{
    TempDir dir;
    const std::string path = dir.File("default.cfg");
    if (GetParam().file != nullptr) {
        WriteFile(path, GetParam().file);
    }
    // Only the ShowSplash line is looked at. No file gives false and no line gives true. Only a
    // value that upper-cases to exactly NO hides the window, so "NO " with a blank shows it.
    EXPECT_EQ(GetParam().shown, ShowSplashAtStart(path));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SplashDecision,
    ::testing::Values(SplashCase{"NoFileNoTitleWindow", nullptr, false},
                      SplashCase{"NoKeyShows", "Left=1\r\n", true},
                      SplashCase{"YesShows", "ShowSplash=YES\r\n", true},
                      SplashCase{"MixedCaseNoHides", "showsplash=No\r\n", false},
                      SplashCase{"NoWithBlankShows", "ShowSplash=NO \r\n", true},
                      // A bad number earlier in the file stops the settings, not this decision.
                      SplashCase{"BadWidthDoesNotMatter", "Left=1\r\nWidth=abc\r\nShowSplash=NO\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FolderCase {
    const char* name;
    const char* overrideFolder;
    bool executableFolderWritable;
    const char* userConfigRoot;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const FolderCase& c) { return out << c.name; }

class ConfigurationFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ConfigurationFolder, IsChosen)
{
    const FolderCase& c = GetParam();
    // The order of choice is a non-empty override, then the executable's folder when writable,
    // then a subfolder of the user's configuration root. With that root empty, the executable's
    // folder is used again.
    EXPECT_EQ(c.expected,
              ChooseConfigurationFolder(c.overrideFolder, "/opt/flipvane/bin", c.executableFolderWritable, c.userConfigRoot));
}

INSTANTIATE_TEST_SUITE_P(
    Places, ConfigurationFolder,
    ::testing::Values(FolderCase{"BesideTheExecutable", "", true, "/home/u/.config", "/opt/flipvane/bin"},
                      FolderCase{"UserFolderWhenInstalled", "", false, "/home/u/.config", "/home/u/.config/flipvane"},
                      FolderCase{"OverrideWins", "/tmp/cfg", true, "/home/u/.config", "/tmp/cfg"},
                      FolderCase{"ExecutableFolderWithoutUserFolder", "", false, "", "/opt/flipvane/bin"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    const char* text;
    bool web;
};

std::ostream& operator<<(std::ostream& out, const AddressCase& c) { return out << c.name; }

class WebAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddress, IsRecognised)
{
    // Only http or https in any case, followed by a host, counts. A blank or control character
    // anywhere makes the text no web address.
    EXPECT_EQ(GetParam().web, IsWebAddress(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WebAddress,
    ::testing::Values(AddressCase{"Https", "https://example.org/forum", true},
                      AddressCase{"HttpWithPortQueryAndFragment", "http://example.org:8080/a?b=c#d", true},
                      AddressCase{"SchemeInAnyCase", "HtTpS://example.org", true},
                      AddressCase{"Empty", "", false},
                      AddressCase{"SchemeAlone", "https://", false},
                      AddressCase{"NoHost", "https:///etc/passwd", false},
                      AddressCase{"LocalFile", "file:///home/u/run.sh", false},
                      AddressCase{"OtherScheme", "mailto:someone@example.org", false},
                      AddressCase{"NoScheme", "example.org/forum", false},
                      AddressCase{"LeadingBlank", " https://example.org", false},
                      AddressCase{"InnerBlank", "https://example.org/a b", false},
                      AddressCase{"ControlCharacter", "https://example.org/\t", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RecentCase {
    const char* name;
    std::vector<std::string> before;
    std::string added;
    std::vector<std::string> after;
};

class RecentFiles : public ::testing::TestWithParam<RecentCase> {};

TEST_P(RecentFiles, LatestFirstWithoutRepeatsAtMostEight)
{
    std::vector<std::string> files = GetParam().before;
    // The path goes first, and a path already in the list moves up instead of repeating. Beyond
    // eight the oldest drops out, and an empty path or one with a line break is not added.
    AddRecentFile(files, GetParam().added);
    EXPECT_EQ(GetParam().after, files);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RecentFiles,
    ::testing::Values(RecentCase{"FirstFile", {}, "/a.gif", {"/a.gif"}},
                      RecentCase{"NewGoesFirst", {"/a.gif", "/b.gif"}, "/c.gif", {"/c.gif", "/a.gif", "/b.gif"}},
                      RecentCase{"KnownMovesUp", {"/a.gif", "/b.gif", "/c.gif"}, "/c.gif", {"/c.gif", "/a.gif", "/b.gif"}},
                      RecentCase{"NinthPushesOutTheOldest",
                                 {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
                                 "/9",
                                 {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
                      RecentCase{"LineBreakIsLeftOut", {"/a.gif"}, "/b\nRecentFile1=/evil.gif", {"/a.gif"}},
                      RecentCase{"EmptyIsLeftOut", {"/a.gif"}, "", {"/a.gif"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigurationValue, FirstMatchingLineAndEmptyWhenAbsent)
{
    // The first line whose key matches without regard to case gives the value, even an empty one,
    // as the third check shows. A last line without a line break still counts.
    EXPECT_EQ("b", ConfigurationValue("x=1\r\nKEY=b\r\nkey=c\r\n", "Key"));
    EXPECT_EQ("", ConfigurationValue("x=1\r\n", "Key"));
    EXPECT_EQ("", ConfigurationValue("Key=\r\nKey=late\r\n", "Key"));
    EXPECT_EQ("last", ConfigurationValue("x=1\r\nKey=last", "Key"));
}

}  // namespace
