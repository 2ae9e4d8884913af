#pragma once

#include "platform/AnimationFileWriter.h"

#include <memory>

// Animated PNG, written by this program (Debian's libpng reads and writes no animation): the
// first screen as the PNG's own image, every later one as an fcTL/fdAT frame of the rectangle
// that changed, over zlib. Lossless: with at most 256 colours in all (transparency counted as
// one) the file is paletted, otherwise 8-bit RGBA. A frame's delay is its length as a fraction
// of hundredths (delay_den 100), so a GIF's timing stays exact; a screen that changes nothing
// lengthens the frame before. Per frame, whichever stores it in fewer bytes is kept: the changed
// rectangle as it is (blend SOURCE), or, when everything that changes is opaque, the rectangle
// with its unchanged pixels transparent and drawn over the screen (blend OVER); RGBA rows with
// PNG's filters or without (pictures of few colours, as GIFs are, often deflate best without;
// paletted rows hold indices, which filters do not suit). Every frame leaves the screen as it is (dispose NONE), the next one being worked out against it.
std::unique_ptr<TAnimationFileWriter> MakeApngWriter(const TAnimationFileSettings& settings);
