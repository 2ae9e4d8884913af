// flipvane-cli export-avi IN OUT: write a GIF's frames as an uncompressed AVI video, as the
// editor's "Export AVI" does.

#include "imaging/AviExport.h"
#include "platform/Exceptions.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliDocument.h"

#include <cstdio>

namespace {

const char* const ExportAviUsage =
    "Usage: flipvane-cli export-avi [--help] IN OUT\n"
    "\n"
    "Loads the GIF file IN and writes its frames as the uncompressed 8-bit AVI video OUT (an\n"
    "existing OUT is replaced), one video frame per GIF frame, as the editor's \"Export AVI\" does:\n"
    "  - each frame as stored, at the first frame's size and placed at its offset from the first\n"
    "    frame (on black, cut at the edges), not composed over earlier frames;\n"
    "  - one frame rate for the whole video, 65 / delay frames a second, the delay (in hundredths\n"
    "    of a second) taken from the frames' delays;\n"
    "  - the global colour table, or, when frames have colour tables of their own, every frame\n"
    "    dithered to the 216-colour web palette;\n"
    "  - a frame without pixels leaves its place in the video empty.\n"
    "Prints the number of frames and the frame rate. Reader warnings are printed on standard error.\n"
    "On an error the message is printed on standard error and the exit status is 1; OUT then holds\n"
    "no playable video.\n";

int RunExportAvi(const std::vector<std::string>& args)
{
    const CliArguments arguments = CliArguments::Parse(args);
    if (arguments.Has("--help")) {
        std::fputs(ExportAviUsage, stdout);
        return 0;
    }
    if (!CheckCliArguments("export-avi", arguments, {"--help"}, 2)) {
        return 2;
    }
    CliDocument document;
    if (!document.LoadForCommand("export-avi", arguments.Positional[0])) {
        return 1;
    }
    try {
        ExportAvi(document.Image, arguments.Positional[1]);
        std::printf("%d frames at 65/%d frames per second\n", document.Image.FrameList().ItemCount(),
                    AviExportDelay(document.Image));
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
