/*
 * Counts how many pixels of the counted frames use each entry of one colour table, then compacts
 * and remaps those frames. CountFrame is called once per frame and remembers that frame.
 * PruneUnused sorts BinOrder and drops the records with a zero count. ApplyMapping rewrites every
 * remembered frame through the Mapping of each record. BinOrder points into UsageBins, so both
 * views share the same records.
 */
#include "imaging/THistogram.h"

#include "gif/PixelValues.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"

#include <array>
#include <cstddef>
#include <cstdint>

THistogram::THistogram(TGIFColorMap& table) : table_(table), usageBins_(static_cast<size_t>(table.EntryCount()))
{
    // BinOrder holds addresses into usageBins_, which is sized once in the initializer and never
    // resized, so those addresses stay valid.
    binOrder_.reserve(usageBins_.size());
    for (size_t i = 0; i < usageBins_.size(); ++i) {
        TColorUsage& bin = usageBins_[i];
        bin.Index = static_cast<uint32_t>(i);
        bin.Color = table.Entries()[i];
        binOrder_.push_back(&bin);
    }
}

bool THistogram::CountFrame(TGIFSubImage& frame)
{
    countedFrames_.push_back(&frame);
    const uint8_t* pixels = frame.PixelBuffer();
    const size_t size = frame.PixelBufferSize();
    TPixelValueCounts counts = CountPixelValues(pixels, size);

    const int transparent = TransparentIndexOf(frame);
    // Read before the count is cleared below, which keeps transparent pixels out of every record.
    const bool transparentSeen = transparent >= 0 && counts[static_cast<size_t>(transparent)] > 0;
    if (transparent >= 0) {
        counts[static_cast<size_t>(transparent)] = 0;
    }

    // Values the table does not cover have no colour; they are given entry 0's.
    const int entries = table_.EntryCount();
    uint64_t outside = 0;
    // With 16 entries, values 16 to 255 are summed into outside and later added to entry 0's
    // count.
    for (int v = entries; v < 256; ++v) {
        outside += counts[static_cast<size_t>(v)];
        counts[static_cast<size_t>(v)] = 0;
    }
    if (outside > 0) {
        uint8_t* writable = frame.WritablePixelBuffer();
        for (size_t i = 0; i < size; ++i) {
            // Transparent pixels keep their value even past the table; their count was cleared
            // above, so outside leaves them out too.
            if (writable[i] >= entries && writable[i] != transparent) {
                writable[i] = 0;
            }
        }
        frame.ReportWarning(1, "Color not in color table");
        counts[0] += outside;
    }

    for (int v = 0; v < entries; ++v) {
        TColorUsage& bin = usageBins_[static_cast<size_t>(v)];
        bin.Count = SaturatedCount(static_cast<int64_t>(bin.Count) + static_cast<int64_t>(counts[static_cast<size_t>(v)]));
    }

    // A transparent colour no pixel uses only costs a table entry.
    if (transparent >= 0 && !transparentSeen) {
        TGIFGraphicControlExtension* control = frame.ControlExtension();
        control->SetTransparentColorIndex(0);
        control->SetTransparentColorFlag(false);
    }
    return transparentSeen;
}

int THistogram::PruneUnused()
{
    SortUsageByCount(binOrder_);
    size_t used = 0;
    // Stops at the first zero count, which marks the end of the used records only because the sort
    // puts zero counts last.
    while (used < binOrder_.size() && binOrder_[used]->Count != 0) {
        ++used;
    }
    for (size_t i = used; i < binOrder_.size(); ++i) {
        binOrder_[i]->Count = -1;
    }
    binOrder_.resize(used);
    return static_cast<int>(used);
}

void THistogram::ApplyMapping(bool usesTransparency, int newTransparentIndex)
{
    // Zero-initialised: a value whose record has no mapping becomes 0.
    std::array<uint8_t, 256> map{};
    for (const TColorUsage& bin : usageBins_) {
        if (bin.Mapping < TColorUsage::Unmapped) {
            map[bin.Index] = static_cast<uint8_t>(bin.Mapping);
        }
    }
    for (TGIFSubImage* frame : countedFrames_) {
        // Copied for each frame because each frame may name its own transparent index.
        std::array<uint8_t, 256> frameMap = map;
        const int transparent = TransparentIndexOf(*frame);
        if (transparent >= 0 && usesTransparency) {
            frameMap[static_cast<size_t>(transparent)] = static_cast<uint8_t>(newTransparentIndex);
            frame->ControlExtension()->SetTransparentColorIndex(newTransparentIndex);
        }
        uint8_t* pixels = frame->WritablePixelBuffer();
        const size_t size = frame->PixelBufferSize();
        MapPixelValues(pixels, size, frameMap);
    }
}
