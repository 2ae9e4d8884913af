#pragma once

#include <cstdint>

// Bits of a document's PlaybackOptions (and of a painter's copy of them).
using TPlaybackOptions = uint16_t;

constexpr TPlaybackOptions poBackgroundThread = 1;     // the painter runs as its own thread
constexpr TPlaybackOptions poUseTransparency = 2;      // transparent pixels are drawn through a mask
constexpr TPlaybackOptions poPlayFrames = 4;           // play all frames, not only the first
constexpr TPlaybackOptions poRepeat = 8;               // further passes as the loop extension says
constexpr TPlaybackOptions poDitherDisplay = 512;      // render frames dithered to the 216-colour cube
constexpr TPlaybackOptions poDitherOnlyPaletted = 1024;  // ... but only on a paletted display

constexpr TPlaybackOptions DefaultPlaybackOptions = poBackgroundThread | poUseTransparency | poPlayFrames |
                                                    poRepeat | poDitherDisplay | poDitherOnlyPaletted;
static_assert(DefaultPlaybackOptions == 0x060F, "documents start with options 0x060F");
