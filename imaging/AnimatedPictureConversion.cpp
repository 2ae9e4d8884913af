/*
 * Converts an animated picture into an animation file. The reader is picked by signature: WebP, or
 * else APNG. The writer's settings come from the reader and the options, with time in
 * milliseconds. Each shown screen goes to the writer with its start time, and progress is reported
 * along the way. The writer is finished with the time the last screen ends. Lossy WebP output
 * takes a separate conversion that skips this reader and writer path.
 */
#include "imaging/AnimatedPictureConversion.h"

#include "imaging/LossyWebPConversion.h"
#include "imaging/ShownScreens.h"
#include "platform/AnimatedPictureReader.h"
#include "platform/AnimationFileWriter.h"
#include "platform/ApngReader.h"
#include "platform/Exceptions.h"
#include "platform/WebPAnimationReader.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kMillisecondsPerSecond = 1000;

}  // namespace

TAnimationFileSettings AnimationFileSettingsFor(const TAnimatedPictureReader& reader, const AnimationFileOptions& options)
{
    TAnimationFileSettings settings;
    settings.Width = reader.Width();
    settings.Height = reader.Height();
    settings.PlayCount = reader.PlayCount();
    settings.Lossless = options.Lossless;
    settings.Quality = options.Quality;
    settings.Background = options.Background;
    // A tick is a millisecond, so start times and LengthMilliseconds go to the writer unscaled.
    settings.TicksPerSecond = kMillisecondsPerSecond;
    settings.ScreenCount = reader.FrameCount();
    settings.Ticks = reader.LengthMilliseconds();
    return settings;
}

ConvertedAnimation ConvertAnimatedPicture(TAnimatedPictureReader& reader, const AnimationFileOptions& options,
                                          const OperationFeedback& feedback)
{
    const std::unique_ptr<TAnimationFileWriter> writer =
        MakeAnimationFileWriter(options.Format, AnimationFileSettingsFor(reader, options));
    ShownScreens shown(reader);
    const uint32_t* screen = nullptr;
    int64_t start = 0;
    while (shown.Next(screen, start)) {
        // Progress counts the reader's frames, one less than the number read so far.
        feedback.Report(shown.Read() - 1, reader.FrameCount());
        writer->Add(screen, start);
    }
    // Checked only after the loop: a picture with no shown screen throws without finishing the
    // writer.
    if (shown.Shown() == 0) {
        throw EInvalidGraphic("The animated picture holds no screen");
    }
    // The final report marks every frame done, whatever the last frame read was.
    feedback.Report(reader.FrameCount(), reader.FrameCount());
    ConvertedAnimation converted;
    converted.Screens = shown.Shown();
    converted.Milliseconds = shown.End();
    converted.Bytes = writer->Finish(converted.Milliseconds);
    return converted;
}

std::unique_ptr<TAnimatedPictureReader> OpenAnimatedPicture(const uint8_t* data, size_t size)
{
    if (TWebPAnimationReader::HasSignature(data, size)) {
        return std::make_unique<TWebPAnimationReader>(data, size);
    }
    // Any data without the WebP signature goes to the APNG reader, which has to deal with whatever
    // it gets.
    return std::make_unique<TApngReader>(data, size);
}

ConvertedAnimation ConvertAnimatedPictureBytes(const uint8_t* data, size_t size, const AnimationFileOptions& options,
                                               const OperationFeedback& feedback)
{
    // Lossy WebP goes through its own conversion, which takes the raw bytes rather than a reader.
    if (options.Format == TAnimationFileFormat::WebP && !options.Lossless) {
        return ConvertToLossyWebP(data, size, options, feedback);
    }
    const std::unique_ptr<TAnimatedPictureReader> reader = OpenAnimatedPicture(data, size);
    return ConvertAnimatedPicture(*reader, options, feedback);
}
