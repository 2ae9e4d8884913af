#include "gif/GIFStreamHelpers.h"
#include "gif/TGIFExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "gif/TLZWEncoder.h"
#include "platform/Stream.h"

void TGIFSubImage::SaveToStream(TStream& stream)
{
    for (int i = 0; i < extensions_->ItemCount(); ++i) {
        extensions_->ExtensionAt(i)->SaveToStream(stream);
    }
    // A frame without pixels only carries its extensions (a closing comment, say).
    if (IsBlank()) {
        return;
    }
    PreparePackedFields();
    uint8_t d[10];
    d[0] = descriptor_.ImageSeparator;
    PutLE16(d + 1, descriptor_.ImageLeftPosition);
    PutLE16(d + 3, descriptor_.ImageTopPosition);
    PutLE16(d + 5, descriptor_.ImageWidth);
    PutLE16(d + 7, descriptor_.ImageHeight);
    d[9] = descriptor_.PackedFields;
    stream.WriteBuffer(d, 10);
    localTable_->WriteTable(stream);
    EncodeImageData(stream);
}

void TGIFSubImage::EncodeImageData(TStream& stream)
{
    int bits;
    int limit;
    if (localTable_->EntryCount() > 0) {
        bits = localTable_->TableBits();
        limit = localTable_->EntryCount();
    } else {
        // Frames on the global table are encoded for the widest table of the document.
        bits = OwnerImage() != nullptr ? OwnerImage()->MaxBitsPerPixel() : 0;
        limit = 1 << bits;
    }
    TLZWEncoder encoder;
    if (OwnerImage() != nullptr) {
        TGIFImage* image = OwnerImage();
        encoder.OnWarning = [image, this](uint8_t severity, const std::string& message) {
            image->ReportWarning(this, severity, message);
        };
    }
    encoder.EncodeImage(stream, bits, FrameWidth(), FrameHeight(), IsInterlaced(), PixelBuffer(), limit);
}
