#include "imaging/AnimatedPictureConversion.h"

#include "platform/AnimatedPictureReader.h"
#include "platform/AnimationFileWriter.h"
#include "platform/ApngReader.h"
#include "platform/Exceptions.h"
#include "platform/WebPAnimationReader.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kMillisecondsPerSecond = 1000;
// How long a screen of no time plays when nothing else shows: a GIF delay of 0.
constexpr int64_t kShortestShownMilliseconds = 100;

TAnimationFileSettings SettingsFor(const TAnimatedPictureReader& reader, const AnimationFileOptions& options)
{
    TAnimationFileSettings settings;
    settings.Width = reader.Width();
    settings.Height = reader.Height();
    settings.PlayCount = reader.PlayCount();
    settings.Lossless = options.Lossless;
    settings.Quality = options.Quality;
    settings.Background = options.Background;
    settings.TicksPerSecond = kMillisecondsPerSecond;
    settings.ScreenCount = reader.FrameCount();
    settings.Ticks = reader.LengthMilliseconds();
    return settings;
}

}  // namespace

ConvertedAnimation ConvertAnimatedPicture(TAnimatedPictureReader& reader, const AnimationFileOptions& options,
                                          const OperationFeedback& feedback)
{
    const std::unique_ptr<TAnimationFileWriter> writer =
        MakeAnimationFileWriter(options.Format, SettingsFor(reader, options));
    const uint32_t* screen = nullptr;
    int64_t start = 0;
    int64_t end = 0;
    int read = 0;
    ConvertedAnimation converted;
    while (reader.Next(screen, end)) {
        feedback.Report(read++, reader.FrameCount());
        const bool last = read == reader.FrameCount();
        if (end > start || (last && converted.Screens == 0)) {
            writer->Add(screen, start);
            ++converted.Screens;
        }
        start = std::max(start, end);
    }
    if (converted.Screens == 0) {
        throw EInvalidGraphic("The animated picture holds no screen");
    }
    feedback.Report(read, reader.FrameCount());
    converted.Milliseconds = start > 0 ? start : kShortestShownMilliseconds;
    converted.Bytes = writer->Finish(converted.Milliseconds);
    return converted;
}

ConvertedAnimation ConvertAnimatedPictureBytes(const uint8_t* data, size_t size, const AnimationFileOptions& options,
                                               const OperationFeedback& feedback)
{
    if (TWebPAnimationReader::HasSignature(data, size)) {
        TWebPAnimationReader reader(data, size);
        return ConvertAnimatedPicture(reader, options, feedback);
    }
    TApngReader reader(data, size);
    return ConvertAnimatedPicture(reader, options, feedback);
}
