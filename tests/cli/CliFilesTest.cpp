// How every command of flipvane-cli treats the files it is given: standard input and output for
// "-", folders and pipes where a file should be, and writes that fail half-way.

#include "CliProcess.h"

#include "gif/GIFImage.h"
#include "platform/Stream.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

namespace {

using namespace optfix;

const std::vector<std::string> Commands = {"info", "resave", "make", "optimize", "export-avi", "frames"};

// Three frames with tables of their own; the last two show the same picture, so optimising merges
// them.
void WriteAnimation(const std::string& path)
{
    Document(4, 2, {},
             {Frame(0, 0, 4, 2, "01230123", 0, -1, 10).Local({Red, Green, Blue, White}).Looping(),
              Frame(0, 0, 4, 2, "33221100", 0, -1, 10).Local({Red, Green, Blue, White}),
              Frame(0, 0, 4, 2, "33221100", 0, -1, 10).Local({Red, Green, Blue, White})})
        ->SaveToFile(path);
}

QByteArray ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return QByteArray::fromStdString(bytes);
}

void WriteBytes(const std::string& path, const QByteArray& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

std::map<std::string, QByteArray> FolderContents(const std::string& folder)
{
    std::map<std::string, QByteArray> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        contents[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? ReadBytes(entry.path().string()) : QByteArray("<folder>");
    }
    return contents;
}

int FrameCount(const QByteArray& gif)
{
    TGIFImage image;
    TMemoryStream stream;
    stream.WriteBuffer(gif.constData(), gif.size());
    stream.SetPosition(0);
    image.LoadFromStream(stream);
    return image.FrameList().ItemCount();
}

// The folder of a test with in.gif, a picture and the files a run may write, "<dir>" standing for
// the folder in the arguments.
struct Workspace {
    TempDir Dir;
    Workspace()
    {
        WriteAnimation(Dir.File("in.gif"));
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(qRgb(200, 10, 10));
        picture.save(QString::fromStdString(Dir.File("picture.png")));
    }
    QStringList Args(const std::vector<std::string>& words) const
    {
        QStringList args;
        for (const std::string& word : words) {
            QString arg = QString::fromStdString(word);
            args << arg.replace("<dir>", QString::fromStdString(Dir.Path()));
        }
        return args;
    }
};

// ---- "-": standard input and standard output ----

struct StreamCase {
    const char* name;
    std::vector<std::string> args;
    const char* input;  // file of the workspace given on standard input, "" for none
    int frames;         // frames of the GIF on standard output, 0 when something else is checked
    const char* out;    // what standard output starts with otherwise
    const char* err;    // what standard error holds
};

class CliStandardStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(CliStandardStreams, StandInForFiles)
{
    const StreamCase& c = GetParam();
    Workspace space;
    CliStart start;
    if (*c.input != 0) {
        start.Input = ReadBytes(space.Dir.File(c.input));
    }
    const CliRun run = RunCli(space.Args(c.args), start);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    if (c.frames > 0) {
        EXPECT_EQ(FrameCount(QByteArray::fromStdString(run.Out)), c.frames);
    } else {
        EXPECT_EQ(run.Out.rfind(c.out, 0), 0u) << run.Out.substr(0, 80);
    }
    EXPECT_NE(run.Err.find(c.err), std::string::npos) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliStandardStreams,
    testing::Values(
        StreamCase{"InfoReadsStandardInput", {"info", "-"}, "in.gif", 0, "{\"version\":\"89a\",\"width\":4", ""},
        StreamCase{"ResaveFromInputToOutput", {"resave", "-", "-"}, "in.gif", 3, "", ""},
        StreamCase{"MakeWritesStandardOutput", {"make", "--reduction", "octree", "-", "<dir>/picture.png", "<dir>/in.gif"}, "", 4, "", ""},
        StreamCase{"MakeReadsAPictureFromStandardInput", {"make", "--reduction", "octree", "-", "-", "<dir>/in.gif"}, "picture.png", 4, "", ""},
        // The report goes to standard error, out of the way of the file.
        StreamCase{"OptimizeReportsOnStandardError", {"optimize", "-", "-"}, "in.gif", 0, "GIF89a", " bytes"},
        StreamCase{"ExportAviWritesStandardOutput", {"export-avi", "<dir>/in.gif", "-"}, "", 0, "RIFF",
                   "3 frames at 100/10 frames per second"},
        StreamCase{"FramesReadsStandardInput", {"frames", "-", "<dir>/frames"}, "in.gif", 0, "", "" },
        StreamCase{"EditFromInputToOutput", {"edit", "-", "-", "--reverse"}, "in.gif", 3, "", " frames, "}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Standard input was read whole before anything was checked: gigabytes of zeros took gigabytes
// of memory before "Invalid GIF signature", and an endless input grew until the machine ran out.
TEST(CliStandardStreams, InputIsCheckedAtOnceAndReadOnlyToTheMemoryLimit)
{
    Workspace space;
    CliStart zeros;
    zeros.Input = QByteArray(24 << 20, '\0');
    // 24 MB under a limit of 1 MB: the first bytes tell that this is no GIF.
    const CliRun noGif = RunCli(space.Args({"--memory-limit", "1", "resave", "-", "<dir>/out.gif"}), zeros);
    EXPECT_EQ(noGif.ExitCode, 1);
    EXPECT_NE(noGif.Err.find("Invalid GIF signature"), std::string::npos) << noGif.Err;

    CliStart longGif;
    longGif.Input = ReadBytes(space.Dir.File("in.gif")) + QByteArray(3 << 20, '\0');
    const CliRun tooLong = RunCli(space.Args({"--memory-limit", "1", "optimize", "-", "<dir>/out.gif"}), longGif);
    EXPECT_EQ(tooLong.ExitCode, 1);
    EXPECT_NE(tooLong.Err.find("Reading standard input needs"), std::string::npos) << tooLong.Err;

    CliStart notAPicture;
    notAPicture.Input = QByteArray(24 << 20, 'x');
    const CliRun make = RunCli(space.Args({"--memory-limit", "1", "make", "<dir>/out.gif", "-"}), notAPicture);
    EXPECT_EQ(make.ExitCode, 1);
    EXPECT_NE(make.Err.find("standard input holds no GIF, PNG, JPEG or BMP picture"), std::string::npos) << make.Err;
    EXPECT_FALSE(std::filesystem::exists(space.Dir.File("out.gif")));
}

TEST(CliStandardStreams, FramesCannotWriteToStandardOutput)
{
    Workspace space;
    const CliRun run = RunCli(space.Args({"frames", "<dir>/in.gif", "-"}));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Out.empty());
}

// ---- --help, -h and --version ----

TEST(CliHelp, EveryCommandAnswersBothForms)
{
    for (const std::string& command : Commands) {
        for (const char* form : {"--help", "-h"}) {
            const CliRun run = RunCli({QString::fromStdString(command), form});
            EXPECT_EQ(run.ExitCode, 0) << command << " " << form << ": " << run.Err;
            EXPECT_EQ(run.Out.rfind("Usage: flipvane-cli " + command + " ", 0), 0u) << command << " " << form;
        }
    }
}

TEST(CliHelp, VersionIsPrinted)
{
    const CliRun run = RunCli({"--version"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(QRegularExpression("^flipvane-cli \\d+\\.\\d+(\\.\\d+)?\n$").match(QString::fromStdString(run.Out)).hasMatch())
        << run.Out;
}

// ---- Folders and pipes where a file should be ----

struct UnreadableCase {
    std::string name;
    const char* kind;   // "folder" or "pipe", made as <dir>/input.gif (a picture for make)
    std::vector<std::string> args;
    const char* reason;
};

class CliUnreadableInputs : public testing::TestWithParam<UnreadableCase> {};

TEST_P(CliUnreadableInputs, FailWithAClearMessage)
{
    const UnreadableCase& c = GetParam();
    Workspace space;
    const std::string input = space.Dir.File("input.gif");
    if (std::string(c.kind) == "folder") {
        std::filesystem::create_directory(input);
    } else {
        // Nobody writes to this pipe: a command that opened it would wait for ever.
        ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    }
    const CliRun run = RunCli(space.Args(c.args));
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    const std::string& text = std::string(c.args[0]) == "info" ? run.Out : run.Err;
    EXPECT_NE(text.find(input), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
}

std::vector<UnreadableCase> UnreadableCases()
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
        {"Info", {"info", "<dir>/input.gif"}},
        {"Resave", {"resave", "<dir>/input.gif", "<dir>/out.gif"}},
        {"Make", {"make", "<dir>/out.gif", "<dir>/picture.png", "<dir>/input.gif"}},
        {"Optimize", {"optimize", "<dir>/input.gif", "<dir>/out.gif"}},
        {"ExportAvi", {"export-avi", "<dir>/input.gif", "<dir>/out.avi"}},
        {"Frames", {"frames", "<dir>/input.gif", "<dir>/frames"}},
    };
    std::vector<UnreadableCase> cases;
    for (const auto& [name, args] : commands) {
        cases.push_back({name + "Folder", "folder", args, "Is a directory"});
        cases.push_back({name + "Pipe", "pipe", args, "Not a regular file"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cli, CliUnreadableInputs, testing::ValuesIn(UnreadableCases()),
                         [](const testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

// A named pipe as OUT is written to as it is (there is no file to replace atomically); make once
// opened it to look for a GIF signature and waited for a writer for ever.
TEST(CliPipes, EveryCommandThatWritesAGifWritesIntoANamedPipe)
{
    const std::vector<std::vector<std::string>> commands = {
        {"make", "<dir>/out.gif", "<dir>/picture.png", "<dir>/in.gif"},
        {"resave", "<dir>/in.gif", "<dir>/out.gif"},
        {"optimize", "<dir>/in.gif", "<dir>/out.gif"},
        {"edit", "<dir>/in.gif", "<dir>/out.gif", "--reverse"},
    };
    for (const std::vector<std::string>& args : commands) {
        Workspace space;
        const std::string pipe = space.Dir.File("out.gif");
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        QByteArray received;
        std::thread reader([&pipe, &received] {
            std::ifstream in(pipe, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            received = QByteArray::fromStdString(bytes);
        });
        CliStart start;
        start.TimeoutMs = 60000;
        const CliRun run = RunCli(space.Args(args), start);
        // A command that never opened the pipe would leave the reader waiting: a writer of our own
        // lets it go.
        const int release = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (release >= 0) {
            close(release);
        }
        reader.join();
        EXPECT_EQ(run.ExitCode, 0) << args[0] << ": " << run.Err;
        EXPECT_GT(FrameCount(received), 0) << args[0];
    }
}

// ---- An output that is the input ----

// export-avi IN IN once replaced the GIF with the video; every command that writes a file refuses
// an output that is its input, by the same name or through a link, and leaves it as it was.
TEST(CliSameFile, AnOutputThatIsTheInputIsRefused)
{
    const std::vector<std::vector<std::string>> commands = {
        {"resave", "<dir>/in.gif", "<out>"},
        {"optimize", "<dir>/in.gif", "<out>"},
        {"export-avi", "<dir>/in.gif", "<out>"},
        {"edit", "<dir>/in.gif", "<out>", "--reverse"},
    };
    for (const char* link : {"same name", "symbolic link", "hard link"}) {
        for (std::vector<std::string> args : commands) {
            Workspace space;
            const std::string input = space.Dir.File("in.gif");
            std::string output = input;
            if (std::string(link) == "symbolic link") {
                output = space.Dir.File("link.gif");
                std::filesystem::create_symlink(input, output);
            } else if (std::string(link) == "hard link") {
                output = space.Dir.File("hard.gif");
                std::filesystem::create_hard_link(input, output);
            }
            std::replace(args.begin(), args.end(), std::string("<out>"), output);
            const QByteArray before = ReadBytes(input);
            const CliRun run = RunCli(space.Args(args));
            EXPECT_EQ(run.ExitCode, 2) << args[0] << ", " << link << ": " << run.Err;
            EXPECT_NE(run.Err.find("is the input file"), std::string::npos) << run.Err;
            EXPECT_EQ(ReadBytes(input), before) << args[0] << ", " << link;
        }
    }
}

// ---- A disk that fills up ----

// The most bytes the child may write into any one file; larger writes fail as on a full disk
// (with the signal that would end the program ignored, as a full disk sends none).
constexpr rlim_t FullDiskAfter = 16;

void FillDiskAfterAFewBytes()
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = FullDiskAfter;
    setrlimit(RLIMIT_FSIZE, &limit);
}

struct FullDiskCase {
    const char* name;
    std::vector<std::string> args;
};

class CliFullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(CliFullDisk, FailsAndLeavesEveryFileAsItWas)
{
    Workspace space;
    WriteBytes(space.Dir.File("out.gif"), "GIF89a, an earlier animation");
    WriteBytes(space.Dir.File("out.avi"), "the old video");
    std::filesystem::create_directory(space.Dir.File("frames"));
    const auto before = FolderContents(space.Dir.Path());
    CliStart start;
    start.InChild = FillDiskAfterAFewBytes;

    const CliRun run = RunCli(space.Args(GetParam().args), start);

    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_FALSE(run.Err.empty());
    EXPECT_EQ(FolderContents(space.Dir.Path()), before) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliFullDisk,
    testing::Values(FullDiskCase{"Resave", {"resave", "<dir>/in.gif", "<dir>/out.gif"}},
                    FullDiskCase{"Make", {"make", "<dir>/out.gif", "<dir>/picture.png", "<dir>/in.gif"}},
                    FullDiskCase{"Optimize", {"optimize", "<dir>/in.gif", "<dir>/out.gif"}},
                    FullDiskCase{"ExportAvi", {"export-avi", "<dir>/in.gif", "<dir>/out.avi"}},
                    FullDiskCase{"Frames", {"frames", "<dir>/in.gif", "<dir>/frames"}},
                    FullDiskCase{"Edit", {"edit", "<dir>/in.gif", "<dir>/out.gif", "--reverse"}},
                    FullDiskCase{"FramesComposite", {"frames", "--composite", "<dir>/in.gif", "<dir>/frames"}}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

}  // namespace
