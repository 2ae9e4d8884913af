// Sizes as users write them and as the search reports them.

#include "imaging/AnimationFileFit.h"

#include <gtest/gtest.h>

// Sizes take digits with at most one decimal point, then an optional K or M of either case, then
// an optional B. K is 1000 and M is 1000000, so "1.5M" is 1500000. Any other form reads as 0:
// empty text, a bare suffix, G, two points, a sign or a space.
TEST(AnimationFileFit, SizesAreReadAsUploadLimitsAreWritten)
{
    const struct {
        const char* Text;
        uint64_t Bytes;
    } cases[] = {
        {"8M", 8000000}, {"8MB", 8000000}, {"500K", 500000}, {"500kb", 500000}, {"1.5M", 1500000},
        {"700000", 700000}, {"700000B", 700000}, {"", 0}, {"M", 0}, {"8G", 0}, {"1.2.3M", 0}, {"-5K", 0},
        {"8 M", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseFileSize(c.Text), c.Bytes) << c.Text;
    }
}

// Sizes below 100 KB keep one decimal and larger ones drop it. Rounding up turns 3050 into 3.1 KB
// and 99999 into 100.0 KB. An exact 7900000 reads 7.9 MB either way.
TEST(AnimationFileFit, SizesAreToldNeverSmallerThanTheyAreWhenAskedToRoundUp)
{
    const struct {
        uint64_t Bytes;
        const char* Down;
        const char* Up;
    } cases[] = {
        {999, "999 bytes", "999 bytes"},   {3050, "3.0 KB", "3.1 KB"},       {99999, "99.9 KB", "100.0 KB"},
        {142400, "142 KB", "143 KB"},      {7900000, "7.9 MB", "7.9 MB"},    {7950001, "7.9 MB", "8.0 MB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSizeText(c.Bytes), c.Down) << c.Bytes;
        EXPECT_EQ(FileSizeText(c.Bytes, true), c.Up) << c.Bytes;
    }
}

TEST(AnimationFileFit, AttemptsTellTheirSettingsAndSize)
{
    AnimationFileAttempt attempt;
    attempt.Quality = 62;
    attempt.ScreensPerSecond = 12;
    attempt.Width = 480;
    attempt.Height = 270;
    attempt.Bytes = 7900000;
    EXPECT_EQ(attempt.Text(), "quality 62, 12 frames a second, 480\u00d7270: 7.9 MB");
    // With Lossless set, the quality is not told, and 0 screens a second reads "every frame". The
    // refusal message tells the limit and then the smallest attempt's text.
    attempt.Lossless = true;
    attempt.ScreensPerSecond = 0;
    EXPECT_EQ(attempt.Text(), "lossless, every frame, 480\u00d7270: 7.9 MB");
    EXPECT_EQ(ECannotFit(100000, attempt).Message(),
              "Cannot fit under 100 KB: the smallest is 7.9 MB at lossless, every frame, 480\u00d7270");
}
