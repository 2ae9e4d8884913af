// Replays the bitmap fuzzer's seeds and every input that ever failed through the same step the
// fuzzer runs, under the sanitizers of the test build.

#include "tests/fuzz/FuzzBitmapOnce.h"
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
    for (const std::filesystem::path& folder : {data / "bitmap-fuzz-regressions", data / ".." / "fuzz" / "bitmap-seeds"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".md") {
                files.push_back(std::filesystem::relative(entry.path(), data).generic_string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class BitmapFuzzRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(BitmapFuzzRegression, ReadsWithoutHarm)
{
    std::ifstream in(TestDataPath(GetParam()), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    FuzzBitmapOnce(bytes.data(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Files, BitmapFuzzRegression, ::testing::ValuesIn(Inputs()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             const std::filesystem::path path(info.param);
                             const bool seed = path.parent_path().filename() == "bitmap-seeds";
                             std::string name = (seed ? "seed_" : "finding_") + path.filename().string();
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

}  // namespace
