#include "imaging/GifSizeFit.h"

#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFImage.h"
#include "imaging/Animation.h"
#include "imaging/AnimationOperations.h"
#include "imaging/BestQualityResize.h"
#include "imaging/FitSearch.h"
#include "imaging/LossyCompression.h"
#include "imaging/QualityTolerance.h"
#include "imaging/ReductionSettings.h"
#include "platform/Stream.h"

#include <cmath>
#include <optional>

namespace {

constexpr int kAsMade = 100;
constexpr double kSlowestRate = 5;
// The log of the size of a GIF's lossy LZW coding at qualities 0, 10, ..., 100, typically (less a
// constant): flat, since the palette, not the LZW coding, holds most of the loss, and in steps,
// where a tolerance crosses a whole level; a limit far under the file as made is a matter of
// frames and pixels.
const std::vector<double> kTypicalShape{0, 0.02, 0.04, 0.06, 0.08, 0.11, 0.14, 0.17, 0.21, 0.25, 0.3};
// So flat a curve spreads the qualities over a few percent of the size: only a file that nearly
// fills the limit is near the best quality.
constexpr double kCloseEnough = 0.97;
// The lossy coding's tolerance moves in whole levels, so files often keep their size over several
// qualities and then jump: four qualities apart, a try in between gains a fraction of a per cent.
constexpr int kSettleWithin = 4;
// The lowest quality of the clips measured saves a fifth to a half of the log size of the file as
// made: a rate or size whose lowest quality is guessed over the limit by a fifth of the log size
// more, along the curve of the rate or size tried before, is not worth that try.
const double kLowestWithin = std::exp(0.2);

// The animation at a setting's rate and size, made once for all the qualities tried there.
class GifAtSetting {
public:
    GifAtSetting(const Animation& animation, const OperationFeedback& feedback)
        : animation_(animation), feedback_(feedback)
    {
    }

    std::vector<uint8_t> Encode(const AnimationFileAttempt& setting)
    {
        feedback_.Report(0, 1);
        TGIFImage document;
        At(setting).CopyToDocument(document);
        if (!document.GlobalTable().IsSorted()) {
            // Ordered for narrow codes (an exact animation): the lossy coder tries stand-in colours
            // in the table's order, best the most used first.
            document.GlobalTable().SortByUsage();
        }
        CompressLossy(document, setting.Quality);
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
        return stream.Bytes();
    }

private:
    const Animation& At(const AnimationFileAttempt& setting)
    {
        if (setting.ScreensPerSecond != rate_) {
            rate_ = setting.ScreensPerSecond;
            thinned_ = rate_ > 0 ? std::optional<Animation>(GifFitThinned(animation_, rate_, feedback_)) : std::nullopt;
            resized_.reset();
        }
        const Animation& thinned = thinned_ ? *thinned_ : animation_;
        if (setting.Width == thinned.Width && setting.Height == thinned.Height) {
            return thinned;
        }
        if (!resized_ || resized_->Width != setting.Width || resized_->Height != setting.Height) {
            resized_ = GifFitResized(thinned, setting.Width, setting.Height, feedback_);
        }
        return *resized_;
    }

    const Animation& animation_;
    OperationFeedback feedback_;
    double rate_ = 0;
    std::optional<Animation> thinned_;
    std::optional<Animation> resized_;
};

}  // namespace

Animation GifFitThinned(const Animation& animation, double rate, const OperationFeedback& feedback)
{
    // The rates are the own one divided by whole numbers (told to a tenth).
    return KeepEveryNthFrame(animation, static_cast<int>(std::lround(animation.FramesPerSecond() / rate)), feedback);
}

Animation GifFitResized(const Animation& animation, int width, int height, const OperationFeedback& feedback)
{
    if (std::optional<Animation> best =
            ResizeWithBestQuality(animation, width, height, TQualityTolerance::DefaultQuality, feedback)) {
        return std::move(*best);
    }
    // Screens that show the background through: each reduced on its own, without dithering,
    // whose noise would cost more bytes than the smaller size saves.
    return ResizeAnimation(animation, width, height, TReductionSettings{crOctree, dtNearest, 8}, feedback);
}

AnimationFileFit FitGif(const TGIFImage& document, uint64_t limit,
                        const std::function<void(const AnimationFileAttempt&)>& tried,
                        const OperationFeedback& feedback)
{
    const Animation animation = Animation::FromDocument(document);
    FitLadder ladder;
    ladder.Width = animation.Width;
    ladder.Height = animation.Height;
    ladder.OwnRate = animation.FramesPerSecond();
    ladder.HighestQuality = kAsMade;
    ladder.TypicalShape = kTypicalShape;
    ladder.CloseEnough = kCloseEnough;
    ladder.SettleWithin = kSettleWithin;
    ladder.LowestWithin = kLowestWithin;
    for (int n = 2; ladder.OwnRate / n >= kSlowestRate; ++n) {
        ladder.SlowerRates.push_back(std::round(ladder.OwnRate / n * 10) / 10);
    }
    ladder.SmallerSizes = SmallerFitSizes(animation.Width, animation.Height);
    GifAtSetting gif(animation, feedback);
    return SearchFit(ladder, limit, [&gif](const AnimationFileAttempt& setting) { return gif.Encode(setting); }, tried);
}
