#pragma once

#include "gif/TGIFColorMap.h"
#include "imaging/TColorUsage.h"
#include "imaging/THistogram.h"

#include <array>
#include <memory>
#include <vector>

class TGIFImage;

// Replaces every colour table of a document by one global table of the colours the frames really
// use: one histogram per table, duplicates across tables merged, the most used 256 kept (255 and a
// transparent entry when some frame shows transparent pixels), and every pixel translated. Colours
// beyond the limit become the kept colour of closest channel sum.
class TColorMapOptimizer {
public:
    explicit TColorMapOptimizer(TGIFImage& image);
    TColorMapOptimizer(const TColorMapOptimizer&) = delete;
    TColorMapOptimizer& operator=(const TColorMapOptimizer&) = delete;

    // The whole operation; painters are stopped and the painter list is held while it runs.
    void Optimize();

    int KeptCount() const { return keptCount_; }
    bool UsesTransparency() const { return usesTransparency_; }
    int NewTransparentIndex() const { return newTransparentIndex_; }

private:
    void BuildHistograms();
    void PruneUnused();
    void MergeDuplicateColors();
    void ChooseKeptColors();
    uint32_t ClosestKeptMapping(const TColorUsage& bin) const;
    void InstallGlobalTable();
    void ApplyMappings();
    void DropRenderings();

    TGIFImage& image_;
    std::vector<std::unique_ptr<THistogram>> histograms_;
    TColorUsageList allBins_;
    std::array<TGIFColor, 256> newTable_{};
    int keptCount_ = 0;
    bool usesTransparency_ = false;
    int newTransparentIndex_ = -1;
};
