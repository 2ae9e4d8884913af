#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class TGIFImage;
class TGIFSubImage;

// Which frames can take their colours from one shared global table without any pixel changing
// its colour. A GIF table holds 256 colours; frames whose colours do not fit beside the others
// keep a table of their own, so merging tables never approximates a colour.
//
// Frames are taken table by table, the tables shared by most frames first (moving them saves the
// most bytes), and within a table in frame order. A frame joins when the colours it shows fit
// beside those taken so far: at most 256, or 255 once a frame showing transparent pixels has
// joined, which needs an entry of its own.
class TSharedTablePlan {
public:
    explicit TSharedTablePlan(TGIFImage& image);

    // Whether the frame takes its colours from the shared table; blank frames never do.
    bool Shares(const TGIFSubImage& frame) const { return shared_.count(&frame) != 0; }
    // How many distinct colours the shared frames show.
    int ColorCount() const { return static_cast<int>(colors_.size()); }

private:
    std::unordered_set<const TGIFSubImage*> shared_;
    std::vector<uint32_t> colors_;  // sorted
};
