// flipvane-cli optimize IN OUT: shrink a GIF as the editor's Optimize command does.

#include "gif/GIFImage.h"
#include "imaging/LossyCompression.h"
#include "imaging/OptimizeIfSmaller.h"
#include "imaging/QualityTolerance.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliDocument.h"
#include "tools/cli/CliFiles.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

const char* const OptimizeUsage =
    "Usage: flipvane-cli optimize [--help] [--no-color-map] [--no-crop] [--no-merge] [--quality Q] IN OUT\n"
    "\n"
    "Loads the GIF file IN, optimises it and saves it as OUT. The animation plays as before: the\n"
    "same screens for the same time. Every colour table is sorted by use and loses the colours no\n"
    "pixel uses; then, unless switched off:\n"
    "  --no-color-map  keep the colour tables: without it one global table of the colours in use\n"
    "                  replaces them (frames whose colours do not fit into its 256 entries keep\n"
    "                  their own)\n"
    "  --no-merge      keep pixels that repeat the screen: without it they become transparent\n"
    "                  where that stores the frame in fewer bytes\n"
    "  --no-crop       keep every frame's size: without it each is cropped to the part that\n"
    "                  changes the screen (with --no-merge: to the part it draws, its transparent\n"
    "                  borders cut off), and frames that change nothing are dropped with their\n"
    "                  time given to the frame before\n"
    "  --quality Q     1 to 100 (default 100: lossless). Below 100 the LZW coder may use a\n"
    "                  colour close to a pixel's own where that makes the file smaller; the\n"
    "                  lower Q, the further (transparent pixels stay exact)\n"
    "Prints the sizes of IN and OUT in bytes (on standard error when OUT is -, standard output);\n"
    "when optimising does not make the file smaller, OUT is a copy of IN. IN - reads standard\n"
    "input. Reader warnings are printed on standard error. On an error the message is printed on\n"
    "standard error, OUT is left untouched and the exit status is 1.\n";

// Takes "--quality Q" or "--quality=Q" out of the arguments. nullopt after a usage message.
std::optional<int> TakeQuality(std::vector<std::string>& args)
{
    int quality = TQualityTolerance::LosslessQuality;
    size_t i = 0;
    while (i < args.size() && args[i] != "--") {
        std::string value;
        if (args[i] == "--quality") {
            if (i + 1 >= args.size()) {
                CliUsageError("optimize", "option --quality needs a value");
                return std::nullopt;
            }
            value = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        } else if (args[i].rfind("--quality=", 0) == 0) {
            value = args[i].substr(10);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
            continue;
        }
        const std::optional<int> number = ParseCliNumber(value, 1, TQualityTolerance::LosslessQuality);
        if (!number) {
            CliUsageError("optimize", "--quality needs a number from 1 to 100, not '" + value + "'");
            return std::nullopt;
        }
        quality = *number;
    }
    return quality;
}

int RunOptimize(const std::vector<std::string>& commandLine)
{
    std::vector<std::string> args = commandLine;
    const std::optional<int> quality = TakeQuality(args);
    if (!quality) {
        return 2;
    }
    const CliArguments arguments = CliArguments::Parse(args);
    if (arguments.WantsHelp()) {
        std::fputs(OptimizeUsage, stdout);
        return 0;
    }
    if (!CheckCliArguments("optimize", arguments, {"--help", "--no-color-map", "--no-crop", "--no-merge"}, 2)) {
        return 2;
    }
    if (const int refused = RefuseOutputThatIsTheInput("optimize", arguments.Positional[0], arguments.Positional[1]); refused != 0) {
        return refused;
    }
    CliDocument document;
    if (!document.LoadFramesForCommand("optimize", arguments.Positional[0])) {
        return 1;
    }
    try {
        TGIFImage& image = document.Image;
        if (!arguments.Has("--no-color-map")) {
            image.OptimizeColorTables();
        }
        TOptimizeFlags options = ofSortTables;
        if (!arguments.Has("--no-crop")) {
            options = static_cast<TOptimizeFlags>(options | ofCropTransparent);
        }
        if (!arguments.Has("--no-merge")) {
            options = static_cast<TOptimizeFlags>(options | ofMergeUnchanged);
        }
        image.OptimizeFrames(options);
        CompressLossy(image, *quality);
        TMemoryStream encoded;
        image.SaveToStream(encoded);
        const TOptimizeResult result{document.FileSize, encoded.Size()};
        // Nothing gained: OUT gets the file as the user has it, never a larger one.
        WriteCliOutput(arguments.Positional[1], result.Reduced() ? encoded : document.Contents);
        std::fprintf(CliReportStream(arguments.Positional[1]), "%s\n", OptimizeReport(result).c_str());
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli optimize: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

CliCommand OptimizeCommand()
{
    return CliCommand{"optimize", "shrink a GIF file without changing how it plays", OptimizeUsage, &RunOptimize};
}
