#pragma once

#include <cstdint>

// The passes TGIFImage::OptimizeFrames runs, as bits of one byte.
using TOptimizeFlags = uint8_t;

constexpr TOptimizeFlags ofCropTransparent = 1;  // crop transparent borders, drop frames that show nothing
constexpr TOptimizeFlags ofMergeUnchanged = 2;   // pixels that repeat the screen become transparent
constexpr TOptimizeFlags ofSortTables = 8;       // every colour table sorted by use, unused colours dropped
