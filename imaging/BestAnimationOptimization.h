#pragma once

class TGIFImage;

// The finishing steps for an animation made with the "Best quality" reduction: the largest scene's
// palette becomes the global table (with one transparent entry its frames share), pixels that
// repeat the screen become transparent, transparent borders are cropped (frames that show nothing
// go, their time given to the frame before), every table is sorted by use, and below quality 100
// the LZW coding goes lossy (CompressLossy). Playback shows what it showed before, apart from the
// lossy step's substitutions.
void OptimizeBestAnimation(TGIFImage& image, int quality);

// The quality the finishing steps get for an animation made at `quality`: lossless for a single
// still picture (for a still, fewer colours are the better trade than substituted ones) and, from
// the default quality up, when every frame shows its picture exactly (substituted colours would
// only blur edges and text); quality itself otherwise.
int FinishingQuality(int quality, bool still, bool everyColourKept);
