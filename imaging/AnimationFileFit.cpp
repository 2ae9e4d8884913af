#include "imaging/AnimationFileFit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr double kRates[] = {25, 20, 15, 12, 10, 8, 6, 5};
constexpr double kScales[] = {0.75, 0.5, 0.375, 0.25};
constexpr int kLowestQuality = 1;
constexpr uint64_t kKilo = 1000;

bool HasQuality(TAnimationFileFormat format) { return format != TAnimationFileFormat::APNG; }

// Screens a second the animation shows on average.
double OwnRate(const Animation& animation)
{
    const int64_t time = animation.PlayingTime();
    return time > 0 ? 100.0 * animation.PlayedFrameCount() / static_cast<double>(time) : 0;
}

class FitSearch {
public:
    FitSearch(const Animation& animation, const AnimationFileOptions& options, uint64_t limit,
              const std::function<void(const AnimationFileAttempt&)>& tried, const OperationFeedback& feedback)
        : animation_(animation), options_(options), limit_(limit), tried_(tried), feedback_(feedback)
    {
    }

    // Tries a rate and size: the best quality that fits there, when any does.
    std::optional<AnimationFileFit> TryAt(double rate, int width, int height, bool mayBeLossless, int highest)
    {
        AnimationFileOptions options = options_;
        options.MostScreensPerSecond = rate;
        options.Width = width;
        options.Height = height;
        if (mayBeLossless || !HasQuality(options.Format)) {
            options.Lossless = true;
            if (std::optional<AnimationFileFit> fit = Encode(options)) {
                return fit;
            }
            if (!HasQuality(options.Format)) {
                return std::nullopt;
            }
        }
        options.Lossless = false;
        // The lowest quality first: when it does not fit, nothing at this rate and size does.
        options.Quality = kLowestQuality;
        std::optional<AnimationFileFit> best = Encode(options);
        if (!best) {
            return std::nullopt;
        }
        int low = kLowestQuality;  // fits
        int high = highest + 1;    // does not fit, or beyond what may be tried
        while (high - low > 1) {
            options.Quality = (low + high) / 2;
            if (std::optional<AnimationFileFit> fit = Encode(options)) {
                best = std::move(fit);
                low = options.Quality;
            } else {
                high = options.Quality;
            }
        }
        return best;
    }

    const std::optional<AnimationFileAttempt>& Smallest() const { return smallest_; }

private:
    std::optional<AnimationFileFit> Encode(const AnimationFileOptions& options)
    {
        std::vector<uint8_t> bytes = EncodeAnimationFile(animation_, options, feedback_);
        AnimationFileAttempt attempt;
        attempt.Lossless = options.Lossless;
        attempt.Quality = options.Quality;
        attempt.ScreensPerSecond = options.MostScreensPerSecond;
        attempt.Width = options.Width > 0 ? options.Width : animation_.Width;
        attempt.Height = options.Height > 0 ? options.Height : animation_.Height;
        attempt.Bytes = bytes.size();
        if (tried_) {
            tried_(attempt);
        }
        if (!smallest_ || attempt.Bytes < smallest_->Bytes) {
            smallest_ = attempt;
        }
        if (attempt.Bytes > limit_) {
            return std::nullopt;
        }
        return AnimationFileFit{std::move(bytes), attempt};
    }

    const Animation& animation_;
    AnimationFileOptions options_;
    uint64_t limit_;
    std::function<void(const AnimationFileAttempt&)> tried_;
    OperationFeedback feedback_;
    std::optional<AnimationFileAttempt> smallest_;
};

}  // namespace

std::string FileSizeText(uint64_t bytes, bool roundUp)
{
    const auto rounded = [roundUp](double value) { return roundUp ? std::ceil(value) : std::floor(value); };
    char text[32];
    const double size = static_cast<double>(bytes);
    if (bytes < kKilo) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    } else if (bytes < 100 * kKilo) {
        std::snprintf(text, sizeof text, "%.1f KB", rounded(size / (kKilo / 10)) / 10);
    } else if (bytes < kKilo * kKilo) {
        std::snprintf(text, sizeof text, "%.0f KB", rounded(size / kKilo));
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", rounded(size / (kKilo * kKilo / 10)) / 10);
    }
    return text;
}

std::string AnimationFileAttempt::Text() const { return Settings() + ": " + FileSizeText(Bytes); }

std::string AnimationFileAttempt::Settings() const
{
    std::string text = Lossless ? "lossless" : "quality " + std::to_string(Quality);
    if (ScreensPerSecond > 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%g", ScreensPerSecond);
        text += std::string(", ") + rate + " frames a second";
    } else {
        text += ", every frame";
    }
    return text + ", " + std::to_string(Width) + "\u00d7" + std::to_string(Height);
}

ECannotFit::ECannotFit(uint64_t limit, const AnimationFileAttempt& smallest)
    : Exception("Cannot fit under " + FileSizeText(limit) + ": the smallest is " + FileSizeText(smallest.Bytes, true) +
                " at " + smallest.Settings()),
      smallest_(smallest)
{
}

AnimationFileFit FitAnimationFile(const Animation& animation, const AnimationFileOptions& options, uint64_t limit,
                                  bool qualityIsCeiling, const std::function<void(const AnimationFileAttempt&)>& tried,
                                  const OperationFeedback& feedback)
{
    FitSearch search(animation, options, limit, tried, feedback);
    const int highest = qualityIsCeiling ? options.Quality : 100;
    if (auto fit = search.TryAt(0, 0, 0, options.Lossless, highest)) {
        return std::move(*fit);
    }
    const double own = OwnRate(animation);
    double slowest = 0;
    for (const double rate : kRates) {
        if (rate < own) {
            slowest = rate;
            if (auto fit = search.TryAt(rate, 0, 0, false, highest)) {
                return std::move(*fit);
            }
        }
    }
    for (const double scale : kScales) {
        const int width = static_cast<int>(std::lround(animation.Width * scale));
        const int height = std::max(1, static_cast<int>(std::lround(animation.Height * scale)));
        if (width < SmallestFitWidth) {
            break;
        }
        if (auto fit = search.TryAt(slowest, width, height, false, highest)) {
            return std::move(*fit);
        }
    }
    throw ECannotFit(limit, *search.Smallest());
}

uint64_t ParseFileSize(const std::string& text)
{
    size_t digits = 0;
    while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.')) {
        ++digits;
    }
    if (digits == 0 || digits > 12 || std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(digits), '.') > 1) {
        return 0;
    }
    std::string unit = text.substr(digits);
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    double factor = 0;
    if (unit.empty() || unit == "B") {
        factor = 1;
    } else if (unit == "K" || unit == "KB") {
        factor = kKilo;
    } else if (unit == "M" || unit == "MB") {
        factor = kKilo * kKilo;
    } else {
        return 0;
    }
    return static_cast<uint64_t>(std::strtod(text.substr(0, digits).c_str(), nullptr) * factor);
}
