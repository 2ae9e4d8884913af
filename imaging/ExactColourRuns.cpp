#include "imaging/ExactColourRuns.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A set of at most a table's colours, in order of first appearance: open addressing in a fixed
// table four times the most it holds, so that a lookup seldom probes twice. Counting stops as soon
// as there are too many (a photograph gives up after a few hundred pixels).
class TColourSet {
public:
    explicit TColourSet(int maxColours) : maxColours_(static_cast<size_t>(maxColours)) { order_.reserve(maxColours_ + 1); }

    void Clear()
    {
        for (const uint32_t colour : order_) {
            slots_[SlotOf(colour)] = Empty;
        }
        order_.clear();
    }

    // False once the set would hold more than maxColours (its content is then of no use).
    bool Add(uint32_t colour)
    {
        size_t slot = Hash(colour);
        while (slots_[slot] != Empty) {
            if (slots_[slot] == colour) {
                return true;
            }
            slot = (slot + 1) & SlotMask;
        }
        if (order_.size() == maxColours_) {
            return false;
        }
        slots_[slot] = colour;
        order_.push_back(colour);
        return true;
    }

    bool AddPixels(const uint8_t* rgb, size_t count)
    {
        // Screens and flat pictures repeat a colour along a row: one comparison instead of a lookup.
        uint32_t last = Empty;
        for (size_t i = 0; i < count; ++i, rgb += 3) {
            const uint32_t colour = PackedColour(rgb);
            if (colour != last) {
                if (!Add(colour)) {
                    return false;
                }
                last = colour;
            }
        }
        return true;
    }

    // Adds the colours of the pixels that differ from `before` (a picture of the same size).
    bool AddChangedPixels(const uint8_t* rgb, const uint8_t* before, size_t count)
    {
        // Most of a screen recording's picture is the one before, byte for byte: a long stretch
        // that is passes whole, and within one that is not, so do short ones.
        for (size_t i = 0; i < count; i += kLongStretch) {
            const size_t length = std::min(kLongStretch, count - i);
            if (std::memcmp(rgb + 3 * i, before + 3 * i, 3 * length) != 0 &&
                !AddChangedStretch(rgb + 3 * i, before + 3 * i, length)) {
                return false;
            }
        }
        return true;
    }

    bool AddChangedStretch(const uint8_t* rgb, const uint8_t* before, size_t count)
    {
        for (size_t i = 0; i < count; i += kStretch) {
            const size_t length = std::min(kStretch, count - i);
            if (std::memcmp(rgb + 3 * i, before + 3 * i, 3 * length) == 0) {
                continue;
            }
            for (size_t j = i; j < i + length; ++j) {
                const uint32_t colour = PackedColour(rgb + 3 * j);
                if (colour != PackedColour(before + 3 * j) && !Add(colour)) {
                    return false;
                }
            }
        }
        return true;
    }

    size_t Size() const { return order_.size(); }

    // Takes out the colours added after the first `size`. Taken out last first, they lie on no
    // other colour's probe path: each was placed after every colour that stays.
    void Truncate(size_t size)
    {
        while (order_.size() > size) {
            slots_[SlotOf(order_.back())] = Empty;
            order_.pop_back();
        }
    }

    bool AddAll(const TColourSet& other)
    {
        return std::all_of(other.order_.begin(), other.order_.end(), [this](uint32_t colour) { return Add(colour); });
    }

    std::vector<TPaletteEntry> Entries() const
    {
        std::vector<TPaletteEntry> entries;
        entries.reserve(order_.size());
        for (const uint32_t colour : order_) {
            entries.push_back(TPaletteEntry{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 0});
        }
        return entries;
    }

private:
    // Pixels compared at once against the picture before: a long stretch, and within a long one
    // that changed, short ones.
    static constexpr size_t kLongStretch = 1024;
    static constexpr size_t kStretch = 32;

    static uint32_t PackedColour(const uint8_t* rgb) { return uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16; }

    // Colours are 24 bits: a slot with a high byte set is free.
    static constexpr uint32_t Empty = 0xFF000000u;
    static constexpr size_t SlotCount = 1024;
    static constexpr size_t SlotMask = SlotCount - 1;
    static_assert(SlotCount >= 4 * 256, "room for four times the largest table");

    static size_t Hash(uint32_t colour) { return (colour * 0x9E3779B1u) >> 22 & SlotMask; }
    size_t SlotOf(uint32_t colour) const
    {
        size_t slot = Hash(colour);
        while (slots_[slot] != colour) {
            slot = (slot + 1) & SlotMask;
        }
        return slot;
    }

    size_t maxColours_;
    std::array<uint32_t, SlotCount> slots_ = MakeEmpty();
    std::vector<uint32_t> order_;

    static std::array<uint32_t, SlotCount> MakeEmpty()
    {
        std::array<uint32_t, SlotCount> slots;
        slots.fill(Empty);
        return slots;
    }
};

}  // namespace

std::vector<TColourRun> ExactColourRuns(const std::vector<const uint8_t*>& pictures, size_t pixelCount, int maxColours)
{
    maxColours = std::clamp(maxColours, 1, 256);
    std::vector<TColourRun> runs;
    TColourSet own(maxColours);
    // The colours of the last run while it is exact.
    TColourSet run(maxColours);
    bool exactOpen = false;
    const auto closeExactRun = [&] {
        if (exactOpen) {
            runs.back().Exact = run.Entries();
            exactOpen = false;
        }
    };
    for (size_t k = 0; k < pictures.size(); ++k) {
        if (exactOpen) {
            // The picture before is in the run, so the run holds its colours: this picture's own
            // colours are among the run's and those of the pixels that changed, and the new ones
            // among them come in the same order either way (each first shows at a changed pixel).
            // When those fit, so do its own, and the run goes on without counting them.
            const size_t before = run.Size();
            if (run.AddChangedPixels(pictures[k], pictures[k - 1], pixelCount)) {
                runs.back().End = k + 1;
                continue;
            }
            run.Truncate(before);
        }
        own.Clear();
        const bool fits = own.AddPixels(pictures[k], pixelCount);
        if (fits && exactOpen) {
            const size_t before = run.Size();
            if (run.AddAll(own)) {
                runs.back().End = k + 1;
                continue;
            }
            run.Truncate(before);
        }
        if (!fits && !exactOpen && !runs.empty()) {
            runs.back().End = k + 1;  // one more picture to quantise
            continue;
        }
        closeExactRun();
        runs.push_back(TColourRun{k, k + 1, {}});
        if (fits) {
            run.Clear();
            run.AddAll(own);
            exactOpen = true;
        }
    }
    closeExactRun();
    return runs;
}

bool FitsColourTable(const uint8_t* rgb, size_t pixelCount, int maxColours)
{
    TColourSet colours(std::clamp(maxColours, 1, 256));
    return colours.AddPixels(rgb, pixelCount);
}
