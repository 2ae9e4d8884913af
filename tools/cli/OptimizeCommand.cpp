// flipvane-cli optimize IN OUT: shrink a GIF as the editor's Optimize command does.

#include "gif/GIFImage.h"
#include "imaging/LossyCompression.h"
#include "imaging/CodeSizeTableOrder.h"
#include "imaging/OptimizeIfSmaller.h"
#include "imaging/QualityTolerance.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliDocument.h"
#include "tools/cli/CliFiles.h"
#include "tools/cli/CliSizeLimit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

// Printed for --help, and handed to OptimizeCommand as the command's usage text.
const char* const OptimizeUsage =
    "Usage: flipvane-cli optimize [--help] [--no-color-map] [--no-crop] [--no-merge] [--quality Q]\n"
    "                             [--max-size SIZE] IN OUT\n"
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
    "  --max-size SIZE OUT is at most SIZE bytes (8M, 500K; K and M count 1000s): when the\n"
    "                  optimised file is larger, lossy coding, fewer frames a second and then a\n"
    "                  smaller size are tried, each try printed; when nothing fits, the smallest\n"
    "                  file made is named, OUT is left untouched and the exit status is 1\n"
    "Prints the sizes of IN and OUT in bytes (on standard error when OUT is -, standard output);\n"
    "when optimising does not make the file smaller, OUT is a copy of IN. IN - reads standard\n"
    "input. Reader warnings are printed on standard error. On an error the message is printed on\n"
    "standard error, OUT is left untouched and the exit status is 1.\n";

// Takes "NAME VALUE" or "NAME=VALUE" out of the arguments (the last one given counts); false after
// a usage message when the value is missing.
bool TakeOptionValue(std::vector<std::string>& args, const std::string& name, std::optional<std::string>& value)
{
    // Only the words before "--" are scanned, and every match is erased, so a repeated option
    // leaves none behind and the last value read is kept.
    size_t i = 0;
    while (i < args.size() && args[i] != "--") {
        if (args[i] == name) {
            if (i + 1 >= args.size()) {
                CliUsageError("optimize", "option " + name + " needs a value");
                return false;
            }
            // The next word becomes the value whatever it is, even another option or "--".
            value = args[i + 1];
            // Both words go and i stays put, so the word that moved into place i is examined next:
            // for ["--quality", "50", "IN"] the loop next sees "IN" at index 0.
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        } else if (args[i].rfind(name + "=", 0) == 0) {
            // An empty value after "=" is passed on to be parsed like any other.
            value = args[i].substr(name.size() + 1);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return true;
}

// The two valued options once parsed; the defaults hold when an option is absent.
struct OptimizeLimits {
    int Quality = TQualityTolerance::LosslessQuality;
    uint64_t MaxSize = 0;  // 0: no limit
};

// Takes --quality and --max-size out of the arguments; nullopt after a usage message.
std::optional<OptimizeLimits> TakeLimits(std::vector<std::string>& args)
{
    // Both options are erased here, before CliArguments::Parse sees the words, so the allowed list
    // in RunOptimize names only the flags.
    std::optional<std::string> quality;
    std::optional<std::string> maxSize;
    if (!TakeOptionValue(args, "--quality", quality) || !TakeOptionValue(args, "--max-size", maxSize)) {
        return std::nullopt;
    }
    OptimizeLimits limits;
    if (quality) {
        // Quality runs from 1 up to TQualityTolerance::LosslessQuality, which is also the default.
        const std::optional<int> number = ParseCliNumber(*quality, 1, TQualityTolerance::LosslessQuality);
        if (!number) {
            CliUsageError("optimize", "--quality needs a number from 1 to 100, not '" + *quality + "'");
            return std::nullopt;
        }
        limits.Quality = *number;
    }
    // A non-zero status from ParseSizeLimitOption means the size was refused; MaxSize stays 0 (no
    // limit) when the option is absent.
    if (maxSize && ParseSizeLimitOption("optimize", *maxSize, limits.MaxSize) != 0) {
        return std::nullopt;
    }
    return limits;
}

int RunOptimize(const std::vector<std::string>& commandLine)
{
    // A copy, because TakeLimits erases the options it takes.
    std::vector<std::string> args = commandLine;
    const std::optional<OptimizeLimits> limits = TakeLimits(args);
    if (!limits) {
        // Status 2 marks a wrong command line, as for the checks below.
        return 2;
    }
    const CliArguments arguments = CliArguments::Parse(args);
    if (arguments.WantsHelp()) {
        std::fputs(OptimizeUsage, stdout);
        return 0;
    }
    // After this check Positional[0] and Positional[1] are read as IN and OUT.
    if (!CheckCliArguments("optimize", arguments, {"--help", "--no-color-map", "--no-crop", "--no-merge"}, 2)) {
        return 2;
    }
    if (const int refused = RefuseOutputThatIsTheInput("optimize", arguments.Positional[0], arguments.Positional[1]); refused != 0) {
        return refused;
    }
    CliDocument document;
    // A file that does not load ends with status 1 before anything is encoded or written.
    if (!document.LoadFramesForCommand("optimize", arguments.Positional[0])) {
        return 1;
    }
    try {
        TGIFImage& image = document.Image;
        // The steps run in a fixed order: colour tables merged, frames optimised with the flags,
        // the global table ordered for code sizes, lossy coding at the chosen quality, then one
        // encoding into memory.
        if (!arguments.Has("--no-color-map")) {
            image.OptimizeColorTables();
        }
        // Table sorting is always on; the OR yields an int, so each added flag is cast back to
        // TOptimizeFlags.
        TOptimizeFlags options = ofSortTables;
        if (!arguments.Has("--no-crop")) {
            options = static_cast<TOptimizeFlags>(options | ofCropTransparent);
        }
        if (!arguments.Has("--no-merge")) {
            options = static_cast<TOptimizeFlags>(options | ofMergeUnchanged);
        }
        image.OptimizeFrames(options);
        OrderGlobalTableForCodeSizes(image, limits->Quality);
        CompressLossy(image, limits->Quality);
        TMemoryStream encoded;
        image.SaveToStream(encoded);
        TOptimizeResult result{document.FileSize, encoded.Size()};
        std::FILE* report = CliReportStream(arguments.Positional[1]);
        // The search runs only when both IN and the optimised encoding exceed the limit: with a
        // 1000000-byte limit, IN at 900000 and the encoding at 1100000, the minimum is 900000, so
        // no search runs and OUT becomes the copy of IN, which fits.
        if (limits->MaxSize > 0 && static_cast<uint64_t>(std::min(result.SizeBefore, result.SizeOptimized)) > limits->MaxSize) {
            FitEncodedGif(image, limits->MaxSize, encoded, report);
            // The size is read again from encoded after the search, for the comparison and the
            // report below.
            result.SizeOptimized = encoded.Size();
        }
        // Nothing gained: OUT gets the file as the user has it, never a larger one.
        WriteCliOutput(arguments.Positional[1], result.Reduced() ? encoded : document.Contents);
        // The sizes are reported only once OUT is written, on the stream CliReportStream picks for
        // OUT.
        std::fprintf(report, "%s\n", OptimizeReport(result).c_str());
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli optimize: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Registers the command with its name, one-line summary, usage text and entry point.
CliCommand OptimizeCommand()
{
    return CliCommand{"optimize", "shrink a GIF file without changing how it plays", OptimizeUsage, &RunOptimize};
}
