#pragma once

#include "imaging/AnimationFileExport.h"
#include "platform/Exceptions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One encoding the search for a size tried: its settings and the bytes it took.
struct AnimationFileAttempt {
    bool Lossless = false;
    int Quality = 0;
    double ScreensPerSecond = 0;  // 0: every screen
    int Width = 0;
    int Height = 0;
    uint64_t Bytes = 0;

    // "quality 62, 12 frames a second, 480×270" ("lossless, every frame, ...").
    std::string Settings() const;
    // The settings and the size: "quality 62, 12 frames a second, 480×270: 7.9 MB".
    std::string Text() const;
};

// The search ended without a setting that fits: the smallest it made, and why.
class ECannotFit : public Exception {
public:
    ECannotFit(uint64_t limit, const AnimationFileAttempt& smallest);
    const AnimationFileAttempt& Smallest() const { return smallest_; }

private:
    AnimationFileAttempt smallest_;
};

// "8.0 MB", "500 KB", "4.2 KB", "999 bytes" (powers of 1000, as upload limits are given), rounded
// down, or up where a size must not look smaller than it is.
std::string FileSizeText(uint64_t bytes, bool roundUp = false);

// The export of the animation in options' format at the best settings whose file is at most
// `limit` bytes. The search (SearchFit) gives up quality first, then screens a second, then size:
//  - at the animation's own rate and size: lossless when options ask for it and it fits, else
//    the highest quality that fits (no higher than options.Quality when qualityIsCeiling; the
//    first lossy try is at options.Quality), for the formats that have a quality (APNG has none);
//  - then the same at 25, 20, 15, 12, 10, 8, 6 and 5 screens a second, those below the
//    animation's own rate;
//  - then, at the slowest of those, at 3/4, 1/2, 3/8 and 1/4 of the size, while at least
//    SmallestFitWidth pixels wide.
// Each encoding is told to `tried` as it is made. Fails with ECannotFit, naming the smallest file
// it made, when none fits.
struct AnimationFileFit {
    std::vector<uint8_t> Bytes;
    AnimationFileAttempt Chosen;
};
AnimationFileFit FitAnimationFile(const Animation& animation, const AnimationFileOptions& options, uint64_t limit,
                                  bool qualityIsCeiling,
                                  const std::function<void(const AnimationFileAttempt&)>& tried = {},
                                  const OperationFeedback& feedback = {});

constexpr int SmallestFitWidth = 160;

// The size text means ("8M", "500K", "1.5MB", "700000"): bytes, counting K and M as 1000 and
// 1000 × 1000; 0 when it means none.
uint64_t ParseFileSize(const std::string& text);
