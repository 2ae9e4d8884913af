#pragma once

#include "platform/Palette.h"

// The 216-colour cube: entry r × 36 + g × 6 + b is (r × 51, g × 51, b × 51) for r, g, b in 0..5.
// Each call builds a new palette that the caller owns.
HPALETTE WebSafePaletteHandle();
