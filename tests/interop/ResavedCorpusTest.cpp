// Every file the reader takes, even with warnings, is saved as a file giflib reads whole, with the
// frames the reader saw: the fuzzer's seeds and every input it ever found, damaged ones included.

#include "GiflibResaveCheck.h"

#include "gif/GIFImage.h"
#include "tests/fuzz/FuzzOneInput.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    for (const char* folder : {"fuzz-regressions", "../fuzz/seeds"}) {
        for (const auto& entry : std::filesystem::directory_iterator(TestDataPath(folder))) {
            if (entry.path().extension() != ".md") {
                files.push_back(std::string(folder) + "/" + entry.path().filename().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ResavedCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(ResavedCorpus, GiflibReadsTheSavedFile)
{
    const std::vector<uint8_t> bytes = FileBytes(TestDataPath(GetParam()));
    ASSERT_FALSE(bytes.empty());
    // Some inputs declare frames of many megapixels; they are refused here as the fuzzer refuses
    // them, which keeps the run short under the sanitizers.
    TGIFImage image;
    bool loaded = false;
    {
        const ScopedMemoryBudget budget(kSmallFramesBudget);
        loaded = LoadFuzzInput(image, bytes.data(), bytes.size());
    }
    if (!loaded) {
        return;  // not a file the reader takes
    }
    EXPECT_EQ(GiflibResaveProblem(image), "");
}

INSTANTIATE_TEST_SUITE_P(Files, ResavedCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param.substr(info.param.rfind("../", 0) == 0 ? 3 : 0)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
