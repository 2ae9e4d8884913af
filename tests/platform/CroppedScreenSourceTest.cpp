// A region drawn on a picture a source already gave: its part of that picture first, then of each
// new picture in which the part changed.

#include "platform/CroppedScreenSource.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

constexpr int kWidth = 6;
constexpr int kHeight = 4;

// A picture with its own value in every pixel, and a mark at one place.
TScreenPicture Picture(int markX, int markY)
{
    TScreenPicture picture;
    picture.Width = kWidth;
    picture.Height = kHeight;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool mark = x == markX && y == markY;
            picture.Rgb.push_back(uint8_t(mark ? 0xFF : x * 10 + y));
            picture.Rgb.push_back(uint8_t(mark ? 0x00 : y * 20));
            picture.Rgb.push_back(uint8_t(mark ? 0xFF : x + 100));
        }
    }
    return picture;
}

// Gives the pictures it is handed, one a Grab, then "nothing changed".
class ScriptedSource : public TScreenSource {
public:
    std::deque<TScreenPicture> Coming;
    int Width() const override { return kWidth; }
    int Height() const override { return kHeight; }
    bool Grab(TScreenPicture& picture) override
    {
        if (Coming.empty()) {
            return false;
        }
        picture = Coming.front();
        Coming.pop_front();
        return true;
    }
};

void ExpectPartOf(const TScreenPicture& part, const TScreenPicture& whole, int left, int top)
{
    for (int y = 0; y < part.Height; ++y) {
        for (int x = 0; x < part.Width; ++x) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(part.Rgb[(size_t(y) * part.Width + x) * 3 + c],
                          whole.Rgb[(size_t(y + top) * whole.Width + x + left) * 3 + c])
                    << x << "," << y;
            }
        }
    }
}

TEST(CroppedScreenSource, GivesThePartOfTheFirstPictureThenOnlyItsChanges)
{
    auto scripted = std::make_unique<ScriptedSource>();
    ScriptedSource& source = *scripted;
    const TScreenPicture first = Picture(-1, -1);
    auto cropped = CropScreenSource(std::move(scripted), first, 2, 1, 3, 2);
    EXPECT_EQ(cropped->Width(), 3);
    EXPECT_EQ(cropped->Height(), 2);

    TScreenPicture part;
    ASSERT_TRUE(cropped->Grab(part));  // the source has nothing new: the first picture's part
    ASSERT_EQ(part.Rgb.size(), 3u * 2 * 3);
    ExpectPartOf(part, first, 2, 1);
    EXPECT_FALSE(cropped->Grab(part));

    source.Coming = {Picture(0, 0), Picture(3, 2)};
    EXPECT_FALSE(cropped->Grab(part));  // marked outside the part
    ASSERT_TRUE(cropped->Grab(part));   // inside
    ExpectPartOf(part, Picture(3, 2), 2, 1);
}

TEST(CroppedScreenSource, APartNotWithinThePictureIsRefused)
{
    const struct {
        int X, Y, Width, Height;
    } parts[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {5, 0, 2, 2}, {0, 3, 2, 2}, {0, 0, 0, 2}, {0, 0, 2, 0}};
    for (const auto& p : parts) {
        EXPECT_THROW(CropScreenSource(std::make_unique<ScriptedSource>(), Picture(-1, -1), p.X, p.Y, p.Width, p.Height),
                     EPlatformError)
            << p.X << "," << p.Y << "," << p.Width << "," << p.Height;
    }
}

}  // namespace
