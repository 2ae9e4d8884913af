// Two threads down the rows of a sequence of pictures: each row of each later picture is prepared
// once, after the caller took it in the picture before and before the caller takes it again.

#include "imaging/TRowWavefront.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

constexpr int Pictures = 8;
constexpr int Rows = 60;

// Some work, so that the two threads overtake each other now and then.
int Busy(int amount)
{
    volatile int sink = 0;
    for (int i = 0; i < amount; ++i) {
        sink = sink + i;
    }
    return sink;
}

}  // namespace

TEST(RowWavefront, EveryRowIsPreparedOnceBetweenTheCallersTakings)
{
    // Plain values shared by the two threads: the wavefront's own hand-over must order them
    // (ThreadSanitizer checks that in scripts/tsan.sh).
    std::vector<std::vector<int>> taken(Pictures, std::vector<int>(Rows, 0));
    std::vector<std::vector<int>> prepared(Pictures, std::vector<int>(Rows, 0));
    std::vector<std::vector<int>> order(Pictures, std::vector<int>(Rows, 0));
    {
        TRowWavefront wavefront(Pictures, Rows, [&](int picture, int row, int worker) {
            ASSERT_GE(picture, 1);
            ASSERT_TRUE(worker == 0 || worker == 1);
            EXPECT_EQ(taken[picture - 1][row], 1) << picture << "/" << row << " before the picture before was taken";
            EXPECT_EQ(taken[picture][row], 0) << picture << "/" << row << " after it was taken";
            Busy(2000 + 300 * (row % 7));
            ++prepared[picture][row];
        });
        for (int picture = 0; picture < Pictures; ++picture) {
            for (int row = 0; row < Rows; ++row) {
                wavefront.BeforeRow(picture, row);
                if (picture > 0) {
                    ASSERT_EQ(prepared[picture][row], 1) << picture << "/" << row;
                }
                Busy(3000);
                taken[picture][row] = 1;
                wavefront.AfterRow(picture, row);
            }
        }
        wavefront.Finish();
    }
    for (int picture = 1; picture < Pictures; ++picture) {
        for (int row = 0; row < Rows; ++row) {
            EXPECT_EQ(prepared[picture][row], 1) << picture << "/" << row;
        }
    }
}

TEST(RowWavefront, AFailedPreparationReachesTheCallerAndNothingHangs)
{
    // Whichever thread prepares row 10 of picture 3, the caller's BeforeRow throws its error; the
    // wavefront then goes without waiting for rows that will never be taken.
    bool thrown = false;
    {
        TRowWavefront wavefront(Pictures, Rows, [](int picture, int row, int) {
            if (picture == 3 && row == 10) {
                throw std::runtime_error("no memory for row 10");
            }
        });
        try {
            for (int picture = 0; picture < Pictures; ++picture) {
                for (int row = 0; row < Rows; ++row) {
                    wavefront.BeforeRow(picture, row);
                    wavefront.AfterRow(picture, row);
                }
            }
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "no memory for row 10");
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
}
