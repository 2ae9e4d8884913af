#include "gif/TGIFLocalColorMap.h"

#include "gif/PixelValues.h"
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
    AddUsage(records, ownerFrame_->PixelBuffer(), ownerFrame_->PixelBufferSize());
}

void TGIFLocalColorMap::RemapPixels(const TColorMapping& map)
{
    if (ownerFrame_ == nullptr) {
        return;
    }
    if (ownerFrame_->PixelBuffer() != nullptr) {
        MapPixelValues(ownerFrame_->WritablePixelBuffer(), ownerFrame_->PixelBufferSize(), map);
    }
    // A frame can be transparent through a second control extension while its first carries no
    // flag; only the first one's index is the frame's transparent colour.
    if (ownerFrame_->HasTransparency() && ownerFrame_->ControlExtension() != nullptr) {
        TGIFGraphicControlExtension* control = ownerFrame_->ControlExtension();
        // A transparent index beyond the table keeps its value, as pixels there do: setting it again
        // would replace it by 0, a colour the frame shows.
        const int mapped = map[static_cast<size_t>(control->TransparentColorIndex())];
        if (mapped != control->TransparentColorIndex()) {
            control->SetTransparentColorIndex(mapped);
        }
    }
}

void TGIFLocalColorMap::TableChanged()
{
    if (ownerFrame_ != nullptr) {
        ownerFrame_->SetFramePalette(nullptr);
    }
}
