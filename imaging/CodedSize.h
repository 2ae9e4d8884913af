#pragma once

#include <cstdint>
#include <vector>

// Bytes the image data of width × height pixels (row after row) takes when the writer codes it
// for a table of bitsPerPixel, in row order or interlaced: what choosing between two ways to store
// a frame weighs.
int64_t CodedSize(const std::vector<uint8_t>& pixels, int width, int height, int bitsPerPixel, bool interlaced = false);
