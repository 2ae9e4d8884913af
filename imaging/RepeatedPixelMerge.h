#pragma once

#include "imaging/FrameChanges.h"

class TGIFSubImage;

// Makes transparent the pixels of frame that only repeat the screen under it (those `changes` does
// not mark), when the rectangle of changes then codes to no more bytes (its table's growth
// included) than with them drawn: on a noisy screen repeated pixels cut up the runs LZW codes.
// The transparent index is the cheapest ChooseTransparentIndex finds for the pixels that change;
// sharedIndex and globalBits (the code width of frames on the global table) are the document's.
// Returns the index made transparent, -1 when the frame stays as it was.
int MergeRepeatedPixels(TGIFSubImage& frame, const FrameChanges& changes, int sharedIndex, int globalBits);
