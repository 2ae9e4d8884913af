/*
 * Gathers the colours that the frames sharing one table really use into a new global table and
 * rewrites their pixels to point into it. Optimize runs the steps in a fixed order, each reading
 * what the step before left in the members: BuildHistograms fills histograms_ and
 * usesTransparency_, PruneUnused collects allBins_, MergeDuplicateColors folds equal colours,
 * ChooseKeptColors fills newTable_ and the mappings, and the last three steps install the table,
 * translate the pixels and drop stale renderings. Reordering the steps would leave a step reading
 * members that are still empty or stale.
 */
#include "imaging/TColorMapOptimizer.h"

#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"

#include "gif/GIFException.h"

TColorMapOptimizer::TColorMapOptimizer(TGIFImage& image) : image_(image) {}

void TColorMapOptimizer::Optimize()
{
    // The painters are stopped first, and the painter list is then held until Optimize returns.
    image_.StopAllPainters();
    // No painter may render a frame while its pixels and tables change under it.
    TThreadList<TGIFPainter*>::Guard painters(image_.PainterList());
    // The plan decides which frames join the shared table; every later step asks it through
    // Shares.
    plan_ = std::make_unique<TSharedTablePlan>(image_);
    BuildHistograms();
    PruneUnused();
    MergeDuplicateColors();
    ChooseKeptColors();
    InstallGlobalTable();
    ApplyMappings();
    DropRenderings();
}

void TColorMapOptimizer::BuildHistograms()
{
    usesTransparency_ = false;
    TGIFImageList& frames = image_.FrameList();
    if (image_.GlobalTable().EntryCount() > 0) {
        auto global = std::make_unique<THistogram>(image_.GlobalTable());
        for (int i = 0; i < frames.ItemCount(); ++i) {
            TGIFSubImage* frame = frames.FrameAt(i);
            // Every shared frame without a table of its own uses the old global table, so one
            // histogram counts all of them.
            if (plan_->Shares(*frame) && frame->LocalTable().EntryCount() == 0) {
                // CountFrame comes first in the expression so it still runs for each frame once
                // the flag is set; written the other way round, the shortcut would skip the
                // counting.
                usesTransparency_ = global->CountFrame(*frame) || usesTransparency_;
            }
        }
        // The global histogram is kept only if at least one frame was counted into it.
        if (!global->CountedFrames().empty()) {
            histograms_.push_back(std::move(global));
        }
    }
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage* frame = frames.FrameAt(i);
        if (plan_->Shares(*frame) && frame->LocalTable().EntryCount() > 0) {
            auto local = std::make_unique<THistogram>(frame->LocalTable());
            usesTransparency_ = local->CountFrame(*frame) || usesTransparency_;
            histograms_.push_back(std::move(local));
        }
    }
}

void TColorMapOptimizer::PruneUnused()
{
    allBins_.clear();
    for (const auto& histogram : histograms_) {
        histogram->PruneUnused();
        // The bins of every table go into one list, so colours can be merged across tables.
        allBins_.insert(allBins_.end(), histogram->BinOrder().begin(), histogram->BinOrder().end());
    }
}

void TColorMapOptimizer::MergeDuplicateColors()
{
    if (allBins_.empty()) {
        return;
    }
    // After sorting by colour, equal colours sit next to each other; the first of each run becomes
    // the representative.
    SortUsageByColor(allBins_);
    TColorUsage* representative = allBins_.front();
    for (size_t i = 1; i < allBins_.size(); ++i) {
        TColorUsage* bin = allBins_[i];
        if (bin->ColorValue() != representative->ColorValue()) {
            representative = bin;
            continue;
        }
        // Counts saturate at the largest 32-bit value; for example, red used 10 times in one table
        // and 5 in another gives the representative 15 and the other bin 0.
        representative->Count = SaturatedCount(static_cast<int64_t>(representative->Count) + bin->Count);
        bin->Count = 0;
        bin->Representative = representative;
    }
}

void TColorMapOptimizer::ChooseKeptColors()
{
    // Sorting by count, largest first, puts the bins whose count is 0 (the merged duplicates)
    // after the used ones.
    SortUsageByCount(allBins_);
    size_t kept = 0;
    while (kept < allBins_.size() && allBins_[kept]->Count != 0) {
        ++kept;
    }
    // The plan let in only frames whose colours fit; more would mean a colour without a place.
    if (kept + (usesTransparency_ ? 1 : 0) > newTable_.size()) {
        throw GIFException("Too many colors for one color table");
    }
    keptCount_ = static_cast<int>(kept);
    for (size_t k = 0; k < kept; ++k) {
        allBins_[k]->Mapping = static_cast<uint32_t>(k);
        newTable_[k] = allBins_[k]->Color;
    }
    // Merged duplicates (count 0) take the entry of the record they were merged into.
    for (size_t i = kept; i < allBins_.size(); ++i) {
        // The representative gets its entry in the loop above whenever its summed count is
        // non-zero.
        allBins_[i]->Mapping = allBins_[i]->Representative->Mapping;
    }
    newTransparentIndex_ = -1;
    if (usesTransparency_) {
        newTransparentIndex_ = keptCount_;
        newTable_[static_cast<size_t>(keptCount_)] = TGIFColor{0, 0, 0};
        ++keptCount_;
    }
}

void TColorMapOptimizer::InstallGlobalTable()
{
    TGIFImageList& frames = image_.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage* frame = frames.FrameAt(i);
        // Blank frames also lose their table.
        if (plan_->Shares(*frame) || frame->IsBlank()) {
            frame->LocalTable().ClearTable();
        } else if (frame->LocalTable().EntryCount() == 0) {
            // A frame left out that used the old global table keeps its colours in a table of its own.
            frame->LocalTable().Assign(&image_.GlobalTable());
        }
    }
    // Only the first keptCount_ entries of newTable_ are installed.
    image_.GlobalTable().TakeTriples(newTable_.data(), keptCount_);
    // The kept colours come most used first; an empty table has no order to announce.
    image_.GlobalTable().SetIsSorted(keptCount_ > 0);
}

void TColorMapOptimizer::ApplyMappings()
{
    for (const auto& histogram : histograms_) {
        // Each histogram rewrites the pixels of the frames it counted, given the new transparent
        // index.
        histogram->ApplyMapping(usesTransparency_, newTransparentIndex_);
    }
}

void TColorMapOptimizer::DropRenderings()
{
    TGIFImageList& frames = image_.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage* frame = frames.FrameAt(i);
        // These were built from the old tables, so they are dropped.
        frame->FreeFrameBitmap();
        frame->FreeTransparencyMask();
        frame->SetFramePalette(nullptr);
    }
}
