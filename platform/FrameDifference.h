#pragma once

// A picture stored as its difference from the picture before, for recordings of the screen:
// between two pictures most of the screen stays as it was, so the difference is mostly zero
// bytes, which pack into a few bytes. Lossless: unpacking gives the picture back exactly.

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends to packed the bytes of picture as a difference from previous (both of the same size):
// runs of unchanged bytes as their lengths, changed bytes as they differ. Large differences are
// deflated on top when that makes them smaller.
void PackDifference(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& picture, std::vector<uint8_t>& packed);

// Turns picture (the picture before) into the one packed describes. Throws EReadError when packed
// was not made by PackDifference for a picture of that size.
void ApplyDifference(const uint8_t* packed, size_t size, std::vector<uint8_t>& picture);
