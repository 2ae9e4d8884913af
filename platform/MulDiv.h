#pragma once

#include <cstdint>

// a × b / c computed in 64 bits and rounded to the nearest integer, halves away from zero.
// Every percentage and every scaling of a frame rectangle goes through it, so that rounding is the
// same everywhere. A zero divisor, or a result that does not fit 32 bits, gives -1.
inline int MulDiv(int a, int b, int c)
{
    if (c == 0) {
        return -1;
    }
    const int64_t product = static_cast<int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t magnitude = static_cast<uint64_t>(product < 0 ? -product : product);
    const uint64_t divisor = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
    const uint64_t rounded = (magnitude + divisor / 2) / divisor;
    if (rounded > 0x7FFFFFFFu + (negative ? 1u : 0u)) {
        return -1;
    }
    return negative ? static_cast<int>(-static_cast<int64_t>(rounded)) : static_cast<int>(rounded);
}
