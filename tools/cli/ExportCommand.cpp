// flipvane-cli export IN OUT: a GIF, an animated WebP or an APNG as an animated WebP, an APNG or a
// video, showing the screens IN plays at the times it plays them.

#include "imaging/AnimatedPictureConversion.h"
#include "imaging/AnimatedPictureImport.h"
#include "imaging/Animation.h"
#include "imaging/AnimationFileExport.h"
#include "imaging/AnimationFileFit.h"
#include "imaging/ScreenThinning.h"
#include "platform/Exceptions.h"
#include "platform/MemoryClaim.h"
#include "platform/Stream.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliDocument.h"
#include "tools/cli/CliFiles.h"
#include "tools/cli/CliSizeLimit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Printed on standard output when ParseExport returns -1.
const char* const ExportUsage =
    "Usage: flipvane-cli export [--help] [--format FORMAT] [--lossless] [--quality Q]\n"
    "                           [--background RRGGBB] [--max-size SIZE] IN OUT\n"
    "\n"
    "Loads the animation IN (a GIF, an animated WebP or an animated PNG) and writes it as the\n"
    "animation OUT in another format or its own: the screens IN shows, composed frame over frame\n"
    "as it plays them, each for as long as it shows (a GIF delay of 0 or 1 hundredth plays as 10,\n"
    "as in browsers and the editor; WebP and APNG times are kept to the millisecond), with its\n"
    "loop count. A WebP or APNG is converted screen by screen with every colour it shows; with\n"
    "--max-size it is first read as the editor reads it (frames of at most 256 colours, times in\n"
    "hundredths), since the search works on such frames. Any other file is refused.\n"
    "\n"
    "  --format FORMAT    webp (animated WebP), apng (animated PNG), mp4 (H.264 video) or webm\n"
    "                     (VP9 video); by default the one OUT's extension names (.webp, .png or\n"
    "                     .apng, .mp4, .webm)\n"
    "  --lossless         every pixel exactly as IN shows it (the default for WebP and APNG;\n"
    "                     videos cannot be lossless)\n"
    "  --quality Q        1 to 100: lossy, the higher the closer and the larger (WebP: libwebp's\n"
    "                     quality, default 90 when lossy; videos: default 55, H.264's CRF 23).\n"
    "                     A WebP or APNG made lossy WebP may instead hold its screens reduced\n"
    "                     as make reduces a video at Q, stored exactly, where those come\n"
    "                     closer for their bytes (flat cartoons and games)\n"
    "  --background RRGGBB  videos have no transparency: the colour transparent pixels show\n"
    "                     (default FFFFFF, white)\n"
    "  --max-size SIZE    OUT is at most SIZE bytes (8M, 500K, 1.5MB; K and M count 1000s):\n"
    "                     the search gives up quality first (the highest that fits; lossless\n"
    "                     WebP while it fits; with --quality no higher than Q), then frames a\n"
    "                     second (25, 20, 15, 12, 10, 8, 6, 5), then size (3/4, 1/2, 3/8, 1/4,\n"
    "                     no narrower than 160 pixels), printing each try; when nothing fits\n"
    "                     it says the smallest it made, OUT is left untouched and the exit\n"
    "                     status is 1\n"
    "\n"
    "WebP and APNG keep transparency, the loop count and every frame's time exactly. Videos show\n"
    "each screen at its time (MP4 and WebM count time in hundredths of a second and milliseconds,\n"
    "so frames of any length keep their time), padded by a row or column of the background to\n"
    "even sizes for the players that need them, and play once (videos do not loop by themselves).\n"
    "Prints the format, the number of screens, the playing time and the size of OUT (on standard\n"
    "error when OUT is -, standard output). IN - reads standard input. Reader warnings are\n"
    "printed on standard error. On an error the message is printed on standard error, OUT is left\n"
    "untouched and the exit status is 1.\n";

// Converts GIF hundredths to the milliseconds used by SecondsText and the WebP and APNG times.
constexpr int64_t kMillisecondsPerHundredth = 10;

// Filled by ParseExport. Format stays empty until --format gives it or OUT's extension names one.
struct ExportSettings {
    std::optional<TAnimationFileFormat> Format;
    bool LosslessAsked = false;
    // Empty means no --quality was given: OptionsFor then picks lossless or the format's default
    // quality.
    std::optional<int> Quality;
    // 0xRRGGBB; the default is white.
    uint32_t Background = 0xFFFFFF;
    uint64_t MaxSize = 0;  // 0: no limit
    std::string Input;
    std::string Output;
};

std::optional<uint32_t> ParseColour(std::string text)
{
    // A leading '#' is dropped, so "#ff8000" and "ff8000" both give 0xFF8000.
    if (!text.empty() && text[0] == '#') {
        text.erase(0, 1);
    }
    // After this check the text is exactly six hexadecimal digits, so strtoul reads all of it and
    // the result fits in 24 bits.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

// Applies one option with its value: 0, or 2 after a usage message.
int ApplyOption(const std::string& name, const std::string& value, ExportSettings& settings)
{
    if (name == "--format") {
        settings.Format = AnimationFileFormatNamed(value);
        if (!settings.Format) {
            return CliUsageError("export", "--format needs webp, apng, mp4 or webm, not '" + value + "'");
        }
    } else if (name == "--quality") {
        settings.Quality = ParseCliNumber(value, 1, 100);
        if (!settings.Quality) {
            return CliUsageError("export", "--quality needs a number from 1 to 100, not '" + value + "'");
        }
    } else if (name == "--max-size") {
        // Returns straight away, with 0 or 2 from ParseSizeLimitOption.
        return ParseSizeLimitOption("export", value, settings.MaxSize);
    } else if (name == "--background") {
        const std::optional<uint32_t> colour = ParseColour(value);
        if (!colour) {
            return CliUsageError("export", "--background needs a colour as six hexadecimal digits RRGGBB, not '" +
                                               value + "'");
        }
        settings.Background = *colour;
    } else {
        return CliUsageError("export", "unknown option '" + name + "'");
    }
    return 0;
}

// Returns 0 when the command line is usable, 2 after a usage message, -1 for --help.
int ParseExport(const std::vector<std::string>& args, ExportSettings& settings)
{
    std::vector<std::string> positional;
    // The four names listed take a value. --lossless is accepted only when it arrives with an
    // empty value; every other name goes to ApplyOption, which refuses unknown ones.
    const int walked = WalkCliOptions(
        "export", args, {"--format", "--quality", "--background", "--max-size"},
        [&settings](const CliOption& option) {
            if (option.Name == "--lossless" && option.Value.empty()) {
                settings.LosslessAsked = true;
                return 0;
            }
            return ApplyOption(option.Name, option.Value, settings);
        },
        positional);
    if (walked != 0) {
        return walked;
    }
    if (positional.size() != 2) {
        return CliUsageError("export", "expected 2 file arguments, got " + std::to_string(positional.size()));
    }
    settings.Input = positional[0];
    settings.Output = positional[1];
    // An explicit --format wins. Only without one is OUT's extension used, and an output such as
    // "-" then names no format.
    if (!settings.Format) {
        settings.Format = AnimationFileFormatOf(settings.Output);
        if (!settings.Format) {
            return CliUsageError("export", "the output '" + settings.Output +
                                               "' names no format by its extension (.webp, .png, .apng, .mp4, "
                                               ".webm): give --format");
        }
    }
    // The conflicts are checked in a fixed order, so only the first one found is reported.
    if (settings.LosslessAsked && settings.Quality) {
        return CliUsageError("export", "--lossless and --quality exclude each other");
    }
    if (settings.LosslessAsked && IsVideoFormat(*settings.Format)) {
        return CliUsageError("export", std::string(AnimationFileFormatName(*settings.Format)) + " cannot be lossless");
    }
    if (settings.Quality && *settings.Format == TAnimationFileFormat::APNG) {
        return CliUsageError("export", "APNG is always lossless: --quality does not apply");
    }
    return 0;
}

// "1.50" (hundredths, as GIF times have them), "0.033" where milliseconds are left over.
std::string SecondsText(int64_t milliseconds)
{
    // 32 characters hold any int64 value with its separator and fractional digits.
    char text[32];
    // For example, 1500 ms is 150 hundredths, printed "1.50", while 33 ms leaves milliseconds over
    // and prints "0.033".
    if (milliseconds % kMillisecondsPerHundredth == 0) {
        const int64_t hundredths = milliseconds / kMillisecondsPerHundredth;
        std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                      static_cast<long long>(hundredths % 100));
    } else {
        std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(milliseconds / 1000),
                      static_cast<long long>(milliseconds % 1000));
    }
    return text;
}

AnimationFileOptions OptionsFor(const ExportSettings& settings, int playCount)
{
    AnimationFileOptions options;
    options.Format = *settings.Format;
    options.PlayCount = playCount;
    options.Background = settings.Background;
    // Videos are lossy. A GIF has at most 256 colours a frame, which lossless formats hold in
    // fewer bytes than lossy ones hold an approximation; a WebP or APNG is copied exactly unless
    // asked.
    options.Lossless = !IsVideoFormat(options.Format) && !settings.Quality;
    // A quality is set even when Lossless is true, and is the format's default when --quality was
    // not given.
    options.Quality = settings.Quality.value_or(DefaultLossyQuality(options.Format));
    return options;
}

// The kinds of file export reads, told by their first bytes.
enum class InputKind { Gif, WebP, Png };

// False when bytes are too short. Each character is compared as an unsigned byte, so "\x89"
// matches the byte 0x89.
bool StartsWith(const std::vector<uint8_t>& bytes, size_t at, const char* text, size_t length)
{
    return bytes.size() >= at + length &&
           std::equal(text, text + length, bytes.begin() + static_cast<long>(at),
                      [](char expected, uint8_t byte) { return static_cast<uint8_t>(expected) == byte; });
}

// The GIF reader finds its signature, in any letter case, at the start or after a 4-byte prefix.
bool HasGifSignature(const std::vector<uint8_t>& bytes)
{
    // Takes three bytes at offset 0 and at offset 4, each clipped to the input's length so that
    // short inputs are safe, and upper-cases them so that "gif" also matches.
    for (const size_t at : {size_t{0}, size_t{4}}) {
        std::vector<uint8_t> upper(bytes.begin() + static_cast<long>(std::min(at, bytes.size())),
                                   bytes.begin() + static_cast<long>(std::min(at + 3, bytes.size())));
        std::transform(upper.begin(), upper.end(), upper.begin(), [](uint8_t c) { return std::toupper(c); });
        if (StartsWith(upper, 0, "GIF", 3)) {
            return true;
        }
    }
    return false;
}

// The kind the first bytes show; anything else is refused.
InputKind RequireExportedKind(const std::vector<uint8_t>& first, const std::string& input)
{
    if (HasGifSignature(first)) {
        return InputKind::Gif;
    }
    // Only the four "RIFF" bytes decide the kind here; the WebP reader or converter judges the
    // rest.
    if (StartsWith(first, 0, "RIFF", 4)) {
        return InputKind::WebP;
    }
    // The eight-byte PNG signature matches still and animated PNGs alike.
    if (StartsWith(first, 0, "\x89PNG\r\n\x1a\n", 8)) {
        return InputKind::Png;
    }
    // This is thrown from inside the ReadCliInput check, so reading stops after the first bytes.
    throw EInvalidGraphic("\"" + input + "\" is no GIF, WebP or PNG file: export reads GIF files, animated WebP "
                          "files and animated PNGs");
}

// What the summary says of how a conversion coded the screens.
const char* ConversionKind(const AnimationFileOptions& options, const ConvertedAnimation& converted)
{
    // Lossless output is named as such. Otherwise the converter's Reduced flag tells whether the
    // screens were colour-reduced and stored exactly, or lossy-coded, which gets no label.
    if (options.Lossless) {
        return " lossless";
    }
    return converted.Reduced ? " of reduced colours stored exactly" : "";
}

// A WebP or APNG converted screen by screen, every colour and millisecond kept.
int ExportAnimatedPicture(const ExportSettings& settings, const std::vector<uint8_t>& bytes)
{
    try {
        // The input's bytes are held against the memory budget for as long as the conversion runs.
        const MemoryClaim held(bytes.size(), "Holding \"" + settings.Input + "\"");
        const AnimationFileOptions options = OptionsFor(settings, 0);
        const ConvertedAnimation converted = ConvertAnimatedPictureBytes(bytes.data(), bytes.size(), options);
        TMemoryStream contents;
        // WriteCliOutput takes a stream, so the converted bytes are copied into one.
        contents.WriteBuffer(converted.Bytes.data(), static_cast<int64_t>(converted.Bytes.size()));
        WriteCliOutput(settings.Output, contents);
        // Screens and milliseconds come from the converter, so the summary keeps any milliseconds
        // that are left over.
        std::fprintf(CliReportStream(settings.Output), "%s%s, %d screens, %s seconds: %s\n",
                     AnimationFileFormatName(options.Format), ConversionKind(options, converted), converted.Screens,
                     SecondsText(converted.Milliseconds).c_str(), FileSizeText(converted.Bytes.size()).c_str());
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli export: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

// Reads the bytes the document holds as the animation the editor opens.
bool LoadDocument(CliDocument& document, InputKind kind, const std::string& input)
{
    // A GIF is loaded from the contents ReadCliInput already read, not read from the file again.
    if (kind == InputKind::Gif) {
        return document.LoadContentsFramesForCommand("export", input);
    }
    try {
        // WebP and APNG frames are read into the same TGIFImage, as the editor reads them.
        const std::vector<uint8_t>& bytes = document.Contents.Bytes();
        if (kind == InputKind::WebP) {
            ReadWebPAnimation(bytes.data(), bytes.size(), document.Image);
        } else {
            ReadApngAnimation(bytes.data(), bytes.size(), document.Image);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli export: %s\n", e.Message().c_str());
        return false;
    }
    return true;
}

int ExportDocument(const ExportSettings& settings, const TGIFImage& document)
{
    try {
        // The loop count is taken from the document, while everything else comes from the
        // settings.
        const AnimationFileOptions options = OptionsFor(settings, PlayCountOf(document));
        const Animation animation = Animation::FromDocument(document);
        std::FILE* report = CliReportStream(settings.Output);
        std::vector<uint8_t> bytes;
        // Starts from the requested coding; the size search may change it, along with the number
        // of screens written.
        bool lossless = options.Lossless;
        int screensWritten = animation.PlayedFrameCount();
        if (settings.MaxSize > 0) {
            AnimationFileFit fit = FitAnimationFile(animation, options, settings.MaxSize, settings.Quality.has_value(),
                                                    PrintAttempts(report));
            bytes = std::move(fit.Bytes);
            lossless = fit.Chosen.Lossless;
            // The screen count is recomputed from the frames per second the search chose, so the
            // summary reports what was written.
            screensWritten = ScreenThinning::KeptCount(animation, fit.Chosen.ScreensPerSecond);
        } else {
            // Without a limit there is a single encoding with the options as given.
            bytes = EncodeAnimationFile(animation, options);
        }
        TMemoryStream contents;
        contents.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        WriteCliOutput(settings.Output, contents);
        // The playing time is in hundredths, so it is multiplied by 10 to reach SecondsText's
        // milliseconds.
        std::fprintf(report, "%s%s, %d screens, %s seconds: %s\n", AnimationFileFormatName(options.Format),
                     lossless ? " lossless" : "", screensWritten,
                     SecondsText(animation.PlayingTime() * kMillisecondsPerHundredth).c_str(),
                     FileSizeText(bytes.size()).c_str());
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli export: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

int RunExport(const std::vector<std::string>& args)
{
    ExportSettings settings;
    const int parsed = ParseExport(args, settings);
    // -1 means --help or -h; the usage text goes to standard output with status 0.
    if (parsed == -1) {
        std::fputs(ExportUsage, stdout);
        return 0;
    }
    if (parsed != 0) {
        return parsed;
    }
    // Checked before reading, so a refused command consumes nothing from the input.
    if (const int refused = RefuseOutputThatIsTheInput("export", settings.Input, settings.Output); refused != 0) {
        return refused;
    }
    CliDocument document;
    std::optional<InputKind> kind;
    try {
        // The callback sets kind from the first bytes, or throws for an unknown file, which stops
        // the read of a large input early.
        ReadCliInput(settings.Input, document.Contents, [&kind, &settings](const std::vector<uint8_t>& first) {
            kind = RequireExportedKind(first, settings.Input);
        });
        // If the check never ran, it is run on no bytes. That matches no signature, so the same
        // refusal is thrown.
        if (!kind) {
            kind = RequireExportedKind({}, settings.Input);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli export: %s\n", e.Message().c_str());
        return 1;
    }
    // A WebP or APNG without a size limit is converted directly from its bytes. With --max-size it
    // goes through the document, because the size search works on its frames.
    if (*kind != InputKind::Gif && settings.MaxSize == 0) {
        return ExportAnimatedPicture(settings, document.Contents.Bytes());
    }
    // LoadDocument has already printed the reason when it returns false.
    if (!LoadDocument(document, *kind, settings.Input)) {
        return 1;
    }
    return ExportDocument(settings, document.Image);
}

}  // namespace

// Gives the command its name, summary, usage text and entry point.
CliCommand ExportCommand()
{
    return CliCommand{"export", "write a GIF, WebP or APNG as animated WebP, APNG, MP4 or WebM", ExportUsage, &RunExport};
}
