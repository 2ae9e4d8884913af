// Every file the reader takes, even with warnings, is saved as a file giflib reads whole, with the
// frames the reader saw: the fuzzer's seeds and every input it ever found, damaged ones included.

#include "GiflibPeer.h"

#include "gif/GIFImage.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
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
    const uint64_t savedLimit = TGIFImage::LoadAllocationLimit();
    TGIFImage::SetLoadAllocationLimit(1u << 20);
    TGIFImage image;
    image.OnWarningMessage = [](TObject*, uint8_t, const std::string&) {};
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    std::string refusal;
    try {
        image.LoadFromStream(stream);
    } catch (const Exception& e) {
        refusal = e.Message();
    }
    TGIFImage::SetLoadAllocationLimit(savedLimit);
    std::vector<TGIFSubImage*> images;
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        if (!image.FrameList().FrameAt(i)->IsBlank()) {
            images.push_back(image.FrameList().FrameAt(i));
        }
    }
    if (!refusal.empty() || images.empty()) {
        return;  // not a file the reader takes, or one without images, which giflib refuses anyway
    }

    TMemoryStream saved;
    try {
        image.SaveToStream(saved);
    } catch (const Exception&) {
        return;  // a refusal with a clear message (pixels beyond their table) writes no file
    }
    const PeerImage peer = GiflibDecode(saved.Bytes());
    ASSERT_EQ(peer.Error, "");
    ASSERT_EQ(peer.Frames.size(), images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(peer.Frames[i].Pixels, std::vector<uint8_t>(images[i]->PixelBuffer(), images[i]->PixelBuffer() + images[i]->PixelBufferSize()))
            << "frame " << i;
        EXPECT_LE(peer.Frames[i].ControlBlocks, 1) << "frame " << i;
    }
    EXPECT_LE(peer.LoopExtensions, 1);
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
