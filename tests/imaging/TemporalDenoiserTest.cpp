#include "imaging/TTemporalDenoiser.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr int Pictures = 5;
constexpr int TwelveLevelsSquared = 12 * 12;

struct DenoiseCase {
    const char* name;
    // One grey pixel per picture.
    std::array<uint8_t, Pictures> greys;
    int squaredTolerance;
    std::array<uint8_t, Pictures> expected;
};

class TemporalDenoiser : public ::testing::TestWithParam<DenoiseCase> {};

}  // namespace

TEST_P(TemporalDenoiser, AveragesAPixelWithTheNearbyPicturesWhereItLooksTheSame)
{
    const DenoiseCase& c = GetParam();
    std::vector<std::array<uint8_t, 3>> pixels;
    for (const uint8_t grey : c.greys) {
        pixels.push_back({grey, grey, grey});
    }
    std::vector<const uint8_t*> pictures;
    for (const auto& pixel : pixels) {
        pictures.push_back(pixel.data());
    }
    const TTemporalDenoiser denoiser(pictures, 1, c.squaredTolerance);
    for (size_t k = 0; k < Pictures; ++k) {
        std::array<uint8_t, 3> out{};
        denoiser.Denoise(k, 0, 1, out.data());
        for (const uint8_t channel : out) {
            EXPECT_EQ(channel, c.expected[k]) << "picture " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemporalDenoiser,
    ::testing::Values(
        // Noise around 100, all within the tolerance: each picture becomes the mean of those up to
        // two before and after it (the first and last see three pictures only).
        DenoiseCase{"noise_is_averaged", {100, 103, 97, 102, 98}, TwelveLevelsSquared, {100, 101, 100, 100, 99}},
        // An edge passing by: the two sides are never mixed, however close in time.
        DenoiseCase{"an_edge_stays_sharp", {100, 100, 200, 200, 200}, TwelveLevelsSquared, {100, 100, 200, 200, 200}},
        // Four levels on each channel: 48 levels squared apart. Within the tolerance that is noise;
        // one below it, motion.
        DenoiseCase{"at_the_tolerance_is_noise", {100, 104, 100, 104, 100}, 48, {101, 102, 102, 102, 101}},
        DenoiseCase{"beyond_the_tolerance_is_motion", {100, 104, 100, 104, 100}, 47, {100, 104, 100, 104, 100}},
        DenoiseCase{"no_tolerance_leaves_everything", {100, 101, 102, 101, 100}, 0, {100, 101, 102, 101, 100}}),
    [](const ::testing::TestParamInfo<DenoiseCase>& info) { return std::string(info.param.name); });
