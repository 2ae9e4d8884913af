// Replays every input that broke the edit operations (and the GIF reader's findings, which stand
// next to paths the operations take) through the same step the edit fuzzer runs, under the
// sanitizers of the test build.

#include "tests/fuzz/FuzzEditOnce.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Paths relative to the test data folder.
std::vector<std::string> Inputs()
{
    const std::filesystem::path data = TestDataPath("");
    std::vector<std::string> files;
    for (const char* folder : {"edit-fuzz-regressions", "fuzz-regressions"}) {
        for (const auto& entry : std::filesystem::directory_iterator(data / folder)) {
            if (entry.path().extension() != ".md") {
                files.push_back(std::filesystem::relative(entry.path(), data).generic_string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class EditFuzzRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(EditFuzzRegression, EditsWithoutHarm)
{
    std::ifstream in(TestDataPath(GetParam()), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    FuzzEditOnce(bytes.data(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Files, EditFuzzRegression, ::testing::ValuesIn(Inputs()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
