#pragma once

#include "platform/Geometry.h"

#include <cstddef>

// The smallest rectangle holding every pixel of a width × height screen for which
// counts(offset) is true, offset being y × width + x; empty when there is none. Each row is
// searched from both ends only, so a screen that changes in a small area costs little more than
// its rows' ends.
template <typename Counts>
TRect AreaWhere(int width, int height, Counts counts)
{
    TRect area;
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        int left = 0;
        while (left < width && !counts(row + static_cast<size_t>(left))) {
            ++left;
        }
        if (left == width) {
            continue;
        }
        int right = width;
        while (!counts(row + static_cast<size_t>(right - 1))) {
            --right;
        }
        area = Union(area, TRect{left, y, right, y + 1});
    }
    return area;
}
