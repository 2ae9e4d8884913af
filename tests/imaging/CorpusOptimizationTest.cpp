// The benchmark corpus optimised plays as before. The corpus is large and made by
// bench/make-corpus.sh, so this runs only when FLIPVANE_BENCH_CORPUS names its folder:
//   FLIPVANE_BENCH_CORPUS=$PWD/bench/corpus build-tests/imaging_tests --gtest_filter='CorpusOptimization*'

#include "imaging/OptimizeFlags.h"
#include "platform/Stream.h"
#include "tests/imaging/PlayedScreens.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lists the names ending in ".gif", sorted so the files are checked in the same order on every
// run; a folder that cannot be opened gives an empty list and the test is skipped.
std::vector<std::string> CorpusGifs(const std::string& folder)
{
    std::vector<std::string> paths;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gif") == 0) {
                paths.push_back(folder + "/" + name);
            }
        }
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Round trip through memory: the stream is moved back to its start, because loading reads from the
// current position.
std::unique_ptr<TGIFImage> SavedAndLoaded(TGIFImage& doc)
{
    TMemoryStream stream;
    doc.SaveToStream(stream);
    stream.Seek(0, TSeekOrigin::soBeginning);
    auto copy = std::make_unique<TGIFImage>();
    copy->LoadFromStream(stream);
    return copy;
}

TEST(CorpusOptimization, EveryAnimationPlaysAsBefore)
{
    const char* folder = std::getenv("FLIPVANE_BENCH_CORPUS");
    if (folder == nullptr || CorpusGifs(folder).empty()) {
        GTEST_SKIP() << "FLIPVANE_BENCH_CORPUS does not name a folder of GIF files";
    }
    for (const std::string& path : CorpusGifs(folder)) {
        TGIFImage original;
        original.LoadFromFile(path);
        // The reference timeline comes from an untouched load of the same file.
        const std::vector<played::ScreenDigest> expected = played::TimelineDigest(original);
        // Each file is optimised twice: once with frame optimisation only and once with colour
        // tables merged first.
        for (const bool colorMap : {false, true}) {
            TGIFImage optimized;
            optimized.LoadFromFile(path);
            if (colorMap) {
                optimized.OptimizeColorTables();
            }
            optimized.OptimizeFrames(ofSortTables | ofMergeUnchanged | ofCropTransparent);
            std::unique_ptr<TGIFImage> reloaded = SavedAndLoaded(optimized);
            EXPECT_TRUE(played::TimelineDigest(optimized) == expected) << path << (colorMap ? " with colour map" : "");
            // The saved and reloaded copy must match as well, so changes that only live in memory
            // are not enough.
            EXPECT_TRUE(played::TimelineDigest(*reloaded) == expected) << path << (colorMap ? " with colour map" : "")
                                                                         << ", saved";
        }
    }
}

}  // namespace
