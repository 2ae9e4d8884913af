// The fast whole-buffer passes against plain loops, on buffers of runs and noise whose lengths
// fall on both sides of the 8- and 32-byte steps.

#include "gif/PixelValues.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Runs of one value with single odd pixels between them, like a frame over a transparent screen.
std::vector<uint8_t> RunsAndNoise(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    while (bytes.size() < size) {
        const auto value = static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 3);
        const size_t length = random() % 3 == 0 ? 1 : random() % 80;
        bytes.insert(bytes.end(), std::min(length, size - bytes.size()), value);
    }
    return bytes;
}

TEST(PixelValues, CountAndMapMatchPlainLoops)
{
    std::array<uint8_t, 256> map{};
    for (size_t v = 0; v < map.size(); ++v) {
        map[v] = static_cast<uint8_t>(v % 2 == 0 ? v : 255 - v);
    }
    for (unsigned seed = 0; seed < 40; ++seed) {
        const std::vector<uint8_t> bytes = RunsAndNoise(seed * 37 % 700, seed);
        TPixelValueCounts expected{};
        std::vector<uint8_t> mapped = bytes;
        for (uint8_t& b : mapped) {
            ++expected[b];
            b = map[b];
        }
        ASSERT_EQ(CountPixelValues(bytes.data(), bytes.size()), expected) << "seed " << seed;
        std::vector<uint8_t> actual = bytes;
        MapPixelValues(actual.data(), actual.size(), map);
        ASSERT_EQ(actual, mapped) << "seed " << seed;
    }
}

TEST(PixelValues, RunEndsAreFoundFromAnyStart)
{
    for (unsigned seed = 0; seed < 20; ++seed) {
        const std::vector<uint8_t> bytes = RunsAndNoise(300, seed);
        for (size_t from = 0; from < bytes.size(); from += 7) {
            const uint8_t value = bytes[from];
            size_t end = from;
            while (end < bytes.size() && bytes[end] == value) {
                ++end;
            }
            ASSERT_EQ(EndOfRun(bytes.data(), from, bytes.size(), value), end) << seed << " " << from;
            size_t start = from + 1;
            while (start > 0 && bytes[start - 1] == value) {
                --start;
            }
            const size_t lastOther = start;  // one past the last byte before from + 1 that is not value
            ASSERT_EQ(StartOfRun(bytes.data(), from + 1, value), lastOther) << seed << " " << from;
        }
    }
}

}  // namespace
