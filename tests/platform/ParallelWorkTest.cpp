#include "platform/ParallelWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

TEST(ParallelWork, RunsEveryItemOnce)
{
    for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{1000}}) {
        std::vector<std::atomic<int>> runs(count);
        RunInParallel(count, [&](size_t item) { ++runs[item]; });
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "item " << i << " of " << count;
        }
    }
}

TEST(ParallelWork, TheLowestFailingItemsErrorReachesTheCaller)
{
    // Items 300 and 700 fail, 700 first where there is a second thread (300 waits for it a while):
    // item 300's error is the one a loop in order would report, and every item before it has run.
    constexpr size_t count = 1000;
    std::vector<std::atomic<int>> runs(count);
    std::atomic<bool> laterFailed{false};
    try {
        RunInParallel(count, [&](size_t item) {
            ++runs[item];
            if (item == 300) {
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                while (!laterFailed.load() && std::chrono::steady_clock::now() < giveUp) {
                    std::this_thread::yield();
                }
            }
            if (item == 700) {
                laterFailed.store(true);
            }
            if (item == 300 || item == 700) {
                throw std::runtime_error("item " + std::to_string(item));
            }
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 300");
    }
    for (size_t i = 0; i <= 300; ++i) {
        EXPECT_EQ(runs[i].load(), 1) << "item " << i;
    }
}

TEST(ParallelWork, LittleWorkStaysOnTheCallersThread)
{
    // A few pixels are not worth a thread: the items run in order, on the caller's thread.
    std::vector<size_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    RunInParallel(
        5,
        [&](size_t item) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            order.push_back(item);
        },
        kPixelsWorthAThread - 1);
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
}
