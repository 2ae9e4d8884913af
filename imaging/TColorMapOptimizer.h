#pragma once

#include "gif/TGIFColorMap.h"
#include "imaging/TColorUsage.h"
#include "imaging/THistogram.h"
#include "imaging/TSharedTablePlan.h"

#include <array>
#include <memory>
#include <vector>

class TGIFImage;

// Moves the colours the frames really use into one global table: one histogram per table,
// duplicates across tables merged, the colours ordered by use (and a black transparent entry
// after them when some frame shows transparent pixels), and every pixel translated. Only frames
// whose colours all fit into the one table join it (TSharedTablePlan); the others keep a table of
// their own, so that no pixel changes its colour.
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
    void InstallGlobalTable();
    void ApplyMappings();
    void DropRenderings();

    TGIFImage& image_;
    std::unique_ptr<TSharedTablePlan> plan_;
    std::vector<std::unique_ptr<THistogram>> histograms_;
    TColorUsageList allBins_;
    std::array<TGIFColor, 256> newTable_{};
    int keptCount_ = 0;
    bool usesTransparency_ = false;
    int newTransparentIndex_ = -1;
};
