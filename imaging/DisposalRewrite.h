#pragma once

class TGIFImage;

// Gives disposal 1 (keep) to every frame of disposal 2 (give the area back to the background)
// whose next frame draws over each pixel of its area that shows something: that frame hides what
// the disposal would have cleared, so every screen stays the same, and the next frame can then be
// merged with and cropped to what it changes. Animations with a frame of disposal 4 to 7 are left
// alone (whether a scene is kept decides how those play).
void KeepFramesTheNextCovers(TGIFImage& image);
