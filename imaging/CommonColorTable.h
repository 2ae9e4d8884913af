#pragma once

class TGIFImage;

// When the document has no global colour table, the local table that most frames carry (frames of
// one scene share their palette) becomes the global table and those frames drop their copies, which
// saves 3 bytes per colour and frame in the file. Pixels and what playback shows stay the same.
// Returns the number of frames that moved to the global table.
int MoveCommonTableToGlobal(TGIFImage& image);
