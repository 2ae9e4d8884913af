#include "imaging/GifSizeFit.h"

#include "gif/TGIFImage.h"
#include "imaging/Animation.h"
#include "imaging/AnimationOperations.h"
#include "imaging/LossyCompression.h"
#include "imaging/ReductionSettings.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kAsMade = 100;
constexpr int kLowestQuality = 1;
constexpr double kSlowestRate = 5;
constexpr double kScales[] = {0.75, 0.5, 0.375, 0.25};

double OwnRate(const Animation& animation)
{
    const int64_t time = animation.PlayingTime();
    return time > 0 ? 100.0 * animation.PlayedFrameCount() / static_cast<double>(time) : 0;
}

class GifFitSearch {
public:
    GifFitSearch(uint64_t limit, const std::function<void(const AnimationFileAttempt&)>& tried,
                 const OperationFeedback& feedback)
        : limit_(limit), tried_(tried), feedback_(feedback)
    {
    }

    // The best quality of this animation that fits, when any does. rate: 0 for every frame.
    std::optional<AnimationFileFit> TryAt(const Animation& animation, double rate)
    {
        if (auto fit = Encode(animation, rate, kAsMade)) {
            return fit;
        }
        std::optional<AnimationFileFit> best = Encode(animation, rate, kLowestQuality);
        if (!best) {
            return std::nullopt;
        }
        int low = kLowestQuality;
        int high = kAsMade;
        while (high - low > 1) {
            const int quality = (low + high) / 2;
            if (auto fit = Encode(animation, rate, quality)) {
                best = std::move(fit);
                low = quality;
            } else {
                high = quality;
            }
        }
        return best;
    }

    const std::optional<AnimationFileAttempt>& Smallest() const { return smallest_; }

private:
    std::optional<AnimationFileFit> Encode(const Animation& animation, double rate, int quality)
    {
        TGIFImage document;
        animation.CopyToDocument(document);
        feedback_.Report(0, 1);
        CompressLossy(document, quality);
        TMemoryStream stream;
        if (feedback_.Progress) {
            // The writer's own reports let a cancel stop a long try.
            document.OnProgress = [this](TObject*, TProgressStage stage, uint8_t percent, bool, const TRect&,
                                         const std::string&) {
                if (stage != TProgressStage::psEnding) {
                    feedback_.Report(percent, 100);
                }
            };
        }
        document.SaveToStream(stream);
        AnimationFileAttempt attempt;
        attempt.Quality = quality;
        attempt.ScreensPerSecond = std::round(rate * 10) / 10;
        attempt.Width = animation.Width;
        attempt.Height = animation.Height;
        attempt.Bytes = static_cast<uint64_t>(stream.Size());
        if (tried_) {
            tried_(attempt);
        }
        if (!smallest_ || attempt.Bytes < smallest_->Bytes) {
            smallest_ = attempt;
        }
        if (attempt.Bytes > limit_) {
            return std::nullopt;
        }
        return AnimationFileFit{stream.Bytes(), attempt};
    }

    uint64_t limit_;
    std::function<void(const AnimationFileAttempt&)> tried_;
    OperationFeedback feedback_;
    std::optional<AnimationFileAttempt> smallest_;
};

}  // namespace

AnimationFileFit FitGif(const TGIFImage& document, uint64_t limit,
                        const std::function<void(const AnimationFileAttempt&)>& tried,
                        const OperationFeedback& feedback)
{
    GifFitSearch search(limit, tried, feedback);
    const Animation animation = Animation::FromDocument(document);
    if (auto fit = search.TryAt(animation, 0)) {
        return std::move(*fit);
    }
    const double own = OwnRate(animation);
    Animation slowest = animation;
    double slowestRate = 0;
    for (int n = 2; own / n >= kSlowestRate; ++n) {
        slowest = KeepEveryNthFrame(animation, n, feedback);
        slowestRate = own / n;
        if (auto fit = search.TryAt(slowest, slowestRate)) {
            return std::move(*fit);
        }
    }
    for (const double scale : kScales) {
        const int width = static_cast<int>(std::lround(animation.Width * scale));
        const int height = std::max(1, static_cast<int>(std::lround(animation.Height * scale)));
        if (width < SmallestFitWidth) {
            break;
        }
        // Without dithering: its noise would cost more bytes than the smaller size saves.
        const Animation smaller = ResizeAnimation(slowest, width, height, TReductionSettings{crOctree, dtNearest, 8},
                                                 feedback);
        if (auto fit = search.TryAt(smaller, slowestRate)) {
            return std::move(*fit);
        }
    }
    throw ECannotFit(limit, *search.Smallest());
}
