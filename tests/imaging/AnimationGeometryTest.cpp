// Rotation, flips and crops keep every screen, pixel for pixel: checked against the composed
// screens of the input turned in the test, and against gifsicle's lossless transformations.

#include "EditFixtures.h"

#include "gif/GIFException.h"
#include "imaging/AnimationOperations.h"
#include "tests/platform/VideoTestTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace editfix;

// Where the pixel (x, y) of a screen of the input lands, and the size of the new screen.
struct Mapping {
    // Size gives the new screen's size from the input's width and height.
    std::function<ScreenSize(int width, int height)> Size;
    std::function<TPoint(int x, int y, int width, int height)> Place;  // outside the new screen: dropped
};

// For each input screen, builds a screen of the mapped size that keeps the input screen's time,
// and copies every input pixel to where Place puts it. The list then goes through Joined, the same
// step the order tests expect of duplicate removal.
std::vector<played::Screen> Mapped(const std::vector<played::Screen>& screens, int width, int height,
                                   const Mapping& mapping)
{
    const ScreenSize size = mapping.Size(width, height);
    std::vector<played::Screen> result;
    for (const played::Screen& screen : screens) {
        played::Screen moved{std::vector<uint32_t>(static_cast<size_t>(size.Width * size.Height)), screen.Hundredths};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const TPoint to = mapping.Place(x, y, width, height);
                // Only Cut yields places outside the new screen, for pixels left of, above, right
                // of or below the crop area.
                if (to.X >= 0 && to.Y >= 0 && to.X < size.Width && to.Y < size.Height) {
                    moved.Pixels[static_cast<size_t>(to.Y * size.Width + to.X)] =
                        screen.Pixels[static_cast<size_t>(y * width + x)];
                }
            }
        }
        result.push_back(std::move(moved));
    }
    return Joined(result);
}

// Clockwise turn: on a 3 × 2 input, (0, 0) goes to (1, 0), the top-right pixel of the 2 × 3
// result.
const Mapping Turn90{[](int w, int h) { return ScreenSize{h, w}; },
                     [](int x, int y, int, int h) { return TPoint{h - 1 - y, x}; }};
const Mapping Turn180{[](int w, int h) { return ScreenSize{w, h}; },
                      [](int x, int y, int w, int h) { return TPoint{w - 1 - x, h - 1 - y}; }};
// Counter-clockwise turn: on a 3 × 2 input, (0, 0) goes to (0, 2), the bottom-left pixel of the 2
// × 3 result.
const Mapping Turn270{[](int w, int h) { return ScreenSize{h, w}; },
                      [](int x, int y, int w, int) { return TPoint{y, w - 1 - x}; }};
const Mapping Mirror{[](int w, int h) { return ScreenSize{w, h}; },
                     [](int x, int y, int w, int) { return TPoint{w - 1 - x, y}; }};
const Mapping UpsideDown{[](int w, int h) { return ScreenSize{w, h}; },
                         [](int x, int y, int, int h) { return TPoint{x, h - 1 - y}; }};
// Left 1, top 1, 3 wide and 2 high, as gifsicle's "1,1+3x2" below. Cut shifts every pixel by the
// area's left and top edges.
const TRect CropArea = Bounds(1, 1, 3, 2);
const Mapping Cut{[](int, int) { return ScreenSize{CropArea.Width(), CropArea.Height()}; },
                  [](int x, int y, int, int) { return TPoint{x - CropArea.Left, y - CropArea.Top}; }};

// Each case pairs the operation under test with the pixel mapping it must match and gifsicle's
// options for the same change.
struct Transformation {
    std::string Name;
    std::function<Animation(const Animation&)> Apply;
    Mapping Expected;
    std::vector<std::string> Gifsicle;  // the same with gifsicle
};

// Lets gtest show a case by its name instead of its bytes.
void PrintTo(const Transformation& c, std::ostream* out)
{
    *out << c.Name;
}

const std::vector<Transformation>& Transformations()
{
    // Built once and shared by every instantiation; ValuesIn reads it through the reference.
    static const std::vector<Transformation> all = {
        {"Rotate90", [](const Animation& a) { return RotateAnimation(a, 90); }, Turn90, {"--rotate-90"}},
        {"Rotate180", [](const Animation& a) { return RotateAnimation(a, 180); }, Turn180, {"--rotate-180"}},
        {"Rotate270", [](const Animation& a) { return RotateAnimation(a, 270); }, Turn270, {"--rotate-270"}},
        {"FlipHorizontal", [](const Animation& a) { return FlipAnimation(a, FlipDirection::Horizontal); }, Mirror,
         {"--flip-horizontal"}},
        {"FlipVertical", [](const Animation& a) { return FlipAnimation(a, FlipDirection::Vertical); }, UpsideDown,
         {"--flip-vertical"}},
        {"Crop", [](const Animation& a) { return CropAnimation(a, CropArea); }, Cut, {"--crop", "1,1+3x2"}},
    };
    return all;
}

using Case = std::tuple<Fixture, Transformation>;

// Test names join the fixture's name and the transformation's, such as "<fixture>_Rotate90".
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::get<0>(info.param).Name + "_" + std::get<1>(info.param).Name;
}

class GeometryOperations : public ::testing::TestWithParam<Case> {};

// The result's size must equal the mapping's size. Its timeline must match the input's played
// timeline moved pixel by pixel; an empty string from CompareTimelines means the two agree.
TEST_P(GeometryOperations, ShowTheInputsScreensTransformed)
{
    const auto& [fixture, transformation] = GetParam();
    std::unique_ptr<TGIFImage> document = fixture.Make();
    const Animation result = transformation.Apply(Animation::FromDocument(*document));

    const ScreenSize size = transformation.Expected.Size(document->Width(), document->Height());
    EXPECT_EQ(ScreenSize({result.Width, result.Height}), size);
    EXPECT_EQ(played::CompareTimelines(
                  Mapped(played::Timeline(*document), document->Width(), document->Height(), transformation.Expected),
                  TimelineOf(result), size.Width),
              "");
}

TEST_P(GeometryOperations, ShowWhatGifsicleShows)
{
    // Skips rather than fails where gifsicle cannot be run, so the suite still passes on machines
    // without it.
    if (!ProgramAvailable("gifsicle")) {
        GTEST_SKIP() << "gifsicle is not installed";
    }
    const auto& [fixture, transformation] = GetParam();
    TempDir dir;
    std::unique_ptr<TGIFImage> document = fixture.Make();
    document->SaveToFile(dir.File("in.gif"));
    std::vector<std::string> command = {"gifsicle"};
    // The command is gifsicle, the transformation's options, the saved input, then "-o" and the
    // output file.
    command.insert(command.end(), transformation.Gifsicle.begin(), transformation.Gifsicle.end());
    command.insert(command.end(), {dir.File("in.gif"), "-o", dir.File("peer.gif")});
    // ASSERT stops the test here if gifsicle fails, before it loads a file that may not exist.
    ASSERT_EQ(RunProgram(command), 0);
    TGIFImage peer;
    peer.LoadFromFile(dir.File("peer.gif"));

    const Animation result = transformation.Apply(Animation::FromDocument(*document));

    // Widths come from the result, because gifsicle's output is expected to have the same screen.
    EXPECT_EQ(played::CompareTimelines(played::Timeline(peer), TimelineOf(result), result.Width), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GeometryOperations,
                         ::testing::Combine(::testing::ValuesIn(DependentFixtures()),
                                            ::testing::ValuesIn(Transformations())),
                         CaseName);

TEST(TransformedAnimation, FramesCroppedAwayKeepTheirTimeAndDrawNothing)
{
    // The second frame lies right of the crop, the third gives back an area the crop cuts away:
    // neither may touch what the crop keeps.
    std::unique_ptr<TGIFImage> document =
        Document(6, 2, {Black, White, Red},
                 {Frame(0, 0, 6, 2, "000000000000", 1, -1, 10), Frame(4, 0, 2, 2, "1111", 1, -1, 20),
                  Frame(3, 0, 3, 1, "222", 2, -1, 30), Frame(2, 1, 1, 1, "1", 1, -1, 40)});
    const Animation cropped = CropAnimation(Animation::FromDocument(*document), Bounds(0, 0, 3, 2));

    // All four frames stay, so the cropped-away frames still hold their 20 and 30 hundredths.
    ASSERT_EQ(cropped.Frames.size(), 4u);
    // A frame wholly outside the crop shrinks to a single pixel at the origin rather than
    // vanishing.
    EXPECT_EQ(cropped.Frames[1]->Rect(), Bounds(0, 0, 1, 1));
    // The expected screens are the input's with columns 3 to 5 dropped: identity places on a 3 × 2
    // screen.
    EXPECT_EQ(played::CompareTimelines(Mapped(played::Timeline(*document), 6, 2,
                                              Mapping{[](int, int) { return ScreenSize{3, 2}; },
                                                      [](int x, int y, int, int) { return TPoint{x, y}; }}),
                                       TimelineOf(cropped), 3),
              "");
}

TEST(TransformedAnimation, RefuseWhatTheyCannotDo)
{
    const Animation animation = Animation::FromDocument(*DeltaFrames());
    // The crop area starts at column 6, and 45 is not one of the turns the other cases use; both
    // must throw GIFException.
    EXPECT_THROW(CropAnimation(animation, Bounds(6, 0, 2, 2)), GIFException);
    EXPECT_THROW(RotateAnimation(animation, 45), GIFException);
}

// Expected is the area, in screen pixels, that AutoCropAnimation must keep.
struct ChangingAreaCase {
    std::string Name;
    std::unique_ptr<TGIFImage> (*Make)();
    TRect Expected;
};

void PrintTo(const ChangingAreaCase& c, std::ostream* out)
{
    *out << c.Name;
}

// With a transparent index of 0 the first frame shows nothing. The dots at (1, 1) and (3, 2) give
// columns 1 to 3 and rows 1 to 2.
std::unique_ptr<TGIFImage> MovingDotOnNothing()
{
    // Transparent margins all round; the dot moves within columns 1..3 and rows 1..2.
    return Document(6, 5, {Black, White},
                    {Frame(0, 0, 6, 5, Repeat("000000", 5), 2, 0, 10), Frame(1, 1, 1, 1, "1", 2, 0, 10),
                     Frame(3, 2, 1, 1, "1", 2, 0, 10)});
}

// Only the two-pixel dot at (2, 3) differs from the background, so the area is 2 × 1.
std::unique_ptr<TGIFImage> MovingDotOnBackgroundColour()
{
    // The first frame paints the screen in the background colour (index 0), which counts as
    // background too.
    return Document(6, 5, {Black, White},
                    {Frame(0, 0, 6, 5, Repeat("000000", 5), 1, -1, 10), Frame(2, 3, 2, 1, "11", 1, -1, 10)});
}

// Dots at (2, 1) and (4, 3) give columns 2 to 4 and rows 1 to 3: 3 × 3.
std::unique_ptr<TGIFImage> MovingDotInsideAUniformBorder()
{
    // The first frame paints the screen white, not the background colour: a white border is
    // trimmed as a uniform one, as picture editors' trim does.
    return Document(6, 5, {Black, White, Red},
                    {Frame(0, 0, 6, 5, Repeat("111111", 5), 1, -1, 10), Frame(2, 1, 1, 1, "2", 1, -1, 10),
                     Frame(4, 3, 1, 1, "2", 1, -1, 10)});
}

// The top-left corner is white. The kept area runs from the dot's column 2 to the red column 5,
// and from row 0 to row 3, the last row above the black one: 4 × 4.
std::unique_ptr<TGIFImage> DotOverABorderOfTwoColours()
{
    // Only the corner's colour counts as the border: the black row at the bottom is background,
    // the red column on the right is content.
    return Document(6, 5, {Black, White, Red},
                    {Frame(0, 0, 6, 5, "111112" "111112" "111112" "111112" "000000", 1, -1, 10),
                     Frame(2, 1, 1, 1, "2", 1, -1, 10)});
}

class AutoCrop : public ::testing::TestWithParam<ChangingAreaCase> {};

// Checks the area found and the cropped size. It then checks the cropped timeline against the
// input's screens shifted by the area's left and top.
TEST_P(AutoCrop, CropsToTheAreaThatEverShowsSomething)
{
    std::unique_ptr<TGIFImage> document = GetParam().Make();
    const Animation animation = Animation::FromDocument(*document);

    EXPECT_EQ(ChangingArea(animation), GetParam().Expected);
    const Animation cropped = AutoCropAnimation(animation);
    const TRect area = GetParam().Expected;
    EXPECT_EQ(ScreenSize({cropped.Width, cropped.Height}), ScreenSize({area.Width(), area.Height()}));
    EXPECT_EQ(played::CompareTimelines(
                  Mapped(played::Timeline(*document), document->Width(), document->Height(),
                         Mapping{[area](int, int) { return ScreenSize{area.Width(), area.Height()}; },
                                 [area](int x, int y, int, int) { return TPoint{x - area.Left, y - area.Top}; }}),
                  TimelineOf(cropped), area.Width()),
              "");
}

// Each case is named after its animation.
INSTANTIATE_TEST_SUITE_P(Animations, AutoCrop,
                         ::testing::Values(ChangingAreaCase{"MovingDotOnNothing", &MovingDotOnNothing,
                                                            Bounds(1, 1, 3, 2)},
                                           ChangingAreaCase{"MovingDotOnBackgroundColour", &MovingDotOnBackgroundColour,
                                                            Bounds(2, 3, 2, 1)},
                                           ChangingAreaCase{"MovingDotInsideAUniformBorder",
                                                            &MovingDotInsideAUniformBorder, Bounds(2, 1, 3, 3)},
                                           ChangingAreaCase{"DotOverABorderOfTwoColours", &DotOverABorderOfTwoColours,
                                                            Bounds(2, 0, 4, 4)}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
