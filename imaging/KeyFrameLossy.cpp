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

size_t CheapestLossyTrial(const std::vector<TLossyTrial>& trials, double errorWeight)
{
    size_t cheapest = 0;
    double lowest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < trials.size(); ++i) {
        // In logarithms, so that neither the sizes nor the errors overflow the product.
        const double cost = std::log(static_cast<double>(std::max<int64_t>(trials[i].Bytes, 1))) +
                            errorWeight * std::log(std::max(trials[i].SquaredError, 1.0));
        if (cost < lowest) {
            lowest = cost;
            cheapest = i;
        }
    }
    return cheapest;
}

void CompressKeyFrameLossy(std::vector<uint8_t>& indices, const std::vector<TPaletteEntry>& palette, int width,
                           int height, const uint8_t* picture, const TQualityTolerance& tolerance)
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
    for (int strength = tolerance.Lossy + 1; strength <= tolerance.StrongestKeyFrameLossy; ++strength) {
        trials.push_back(trialOf(Substituted(indices, colors, bits, width, height, strength)));
    }
    const size_t cheapest = CheapestLossyTrial(trials, tolerance.KeyFrameErrorWeight);
    if (cheapest > 0) {
        // Coded again rather than kept: a large frame's trials would each hold a copy.
        indices = Substituted(indices, colors, bits, width, height, tolerance.Lossy + static_cast<int>(cheapest));
    }
}
