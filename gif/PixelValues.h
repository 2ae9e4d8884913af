#pragma once

// Whole-buffer passes over the pixel values of a frame (indices into its colour table), shared by
// sorting tables by use and by the optimiser. They run over every pixel of an animation, so they
// are written for speed: GIF frames are mostly long runs of one value (backgrounds, transparent
// areas), and runs are passed over 32 bytes at a time.

#include <array>
#include <cstddef>
#include <cstdint>

using TPixelValueCounts = std::array<uint64_t, 256>;

// How many pixels hold each value.
TPixelValueCounts CountPixelValues(const uint8_t* pixels, size_t count);

// Replaces every pixel value v by map[v].
void MapPixelValues(uint8_t* pixels, size_t count, const std::array<uint8_t, 256>& map);

// The position of the first byte from 'from' on that is not value; count when there is none.
size_t EndOfRun(const uint8_t* bytes, size_t from, size_t count, uint8_t value);
// One past the last byte before 'end' that is not value; 0 when there is none.
size_t StartOfRun(const uint8_t* bytes, size_t end, uint8_t value);
