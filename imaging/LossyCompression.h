#pragma once

class TGIFImage;

// Lets every frame's LZW coding substitute colours within the tolerance of `quality` (1..100, see
// TQualityTolerance) where that gives longer strings, and keeps in each frame the pixels a decoder
// will see, so that the document shows what its file will. Transparent pixels stay exactly as
// they are. Quality 100 changes nothing.
void CompressLossy(TGIFImage& image, int quality);
