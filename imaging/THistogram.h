#pragma once

#include "imaging/TColorUsage.h"

#include <vector>

class TGIFColorMap;
class TGIFSubImage;

// How often each entry of one colour table is used by the frames counted against it. The
// records live as long as the histogram; BinOrder is the working order the optimiser sorts.
class THistogram {
public:
    // One record per entry of table (which is not owned).
    explicit THistogram(TGIFColorMap& table);
    THistogram(const THistogram&) = delete;
    THistogram& operator=(const THistogram&) = delete;

    TGIFColorMap& Table() const { return table_; }
    const std::vector<TColorUsage>& UsageBins() const { return usageBins_; }
    TColorUsageList& BinOrder() { return binOrder_; }
    const std::vector<TGIFSubImage*>& CountedFrames() const { return countedFrames_; }

    // Counts the frame's pixels, leaving its transparent ones out. Pixels beyond the table become
    // entry 0 (with a warning). A transparent frame that shows no transparent pixel becomes opaque.
    // Answers whether the frame has transparent pixels.
    bool CountFrame(TGIFSubImage& frame);
    // Marks the unused records (count -1) and takes them out of BinOrder, which is left sorted by
    // count; answers how many records are used.
    int PruneUnused();
    // Translates the pixels of every counted frame through the records' mappings. With
    // usesTransparency, transparent frames get newTransparentIndex as their transparent colour.
    void ApplyMapping(bool usesTransparency, int newTransparentIndex);

private:
    TGIFColorMap& table_;
    std::vector<TColorUsage> usageBins_;
    TColorUsageList binOrder_;
    std::vector<TGIFSubImage*> countedFrames_;
};
