// flipvane-cli export-avi IN OUT: write a GIF's frames as an uncompressed AVI video, as the
// editor's "Export AVI" does.

#include "imaging/AviExport.h"
#include "platform/AviError.h"
#include "platform/Exceptions.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliDocument.h"
#include "tools/cli/CliFiles.h"

#include <QTemporaryFile>

#include <array>
#include <cstdio>

namespace {

// Standard output is filled from the temporary video in pieces of this many bytes.
constexpr size_t CopyChunk = 64 * 1024;

// Printed on standard output for --help; the same text is handed to the command table.
const char* const ExportAviUsage =
    "Usage: flipvane-cli export-avi [--help] IN OUT\n"
    "\n"
    "Loads the GIF file IN and writes its frames as the uncompressed 8-bit AVI video OUT (an\n"
    "existing OUT is replaced), one video frame per GIF frame, as the editor's \"Export AVI\" does:\n"
    "  - each frame as stored, at the first frame's size and placed at its offset from the first\n"
    "    frame (on black, cut at the edges), not composed over earlier frames;\n"
    "  - one frame rate for the whole video, 100 / delay frames a second, the delay (in hundredths\n"
    "    of a second) taken from the frames' delays;\n"
    "  - the global colour table, or, when frames have colour tables of their own, every frame\n"
    "    dithered to the 216-colour web palette;\n"
    "  - a frame without pixels leaves its place in the video empty.\n"
    "IN - reads standard input, OUT - writes standard output. Prints the number of frames and the\n"
    "frame rate (on standard error when OUT is -). Reader warnings are printed on standard error.\n"
    "On an error the message is printed on standard error, OUT is left untouched and the exit\n"
    "status is 1.\n";

// The video is made in a temporary file, since the writer goes back to fill in sizes, and then
// copied to standard output.
void ExportAviToStandardOutput(const TGIFImage& image)
{
    // QTemporaryFile is opened only to create a file with a unique name. It is closed again so
    // that ExportAvi can open it by path, and it is removed when `video` goes out of scope.
    QTemporaryFile video;
    if (!video.open()) {
        throw EAviError(TAviError::aeCreateFile);
    }
    video.close();
    const std::string path = video.fileName().toStdString();
    ExportAvi(image, path);
    // The video is reopened in binary mode and copied out byte for byte.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        throw EReadError("Cannot read the video back from \"" + path + "\"");
    }
    std::array<char, CopyChunk> chunk{};
    size_t count = 0;
    bool written = true;
    // Stops at the end of the input, at a read error, or at the first short write to standard
    // output.
    while (written && (count = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
        written = std::fwrite(chunk.data(), 1, count, stdout) == count;
    }
    // A read that returned 0 could mean the end of the file or an error; ferror tells them apart.
    const bool read = std::ferror(in) == 0;
    std::fclose(in);
    // Buffered bytes may fail only when flushed, so a failed flush also counts as a failed write.
    if (!read || !written || std::fflush(stdout) != 0) {
        throw EWriteError("Cannot write standard output");
    }
}

int RunExportAvi(const std::vector<std::string>& args)
{
    const CliArguments arguments = CliArguments::Parse(args);
    if (arguments.WantsHelp()) {
        std::fputs(ExportAviUsage, stdout);
        return 0;
    }
    // Only --help is accepted as an option, and exactly two positional names must be given, or the
    // status is 2.
    if (!CheckCliArguments("export-avi", arguments, {"--help"}, 2)) {
        return 2;
    }
    // Runs before loading, so an output that names the input is refused before the input is read.
    if (const int refused = RefuseOutputThatIsTheInput("export-avi", arguments.Positional[0], arguments.Positional[1]); refused != 0) {
        return refused;
    }
    CliDocument document;
    if (!document.LoadFramesForCommand("export-avi", arguments.Positional[0])) {
        return 1;
    }
    const std::string& output = arguments.Positional[1];
    try {
        // "-" cannot be seeked back into, so it is routed through the temporary file.
        if (IsStandardStream(output)) {
            ExportAviToStandardOutput(document.Image);
        } else {
            ExportAvi(document.Image, output);
        }
        // The rate is printed as a fraction with AviExportRate over the document's delay, matching
        // the "100 / delay" that the usage text describes, and is not reduced.
        std::fprintf(CliReportStream(output), "%d frames at %d/%d frames per second\n",
                     document.Image.FrameList().ItemCount(), AviExportRate, AviExportDelay(document.Image));
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli export-avi: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

CliCommand ExportAviCommand()
{
    return CliCommand{"export-avi", "write a GIF's frames as an uncompressed AVI video", ExportAviUsage,
                      &RunExportAvi};
}
