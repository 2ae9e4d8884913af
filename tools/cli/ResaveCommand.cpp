// flipvane-cli resave IN OUT: load a GIF and write it back as this engine writes GIFs.

#include "gif/GIFImage.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliDocument.h"
#include "tools/cli/CliFiles.h"

#include <cstdio>

namespace {

const char* const ResaveUsage =
    "Usage: flipvane-cli resave [--help] IN OUT\n"
    "\n"
    "Loads the GIF file IN and saves it as OUT: the same frames, colour tables and extensions,\n"
    "encoded again. IN - reads standard input, OUT - writes standard output. Reader warnings are\n"
    "printed on standard error. On an error the message is printed on standard error, OUT is left\n"
    "untouched and the exit status is 1.\n";

// Exit status is 0 after --help or a written OUT, and 2 for a wrong command line. A refused OUT
// returns the status RefuseOutputThatIsTheInput gives, and a failure in loading, encoding or
// writing returns 1.
int RunResave(const std::vector<std::string>& args)
{
    const CliArguments arguments = CliArguments::Parse(args);
    if (arguments.WantsHelp()) {
        std::fputs(ResaveUsage, stdout);
        return 0;
    }
    // Only --help is allowed, beside the IN and OUT read from Positional[0] and Positional[1]
    // below.
    if (!CheckCliArguments("resave", arguments, {"--help"}, 2)) {
        return 2;
    }
    if (const int refused = RefuseOutputThatIsTheInput("resave", arguments.Positional[0], arguments.Positional[1]); refused != 0) {
        return refused;
    }
    CliDocument document;
    if (!document.LoadFramesForCommand("resave", arguments.Positional[0])) {
        return 1;
    }
    try {
        // The whole file is encoded into memory first, so an encoding failure throws before
        // WriteCliOutput is reached.
        TMemoryStream encoded;
        document.Image.SaveToStream(encoded);
        WriteCliOutput(arguments.Positional[1], encoded);
    } catch (const Exception& e) {
        // The message goes to standard error and the status is 1.
        std::fprintf(stderr, "flipvane-cli resave: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Registers resave with its summary, usage text and entry point.
CliCommand ResaveCommand()
{
    return CliCommand{"resave", "load a GIF file and save it again", ResaveUsage, &RunResave};
}
