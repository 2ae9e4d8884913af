#include "gif/GIFException.h"
#include "gif/GIFStreamHelpers.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "gif/TLZWDecoder.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFLocalColorMap.h"
#include "platform/Color.h"
#include "platform/Stream.h"

#include <algorithm>

void TGIFSubImage::LoadFromStream(TStream& stream)
{
    ClearFrame();
    extensions_->LoadFromStream(stream, this);

    const int next = ReadByteOrEnd(stream);
    if (next < 0) {
        return;
    }
    stream.Seek(-1, TSeekOrigin::soCurrent);
    // Extensions after the last image (a closing comment, say) form a frame without an image, so
    // that they survive loading and saving in their place.
    if (next == 0x3B || next == 0) {
        return;
    }

    uint8_t d[10];
    ReadExactly(stream, d, 10);
    // The descriptor is read whatever its first byte (a stray byte before it ends the extensions
    // with a warning), but the separator kept, and written, is always the right one.
    descriptor_ = TGIFImageDescriptor{ImageSeparatorByte, GetLE16(d + 1), GetLE16(d + 3), GetLE16(d + 5), GetLE16(d + 7), d[9]};
    if (descriptor_.ImageWidth == 0 || descriptor_.ImageHeight == 0) {
        // Some writers leave the size out of full-screen frames.
        if (OwnerImage() != nullptr) {
            descriptor_.ImageHeight = static_cast<uint16_t>(OwnerImage()->Height());
            descriptor_.ImageWidth = static_cast<uint16_t>(OwnerImage()->Width());
        }
        ReportWarning(1, "Image exceeds Logical Screen size");
    }
    if ((descriptor_.PackedFields & idLocalColorTable) != 0) {
        const int count = 2 << (descriptor_.PackedFields & idColorTableSize);
        if (count < 2 || count > 256) {
            throw GIFException("Invalid number of colors specified in Image Descriptor");
        }
        localTable_->ReadTable(stream, count);
    }
    if (OwnerImage() != nullptr) {
        OwnerImage()->ReserveFramePixels(static_cast<uint64_t>(FrameWidth()) * static_cast<uint64_t>(FrameHeight()),
                                         TLZWDecoder::MostPixelsAhead(stream));
    }
    TLZWDecoder(stream, *this).Decode();
    GiveEveryPixelAColor();
}

void TGIFSubImage::GiveEveryPixelAColor()
{
    const size_t count = static_cast<size_t>(FrameWidth()) * static_cast<size_t>(FrameHeight());
    const uint8_t* pixels = PixelBuffer();
    if (pixels == nullptr || count == 0) {
        return;
    }
    const int highest = *std::max_element(pixels, pixels + count);
    const bool local = localTable_->EntryCount() > 0;
    if (!local && OwnerImage() == nullptr) {
        return;
    }
    TGIFColorMap& table = local ? static_cast<TGIFColorMap&>(*localTable_) : OwnerImage()->GlobalTable();
    if (highest < table.EntryCount()) {
        return;
    }
    // Pixels that index past their table (or a frame without any table) are read by giflib and
    // shown black by browsers, but a table without their colours could not be written again:
    // the table grows to the next power of two with black entries, so that every file that loads
    // also saves.
    int size = 2;
    while (size <= highest) {
        size *= 2;
    }
    while (table.EntryCount() < size) {
        table.AddColor(clBlack);
    }
    ReportWarning(1, "Pixels index past the colour table: they are shown black");
}
