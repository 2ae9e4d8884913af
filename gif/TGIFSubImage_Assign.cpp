// Copying into a frame. Conversion of pictures (bitmaps and other graphics) into frames lives
// with the colour reduction code; this file covers the copy of one frame from another.

#include "gif/TGIFSubImage.h"

#include "gif/TGIFExtension.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/TPicture.h"


void TGIFSubImage::Assign(const TPersistent* source)
{
    if (source == this) {
        return;
    }
    if (source == nullptr) {
        ClearFrame();
        return;
    }
    if (const auto* frame = dynamic_cast<const TGIFSubImage*>(source)) {
        CopyFrame(*frame);
        return;
    }
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        ConvertBitmap(*bitmap);
        return;
    }
    if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
        Assign(picture->Graphic());
        return;
    }
    if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        ConvertGraphic(*graphic);
        return;
    }
    TGIFItem::Assign(source);
}

void TGIFSubImage::CopyFrame(const TGIFSubImage& source)
{
    ClearFrame();
    if (source.IsBlank()) {
        return;
    }
    descriptor_ = source.descriptor_;
    hasTransparency_ = source.hasTransparency_;
    // The copy shares the pixels until one of the two frames writes.
    SharePixels(source.pixels_);
    localTable_->Assign(source.localTable_.get());

    // Extensions are copied through their stream form, which every extension class has.
    TMemoryStream stream;
    source.extensions_->SaveToStream(stream);
    stream.SetPosition(0);
    extensions_->LoadFromStream(stream, this);

    if (source.frameBitmap_) {
        frameBitmap_ = std::make_unique<TBitmap>();
        frameBitmap_->Assign(source.frameBitmap_.get());
    }
}
