#include "imaging/LossyWebPConversion.h"

#include "imaging/BestReducedScreens.h"
#include "imaging/ScreenFidelity.h"
#include "imaging/ShownScreens.h"
#include "platform/AnimatedPictureReader.h"
#include "platform/AnimationFileWriter.h"
#include "platform/Exceptions.h"
#include "platform/WebPAnimationReader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int kHighestQuality = 100;
constexpr uint32_t kAlpha = 0xFF000000u;

struct Candidate {
    std::vector<uint8_t> Bytes;
    double Decibels = 0.0;
};

// The bytes of an animated picture, read again for each pass over its screens.
struct SourceBytes {
    const uint8_t* Data;
    size_t Size;

    std::unique_ptr<TAnimatedPictureReader> Open() const { return OpenAnimatedPicture(Data, Size); }
};

bool Opaque(const uint32_t* screen, size_t pixels)
{
    return std::all_of(screen, screen + pixels, [](uint32_t pixel) { return (pixel & kAlpha) == kAlpha; });
}

size_t PixelsOf(const TAnimatedPictureReader& reader)
{
    return static_cast<size_t>(reader.Width()) * static_cast<size_t>(reader.Height());
}

// How close the screens a player shows of a WebP come to the source's, each source screen compared
// with the one shown at its start.
double DecibelsOf(const std::vector<uint8_t>& webp, const SourceBytes& source)
{
    TWebPAnimationReader coded(webp.data(), webp.size());
    const std::unique_ptr<TAnimatedPictureReader> reader = source.Open();
    ShownScreens screens(*reader);
    ScreenFidelity fidelity;
    const uint32_t* shown = nullptr;
    int64_t shownEnd = 0;
    if (!coded.Next(shown, shownEnd)) {
        throw EInvalidGraphic("The WebP just made holds no screen");
    }
    const uint32_t* screen = nullptr;
    int64_t start = 0;
    while (screens.Next(screen, start)) {
        const uint32_t* next = nullptr;
        int64_t nextEnd = 0;
        while (shownEnd <= start && coded.Next(next, nextEnd)) {
            shown = next;
            shownEnd = nextEnd;
        }
        fidelity.Compare(shown, screen, PixelsOf(*reader));
    }
    return fidelity.MeanDecibels();
}

// What a reading of the source's screens found: how many are shown and for how long, and how
// close their reduction comes to them (none when a screen has transparency).
struct Reading {
    int Screens = 0;
    int64_t Milliseconds = 0;
    std::optional<double> ReducedDecibels;
};

using TScreenTaker = std::function<void(const uint32_t* screen, int64_t start)>;

// Reads the source's shown screens, handing each to takeScreen, and reduces them as they come,
// handing each reduced screen to takeReduced with the start of the first screen it shows (a
// reduced screen may show several in a row).
Reading ReadAndReduce(const SourceBytes& source, int quality, const TScreenTaker& takeScreen,
                      const TScreenTaker& takeReduced, const OperationFeedback& feedback)
{
    const std::unique_ptr<TAnimatedPictureReader> reader = source.Open();
    const size_t pixels = PixelsOf(*reader);
    // The reduced screens come later than the screens read for them: the source is read a second
    // time beside the first to compare them and to know their times.
    const std::unique_ptr<TAnimatedPictureReader> comparedReader = source.Open();
    ShownScreens compared(*comparedReader);
    ScreenFidelity fidelity;
    const auto take = [&](const uint32_t* reducedScreen, int count) {
        for (int i = 0; i < count; ++i) {
            const uint32_t* screen = nullptr;
            int64_t start = 0;
            if (!compared.Next(screen, start)) {
                throw EInvalidGraphicOperation("The reduction showed more screens than it was given");
            }
            if (i == 0) {
                takeReduced(reducedScreen, start);
            }
            fidelity.Compare(reducedScreen, screen, pixels);
        }
    };
    std::optional<BestReducedScreens> reduced(std::in_place, quality, reader->Width(), reader->Height(), take);
    ShownScreens shown(*reader);
    const uint32_t* screen = nullptr;
    int64_t start = 0;
    while (shown.Next(screen, start)) {
        feedback.Report(shown.Read() - 1, reader->FrameCount());
        takeScreen(screen, start);
        if (reduced && !Opaque(screen, pixels)) {
            reduced.reset();
        }
        if (reduced) {
            reduced->Add(screen);
        }
    }
    if (shown.Shown() == 0) {
        throw EInvalidGraphic("The animated picture holds no screen");
    }
    feedback.Report(reader->FrameCount(), reader->FrameCount());
    Reading reading{shown.Shown(), shown.End(), std::nullopt};
    if (reduced) {
        reduced->Finish();
        reading.ReducedDecibels = fidelity.MeanDecibels();
    }
    return reading;
}

void Skip(const uint32_t* /*screen*/, int64_t /*start*/) {}

// The reduced screens stored exactly, as a WebP.
std::vector<uint8_t> ReducedCoding(const SourceBytes& source, const AnimationFileOptions& options)
{
    const std::unique_ptr<TAnimatedPictureReader> reader = source.Open();
    TAnimationFileSettings settings = AnimationFileSettingsFor(*reader, options);
    settings.Lossless = true;
    const std::unique_ptr<TAnimationFileWriter> exact = MakeAnimationFileWriter(TAnimationFileFormat::WebP, settings);
    const Reading reading = ReadAndReduce(
        source, options.Quality, Skip, [&exact](const uint32_t* screen, int64_t start) { exact->Add(screen, start); }, {});
    return exact->Finish(reading.Milliseconds);
}

Candidate LossyAt(int quality, const SourceBytes& source, const AnimationFileOptions& options)
{
    AnimationFileOptions highest = options;
    highest.Quality = quality;
    const std::unique_ptr<TAnimatedPictureReader> reader = source.Open();
    Candidate lossy{ConvertAnimatedPicture(*reader, highest).Bytes, 0.0};
    lossy.Decibels = DecibelsOf(lossy.Bytes, source);
    return lossy;
}

// The bytes the lossy coding takes to come `decibels` close, somewhere between `lower` and
// `higher` (which come closer than lower), estimated on the straight line between them in
// decibels against the logarithm of the size. Sizes grow ever faster towards quality 100 (which
// keeps the noise too), so the line runs above them: the estimate errs on the large side, and one
// encoding more stands in for a search of the qualities between. It keeps the bench's rendered
// clip lossy at quality 75, whose reduced screens come 0.4 dB closer in three times the bytes
// (quality 100 alone comes closer still, but in more bytes than they take).
double LossyBytesReaching(double decibels, const Candidate& lower, const Candidate& higher)
{
    const double share = (decibels - lower.Decibels) / (higher.Decibels - lower.Decibels);
    const double lowerBytes = static_cast<double>(lower.Bytes.size());
    return lowerBytes * std::pow(static_cast<double>(higher.Bytes.size()) / lowerBytes, share);
}

// Whether the reduced screens, `reducedDecibels` from the source, are the better trade than the
// lossy coding at the quality asked for; `reducedBytes` makes them when their size is needed.
bool ReducedIsBetter(double reducedDecibels, const std::function<size_t()>& reducedBytes, const Candidate& lossy,
                     const SourceBytes& source, const AnimationFileOptions& options)
{
    if (reducedDecibels < lossy.Decibels) {
        return false;
    }
    const size_t reducedSize = reducedBytes();
    if (reducedSize <= lossy.Bytes.size()) {
        return true;
    }
    if (reducedDecibels == lossy.Decibels) {
        return false;
    }
    if (options.Quality >= kHighestQuality) {
        return true;
    }
    const Candidate highest = LossyAt(kHighestQuality, source, options);
    if (highest.Decibels < reducedDecibels) {
        return true;  // no quality of the lossy coding comes as close
    }
    return LossyBytesReaching(reducedDecibels, lossy, highest) > static_cast<double>(reducedSize);
}

}  // namespace

ConvertedAnimation ConvertToLossyWebP(const uint8_t* data, size_t size, const AnimationFileOptions& options,
                                      const OperationFeedback& feedback)
{
    const SourceBytes source{data, size};
    const std::unique_ptr<TAnimationFileWriter> lossyWriter =
        MakeAnimationFileWriter(TAnimationFileFormat::WebP, AnimationFileSettingsFor(*source.Open(), options));
    // The reduced screens are only compared at first: storing them exactly costs another encoding
    // of every screen, wasted where they come out further from the source than the lossy coding
    // (camera pictures, whose noise the palette dithers).
    const Reading reading = ReadAndReduce(
        source, options.Quality, [&lossyWriter](const uint32_t* screen, int64_t start) { lossyWriter->Add(screen, start); },
        Skip, feedback);
    Candidate lossy{lossyWriter->Finish(reading.Milliseconds), 0.0};
    ConvertedAnimation converted;
    converted.Screens = reading.Screens;
    converted.Milliseconds = reading.Milliseconds;
    std::vector<uint8_t> reduced;
    if (reading.ReducedDecibels) {
        lossy.Decibels = DecibelsOf(lossy.Bytes, source);
        const auto reducedBytes = [&]() {
            reduced = ReducedCoding(source, options);
            return reduced.size();
        };
        converted.Reduced = ReducedIsBetter(*reading.ReducedDecibels, reducedBytes, lossy, source, options);
    }
    converted.Bytes = std::move(converted.Reduced ? reduced : lossy.Bytes);
    return converted;
}
