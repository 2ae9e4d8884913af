// Replays the bitmap fuzzer's seeds and every input that ever failed through the same step the
// fuzzer runs, under the sanitizers of the test build.

#include "tests/fuzz/FuzzBitmapOnce.h"
#include "tests/support/FuzzInputs.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class BitmapFuzzRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(BitmapFuzzRegression, ReadsWithoutHarm)
{
    const std::vector<uint8_t> bytes = TestDataBytes(GetParam());
    ASSERT_FALSE(bytes.empty());
    FuzzBitmapOnce(bytes.data(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Files, BitmapFuzzRegression,
                         ::testing::ValuesIn(FuzzInputsIn({"bitmap-fuzz-regressions", "../fuzz/bitmap-seeds"})),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             const std::filesystem::path path(info.param);
                             const bool seed = path.parent_path().filename() == "bitmap-seeds";
                             return FuzzInputTestName((seed ? "seed_" : "finding_") + path.filename().string());
                         });

}  // namespace
