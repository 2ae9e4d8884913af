#pragma once

#include <cstddef>
#include <cstdint>

// The LZW minimum code size to write a frame's pixels with: the fewest bits that reach the highest
// pixel value the frame holds, not its table's size. Readers take any size from 2 and only ever
// see the values the pixels hold, so a frame that uses only the first 64 entries of a 256-colour
// table codes with 7-bit roots and every code one bit narrower until the table grows, and its
// strings get more of the 4096 codes. Never below 2, which the format cannot describe.
int SmallestCodeSize(const uint8_t* pixels, size_t count);

// The same for a frame whose highest pixel value is `highest`.
int CodeSizeFor(int highest);
