#pragma once

#include <cstdint>

// The passes TGIFImage::OptimizeFrames runs, as bits of one byte.
using TOptimizeFlags = uint8_t;

// crop frames to what they change (to what they draw without ofMergeUnchanged), drop frames that
// change (draw) nothing
constexpr TOptimizeFlags ofCropTransparent = 1;
constexpr TOptimizeFlags ofMergeUnchanged = 2;   // pixels that repeat the screen become transparent where that codes smaller
constexpr TOptimizeFlags ofSortTables = 8;       // every colour table sorted by use, unused colours dropped
