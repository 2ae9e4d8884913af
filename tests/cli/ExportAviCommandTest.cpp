// flipvane-cli export-avi as a user runs it: a separate process, its report, and a video FFmpeg
// reads as the editor's export.

#include "gif/GIFImage.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace optfix;

// ExitCode keeps -1 unless the program exited normally.
struct ProgramRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Waits up to 60 seconds. A timeout is recorded as a failure but does not stop the test. An exit
// that is not normal is stored as -1, so a crash can never pass as exit code 0.
ProgramRun Start(const QString& program, const QStringList& args)
{
    ProgramRun run;
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000));
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

ProgramRun ExportAvi(const QStringList& args)
{
    // The FLIPVANE_CLI environment variable, when set, takes precedence over the path compiled in
    // as FLIPVANE_CLI_PATH.
    const char* path = std::getenv("FLIPVANE_CLI");
    return Start(QString::fromLocal8Bit(path != nullptr ? path : FLIPVANE_CLI_PATH), QStringList{"export-avi"} + args);
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TEST(ExportAviCommand, WritesTheVideoAndReportsFramesAndRate)
{
    TempDir dir;
    auto doc = Document(4, 2, {},
                        {Frame(0, 0, 4, 2, "01230123", 0, -1, 10).Local({Red, Green, Blue, White}),
                         Frame(0, 0, 4, 2, "33221100", 0, -1, 10).Local({Red, Green, Blue, White}),
                         Frame(1, 0, 2, 2, "0101", 0, -1, 30).Local({Black, Yellow})});
    doc->SaveToFile(dir.File("in.gif"));

    const ProgramRun run = ExportAvi({Q(dir.File("in.gif")), Q(dir.File("out.avi"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The rate is written as 100 over the delay in hundredths: the first frames' 10 give 100/10,
    // ffprobe's 10/1 below.
    EXPECT_EQ(run.Out, "3 frames at 100/10 frames per second\n");

    // The skip comes after the program's own checks, so the exit code and the report are still
    // tested where ffprobe is missing.
    if (QStandardPaths::findExecutable("ffprobe").isEmpty()) {
        GTEST_SKIP() << "the ffprobe program is not installed";
    }
    const ProgramRun probe = Start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                        "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames", "-of",
                                        "default=noprint_wrappers=1", Q(dir.File("out.avi"))});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
    // The third frame plays for 30 hundredths, yet it still counts as one read frame.
    EXPECT_EQ(probe.Out,
              "codec_name=rawvideo\nwidth=4\nheight=2\npix_fmt=pal8\nr_frame_rate=10/1\nnb_read_frames=3\n");
}

TEST(ExportAviCommand, AFileThatIsNoGifFails)
{
    TempDir dir;
    QFile text(Q(dir.File("in.gif")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    const ProgramRun run = ExportAvi({Q(dir.File("in.gif")), Q(dir.File("out.avi"))});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err.rfind("flipvane-cli export-avi: ", 0), 0u) << run.Err;
}

TEST(ExportAviCommand, AVideoThatCannotBeWrittenFailsWithItsMessage)
{
    TempDir dir;
    auto doc = Document(2, 1, {Red, Blue}, {Frame(0, 0, 2, 1, "01")});
    doc->SaveToFile(dir.File("in.gif"));
    // The directory "missing" is never created, so the file cannot be opened. The program's
    // message must follow the prefix exactly, on one line.
    const ProgramRun run = ExportAvi({Q(dir.File("in.gif")), Q(dir.File("missing/out.avi"))});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "flipvane-cli export-avi: Failed to create AVI file\n");
}

TEST(ExportAviCommand, NeedsTwoFiles)
{
    // A single file is a usage error, exit code 2.
    EXPECT_EQ(ExportAvi({"only.gif"}).ExitCode, 2);
    const ProgramRun help = ExportAvi({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Out.rfind("Usage: flipvane-cli export-avi", 0), 0u);
}
