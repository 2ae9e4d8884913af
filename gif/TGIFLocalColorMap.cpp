#include "gif/TGIFLocalColorMap.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"

void TGIFLocalColorMap::ReportWarning(uint8_t severity, const std::string& message) const
{
    if (ownerFrame_ != nullptr && ownerFrame_->OwnerImage() != nullptr) {
        ownerFrame_->OwnerImage()->ReportWarning(const_cast<TGIFLocalColorMap*>(this), severity, message);
    }
}

void TGIFLocalColorMap::CountUsage(TUsageRecords& records)
{
    for (int i = 0; i < EntryCount(); ++i) {
        records[static_cast<size_t>(i)] = TUsageRecord{0, i};
    }
    if (ownerFrame_ == nullptr || ownerFrame_->PixelBuffer() == nullptr) {
        return;
    }
    const uint8_t* p = ownerFrame_->PixelBuffer();
    const size_t n = ownerFrame_->PixelBufferSize();
    for (size_t i = 0; i < n; ++i) {
        ++records[p[i]].Count;
    }
}

void TGIFLocalColorMap::RemapPixels(const TColorMapping& map)
{
    if (ownerFrame_ == nullptr) {
        return;
    }
    uint8_t* p = ownerFrame_->PixelBuffer();
    for (size_t i = 0; p != nullptr && i < ownerFrame_->PixelBufferSize(); ++i) {
        p[i] = map[p[i]];
    }
    // A frame can be transparent through a second control extension while its first carries no
    // flag; only the first one's index is the frame's transparent colour.
    if (ownerFrame_->HasTransparency() && ownerFrame_->ControlExtension() != nullptr) {
        TGIFGraphicControlExtension* control = ownerFrame_->ControlExtension();
        control->SetTransparentColorIndex(map[static_cast<size_t>(control->TransparentColorIndex())]);
    }
}

void TGIFLocalColorMap::TableChanged()
{
    if (ownerFrame_ != nullptr) {
        ownerFrame_->SetFramePalette(nullptr);
    }
}
