#include "imaging/TColorUsage.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace {

// Hoare partitioning around the value of the middle element. Which part is sorted first does not
// change the result (the parts are disjoint), so the smaller part is recursed into and the larger
// one looped over, keeping the stack shallow even for unlucky inputs.
template <typename Compare>
void QuickSort(TColorUsageList& list, int left, int right, Compare compare)
{
    while (left < right) {
        int i = left;
        int j = right;
        const TColorUsage* pivot = list[static_cast<size_t>(left + (right - left) / 2)];
        do {
            while (compare(*list[static_cast<size_t>(i)], *pivot) < 0) {
                ++i;
            }
            while (compare(*list[static_cast<size_t>(j)], *pivot) > 0) {
                --j;
            }
            if (i <= j) {
                std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - left < right - i) {
            if (left < j) {
                QuickSort(list, left, j, compare);
            }
            left = i;
        } else {
            if (i < right) {
                QuickSort(list, i, right, compare);
            }
            right = j;
        }
    }
}

int Sign(int64_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

}  // namespace

void SortUsageByCount(TColorUsageList& list)
{
    QuickSort(list, 0, static_cast<int>(list.size()) - 1, [](const TColorUsage& self, const TColorUsage& other) {
        return Sign(static_cast<int64_t>(other.Count) - self.Count);
    });
}

void SortUsageByColor(TColorUsageList& list)
{
    QuickSort(list, 0, static_cast<int>(list.size()) - 1, [](const TColorUsage& self, const TColorUsage& other) {
        return Sign(static_cast<int64_t>(other.ColorValue()) - self.ColorValue());
    });
}

int32_t SaturatedCount(int64_t count)
{
    constexpr int64_t largest = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(count > largest ? largest : count);
}
