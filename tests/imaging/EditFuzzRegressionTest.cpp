// Replays every input that broke the edit operations (and the GIF reader's findings, which stand
// next to paths the operations take) through the same step the edit fuzzer runs, under the
// sanitizers of the test build.

#include "tests/fuzz/FuzzEditOnce.h"
#include "tests/support/FuzzInputs.h"

#include <gtest/gtest.h>

namespace {

class EditFuzzRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(EditFuzzRegression, EditsWithoutHarm)
{
    const std::vector<uint8_t> bytes = TestDataBytes(GetParam());
    ASSERT_FALSE(bytes.empty());
    FuzzEditOnce(bytes.data(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Files, EditFuzzRegression,
                         ::testing::ValuesIn(FuzzInputsIn({"edit-fuzz-regressions", "fuzz-regressions"})),
                         [](const ::testing::TestParamInfo<std::string>& info) { return FuzzInputTestName(info.param); });

}  // namespace
