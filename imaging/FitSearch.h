#pragma once

#include "imaging/AnimationFileFit.h"

#include <cstdint>
#include <functional>
#include <vector>

// The settings a format lets the search for a size give up, in the order it gives them up:
// quality first, then frames a second, then size.
struct FitLadder {
    int Width = 0;  // the animation's own
    int Height = 0;
    double OwnRate = 0;  // screens a second the animation shows on average
    // The first try, at the animation's own rate and size: lossless (else the highest quality).
    bool LosslessFirst = false;
    // Without a quality only lossless files are made.
    bool HasQuality = true;
    int HighestQuality = 100;
    // The quality tried first, before anything is known of the sizes (0: the highest).
    int FirstQuality = 0;
    // The log of the size the format's files typically take at qualities 0, 10, ..., 100, less
    // any constant (SizeQualityCurve).
    std::vector<double> TypicalShape;
    // The shape instead when the first lossy file is the lossless one's size, as when a format
    // stores every frame exactly wherever that codes no larger (screen recordings): their files
    // keep that size down to low qualities. Empty: TypicalShape always.
    std::vector<double> ExactContentShape;
    // The shape of such content at a smaller size, where scaled frames no longer code smaller
    // exactly.
    std::vector<double> ScaledExactContentShape;
    // A file that fits and fills this share of the limit is close enough: a higher quality would
    // add little more than the last bytes, which buy a small fraction of a dB.
    double CloseEnough = 0.95;
    // Qualities closer than this to one whose file is over the limit are not worth a try
    // (SizeQualityCurve::SettleWithin).
    int SettleWithin = 1;
    // How far under the typical shape's guess the lowest quality's file is at most, as a factor
    // (0: unknown). A rate or size whose tries guess its lowest quality over the limit by more
    // than this is given up without a try of the lowest quality, unless it is the last.
    double LowestWithin = 0;
    // Frames a second to try after the animation's own, fastest first.
    std::vector<double> SlowerRates;
    // Sizes to try, at the slowest rate, after the animation's own, largest first.
    std::vector<std::pair<int, int>> SmallerSizes;
};

// The file at one setting (Lossless, Quality, ScreensPerSecond with 0 for the animation's own,
// Width and Height; Bytes is not set).
using FitEncoder = std::function<std::vector<uint8_t>(const AnimationFileAttempt& setting)>;

// The file of the best setting on the ladder that is at most `limit` bytes: the first rate and size
// where any quality fits, and there the highest quality that fits (SizeQualityCurve). A rate or
// size that the sizes made so far say cannot fit even at the lowest quality is passed over without
// a try; when the one after it fits with room to spare, it is tried after all. Each rate and size
// is tried only until a file fits, and the quality searched at the one kept. The last rate and
// size are always tried, so that a failure names the smallest file of all. Each encoding is told
// to `tried` as it is made. Fails with ECannotFit, naming the smallest file made, when none fits.
AnimationFileFit SearchFit(const FitLadder& ladder, uint64_t limit, const FitEncoder& encode,
                           const std::function<void(const AnimationFileAttempt&)>& tried);

// The sizes, largest first, a search may shrink an animation of this size to: 3/4, 1/2, 3/8 and
// 1/4, while at least SmallestFitWidth pixels wide.
std::vector<std::pair<int, int>> SmallerFitSizes(int width, int height);
