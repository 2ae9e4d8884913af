/*
 * Names the animation file formats and writes an Animation to one of them. A single table maps the
 * lowercase names used on command lines and as extensions to formats and their shown names.
 * EncodeAnimationFile composes each screen, scales it when other dimensions are asked for, and
 * keeps only the screens ScreenThinning allows, while advancing the start time over every frame.
 * It then hands the screens with their start times, in hundredths, to the writer made for the
 * format.
 */
#include "imaging/AnimationFileExport.h"

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/ComposedScreens.h"
#include "imaging/ScreenThinning.h"
#include "platform/ArgbScaling.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

struct FormatName {
    const char* Name;
    const char* Shown;
    TAnimationFileFormat Format;
};

constexpr FormatName kFormats[] = {
    {"webp", "WebP", TAnimationFileFormat::WebP},
    {"apng", "APNG", TAnimationFileFormat::APNG},
    {"mp4", "MP4", TAnimationFileFormat::MP4},
    {"webm", "WebM", TAnimationFileFormat::WebM},
};

std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::optional<TAnimationFileFormat> AnimationFileFormatNamed(const std::string& name)
{
    const std::string lower = Lowercase(name);
    for (const FormatName& format : kFormats) {
        if (lower == format.Name) {
            return format.Format;
        }
    }
    return std::nullopt;
}

std::optional<TAnimationFileFormat> AnimationFileFormatOf(const std::string& fileName)
{
    const size_t dot = fileName.find_last_of("./");
    if (dot == std::string::npos || fileName[dot] != '.') {
        return std::nullopt;
    }
    const std::string extension = Lowercase(fileName.substr(dot + 1));
    // An animated PNG is a PNG to everything that reads it.
    if (extension == "png") {
        return TAnimationFileFormat::APNG;
    }
    return AnimationFileFormatNamed(extension);
}

const char* AnimationFileFormatName(TAnimationFileFormat format)
{
    for (const FormatName& name : kFormats) {
        if (name.Format == format) {
            return name.Shown;
        }
    }
    // An unlisted format shows as "?" rather than failing.
    return "?";
}

bool IsVideoFormat(TAnimationFileFormat format)
{
    return format == TAnimationFileFormat::MP4 || format == TAnimationFileFormat::WebM;
}

int DefaultLossyQuality(TAnimationFileFormat format)
{
    // Camera and rendered clips need about 85 to 90 to come as close as their best GIF (quality
    // 75 stays up to 3 dB under it), and the reduction that flat clips take instead needs the GIF
    // maker's default, 90, to come as close as its GIF. Videos: 55 is H.264's CRF 23.
    constexpr int kWebPQuality = 90;
    constexpr int kVideoQuality = 55;
    return IsVideoFormat(format) ? kVideoQuality : kWebPQuality;
}

int PlayCountOf(const TGIFImage& document)
{
    const TGIFImageList& frames = document.FrameList();
    // The first loop block found in any frame's extensions gives the count; a document without one
    // plays once.
    for (int i = 0; i < frames.ItemCount(); ++i) {
        const TGIFExtensionList& extensions = frames.FrameAt(i)->ExtensionItems();
        for (int e = 0; e < extensions.ItemCount(); ++e) {
            if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(extensions.ExtensionAt(e))) {
                return loop->LoopCount();
            }
        }
    }
    return 1;
}

std::vector<uint8_t> EncodeAnimationFile(const Animation& animation, const AnimationFileOptions& options,
                                         const OperationFeedback& feedback)
{
    ComposedScreens screens(animation);
    if (screens.Count() == 0) {
        throw EInvalidGraphicOperation("The animation has no frame to show");
    }
    // Scaling needs both dimensions positive and at least one different from the animation's.
    const bool scaled = options.Width > 0 && options.Height > 0 &&
                        (options.Width != animation.Width || options.Height != animation.Height);
    TAnimationFileSettings settings;
    settings.Width = scaled ? options.Width : animation.Width;
    settings.Height = scaled ? options.Height : animation.Height;
    settings.PlayCount = options.PlayCount;
    settings.Lossless = options.Lossless;
    settings.Quality = options.Quality;
    settings.Background = options.Background;
    settings.TicksPerSecond = 100;  // the animation's hundredths
    settings.Ticks = animation.PlayingTime();
    settings.ScreenCount = screens.Count();
    // Caps the screen count at the rate times the length, at least 1: 10 screens a second over 250
    // hundredths allows llround(10 × 250 / 100) = 25.
    if (options.MostScreensPerSecond > 0 && settings.Ticks > 0) {
        settings.ScreenCount = std::min<int64_t>(
            settings.ScreenCount,
            std::max<int64_t>(1, std::llround(options.MostScreensPerSecond * static_cast<double>(settings.Ticks) / 100)));
    }
    const std::unique_ptr<TAnimationFileWriter> writer = MakeAnimationFileWriter(options.Format, settings);
    ScreenThinning thinning(options.MostScreensPerSecond);
    int64_t start = 0;
    for (int i = 0; i < screens.Count(); ++i) {
        feedback.Report(i, screens.Count());
        // Thinning decides by start time, so it sees the real schedule even after screens were
        // skipped.
        if (thinning.Keeps(start)) {
            const ScreenPixels& screen = screens.At(i);
            if (scaled) {
                const std::vector<uint32_t> smaller =
                    ScaleArgbSmoothly(screen, animation.Width, animation.Height, settings.Width, settings.Height);
                writer->Add(smaller.data(), start);
            } else {
                writer->Add(screen.data(), start);
            }
        }
        // Start advances for skipped screens too, so each kept screen starts at its true time and
        // its predecessor lasts through the skipped ones.
        start += animation.Frames[static_cast<size_t>(i)]->PlayedDelay();
    }
    // The total time is passed so the writer knows how long the last screen lasts.
    std::vector<uint8_t> bytes = writer->Finish(start);
    feedback.Report(screens.Count(), screens.Count());
    return bytes;
}
