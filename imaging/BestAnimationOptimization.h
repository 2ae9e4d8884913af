#pragma once

class TGIFImage;

// The finishing steps for an animation made with the "Best quality" reduction: the largest scene's
// palette becomes the global table (with one transparent entry its frames share), pixels that
// repeat the screen become transparent, transparent borders are cropped (frames that show nothing
// go, their time given to the frame before), every table is sorted by use, and below quality 100
// the LZW coding goes lossy (CompressLossy). Playback shows what it showed before, apart from the
// lossy step's substitutions.
void OptimizeBestAnimation(TGIFImage& image, int quality);
