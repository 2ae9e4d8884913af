/*
 * Finds the fewest bits, never below 2, whose power of two exceeds the highest pixel value; a
 * highest value of 5 gives 3 bits.
 */
#include "gif/LZWCodeSize.h"

#include <algorithm>

namespace {

constexpr int FewestCodeBits = 2;

}  // namespace

int SmallestCodeSize(const uint8_t* pixels, size_t count)
{
    // An empty frame counts as highest value 0, which gives 2 bits.
    return CodeSizeFor(count == 0 ? 0 : *std::max_element(pixels, pixels + count));
}

int CodeSizeFor(int highest)
{
    int bits = FewestCodeBits;
    while ((1 << bits) <= highest) {
        ++bits;
    }
    return bits;
}
