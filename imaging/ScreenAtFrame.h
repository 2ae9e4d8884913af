#pragma once

class TCanvas;
class TGIFImage;

// Draws the logical screen as a player shows it while frame index is on screen: frames 0 to
// index in turn, each after the disposal of the one before it, with their transparency. Where no
// frame has drawn, and where a frame's disposal restored the background, the canvas keeps what
// it held before, so the caller decides what "nothing here" looks like. The canvas covers the
// screen from (0, 0). Runs on the calling thread without timing.
void DrawScreenAtFrame(TGIFImage& image, int index, TCanvas& canvas);
