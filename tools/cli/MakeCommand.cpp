// flipvane-cli make OUT.gif PICTURE...: an animation built from pictures the way the editor's
// "Add frames" builds it. Pictures other than GIFs become one frame each through the same colour
// reduction (octree palette with Floyd-Steinberg dithering unless told otherwise); GIF files give
// all their frames, and video files one frame for each of their pictures, converted as the
// editor's video import converts them. Every frame carries its colour table as a local table, sorted by use; the
// animation grows to hold the largest picture; the first frame carries the loop count.

#include "gif/GIFImage.h"
#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/BestAnimationOptimization.h"
#include "imaging/BestEncoderMemory.h"
#include "imaging/BestQualityReduction.h"
#include "imaging/FrameTiming.h"
#include "imaging/GifSizeFit.h"
#include "imaging/TBestAnimationEncoder.h"
#include "imaging/TVideoImport.h"
#include "imaging/AnimatedPictureImport.h"
#include "imaging/AnimationFileExport.h"
#include "platform/TBitmap.h"
#include "platform/Exceptions.h"
#include "platform/MemoryClaim.h"
#include "platform/ReplaceFileContents.h"
#include "platform/Stream.h"
#include "platform/TPicture.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliFiles.h"
#include "tools/cli/CliSizeLimit.h"
#include "tools/cli/ReductionOptions.h"
#include "tools/cli/EncoderPictureReader.h"
#include "tools/cli/StreamedVideoMake.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace {

const char* const MakeUsage =
    "Usage: flipvane-cli make [--help] [--reduction METHOD] [--dither METHOD] [--quality Q] [--delay CS]\n"
    "                         [--fps F] [--loop N] [--max-size SIZE] [--start S] [--end S]\n"
    "                         [--max-fps N] [--width W] OUT PICTURE...\n"
    "\n"
    "Builds the GIF animation OUT from the pictures, in order, as the editor's \"Add frames\" does:\n"
    "each picture becomes one frame (a GIF file gives all its frames), reduced to at most 256\n"
    "colours; pictures of different sizes make the animation as large as the largest.\n"
    "\n"
    "  --reduction METHOD  best (default: a perceptual palette per scene, shared by its frames;\n"
    "                      pixels that hardly change keep their colour; the result is\n"
    "                      optimised), octree (a palette made from each picture), octree-system\n"
    "                      (the same with the 20 system colours), websafe (216-colour cube), gray\n"
    "  --dither METHOD     floyd-steinberg (default), stucki, nearest\n"
    "  --quality Q         for --reduction best: 1 to 100 (default 90); lower values let more\n"
    "                      pixels count as unchanged and let the LZW coder substitute close\n"
    "                      colours, for smaller animations; 100 encodes the quantised frames\n"
    "                      exactly, as is a single picture whatever the quality\n"
    "  --delay CS          delay of each new frame in hundredths of a second (default 10; GIF\n"
    "                      and video frames keep their own delay unless it is 0)\n"
    "  --fps F             instead of --delay: the pictures follow each other at F a second,\n"
    "                      0.01 to 1000, whole, decimal (29.97) or a fraction (30000/1001);\n"
    "                      each starts at its time rounded to the hundredth, so that the\n"
    "                      animation lasts as long as the pictures at that rate. Browsers show\n"
    "                      delays below 2 hundredths as 10: a picture due sooner than that after\n"
    "                      the frame before is left out and its time given to that frame\n"
    "  --loop N            number of loops, 0 = for ever (default: the count of the first\n"
    "                      animated GIF, WebP or PNG among the pictures, as it plays, else 0)\n"
    "  --max-size SIZE     OUT is at most SIZE bytes (8M, 500K; K and M count 1000s): the\n"
    "                      animation as made when it fits, else the search gives up quality\n"
    "                      first (lossy LZW, the highest that fits), then frames a second\n"
    "                      (every 2nd, 3rd, ... frame, down to 5 a second), then size (3/4\n"
    "                      to 1/4, no narrower than 160 pixels), printing each try; when\n"
    "                      nothing fits it names the smallest, OUT is left untouched and the\n"
    "                      exit status is 1. Videos are then read whole, not streamed\n"
    "\n"
    "Pictures are read by their file extension: GIF, JPEG, BMP, PNG, ICO, SVG and the other\n"
    "formats of the installed Qt image plug-ins. An animated WebP or PNG file gives every screen\n"
    "of its animation as a frame, with its colours when they fit a table (else reduced as\n"
    "pictures are), starting at its time rounded to the hundredth; a still WebP is one picture.\n"
    "  --start S, --end S  videos: take only their pictures from S to S seconds (decimals\n"
    "                      allowed); the picture on show at the start opens the stretch\n"
    "  --max-fps N         videos: at most N frames a second (1 to 100); the pictures left out\n"
    "                      lengthen the frame before, so the animation still lasts as long\n"
    "  --width W           videos: scale their pictures to W pixels wide, the height in\n"
    "                      proportion (pictures keep their size: see edit --resize)\n"
    "\n"
    "Video files (AVI, MP4, MOV, WebM, MKV) give one frame for each picture of their first video\n"
    "stream, each starting at its time in the video\n"
    "rounded to the hundredth, so that the animation plays as long as the video (pictures less\n"
    "than 2 hundredths apart, as at 60 a second, are merged with the frame before). With\n"
    "--reduction best, consecutive pictures and the pictures of a video are encoded together as\n"
    "an animation, frames that repeat the one before are merged with their delays added, and the\n"
    "result is optimised as `optimize` does; with the other reductions a video's pictures are\n"
    "reduced to the 216-colour cube with Floyd-Steinberg dithering, as the editor's classic video\n"
    "import does. When a picture cannot be read the message is printed on standard error, OUT is\n"
    "left untouched and the exit status is 1.\n"
    "\n"
    "OUT comes first and must be a .gif file name: an OUT that is also one of the pictures, or an\n"
    "existing file that is not a GIF, is refused (exit status 2), so that a picture is never\n"
    "overwritten. OUT - writes the animation to standard output; one PICTURE - reads a GIF, PNG,\n"
    "JPEG or BMP picture from standard input.\n";

struct MakeSettings {
    // The command line's users expect the best the tool has; the editor keeps the reduction its
    // preferences name.
    TReductionKind Reduction = rmBest;
    TDitherKind Dither = dtFloydSteinberg;
    int Quality = TQualityTolerance::DefaultQuality;
    int Delay = 10;
    std::optional<CliFrameRate> Rate;  // --fps: replaces Delay for pictures
    std::optional<int> Loop;  // --loop
    uint64_t MaxSize = 0;  // 0: no limit
    TVideoImportOptions Video;  // --start, --end, --max-fps, --width
    std::string Output;
    std::vector<std::string> Pictures;
};

// --fps: a hundredth of a second under the longest delay, and past any screen's refresh.
constexpr double kSlowestRate = 0.01;
constexpr double kFastestRate = 1000;
// --max-fps: browsers show no more than 50 frames a second; 100 keeps every picture of any video.
constexpr int kMostVideoFramesASecond = 100;
// --width: the widest GIF screen.
constexpr int kWidestVideo = 65535;

// A file that is there and does not start with a GIF signature (a folder included). A named pipe
// or a device is written to as it is: opening one to read its first bytes would wait for a
// writer for ever.
bool ExistsAndIsNoGif(const std::string& fileName)
{
    std::error_code error;
    if (!std::filesystem::exists(fileName, error) || IsDeviceOrPipe(fileName)) {
        return false;
    }
    std::ifstream file(fileName, std::ios::binary);
    char signature[3] = {};
    return !file.read(signature, sizeof signature) || std::string(signature, sizeof signature) != "GIF";
}

// OUT comes first. Users of other tools put it last, and then the first picture would be replaced
// by the animation: a name that is no .gif, one of the pictures or a file other than a GIF is
// taken for that mistake. Returns 0, or 2 after the usage message.
int CheckOutput(const MakeSettings& settings)
{
    const std::string& output = settings.Output;
    if (IsStandardStream(output)) {
        return 0;
    }
    std::string problem;
    if (TPicture::ExtensionOf(output) != "gif") {
        problem = "the output '" + output + "' is not a .gif file name";
    } else if (std::any_of(settings.Pictures.begin(), settings.Pictures.end(),
                           [&output](const std::string& picture) { return IsSameCliFile(output, picture); })) {
        problem = "the output '" + output + "' is also one of the pictures";
    } else if (ExistsAndIsNoGif(output)) {
        problem = "the output '" + output + "' exists and is not a GIF file";
    }
    if (problem.empty()) {
        return 0;
    }
    return CliUsageError("make", problem + "; the output comes first: flipvane-cli make [OPTIONS] OUT.gif PICTURE...");
}

// Takes one option of make's command line into settings: 0, or 2 after a usage message.
int ApplyMakeOption(const CliOption& option, MakeSettings& settings)
{
    const std::string& name = option.Name;
    const std::string& value = option.Value;
    if (const std::optional<int> status =
            ApplyReductionOption("make", name, value, {settings.Reduction, settings.Dither, settings.Quality})) {
        if (*status != 0) {
            return *status;
        }
    } else if (name == "--max-size") {
        if (const int status = ParseSizeLimitOption("make", value, settings.MaxSize); status != 0) {
            return status;
        }
    } else if (name == "--fps") {
        settings.Rate = ParseCliFrameRate(value, kSlowestRate, kFastestRate);
        if (!settings.Rate) {
            return CliUsageError("make", "--fps needs a rate from 0.01 to 1000 pictures a second, not '" + value + "'");
        }
    } else if (name == "--start" || name == "--end") {
        const std::optional<int64_t> time = ParseCliSeconds(value);
        if (!time) {
            return CliUsageError("make", name + " needs a time in seconds such as 12 or 1.5, not '" + value + "'");
        }
        (name == "--start" ? settings.Video.StartHundredths : settings.Video.EndHundredths) = *time;
    } else if (name == "--max-fps" || name == "--width") {
        const std::optional<int> number = ParseCliNumber(value, 1, name == "--max-fps" ? kMostVideoFramesASecond : kWidestVideo);
        if (!number) {
            return CliUsageError("make", name == "--max-fps" ? "--max-fps needs a number from 1 to 100, not '" + value + "'"
                                                             : "--width needs a number of pixels from 1 to 65535, not '" + value + "'");
        }
        (name == "--max-fps" ? settings.Video.MaxPicturesPerSecond : settings.Video.ScaledWidth) = *number;
    } else if (name == "--delay" || name == "--loop") {
        const std::optional<int> number = ParseCliNumber(value, 0, 65535);
        if (!number) {
            return CliUsageError("make", name + " needs a number from 0 to 65535, not '" + value + "'");
        }
        if (name == "--delay") {
            settings.Delay = *number;
        } else {
            settings.Loop = *number;
        }
    } else {
        return CliUsageError("make", "unknown option '" + name + "'");
    }
    return 0;
}

// Returns 0 when the command line is usable, 2 after a usage message, -1 for --help.
int ParseMake(const std::vector<std::string>& args, MakeSettings& settings)
{
    std::vector<std::string> positional;
    const int walked = WalkCliOptions(
        "make", args,
        {"--reduction", "--dither", "--quality", "--delay", "--loop", "--fps", "--max-size", "--start", "--end", "--max-fps", "--width"},
        [&settings](const CliOption& option) { return ApplyMakeOption(option, settings); }, positional);
    if (walked != 0) {
        return walked;
    }
    if (positional.size() < 2) {
        return CliUsageError("make", "needs the output file and at least one picture");
    }
    settings.Output = positional[0];
    settings.Pictures.assign(positional.begin() + 1, positional.end());
    if (settings.Video.EndHundredths <= settings.Video.StartHundredths) {
        return CliUsageError("make", "--end must come after --start");
    }
    const bool videoOptions = settings.Video.StartHundredths > 0 || settings.Video.EndHundredths != TVideoImportOptions::kToTheEnd ||
                              settings.Video.MaxPicturesPerSecond > 0 || settings.Video.ScaledWidth > 0;
    if (videoOptions && std::none_of(settings.Pictures.begin(), settings.Pictures.end(), HasVideoExtension)) {
        return CliUsageError("make", "--start, --end, --max-fps and --width apply to video files, and none is given");
    }
    if (std::count_if(settings.Pictures.begin(), settings.Pictures.end(), IsStandardStream) > 1) {
        return CliUsageError("make", "standard input (-) can give only one picture");
    }
    return CheckOutput(settings);
}

// The kind of picture on standard input, told by its first bytes as there is no extension to go
// by: "gif", "png", "jpg" or "bmp".
std::string PictureKindOf(const std::vector<uint8_t>& bytes)
{
    static const std::vector<std::pair<std::string, std::string>> signatures = {
        {"GIF8", "gif"}, {"\x89PNG", "png"}, {"\xFF\xD8\xFF", "jpg"}, {"BM", "bmp"}};
    for (const auto& [signature, kind] : signatures) {
        if (bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin(),
                                                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
            return kind;
        }
    }
    throw EInvalidGraphic("standard input holds no GIF, PNG, JPEG or BMP picture");
}

// A one-frame document made from a picture with the chosen reduction, as the editor's
// ConvertPicture makes it.
void ConvertPicture(TGIFImage& document, TGraphic* picture, const MakeSettings& settings)
{
    if (picture == nullptr || picture->Empty() || picture->Width() <= 0 || picture->Height() <= 0) {
        throw EInvalidGraphic("the picture is empty");
    }
    document.SetReductionMethod(settings.Reduction);
    document.SetDitherMethod(settings.Dither);
    document.AddFrameFrom(picture);
}

void RequireFrames(const TGIFImage& document, const char* message)
{
    if (document.FrameList().ItemCount() == 0) {
        throw EInvalidGraphic(message);
    }
}

// The picture on standard input: a GIF gives its frames, anything else one converted frame.
void LoadStandardInput(TGIFImage& document, const MakeSettings& settings, bool& converted)
{
    TMemoryStream contents;
    ReadCliInput("-", contents, [](const std::vector<uint8_t>& first) { PictureKindOf(first); });
    const std::string kind = PictureKindOf(contents.Bytes());
    converted = kind != "gif";
    if (!converted) {
        document.LoadFromStream(contents);
        RequireFrames(document, "the GIF file has no frames");
        return;
    }
    std::unique_ptr<TGraphic> picture = TPicture::CreateForFileName("-." + kind);
    if (picture == nullptr) {
        throw EInvalidGraphic("Unknown picture file extension (." + kind + ")");
    }
    picture->LoadFromStream(contents);
    ConvertPicture(document, picture.get(), settings);
}

// A picture that is read as a GIF document gives its frames, a video file the frames of its
// pictures; anything else is converted into a one-frame document. converted tells which: frames
// of GIF files and videos come with delays of their own.
std::unique_ptr<TGIFImage> LoadFrames(const std::string& fileName, const MakeSettings& settings, bool& converted,
                                      bool& everyColourKept)
{
    everyColourKept = false;
    auto document = std::make_unique<TGIFImage>();
    document->OnWarningMessage = [fileName](TObject*, uint8_t, const std::string& message) {
        std::fprintf(stderr, "flipvane-cli make: warning: %s: %s\n", fileName.c_str(), message.c_str());
    };
    if (IsStandardStream(fileName)) {
        LoadStandardInput(*document, settings, converted);
        return document;
    }
    converted = false;
    if (HasVideoExtension(fileName)) {
        // Opened once here only to refuse a folder or a pipe clearly before the video library,
        // which would wait on a pipe, gets the name.
        TFileStream{fileName, TFileMode::fmOpenRead};
        TVideoImport video(fileName);
        video.SetOptions(settings.Video);
        if (settings.Reduction == rmBest) {
            video.UseBestQuality(settings.Quality);
        }
        document = video.ReadFrames();
        RequireFrames(*document, "the video has no frames");
        everyColourKept = settings.Reduction == rmBest && video.KeptEveryColour();
        return document;
    }
    if (TPicture::ExtensionOf(fileName) == "gif") {
        document->LoadFromFile(fileName);
        RequireFrames(*document, "the GIF file has no frames");
        return document;
    }
    if (IsAnimatedPictureFile(fileName)) {
        TMemoryStream contents;
        ReadCliInput(fileName, contents);
        // The frames that do not fit a table are reduced as a picture would be.
        document->SetReductionMethod(settings.Reduction);
        document->SetDitherMethod(settings.Dither);
        const std::vector<uint8_t>& bytes = contents.Bytes();
        if (HasWebPExtension(fileName)) {
            ReadWebPAnimation(bytes.data(), bytes.size(), *document);
        } else {
            ReadApngAnimation(bytes.data(), bytes.size(), *document);
        }
        RequireFrames(*document, "the file has no frames");
        // A still picture takes --delay like any other; an animation keeps its own times.
        converted = document->FrameList().ItemCount() == 1;
        return document;
    }
    converted = true;
    TPicture picture;
    picture.LoadFromFile(fileName);
    ConvertPicture(*document, picture.Graphic(), settings);
    return document;
}

// Removes extensions of a class from a copied frame (its comment and loop count are the
// animation's business, not the picture's).
template <typename Extension>
void RemoveExtensions(TGIFSubImage& frame)
{
    TGIFExtensionList& extensions = frame.ExtensionItems();
    for (int i = extensions.ItemCount() - 1; i >= 0; --i) {
        if (dynamic_cast<Extension*>(extensions.ExtensionAt(i)) != nullptr) {
            extensions.DeleteItem(i);
        }
    }
}

// The pictures' own looping extensions give way to the count the animation plays: one looping
// block, or none for a single pass taken from a file (which, like the file, then plays once).
void SetPlayCount(TGIFImage& animation, int count, bool fromFile)
{
    if (count == 1 && fromFile) {
        for (int i = 0; i < animation.FrameList().ItemCount(); ++i) {
            RemoveExtensions<TGIFAppExtNSLoop>(*animation.FrameList().FrameAt(i));
        }
    } else {
        animation.SetLoopExtension(count);
    }
}

// An animation read from a file brings the passes it plays: an animated WebP or PNG, or a GIF
// of more than one frame (which, without a looping block, plays once). A still GIF is a picture.
bool GivesAPlayCount(const std::string& fileName, const TGIFImage& source)
{
    if (IsAnimatedPictureFile(fileName)) {
        return true;
    }
    return TPicture::ExtensionOf(fileName) == "gif" && source.FrameList().ItemCount() > 1;
}

// keepTables: the frames of the best reduction keep their tables as they are, so that the frames
// of a scene keep sharing one.
void AppendFrames(TGIFImage& animation, TGIFImage& source, bool converted, int delay, bool keepTables)
{
    for (int i = 0; i < source.FrameList().ItemCount(); ++i) {
        TGIFSubImage* original = source.FrameList().FrameAt(i);
        auto frame = std::make_unique<TGIFSubImage>(&animation);
        frame->Assign(original);
        // The frame takes the colours it shows as its own table, sorted by use.
        frame->LocalTable().Assign(&original->ActiveTable());
        if (!keepTables) {
            frame->LocalTable().SortByUsage();
        }
        RemoveExtensions<TGIFCommentExtension>(*frame);
        TGIFGraphicControlExtension* control = frame->ControlExtension();
        if (control == nullptr) {
            control = new TGIFGraphicControlExtension(frame.get());
            frame->ExtensionItems().AppendItem(control);
        }
        if (converted || control->DelayTime() == 0) {
            control->SetDelayTime(delay);
        }
        animation.AddFrameFrom(frame.release());
    }
}

// Pictures on their own, which take the --delay or --fps timing: not GIF files, whose frames,
// videos, WebP files and animated PNGs, whose pictures bring times of their own.
bool IsPlainPicture(const std::string& fileName)
{
    return TPicture::ExtensionOf(fileName) != "gif" && !HasVideoExtension(fileName) && !IsAnimatedPictureFile(fileName);
}

// The delay of each plain picture, in the order of the command line; 0 for a picture left out
// because it comes sooner after the one before than viewers show (--fps above 50). Without
// --fps every picture gets --delay.
std::vector<int> PictureDelays(const MakeSettings& settings)
{
    std::vector<size_t> plain;
    for (size_t i = 0; i < settings.Pictures.size(); ++i) {
        if (IsPlainPicture(settings.Pictures[i])) {
            plain.push_back(i);
        }
    }
    std::vector<int> delays(settings.Pictures.size(), settings.Delay);
    if (!settings.Rate) {
        return delays;
    }
    for (const size_t i : plain) {
        delays[i] = 0;
    }
    // A picture lasts Seconds / Pictures seconds; the slowest rate keeps every frame within one
    // GIF delay, so each picture has one frame at most.
    for (const TTimedFrame& frame : PlanFramesAtRate(static_cast<int64_t>(plain.size()), settings.Rate->Seconds,
                                                     settings.Rate->Pictures)) {
        delays[plain[static_cast<size_t>(frame.Picture)]] += frame.Delay;
    }
    return delays;
}

int RunMake(const std::vector<std::string>& args)
{
    MakeSettings settings;
    const int parsed = ParseMake(args, settings);
    if (parsed == -1) {
        std::fputs(MakeUsage, stdout);
        return 0;
    }
    if (parsed != 0) {
        return parsed;
    }

    const bool best = settings.Reduction == rmBest;
    // Videos alone are written as they are made: their length does not count against the memory.
    // A size limit works on the whole animation, which streaming never holds.
    if (best && settings.MaxSize == 0 && std::all_of(settings.Pictures.begin(), settings.Pictures.end(), HasVideoExtension)) {
        if (std::unique_ptr<TVideoImport> first = OpenVideosToStream(settings.Pictures, settings.Video)) {
            return MakeStreamedFromVideos(StreamedVideoMake{settings.Output, settings.Pictures, settings.Quality, settings.Delay,
                                                            settings.Loop.value_or(0), settings.Video},
                                          std::move(first));
        }
    }
    TGIFImage animation;
    int width = 0;
    int height = 0;
    auto append = [&](TGIFImage& source, bool converted, int delay) {
        const int first = animation.FrameList().ItemCount();
        AppendFrames(animation, source, converted, delay, best);
        for (int i = first; i < animation.FrameList().ItemCount(); ++i) {
            const TGIFSubImage* frame = animation.FrameList().FrameAt(i);
            width = std::max(width, frame->FrameLeft() + frame->FrameWidth());
            height = std::max(height, frame->FrameTop() + frame->FrameHeight());
        }
        // The screen follows the frames: it only ever grows.
        animation.SetWidth(std::max(width, animation.Width()));
        animation.SetHeight(std::max(height, animation.Height()));
    };
    // The pictures waiting in the encoder come with their delays already set (merged frames add
    // theirs up).
    // The encoder's scenes follow the memory budget; what it holds is counted for the largest of
    // its pictures so far.
    const size_t sceneCap = BestEncoderMemory::SceneCap();
    TBestAnimationEncoder encoder(settings.Quality, sceneCap);
    MemoryClaim encoderClaim(0, "The best reduction");
    uint64_t largestEncoderPicture = 0;
    const auto claimForEncoder = [&](const EncoderPicture& picture) {
        if (picture.Rgb.size() > largestEncoderPicture) {
            largestEncoderPicture = picture.Rgb.size();
            encoderClaim = MemoryClaim();
            encoderClaim = MemoryClaim(BestEncoderMemory::HeldBytes(sceneCap, largestEncoderPicture),
                                       "The best reduction of pictures of " + std::to_string(picture.Width) + " x " +
                                           std::to_string(picture.Height) + " pixels");
        }
    };
    auto appendEncoded = [&]() {
        const std::unique_ptr<TGIFImage> encoded = encoder.Finish();
        append(*encoded, false, settings.Delay);
    };

    const std::vector<int> delays = PictureDelays(settings);
    // The passes the first animation among the pictures plays, which the result keeps without --loop.
    std::optional<int> fileLoop;
    // Whether every frame shows its picture exactly (pictures whose colours fit a palette, as in
    // screen recordings): then quality 90 and above adds no lossy coding either.
    bool everyColourKept = true;
    const auto leftOut = [&settings, &delays](size_t index) {
        return settings.Rate && IsPlainPicture(settings.Pictures[index]) && delays[index] == 0;
    };
    // Pictures on their own (not GIF, video or standard input) join the best reduction's encoder.
    const auto forEncoder = [&settings, &leftOut, best](size_t index) {
        const std::string& fileName = settings.Pictures[index];
        return best && !IsStandardStream(fileName) && IsPlainPicture(fileName) && !leftOut(index);
    };
    EncoderPictureReader reader(settings.Pictures, forEncoder);

    for (size_t index = 0; index < settings.Pictures.size(); ++index) {
        const std::string& fileName = settings.Pictures[index];
        if (leftOut(index)) {
            continue;  // its time went to the frame before
        }
        std::unique_ptr<TGIFImage> source;
        bool converted = false;
        EncoderPicture read;
        try {
            if (forEncoder(index)) {
                read = reader.Take(index);
            }
        } catch (const Exception& e) {
            std::fprintf(stderr, "flipvane-cli make: Can not load file \"%s\": %s\n", fileName.c_str(), e.Message().c_str());
            return 1;
        }
        if (read.ForEncoder) {
            try {
                claimForEncoder(read);
                encoder.AddPicture(std::move(read.Rgb), read.Width, read.Height, static_cast<uint16_t>(delays[index]));
            } catch (const Exception& e) {
                std::fprintf(stderr, "flipvane-cli make: %s\n", e.Message().c_str());
                return 1;
            }
            continue;
        }
        try {
            appendEncoded();
        } catch (const Exception& e) {
            std::fprintf(stderr, "flipvane-cli make: %s\n", e.Message().c_str());
            return 1;
        }
        try {
            bool sourceKeptEveryColour = false;
            source = LoadFrames(fileName, settings, converted, sourceKeptEveryColour);
            everyColourKept = everyColourKept && sourceKeptEveryColour;
        } catch (const Exception& e) {
            std::fprintf(stderr, "flipvane-cli make: Can not load file \"%s\": %s\n", fileName.c_str(), e.Message().c_str());
            return 1;
        }
        if (!fileLoop && !converted && GivesAPlayCount(fileName, *source)) {
            fileLoop = PlayCountOf(*source);
        }
        try {
            append(*source, converted, delays[index]);
        } catch (const Exception& e) {
            std::fprintf(stderr, "flipvane-cli make: %s: %s\n", fileName.c_str(), e.Message().c_str());
            return 1;
        }
    }

    try {
        appendEncoded();
        SetPlayCount(animation, settings.Loop ? *settings.Loop : fileLoop.value_or(0), !settings.Loop.has_value());
        if (best) {
            const bool still = animation.FrameList().ItemCount() == 1;
            OptimizeBestAnimation(animation, FinishingQuality(settings.Quality, still,
                                                              everyColourKept && encoder.KeptEveryColour()));
        }
        TMemoryStream encoded;
        if (settings.MaxSize > 0) {
            std::FILE* report = CliReportStream(settings.Output);
            const AnimationFileFit fit = FitGif(animation, settings.MaxSize, PrintAttempts(report));
            encoded.WriteBuffer(fit.Bytes.data(), static_cast<int64_t>(fit.Bytes.size()));
        } else {
            animation.SaveToStream(encoded);
        }
        WriteCliOutput(settings.Output, encoded);
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli make: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

CliCommand MakeCommand()
{
    return CliCommand{"make", "build a GIF animation from pictures", MakeUsage, &RunMake};
}
