#include "imaging/KeyFrameLossy.h"

#include "gif/TGIFColorMap.h"
#include "gif/TLossyLZWEncoder.h"
#include "imaging/CodedSize.h"
#include "imaging/QualityTolerance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The most entries a GIF colour table has, and the bits of its widest code.
constexpr int FullTable = 256;
constexpr int WidestTableBits = 8;
// The strengths tried above the quality's own: this many, evenly up to the strongest (70: 8, 10
// and 12 levels). Each costs a lossy coding of the frame; with every level from 7 to 12 the bench's
// clips chose alike (the board game the same strength, the cartoon 7 instead of 8 levels).
constexpr int StrongerTrials = 3;

// Bits of the table the frame is written with: the optimiser adds an entry for a transparent
// colour to the palette.
int TableBitsFor(size_t colors)
{
    int bits = 1;
    while (bits < WidestTableBits && (size_t{1} << bits) < colors + 1) {
        ++bits;
    }
    return bits;
}

double SquaredError(const std::vector<uint8_t>& indices, const std::vector<TPaletteEntry>& palette, const uint8_t* picture)
{
    double sum = 0.0;
    for (size_t i = 0; i < indices.size(); ++i, picture += 3) {
        const TPaletteEntry& shown = palette[indices[i]];
        sum += TQualityTolerance::SquaredDistance(picture[0] - shown.peRed, picture[1] - shown.peGreen, picture[2] - shown.peBlue);
    }
    return sum;
}

// What a decoder shows of the indices coded at `tolerance` (levels).
std::vector<uint8_t> Substituted(const std::vector<uint8_t>& indices, const std::vector<TGIFColor>& colors, int bits,
                                 int width, int height, int tolerance)
{
    TLossyLZWEncoder encoder(colors.data(), static_cast<int>(colors.size()), tolerance, -1);
    // Only the choice of strings matters: the writer codes the substituted pixels afresh.
    encoder.CountImageBytes(bits, width, height, false, indices.data(), static_cast<int>(colors.size()),
                            std::numeric_limits<int64_t>::max());
    return encoder.DecodedPixels();
}

}  // namespace

double KeyFrameShare(double changingShare, size_t pictures)
{
    const double later = pictures > 1 ? static_cast<double>(pictures - 1) : 0.0;
    return 1.0 / (1.0 + later * std::clamp(changingShare, 0.0, 1.0));
}

size_t CheapestLossyTrial(const std::vector<TLossyTrial>& trials, double errorWeight, double keyShare)
{
    size_t cheapest = 0;
    double lowest = std::numeric_limits<double>::infinity();
    const double share = std::clamp(keyShare, 0.0, 1.0);
    const double first = static_cast<double>(std::max<int64_t>(trials.empty() ? 1 : trials.front().Bytes, 1));
    for (size_t i = 0; i < trials.size(); ++i) {
        // The scene's bytes, as a part of the first trial's.
        const double sceneBytes = 1.0 - share + share * static_cast<double>(std::max<int64_t>(trials[i].Bytes, 1)) / first;
        // In logarithms, so that the errors of a large frame do not overflow the product.
        const double cost = std::log(sceneBytes) +
                            errorWeight * std::log(std::max(trials[i].SquaredError, 1.0));
        if (cost < lowest) {
            lowest = cost;
            cheapest = i;
        }
    }
    return cheapest;
}

void CompressKeyFrameLossy(std::vector<uint8_t>& indices, const std::vector<TPaletteEntry>& palette, int width,
                           int height, const uint8_t* picture, const TQualityTolerance& tolerance, double keyShare)
{
    if (tolerance.KeyFrameErrorWeight <= 0.0 || tolerance.Lossy == 0 || palette.size() > FullTable) {
        return;
    }
    std::vector<TGIFColor> colors;
    colors.reserve(palette.size());
    for (const TPaletteEntry& entry : palette) {
        colors.push_back(TGIFColor{entry.peRed, entry.peGreen, entry.peBlue});
    }
    const int bits = TableBitsFor(palette.size());
    const auto trialOf = [&](const std::vector<uint8_t>& shown) {
        return TLossyTrial{CodedSize(shown, width, height, bits), SquaredError(shown, palette, picture)};
    };
    // The first trial is what the lossy pass makes of the frame: the quality's own substitution
    // where it codes smaller than the exact indices (CompressLossy).
    const TLossyTrial exact = trialOf(indices);
    const TLossyTrial own = trialOf(Substituted(indices, colors, bits, width, height, tolerance.Lossy));
    std::vector<TLossyTrial> trials{own.Bytes < exact.Bytes ? own : exact};
    // Only the cheapest so far is kept: a large frame's trials would each hold a copy.
    std::vector<uint8_t> cheapest;
    const int step = std::max((tolerance.StrongestKeyFrameLossy - tolerance.Lossy + StrongerTrials - 1) / StrongerTrials, 1);
    for (int strength = tolerance.Lossy + step; strength <= tolerance.StrongestKeyFrameLossy; strength += step) {
        std::vector<uint8_t> substituted = Substituted(indices, colors, bits, width, height, strength);
        trials.push_back(trialOf(substituted));
        if (CheapestLossyTrial(trials, tolerance.KeyFrameErrorWeight, keyShare) == trials.size() - 1) {
            cheapest = std::move(substituted);
        }
    }
    if (!cheapest.empty()) {
        indices = std::move(cheapest);
    }
}
