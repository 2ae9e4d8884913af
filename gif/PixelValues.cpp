#include "gif/PixelValues.h"

#include <cstring>

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101ull;

uint64_t LoadWord(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Whether the words at bytes all equal pattern; four of them become vector compares.
bool WordsAre(const uint8_t* bytes, size_t words, uint64_t pattern)
{
    uint64_t differences = 0;
    for (size_t k = 0; k < words; ++k) {
        differences |= LoadWord(bytes + k * sizeof(uint64_t)) ^ pattern;
    }
    return differences == 0;
}

// Whether the eight bytes at bytes hold one value.
bool IsRunWord(const uint8_t* bytes)
{
    return LoadWord(bytes) == kEveryByte * bytes[0];
}

// Counts into four interleaved tables, so that neighbouring pixels of one value do not make every
// increment wait for the one before; runs of one value are counted as a whole. The 32-bit counters
// take at most kChunk pixels.
class TValueCounter {
public:
    static constexpr size_t kChunk = size_t{1} << 30;

    void Count(const uint8_t* pixels, size_t count)
    {
        size_t i = 0;
        while (i + 8 <= count) {
            if (IsRunWord(pixels + i)) {
                const size_t end = EndOfRun(pixels, i + 8, count, pixels[i]);
                partial_[0][pixels[i]] += static_cast<uint32_t>(end - i);
                i = end;
                continue;
            }
            ++partial_[0][pixels[i]];
            ++partial_[1][pixels[i + 1]];
            ++partial_[2][pixels[i + 2]];
            ++partial_[3][pixels[i + 3]];
            ++partial_[0][pixels[i + 4]];
            ++partial_[1][pixels[i + 5]];
            ++partial_[2][pixels[i + 6]];
            ++partial_[3][pixels[i + 7]];
            i += 8;
        }
        for (; i < count; ++i) {
            ++partial_[0][pixels[i]];
        }
    }

    void AddTo(TPixelValueCounts& counts)
    {
        for (size_t v = 0; v < counts.size(); ++v) {
            counts[v] += uint64_t{partial_[0][v]} + partial_[1][v] + partial_[2][v] + partial_[3][v];
        }
        partial_ = {};
    }

private:
    std::array<std::array<uint32_t, 256>, 4> partial_{};
};

} // namespace

TPixelValueCounts CountPixelValues(const uint8_t* pixels, size_t count)
{
    TValueCounter counter;
    TPixelValueCounts counts{};
    while (count > 0) {
        const size_t chunk = count < TValueCounter::kChunk ? count : TValueCounter::kChunk;
        counter.Count(pixels, chunk);
        counter.AddTo(counts);
        pixels += chunk;
        count -= chunk;
    }
    return counts;
}

void MapPixelValues(uint8_t* pixels, size_t count, const std::array<uint8_t, 256>& map)
{
    // The table is copied so the compiler can see that writing pixels never changes it.
    const std::array<uint8_t, 256> table = map;
    size_t i = 0;
    while (i + 8 <= count) {
        if (IsRunWord(pixels + i)) {
            // A run is mapped as a whole, and not even written back when its value stays.
            const uint8_t value = pixels[i];
            const size_t end = EndOfRun(pixels, i + 8, count, value);
            if (table[value] != value) {
                std::memset(pixels + i, table[value], end - i);
            }
            i = end;
            continue;
        }
        for (size_t k = 0; k < 8; ++k) {
            pixels[i + k] = table[pixels[i + k]];
        }
        i += 8;
    }
    for (; i < count; ++i) {
        pixels[i] = table[pixels[i]];
    }
}

size_t EndOfRun(const uint8_t* bytes, size_t from, size_t count, uint8_t value)
{
    const uint64_t pattern = kEveryByte * value;
    size_t i = from;
    while (i + 32 <= count && WordsAre(bytes + i, 4, pattern)) {
        i += 32;
    }
    while (i + 8 <= count && WordsAre(bytes + i, 1, pattern)) {
        i += 8;
    }
    while (i < count && bytes[i] == value) {
        ++i;
    }
    return i;
}

size_t StartOfRun(const uint8_t* bytes, size_t end, uint8_t value)
{
    const uint64_t pattern = kEveryByte * value;
    while (end >= 32 && WordsAre(bytes + end - 32, 4, pattern)) {
        end -= 32;
    }
    while (end >= 8 && WordsAre(bytes + end - 8, 1, pattern)) {
        end -= 8;
    }
    while (end > 0 && bytes[end - 1] == value) {
        --end;
    }
    return end;
}
