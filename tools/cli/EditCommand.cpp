// flipvane-cli edit IN OUT OPERATION...: the editor's whole-animation operations, in the order
// given.

#include "gif/GIFImage.h"
#include "imaging/AnimationOperations.h"
#include "platform/Exceptions.h"
#include "platform/MemoryClaim.h"
#include "platform/Stream.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliDocument.h"
#include "tools/cli/CliFiles.h"
#include "tools/cli/CliSizeLimit.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

// Printed on standard output for --help or -h, and passed to the command table by EditCommand.
const char* const EditUsage =
    "Usage: flipvane-cli edit [--help] [--max-size SIZE] IN OUT OPERATION...\n"
    "\n"
    "Loads the GIF file IN, applies the operations in the order given and saves the result as OUT.\n"
    "IN - reads standard input, OUT - writes standard output.\n"
    "\n"
    "  --resize WxH         scale to W x H pixels; 320x or x240 keeps the aspect ratio. Every\n"
    "                       screen is scaled as it plays (averaging when shrinking), reduced to 256\n"
    "                       colours again (octree palette, Floyd-Steinberg dithering) and optimised\n"
    "  --crop X,Y,W,H       keep the W x H pixels whose top left corner is at X,Y\n"
    "  --autocrop           crop to the area that ever shows anything but the background\n"
    "                       or a uniform border (the first frame's top left colour)\n"
    "  --rotate 90|180|270  turn clockwise\n"
    "  --flip h|v           mirror left to right (h) or top to bottom (v)\n"
    "  --reverse            play the frames backwards\n"
    "  --yoyo               play forwards, then backwards (the last and first frames once)\n"
    "  --speed FACTOR       play FACTOR times as fast (2 = twice as fast, 0.5 = half as fast);\n"
    "                       no delay becomes shorter than 2 hundredths of a second\n"
    "  --delay CS           show every frame for CS hundredths of a second\n"
    "  --every N            keep every Nth frame (the 1st, the N+1st, ...), each shown for as\n"
    "                       long as the frames it stands for\n"
    "  --drop-duplicates    merge consecutive frames that show the same picture\n"
    "  --frames FIRST-LAST  keep frames FIRST to LAST, counted from 0\n"
    "  --max-size SIZE      OUT is at most SIZE bytes (8M, 500K; K and M count 1000s): when the\n"
    "                       result is larger, lossy coding, fewer frames a second and then a\n"
    "                       smaller size are tried, each try printed; when nothing fits, the\n"
    "                       smallest file made is named, OUT is left untouched, exit status 1\n"
    "\n"
    "Apart from --resize and the timing operations, what plays stays exact: the same pictures,\n"
    "pixel for pixel, for the same time in all. Frames that depend on the ones before them are\n"
    "rebuilt from what plays where an operation changes their order.\n"
    "Prints the size, the frame count and the playing time of the result (on standard error when\n"
    "OUT is -). Reader warnings are printed on standard error. On an error the message is printed\n"
    "on standard error, OUT is left untouched and the exit status is 1; a wrong command line gives\n"
    "exit status 2.\n";

using Operation = std::function<Animation(const Animation&, const OperationFeedback&)>;

// "A<separator>B" as two numbers; an empty side is 0 when allowEmpty.
std::optional<std::pair<int, int>> NumberPair(const std::string& text, char separator, bool allowEmpty)
{
    // Only the first separator splits the text, and the rest goes whole to the second side. For
    // example, "320x" with allowEmpty gives (320, 0), and "3-7" gives (3, 7).
    const size_t at = text.find(separator);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::string first = text.substr(0, at);
    const std::string second = text.substr(at + 1);
    const auto side = [allowEmpty](const std::string& part) {
        // Each written side must be a number from 0 to 65535, and an empty side counts as 0 only
        // when allowEmpty; otherwise it is parsed like any other text.
        return allowEmpty && part.empty() ? std::optional<int>(0) : ParseCliNumber(part, 0, 65535);
    };
    const std::optional<int> a = side(first);
    const std::optional<int> b = side(second);
    if (!a || !b) {
        return std::nullopt;
    }
    return std::make_pair(*a, *b);
}

std::optional<Operation> ResizeOperation(const std::string& value)
{
    const std::optional<std::pair<int, int>> size = NumberPair(value, 'x', true);
    // A bare "x" gives (0, 0) and is refused. An explicit 0, as in "0x240", reaches
    // ResizeAnimation just as an empty side does.
    if (!size || (size->first == 0 && size->second == 0)) {
        return std::nullopt;
    }
    // The pair is captured by value, so the operation does not depend on the argument string after
    // parsing.
    return [size](const Animation& a, const OperationFeedback& feedback) {
        return ResizeAnimation(a, size->first, size->second, MainDocumentReduction(), feedback);
    };
}

std::optional<Operation> CropOperation(const std::string& value)
{
    std::vector<int> numbers;
    size_t start = 0;
    // Splits at each comma, and the last piece runs to the end of the text because length is then
    // npos. For example, "10,20,300,200" gives 10, 20, 300 and 200.
    for (;;) {
        const size_t comma = value.find(',', start);
        const size_t length = comma == std::string::npos ? comma : comma - start;
        const std::optional<int> number = ParseCliNumber(value.substr(start, length), 0, 65535);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // Exactly four numbers are needed. X and Y may be 0, but a zero width or height is refused.
    if (numbers.size() != 4 || numbers[2] == 0 || numbers[3] == 0) {
        return std::nullopt;
    }
    // Nothing here compares the area with the animation's size; that is left to CropAnimation.
    const TRect area = Bounds(numbers[0], numbers[1], numbers[2], numbers[3]);
    return [area](const Animation& a, const OperationFeedback&) { return CropAnimation(a, area); };
}

std::optional<Operation> SpeedOperation(const std::string& value)
{
    char* end = nullptr;
    // An empty value leaves end null and factor 0, so it is refused. A trailing character, as in
    // "2x", leaves *end non-zero. "nan" fails factor > 0, and "inf" fails isfinite.
    const double factor = value.empty() ? 0 : std::strtod(value.c_str(), &end);
    if (end == nullptr || *end != '\0' || !(factor > 0) || !std::isfinite(factor)) {
        return std::nullopt;
    }
    return [factor](const Animation& a, const OperationFeedback&) { return ChangeSpeed(a, factor); };
}

std::optional<Operation> FramesOperation(const std::string& value)
{
    const std::optional<std::pair<int, int>> range = NumberPair(value, '-', false);
    // FIRST may equal LAST: "5-5" keeps a single frame.
    if (!range || range->first > range->second) {
        return std::nullopt;
    }
    return [range](const Animation& a, const OperationFeedback& feedback) {
        return TrimFrames(a, range->first, range->second, feedback);
    };
}

std::optional<Operation> RotateOperation(const std::string& value)
{
    // The range check alone would let 135 through, so the multiple-of-90 test narrows it to 90,
    // 180 or 270.
    const std::optional<int> degrees = ParseCliNumber(value, 90, 270);
    if (!degrees || *degrees % 90 != 0) {
        return std::nullopt;
    }
    return [degrees](const Animation& a, const OperationFeedback&) { return RotateAnimation(a, *degrees); };
}

std::optional<Operation> FlipOperation(const std::string& value)
{
    if (value != "h" && value != "v") {
        return std::nullopt;
    }
    // Only "h" or "v" reach this line, so anything that is not "h" means vertical.
    const FlipDirection direction = value == "h" ? FlipDirection::Horizontal : FlipDirection::Vertical;
    return [direction](const Animation& a, const OperationFeedback&) { return FlipAnimation(a, direction); };
}

std::optional<Operation> DelayOperation(const std::string& value)
{
    // The delay is in hundredths of a second; 0 is accepted.
    const std::optional<int> delay = ParseCliNumber(value, 0, 65535);
    if (!delay) {
        return std::nullopt;
    }
    return [delay](const Animation& a, const OperationFeedback&) { return SetFrameDelay(a, *delay); };
}

std::optional<Operation> EveryOperation(const std::string& value)
{
    // N is at least 1, and N = 1 keeps every frame.
    const std::optional<int> n = ParseCliNumber(value, 1, 65535);
    if (!n) {
        return std::nullopt;
    }
    return [n](const Animation& a, const OperationFeedback& feedback) { return KeepEveryNthFrame(a, *n, feedback); };
}

// An option that takes a value: what a right value looks like (for the usage error), and the
// operation made of the value, nothing when the value is wrong.
struct ValueOption {
    // Matched against the whole command-line word, including its leading dashes.
    const char* Name;
    // Quoted in the usage error after "needs" when Parse rejects the value.
    const char* Form;
    // Returns no operation for a bad value; the caller then reports Form.
    std::optional<Operation> (*Parse)(const std::string& value);
};

const ValueOption* FindValueOption(const std::string& name)
{
    // --max-size is not in this table because ParseEdit handles it first: it sets a limit instead
    // of adding an operation.
    static const ValueOption options[] = {
        {"--resize", "WxH, Wx or xH", &ResizeOperation},
        {"--crop", "X,Y,W,H with W and H above 0", &CropOperation},
        {"--rotate", "90, 180 or 270", &RotateOperation},
        {"--flip", "h or v", &FlipOperation},
        {"--speed", "a number above 0", &SpeedOperation},
        {"--delay", "a number from 0 to 65535", &DelayOperation},
        {"--every", "a number from 1 to 65535", &EveryOperation},
        {"--frames", "FIRST-LAST with FIRST not above LAST", &FramesOperation},
    };
    for (const ValueOption& option : options) {
        if (name == option.Name) {
            return &option;
        }
    }
    return nullptr;
}

// Operations that take no value capture nothing. Any word not matched here falls through to the
// unknown-option error in ParseEdit.
std::optional<Operation> OperationWithoutValue(const std::string& option)
{
    if (option == "--autocrop") {
        return [](const Animation& a, const OperationFeedback& feedback) { return AutoCropAnimation(a, feedback); };
    }
    if (option == "--reverse") {
        return [](const Animation& a, const OperationFeedback& feedback) { return ReverseFrames(a, {}, feedback); };
    }
    if (option == "--yoyo") {
        return [](const Animation& a, const OperationFeedback& feedback) { return YoyoFrames(a, feedback); };
    }
    if (option == "--drop-duplicates") {
        return [](const Animation& a, const OperationFeedback& feedback) { return RemoveDuplicateFrames(a, feedback); };
    }
    return std::nullopt;
}

// Filled by ParseEdit and read by RunEdit. Operations keep command-line order, and that order is
// the order in which they run.
struct EditCommandLine {
    std::vector<std::string> Files;
    std::vector<Operation> Operations;
    uint64_t MaxSize = 0;  // 0: no limit
};

// Returns 0 when the command line is usable, 2 after a usage message, -1 for --help.
int ParseEdit(const std::vector<std::string>& args, EditCommandLine& line)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A word counts as a file name when it comes after "--", is empty, does not start with
        // '-', or is exactly "-" (standard input or output). So files and options may be mixed in
        // any order.
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            line.Files.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h") {
            // Returns at once, before the file count is checked. An error in an earlier word has
            // already returned 2.
            return -1;
        } else if (word == "--max-size") {
            // The value is always the next word, even if it starts with '-'. A missing value is
            // reported here.
            if (i + 1 >= args.size()) {
                return CliUsageError("edit", "option --max-size needs a value");
            }
            // ++i consumes the value, so the loop does not see it again as a word.
            if (const int status = ParseSizeLimitOption("edit", args[++i], line.MaxSize); status != 0) {
                return status;
            }
        } else if (const ValueOption* option = FindValueOption(word)) {
            if (i + 1 >= args.size()) {
                return CliUsageError("edit", "option " + word + " needs a value");
            }
            const std::string& value = args[++i];
            std::optional<Operation> operation = option->Parse(value);
            if (!operation) {
                return CliUsageError("edit", word + " needs " + option->Form + ", not '" + value + "'");
            }
            // Order matters: "--crop 0,0,100,100 --resize 50x" crops first and then scales the
            // cropped area.
            line.Operations.push_back(std::move(*operation));
        } else if (std::optional<Operation> operation = OperationWithoutValue(word)) {
            line.Operations.push_back(std::move(*operation));
        } else {
            return CliUsageError("edit", "unknown option '" + word + "'");
        }
    }
    // Checked after every word, so a count error shows only once all options have been accepted.
    if (line.Files.size() != 2) {
        return CliUsageError("edit", "expected 2 file arguments, got " + std::to_string(line.Files.size()));
    }
    // Runs before anything is read, so no input is consumed when the output would replace it.
    if (const int refused = RefuseOutputThatIsTheInput("edit", line.Files[0], line.Files[1]); refused != 0) {
        return refused;
    }
    // A size limit alone is a job of its own: the animation as it is, made to fit.
    if (line.Operations.empty() && line.MaxSize == 0) {
        // Returns 2, as every usage error does.
        return CliUsageError("edit", "no operation given");
    }
    return 0;
}

int RunEdit(const std::vector<std::string>& args)
{
    EditCommandLine line;
    const int parsed = ParseEdit(args, line);
    // -1 means --help: the usage text is printed and the exit status is 0.
    if (parsed < 0) {
        std::fputs(EditUsage, stdout);
        return 0;
    }
    if (parsed != 0) {
        return parsed;
    }
    CliDocument document;
    // A failed load returns 1 without touching OUT.
    if (!document.LoadFramesForCommand("edit", line.Files[0])) {
        return 1;
    }
    OperationFeedback feedback;
    // Warnings always go to standard error, so standard output stays free for the GIF when OUT is
    // "-".
    feedback.Warning = [](const std::string& message) {
        std::fprintf(stderr, "flipvane-cli edit: warning: %s\n", message.c_str());
    };
    try {
        // The loaded animation is kept unchanged so that AddedBytes can measure each result
        // against the frames the document still holds.
        const Animation loaded = Animation::FromDocument(document.Image);
        Animation animation = loaded;
        // The frames the operations made so far, beside the loaded ones the document holds.
        MemoryClaim edited(0, "The edited frames");
        for (const Operation& operation : line.Operations) {
            animation = operation(animation, feedback);
            // Resized after each step rather than once at the end, so the claim follows every
            // intermediate result.
            edited.Resize(AddedBytes(loaded, animation));
        }
        // The result goes back into the document so that it is encoded by the same GIF writer as a
        // saved document.
        animation.CopyToDocument(document.Image);
        TMemoryStream encoded;
        document.Image.SaveToStream(encoded);
        // Chosen before the size search, so the search's tries go to the same stream as the final
        // summary.
        std::FILE* report = CliReportStream(line.Files[1]);
        // A MaxSize of 0 means no limit, so the first encoding is written as it is.
        if (line.MaxSize > 0) {
            FitEncodedGif(document.Image, line.MaxSize, encoded, report);
        }
        // Nothing has been written before this line, so an exception from loading, editing,
        // encoding or fitting leaves OUT untouched.
        WriteCliOutput(line.Files[1], encoded);
        // The time is in hundredths of a second. For example, 1234 prints as "12.34 s", since 1234
        // / 100 = 12 and 1234 % 100 = 34 is padded to two digits.
        const int64_t hundredths = animation.PlayingTime();
        std::fprintf(report, "%dx%d, %d frames, %" PRId64 ".%02d s\n", animation.Width,
                     animation.Height, animation.PlayedFrameCount(), hundredths / 100, static_cast<int>(hundredths % 100));
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli edit: %s\n", e.Message().c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "flipvane-cli edit: Out of memory\n");
        return 1;
    }
    return 0;
}

}  // namespace

// Gives the command its name, summary, usage text and entry point.
CliCommand EditCommand()
{
    return CliCommand{"edit", "resize, crop, turn, reorder or retime an animation", EditUsage, &RunEdit};
}
