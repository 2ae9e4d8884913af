// The optimiser as the user runs it: the result is taken only when it is smaller, and the user is
// told which way it went.

#include "imaging/OptimizeIfSmaller.h"
#include "platform/Stream.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/imaging/PlayedScreens.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace optfix;

// Sizes are measured as a full save into memory, which is what SizeBefore is compared with below.
std::vector<uint8_t> StreamBytes(TGIFImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(stream);
    const uint8_t* bytes = stream.Memory();
    return std::vector<uint8_t>(bytes, bytes + stream.Size());
}

// Three full frames of which the last two repeat the first: merging and cropping leave little of them.
std::unique_ptr<TGIFImage> RepeatedFrames()
{
    // Each 8-pixel row is "01231230", repeated for all 4 rows. The three frames are identical,
    // with disposal 1 and delay 10.
    const std::string pixels = Repeat("0123" "1230", 4);
    return Document(8, 4, {Black, Red, Green, Blue},
                    {Frame(0, 0, 8, 4, pixels, 1, -1, 10), Frame(0, 0, 8, 4, pixels, 1, -1, 10),
                     Frame(0, 0, 8, 4, pixels, 1, -1, 10)});
}

struct SizeCase {
    std::string Name;
    std::function<std::unique_ptr<TGIFImage>()> Make;
    bool ColorTables;
    TOptimizeFlags Passes;
    bool Reduced;
};

// GoogleTest finds this through argument-dependent lookup and prints a case by its name instead of
// its raw members.
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class OptimizeIfSmallerSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OptimizeIfSmallerSizes, TakesTheResultOnlyWhenItIsSmaller)
{
    const SizeCase& c = GetParam();
    std::unique_ptr<TGIFImage> doc = c.Make();
    // Bytes and played screens are captured first, so either outcome can be checked against the
    // original.
    const std::vector<uint8_t> before = StreamBytes(*doc);
    const std::vector<played::Screen> screens = played::Timeline(*doc);

    const TOptimizeResult result = OptimizeIfSmaller(*doc, c.ColorTables, c.Passes);

    EXPECT_EQ(result.SizeBefore, static_cast<int64_t>(before.size()));
    ASSERT_EQ(result.Reduced(), c.Reduced) << result.SizeBefore << " -> " << result.SizeOptimized;
    const std::vector<uint8_t> after = StreamBytes(*doc);
    // When the result is not taken, the document must stay byte for byte as first saved, even
    // though SizeOptimized may equal or exceed SizeBefore.
    if (c.Reduced) {
        EXPECT_EQ(static_cast<int64_t>(after.size()), result.SizeOptimized);
        EXPECT_LT(after.size(), before.size());
    } else {
        EXPECT_GE(result.SizeOptimized, result.SizeBefore);
        EXPECT_EQ(after, before) << "the animation stays as it was";
    }
    // An empty string means every played screen matches, whether or not the result was taken.
    EXPECT_EQ(played::CompareTimelines(screens, played::Timeline(*doc), doc->Width()), "");
}

// The noise cases run both the full passes and sorting alone without colour tables, and the result
// may be taken in neither.
INSTANTIATE_TEST_SUITE_P(
    Table, OptimizeIfSmallerSizes,
    ::testing::Values(
        SizeCase{"RepeatedFramesShrink", RepeatedFrames, true, ofSortTables | ofMergeUnchanged | ofCropTransparent, true},
        SizeCase{"NoiseCannotShrinkAndStays", NoiseThatOptimizingCannotShrink, true,
                 ofSortTables | ofMergeUnchanged | ofCropTransparent, false},
        SizeCase{"NothingToGainStays", NoiseThatOptimizingCannotShrink, false, ofSortTables, false}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.Name; });

TEST(OptimizeIfSmaller, ReportSaysWhichWayItWent)
{
    // Equal and larger results read the same way, quoting the size before.
    EXPECT_EQ(OptimizeReport(TOptimizeResult{84512, 31067}), "Animation size was reduced from 84512 bytes to 31067 bytes");
    EXPECT_EQ(OptimizeReport(TOptimizeResult{2000, 2000}), "Animation size could not be reduced: it stays at 2000 bytes");
    EXPECT_EQ(OptimizeReport(TOptimizeResult{2000, 2400}), "Animation size could not be reduced: it stays at 2000 bytes");
}

}  // namespace
