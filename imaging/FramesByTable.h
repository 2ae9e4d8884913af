#pragma once

#include <vector>

class TGIFImage;
class TGIFSubImage;

// The frames that show an image, grouped by the colours of the table they use (equal tables are
// one group wherever their frames stand, the global table too), the largest groups first, then by
// their first frame.
std::vector<std::vector<TGIFSubImage*>> FramesByTable(TGIFImage& image);
