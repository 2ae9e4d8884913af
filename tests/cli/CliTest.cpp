// flipvane-cli as a user runs it: a separate process, its output and exit status.

#include "tests/support/GifBytes.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// The exit status and both output streams of one run. ExitCode stays -1 when the process crashed
// or FLIPVANE_CLI is unset.
struct CliRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
    // Parses standard output as one JSON document. A parse error fails the test, and the empty
    // object it then returns makes the caller's field checks fail as well.
    QJsonObject Json() const
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(Out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << Out;
        return doc.object();
    }
};

// Runs the program named by FLIPVANE_CLI with args and the given environment, then waits up to 60
// seconds. Without the variable it fails the test and returns a run that never happened. Nothing
// is written to standard input.
CliRun Cli(const QStringList& args, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    const char* path = std::getenv("FLIPVANE_CLI");
    CliRun run;
    if (path == nullptr) {
        ADD_FAILURE() << "FLIPVANE_CLI is not set";
        return run;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromLocal8Bit(path), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    // A crash counts as -1, so a crashed run never matches an expected status of 0, 1 or 2.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

// Truncates any existing file at path and writes the bytes unchanged.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The same code list is the image data of every 2 x 2 frame built in these tests.
const std::vector<std::pair<int, int>> CheckerCodes = {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}};

// Builds a 4 x 2 screen with a two-colour global table, background index 1 and a loop count of 3.
// The first frame sits at the left, with delay 10, disposal 2 and transparent index 1. A comment
// follows it, holding one valid UTF-8 line and one line with a byte that is not UTF-8. The second
// frame sits at left 2, is interlaced, has a two-colour local table and has no graphic control
// block.
std::vector<uint8_t> Animation()
{
    return GifBytes()
        .Header(4, 2, 0x80, 1)
        .Table(2)
        .Loop(3)
        .Control(10, 2, true, 1)
        .Descriptor(0, 0, 2, 2)
        .Codes(2, CheckerCodes)
        .Comment({"caf\xc3\xa9", "bad \xff byte"})
        .Descriptor(2, 0, 2, 2, 0x40 | 0x80)
        .Table(2)
        .Codes(2, CheckerCodes)
        .Trailer();
}

TEST(Cli, InfoDescribesTheFile)
{
    TempDir dir;
    WriteFile(dir.File("a.gif"), Animation());
    const CliRun run = Cli({"info", QString::fromStdString(dir.File("a.gif"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const QJsonObject info = run.Json();
    EXPECT_EQ(info["version"].toString(), "89a");
    EXPECT_EQ(info["width"].toInt(), 4);
    EXPECT_EQ(info["height"].toInt(), 2);
    EXPECT_EQ(info["globalColors"].toInt(), 2);
    EXPECT_EQ(info["background"].toInt(), 1);
    EXPECT_EQ(info["loop"].toInt(), 3);
    EXPECT_TRUE(info["warnings"].toArray().isEmpty());
    const QJsonArray frames = info["frames"].toArray();
    ASSERT_EQ(frames.size(), 2);

    // Extensions are listed on the frame they come before, in file order. So the loop and graphic
    // control blocks belong to the first frame, and the comment belongs to the second.
    const QJsonObject first = frames[0].toObject();
    EXPECT_EQ(first["delay"].toInt(), 10);
    EXPECT_EQ(first["disposal"].toInt(), 2);
    EXPECT_EQ(first["transparent"].toInt(), 1);
    EXPECT_FALSE(first["interlaced"].toBool());
    const QJsonArray extensions = first["extensions"].toArray();
    ASSERT_EQ(extensions.size(), 2);
    EXPECT_EQ(extensions[0].toObject()["type"].toString(), "loop");
    EXPECT_EQ(extensions[0].toObject()["loopCount"].toInt(), 3);
    EXPECT_EQ(extensions[1].toObject()["type"].toString(), "graphicControl");

    const QJsonObject second = frames[1].toObject();
    EXPECT_EQ(second["left"].toInt(), 2);
    EXPECT_TRUE(second["interlaced"].toBool());
    EXPECT_EQ(second["localColors"].toInt(), 2);
    EXPECT_TRUE(second["transparent"].isNull());
    // With no control block before the second frame, its delay and transparency are null rather
    // than 0.
    EXPECT_TRUE(second["delay"].isNull());
    const QJsonObject comment = second["extensions"].toArray()[0].toObject();
    EXPECT_EQ(comment["type"].toString(), "comment");
    EXPECT_EQ(comment["lines"].toArray()[0].toString(), QString::fromUtf8("caf\xc3\xa9"));
    // The line with the invalid byte is decoded as Latin-1, so byte 0xff comes back as the
    // character U+00FF.
    EXPECT_EQ(comment["lines"].toArray()[1].toString(), QString::fromUtf8("bad \xc3\xbf byte")) << "Latin-1 fallback";
}

// FFmpeg and the codec libraries behind it take longer to load than a small GIF takes to work on:
// they come in only when a video is opened.
TEST(Cli, GifWorkLoadsNoVideoLibraries)
{
    TempDir dir;
    const std::string input = dir.File("in.gif");
    WriteFile(input, Animation());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LD_DEBUG=libs makes the glibc loader report every library it loads on standard error.
    environment.insert("LD_DEBUG", "libs");
    const CliRun run = Cli({"optimize", QString::fromStdString(input), QString::fromStdString(dir.File("out.gif"))},
                           environment);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // This proves the loader's report is present. Without it, the two absence checks below would
    // pass even if no report were printed.
    EXPECT_NE(run.Err.find("libQt6Core"), std::string::npos) << "the loader's report is missing";
    EXPECT_EQ(run.Err.find("libavcodec"), std::string::npos);
    EXPECT_EQ(run.Err.find("libavformat"), std::string::npos);
}

TEST(Cli, InfoWithoutLoopSaysNull)
{
    TempDir dir;
    // A single frame with no loop extension and no graphic control block, so both loop and
    // transparent must be null.
    WriteFile(dir.File("a.gif"), GifBytes().Header(2, 2, 0x80).Table(2).Descriptor(0, 0, 2, 2).Codes(2, CheckerCodes).Trailer());
    const QJsonObject info = Cli({"info", QString::fromStdString(dir.File("a.gif"))}).Json();
    EXPECT_TRUE(info["loop"].isNull());
    EXPECT_TRUE(info["frames"].toArray()[0].toObject()["transparent"].isNull());
}

TEST(Cli, InfoReportsWarningsInOrder)
{
    TempDir dir;
    // Two stray bytes stand where the trailer should be. info still exits 0 and lists one warning
    // for each problem, in the order they were met.
    WriteFile(dir.File("w.gif"),
              GifBytes().Header(2, 2, 0x80).Table(2).Descriptor(0, 0, 2, 2).Codes(2, CheckerCodes).Raw({0x00, 0x41}));
    const CliRun run = Cli({"info", QString::fromStdString(dir.File("w.gif"))});
    EXPECT_EQ(run.ExitCode, 0);
    const QJsonArray warnings = run.Json()["warnings"].toArray();
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0].toString(), "Unknown GIF block type");
    EXPECT_EQ(warnings[1].toString(), "Invalid Image trailer");
}

TEST(Cli, InfoOnBrokenFileKeepsWhatWasRead)
{
    TempDir dir;
    std::vector<uint8_t> bytes = Animation();
    // Cutting off the last 20 bytes ends the file after the first frame was read. info exits 1 but
    // still prints what it read.
    bytes.resize(bytes.size() - 20);
    WriteFile(dir.File("cut.gif"), bytes);
    const CliRun run = Cli({"info", QString::fromStdString(dir.File("cut.gif"))});
    EXPECT_EQ(run.ExitCode, 1);
    const QJsonObject info = run.Json();
    EXPECT_EQ(info["error"].toString(), "Premature end of data");
    EXPECT_EQ(info["frames"].toArray().size(), 1);
    // The error key leads the JSON object, so a reader sees the failure before the partial data.
    EXPECT_TRUE(run.Out.rfind("{\"error\":", 0) == 0) << "the error comes first";

    // A missing file also exits 1 with a JSON error, not with a crash or empty output.
    const CliRun missing = Cli({"info", QString::fromStdString(dir.File("missing.gif"))});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_FALSE(missing.Json()["error"].toString().isEmpty());
}

TEST(Cli, ResaveWritesAnEquivalentFile)
{
    TempDir dir;
    WriteFile(dir.File("in.gif"), Animation());
    const CliRun run = Cli({"resave", QString::fromStdString(dir.File("in.gif")), QString::fromStdString(dir.File("out.gif"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const QJsonObject before = Cli({"info", QString::fromStdString(dir.File("in.gif"))}).Json();
    // after is not const because its second frame is patched below before the two objects are
    // compared.
    QJsonObject after = Cli({"info", QString::fromStdString(dir.File("out.gif"))}).Json();
    QJsonArray frames = after["frames"].toArray();
    QJsonObject second = frames[1].toObject();
    EXPECT_FALSE(second["interlaced"].toBool()) << "a frame with a local table is written non-interlaced";
    // Resave clears the interlaced flag of the frame with a local table. Restoring it lets the
    // comparison demand that every other field matches exactly.
    second["interlaced"] = true;
    // QJsonArray and QJsonObject hold values, so each edited copy must be stored back into its
    // parent.
    frames[1] = second;
    after["frames"] = frames;
    EXPECT_EQ(before, after);
}

TEST(Cli, ResaveFailureLeavesOutputAlone)
{
    TempDir dir;
    WriteFile(dir.File("bad.gif"), GifBytes().Text("not a gif at all"));
    WriteFile(dir.File("out.gif"), {1, 2, 3});
    const CliRun run = Cli({"resave", QString::fromStdString(dir.File("bad.gif")), QString::fromStdString(dir.File("out.gif"))});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("Invalid GIF signature"), std::string::npos) << run.Err;
    // The failed read must leave the existing output untouched: the three bytes written above are
    // still there.
    EXPECT_EQ(ReadFile(dir.File("out.gif")), (std::vector<uint8_t>{1, 2, 3}));
}

struct UsageCase {
    const char* Name;
    QStringList Args;
    int ExitCode;
    // Chooses whether Contains is searched for in standard output or standard error.
    const char* Stream;  // "out" or "err"
    const char* Contains;
};

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, ExitCodeAndText)
{
    const UsageCase& c = GetParam();
    const CliRun run = Cli(c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    const std::string& text = std::string(c.Stream) == "out" ? run.Out : run.Err;
    // Only a substring is checked, so the wording around it may change.
    EXPECT_NE(text.find(c.Contains), std::string::npos) << text;
}

// Usage errors exit 2 and help exits 0. The cases place --memory-limit after the file, as
// --memory-limit=N before the command, and after the command, and a missing value, zero or a
// non-number is rejected with exit 2.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliUsage,
    ::testing::Values(UsageCase{"NoCommand", {}, 2, "err", "Usage: flipvane-cli COMMAND"},
                      UsageCase{"TopHelp", {"--help"}, 0, "out", "resave"},
                      UsageCase{"UnknownCommand", {"frobnicate"}, 2, "err", "unknown command 'frobnicate'"},
                      UsageCase{"InfoHelp", {"info", "--help"}, 0, "out", "Usage: flipvane-cli info"},
                      UsageCase{"ResaveHelp", {"resave", "--help"}, 0, "out", "Usage: flipvane-cli resave"},
                      UsageCase{"InfoUnknownOption", {"info", "--fast", "x.gif"}, 2, "err", "unknown option '--fast'"},
                      UsageCase{"ResaveUnknownOption", {"resave", "-q", "a", "b"}, 2, "err", "unknown option '-q'"},
                      UsageCase{"InfoMissingFile", {"info"}, 2, "err", "expected 1 file argument"},
                      UsageCase{"ResaveOneFile", {"resave", "a.gif"}, 2, "err", "expected 2 file arguments"},
                      UsageCase{"TopHelpNamesTheMemoryLimit", {"--help"}, 0, "out", "--memory-limit MB"},
                      UsageCase{"MemoryLimitWithoutValue", {"info", "x.gif", "--memory-limit"}, 2, "err",
                                "--memory-limit needs a number of megabytes"},
                      UsageCase{"MemoryLimitOfZero", {"--memory-limit=0", "info", "x.gif"}, 2, "err",
                                "not '0'"},
                      UsageCase{"MemoryLimitNotANumber", {"info", "--memory-limit", "lots", "x.gif"}, 2, "err",
                                "not 'lots'"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.Name); });

}  // namespace
