#pragma once

#include "imaging/FrameChanges.h"

class TGIFSubImage;

// Stores the pixels of frame that only repeat the screen under it (those `changes` does not mark)
// in whichever way codes the rectangle of changes in the fewest bytes (its table's growth
// included), since each shows the same: as they are; all transparent (runs of one index, but on a
// noisy screen they cut up the runs LZW codes); with the pixels the frame leaves transparent drawn
// in the colour under them where its table holds it (a copy of the screen, whose runs can code
// shorter than holes); or transparent but where showing the pixel continues a run or a string, or
// keeps a changed row whole. The transparent index is the cheapest ChooseTransparentIndex finds for
// the pixels that change; sharedIndex and globalBits (the code width of frames on the global table)
// are the document's. Returns the index made transparent, -1 when none was.
int MergeRepeatedPixels(TGIFSubImage& frame, const FrameChanges& changes, int sharedIndex, int globalBits);
