#pragma once

#include <cstdint>

// Clipboard format numbers (platform/Clipboard.h).
using TClipboardFormat = uint16_t;

// Process-wide facts the engine learns once at start-up.

// The screen shows at most 8 bits per pixel, so frames must be dithered to a fixed palette to
// look right. Measured at start-up; false until then (and on every modern display).
extern bool PalettedDisplay;

// The clipboard format registered under the name "GIF Image": a complete GIF stream. 0 until
// RegisterGIFImage has run.
extern TClipboardFormat GifClipFormat;

// Start-up: TPicture reads files with the extension GIF ("GIF Image") and the "GIF Image"
// clipboard format as TGIFImage; the format is also offered and recognised under "image/gif",
// the type other programs know; PalettedDisplay is measured. Safe to run more than once.
void RegisterGIFImage();
// Program end: TGIFImage leaves TPicture's registry.
void UnregisterGIFImage();

// Whether a screen of that depth (bits per pixel times planes) shows only a palette.
constexpr bool IsPalettedDepth(int bitsPerPixel) { return bitsPerPixel <= 8; }
