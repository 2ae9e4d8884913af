// Replays every input that ever failed (or stands next to a path that could) through the same
// step the fuzzer runs, under the sanitizers of the test build.

#include "tests/fuzz/FuzzOneInput.h"
#include "tests/support/FuzzInputs.h"

#include <gtest/gtest.h>

namespace {

class FuzzRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzRegression, LoadsAndResavesWithoutHarm)
{
    const std::vector<uint8_t> bytes = TestDataBytes(GetParam());
    ASSERT_FALSE(bytes.empty());
    FuzzGifOnce(bytes.data(), bytes.size());
}

// Named after the file alone, as the folder is the same for all.
INSTANTIATE_TEST_SUITE_P(Files, FuzzRegression, ::testing::ValuesIn(FuzzInputsIn({"fuzz-regressions"})),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return FuzzInputTestName(std::filesystem::path(info.param).filename().string());
                         });

}  // namespace
