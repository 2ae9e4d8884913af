/*
 * Ties the global colour table to the image through its owning header, so warnings, usage counts,
 * pixel remapping and cache drops all reach the image's frame list; each one does nothing when
 * there is no header or image. Only frames whose active table is this one are counted or remapped,
 * while a change frees the bitmaps of frames that have no local colours.
 */
#include "gif/TGIFGlobalColorMap.h"

#include "gif/PixelValues.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFHeader.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"

namespace {

TGIFImage* ImageOf(const TGIFHeader* header)
{
    return header != nullptr ? header->OwnerImage() : nullptr;
}

}  // namespace

void TGIFGlobalColorMap::ReportWarning(uint8_t severity, const std::string& message) const
{
    if (TGIFImage* image = ImageOf(ownerHeader_)) {
        // The image's warning hook takes a non-const sender, hence the cast.
        image->ReportWarning(const_cast<TGIFGlobalColorMap*>(this), severity, message);
    }
}

void TGIFGlobalColorMap::CountUsage(TUsageRecords& records)
{
    // Only the used entries are reset here; the base sort has already set all 256 records.
    for (int i = 0; i < EntryCount(); ++i) {
        records[static_cast<size_t>(i)] = TUsageRecord{0, i};
    }
    TGIFImage* image = ImageOf(ownerHeader_);
    if (image == nullptr) {
        return;
    }
    for (int f = 0; f < image->FrameList().ItemCount(); ++f) {
        TGIFSubImage* frame = image->FrameList().FrameAt(f);
        // Frames with a local table, or with no pixels yet, add nothing to this table's counts.
        if (&frame->ActiveTable() != this || frame->PixelBuffer() == nullptr) {
            continue;
        }
        AddUsage(records, frame->PixelBuffer(), frame->PixelBufferSize());
    }
}

void TGIFGlobalColorMap::RemapPixels(const TColorMapping& map)
{
    TGIFImage* image = ImageOf(ownerHeader_);
    if (image == nullptr) {
        return;
    }
    for (int f = 0; f < image->FrameList().ItemCount(); ++f) {
        TGIFSubImage* frame = image->FrameList().FrameAt(f);
        if (&frame->ActiveTable() != this) {
            continue;
        }
        if (frame->PixelBuffer() != nullptr) {
            MapPixelValues(frame->WritablePixelBuffer(), frame->PixelBufferSize(), map);
        }
        if (frame->HasTransparency() && frame->ControlExtension() != nullptr) {
            TGIFGraphicControlExtension* control = frame->ControlExtension();
            // A transparent index beyond the table keeps its value, as pixels there do: setting it again
            // would replace it by 0, a colour the frame shows.
            const int mapped = map[static_cast<size_t>(control->TransparentColorIndex())];
            if (mapped != control->TransparentColorIndex()) {
                control->SetTransparentColorIndex(mapped);
            }
        }
    }
}

bool TGIFGlobalColorMap::SortByUsage()
{
    TGIFImage* image = ImageOf(ownerHeader_);
    // With no frames there are no pixels to count, so nothing is sorted and the call returns
    // false.
    if (image == nullptr || image->FrameList().ItemCount() == 0) {
        return false;
    }
    return SortEntriesByUsage();
}

void TGIFGlobalColorMap::TableChanged()
{
    TGIFImage* image = ImageOf(ownerHeader_);
    if (image == nullptr) {
        return;
    }
    image->SetPalette(nullptr);
    // Frames without a table of their own were rendered in these colours. Painter threads render
    // ahead under the painter list's lock.
    TThreadList<TGIFPainter*>::Guard painters(image->PainterList());
    // The guard above holds the painter list's lock for this whole loop, until the function
    // returns.
    for (int f = 0; f < image->FrameList().ItemCount(); ++f) {
        TGIFSubImage* frame = image->FrameList().FrameAt(f);
        // An empty local table means the frame draws with the global colours, so its bitmap is out
        // of date.
        if (frame->LocalTable().EntryCount() == 0) {
            frame->FreeFrameBitmap();
        }
    }
}
