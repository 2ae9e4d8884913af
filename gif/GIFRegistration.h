#pragma once

// Process-wide facts the engine learns once at start-up.

// The screen shows at most 8 bits per pixel, so frames must be dithered to a fixed palette to
// look right. Measured at start-up; false until then (and on every modern display).
extern bool PalettedDisplay;
