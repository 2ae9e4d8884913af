#pragma once

class TGIFImage;

// Orders the global colour table so that frames drawn in few of its colours find them among its
// first entries. A frame's LZW coding starts at the width of its highest pixel value, so a frame
// whose every value is under 64 sends codes two bits narrower than one that reaches up to 255: on a
// screen recording, whose small frames each redraw a few cells of text in a handful of the table's
// colours, that is a tenth of their bytes. Frames on local tables, and what every frame shows, stay
// as they are.
//
// Only for a document whose lossy pass at `quality` changes nothing: the lossy coder tries the
// colours that may stand for a pixel in the table's order, which sorted by use puts the most used
// first, and finds worse strings in any other. A table left in this order is marked unsorted, and
// whoever codes the document lossy later sorts it by use again first.
void OrderGlobalTableForCodeSizes(TGIFImage& image, int quality);
