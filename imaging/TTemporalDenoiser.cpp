/*
 * Averages each pixel with the same pixel in up to Radius pictures on each side, taking only those
 * whose colour lies within the squared tolerance of its own.
 */
#include "imaging/TTemporalDenoiser.h"

#include "imaging/QualityTolerance.h"

#include <algorithm>
#include <utility>

TTemporalDenoiser::TTemporalDenoiser(std::vector<const uint8_t*> pictures, size_t pixels, int squaredTolerance)
    : pictures_(std::move(pictures)), pixels_(pixels), squaredTolerance_(squaredTolerance)
{
}

void TTemporalDenoiser::Denoise(size_t k, size_t first, size_t end, uint8_t* out) const
{
    const uint8_t* own = pictures_[k];
    // The window is clipped at both ends: with 5 pictures, k = 0 looks at 0..2 and k = 4 at 2..4.
    const size_t from = k >= static_cast<size_t>(Radius) ? k - Radius : 0;
    const size_t to = std::min(k + Radius, pictures_.size() - 1);
    end = std::min(end, pixels_);
    for (size_t i = first; i < end; ++i) {
        const uint8_t* p = own + 3 * i;
        int sum[3] = {p[0], p[1], p[2]};
        int count = 1;
        for (size_t t = from; t <= to; ++t) {
            if (t == k) {
                continue;
            }
            const uint8_t* q = pictures_[t] + 3 * i;
            if (TQualityTolerance::SquaredDistance(q[0] - p[0], q[1] - p[1], q[2] - p[2]) <= squaredTolerance_) {
                sum[0] += q[0];
                sum[1] += q[1];
                sum[2] += q[2];
                ++count;
            }
        }
        uint8_t* o = out + 3 * i;
        for (int c = 0; c < 3; ++c) {
            // The pixel itself always counts, so count ≥ 1. Rounds to nearest: sums 301 over 2
            // give (301 + 1) / 2 = 151.
            o[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
}
