#pragma once

#include <cstdint>

// How a true-colour picture is reduced to a palette when it becomes a frame. The values are stored
// in the document (ReductionMethod) and in the configuration, so they are fixed numbers.
enum TReductionKind : uint8_t {
    crGray256 = 5,
    crWebSafe216 = 6,
    crOctree = 7,
    crOctreeSystem20 = 8,
    // A palette chosen in a perceptual colour space with error-limited diffusion; for animations
    // also palettes shared by the frames of a scene and pixels kept from frame to frame.
    rmBest = 9,
};

// Error diffusion used while reducing colours (DitherMethod).
enum TDitherKind : uint8_t {
    dtNearest = 0,
    dtFloydSteinberg = 1,
    dtStucki = 2,
};
