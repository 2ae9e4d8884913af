#include "imaging/AnimationFileFit.h"

#include "imaging/FitSearch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr double kRates[] = {25, 20, 15, 12, 10, 8, 6, 5};
constexpr uint64_t kKilo = 1000;
// The log of the size of a lossy file at qualities 0, 10, ..., 100, typically (less a constant).
// WebP's: the middle of the measured curves of six camera, cartoon, game and rendered clips
// (quality 1 is a tenth to a twentieth of quality 90's size, 100 twice it), steepest from 75 to
// 90. Screen recordings, whose frames go in exactly wherever that codes no larger, keep the
// lossless size down to quality 10 or so at their own size (and at fewer frames a second);
// scaled, their frames no longer code smaller exactly below quality 80 or 90, and the curve is
// flatter than a camera's (the middle of four recordings, each at 3/4, 3/8 and 1/4 of its size).
// The videos' rate factor follows the quality in even steps, and each step of it costs about the
// same share of the size.
const std::vector<double> kTypicalWebPShape{-2.5, -1.95, -1.6, -1.35, -1.15, -0.98, -0.82, -0.7, -0.45, 0, 0.68};
const std::vector<double> kExactContentWebPShape{-0.5, -0.12, -0.05, -0.03, -0.02, -0.015, -0.01, -0.006, -0.003, 0, 0.003};
const std::vector<double> kScaledExactContentWebPShape{-1.3, -0.83, -0.62, -0.48, -0.37, -0.29, -0.23, -0.16, -0.04, 0, 0.005};
const std::vector<double> kTypicalVideoShape{0, 0.57, 1.14, 1.71, 2.28, 2.85, 3.42, 3.99, 4.56, 5.13, 5.7};

bool HasQuality(TAnimationFileFormat format) { return format != TAnimationFileFormat::APNG; }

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
    FitLadder ladder;
    ladder.Width = animation.Width;
    ladder.Height = animation.Height;
    ladder.OwnRate = animation.FramesPerSecond();
    ladder.LosslessFirst = options.Lossless;
    ladder.HasQuality = HasQuality(options.Format);
    ladder.HighestQuality = qualityIsCeiling ? options.Quality : 100;
    ladder.FirstQuality = options.Quality;
    const bool webP = options.Format == TAnimationFileFormat::WebP;
    ladder.TypicalShape = webP ? kTypicalWebPShape : kTypicalVideoShape;
    if (webP) {
        ladder.ExactContentShape = kExactContentWebPShape;
        ladder.ScaledExactContentShape = kScaledExactContentWebPShape;
    }
    for (const double rate : kRates) {
        if (rate < ladder.OwnRate) {
            ladder.SlowerRates.push_back(rate);
        }
    }
    ladder.SmallerSizes = SmallerFitSizes(animation.Width, animation.Height);
    const auto encode = [&](const AnimationFileAttempt& setting) {
        AnimationFileOptions at = options;
        at.Lossless = setting.Lossless;
        at.Quality = setting.Quality;
        at.MostScreensPerSecond = setting.ScreensPerSecond;
        const bool ownSize = setting.Width == animation.Width && setting.Height == animation.Height;
        at.Width = ownSize ? 0 : setting.Width;
        at.Height = ownSize ? 0 : setting.Height;
        return EncodeAnimationFile(animation, at, feedback);
    };
    return SearchFit(ladder, limit, encode, tried);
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
