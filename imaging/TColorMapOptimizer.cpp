#include "imaging/TColorMapOptimizer.h"

#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"

#include <cstdlib>

TColorMapOptimizer::TColorMapOptimizer(TGIFImage& image) : image_(image) {}

void TColorMapOptimizer::Optimize()
{
    image_.StopAllPainters();
    // No painter may render a frame while its pixels and tables change under it.
    TThreadList<TGIFPainter*>::Guard painters(image_.PainterList());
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
            if (!frame->IsBlank() && frame->LocalTable().EntryCount() == 0) {
                usesTransparency_ = global->CountFrame(*frame) || usesTransparency_;
            }
        }
        if (!global->CountedFrames().empty()) {
            histograms_.push_back(std::move(global));
        }
    }
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage* frame = frames.FrameAt(i);
        if (!frame->IsBlank() && frame->LocalTable().EntryCount() > 0) {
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
        allBins_.insert(allBins_.end(), histogram->BinOrder().begin(), histogram->BinOrder().end());
    }
}

void TColorMapOptimizer::MergeDuplicateColors()
{
    if (allBins_.empty()) {
        return;
    }
    SortUsageByColor(allBins_);
    TColorUsage* representative = allBins_.front();
    for (size_t i = 1; i < allBins_.size(); ++i) {
        TColorUsage* bin = allBins_[i];
        if (bin->ColorValue() != representative->ColorValue()) {
            representative = bin;
            continue;
        }
        representative->Count = SaturatedCount(static_cast<int64_t>(representative->Count) + bin->Count);
        bin->Count = 0;
        bin->Representative = representative;
    }
}

void TColorMapOptimizer::ChooseKeptColors()
{
    SortUsageByCount(allBins_);
    const size_t limit = usesTransparency_ ? 255 : 256;
    size_t kept = 0;
    while (kept < allBins_.size() && kept < limit && allBins_[kept]->Count != 0) {
        ++kept;
    }
    keptCount_ = static_cast<int>(kept);
    for (size_t k = 0; k < kept; ++k) {
        allBins_[k]->Mapping = static_cast<uint32_t>(k);
        newTable_[k] = allBins_[k]->Color;
    }
    // Sorted by count, so every representative (count above 0) is mapped before the duplicates
    // that point at it (count 0).
    for (size_t i = kept; i < allBins_.size(); ++i) {
        TColorUsage* bin = allBins_[i];
        bin->Mapping = bin->Count > 0 ? ClosestKeptMapping(*bin) : bin->Representative->Mapping;
    }
    newTransparentIndex_ = -1;
    if (usesTransparency_) {
        newTransparentIndex_ = keptCount_;
        newTable_[static_cast<size_t>(keptCount_)] = TGIFColor{0, 0, 0};
        ++keptCount_;
    }
}

uint32_t TColorMapOptimizer::ClosestKeptMapping(const TColorUsage& bin) const
{
    // 765 is the widest possible gap: a colour that far from every kept one gets entry 0.
    int best = 765;
    uint32_t mapping = 0;
    for (int k = 0; k < keptCount_; ++k) {
        const TColorUsage& kept = *allBins_[static_cast<size_t>(k)];
        const int distance = std::abs(kept.ChannelSum() - bin.ChannelSum());
        if (distance < best) {
            best = distance;
            mapping = kept.Mapping;
        }
    }
    return mapping;
}

void TColorMapOptimizer::InstallGlobalTable()
{
    TGIFImageList& frames = image_.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        frames.FrameAt(i)->LocalTable().ClearTable();
    }
    image_.GlobalTable().TakeTriples(newTable_.data(), keptCount_);
    // The kept colours come most used first; an empty table has no order to announce.
    image_.GlobalTable().SetIsSorted(keptCount_ > 0);
}

void TColorMapOptimizer::ApplyMappings()
{
    for (const auto& histogram : histograms_) {
        histogram->ApplyMapping(usesTransparency_, newTransparentIndex_);
    }
}

void TColorMapOptimizer::DropRenderings()
{
    TGIFImageList& frames = image_.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage* frame = frames.FrameAt(i);
        frame->FreeFrameBitmap();
        frame->FreeTransparencyMask();
        frame->SetFramePalette(nullptr);
    }
}
