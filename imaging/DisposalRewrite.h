#pragma once

class TGIFImage;

// Narrows what frames of disposal 2 (give the area back to the background) clear to what the next
// frame does not draw over. A frame whose next frame draws over each pixel of its area that shows
// something gets disposal 1 (keep): that frame hides what the disposal would have cleared. Any
// other is cut to what it changes while it stays and what the next frame leaves showing, so that
// its disposal clears only that: the rest keeps showing what the frame showed, and the next frame
// draws over it. Every screen stays the same, and the next frame can then be merged with and
// cropped to what it changes. Animations with a frame of disposal 4 to 7 are left alone (whether a
// scene is kept decides how those play).
void NarrowBackgroundDisposals(TGIFImage& image);
