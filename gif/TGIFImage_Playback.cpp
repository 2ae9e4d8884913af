// Drawing state of the document that the model itself needs. Drawing, painters and the composite
// picture are in imaging/DocumentDrawing.cpp.

#include "gif/GIFRegistration.h"
#include "gif/TGIFImage.h"
#include "platform/TBitmap.h"

bool TGIFImage::UsesDisplayDither() const
{
    return (playbackOptions_ & poDitherDisplay) != 0 &&
           ((playbackOptions_ & poDitherOnlyPaletted) == 0 || PalettedDisplay);
}

void TGIFImage::AssignTo(TPersistent* dest) const
{
    auto* bitmap = dynamic_cast<TBitmap*>(dest);
    if (bitmap == nullptr || FrameList().ItemCount() == 0) {
        TGraphic::AssignTo(dest);
        return;
    }
    // The logical screen with the first frame drawn on it (or what playback composed last).
    auto* self = const_cast<TGIFImage*>(this);
    if (TBitmap* composite = self->CompositeBitmap()) {
        bitmap->Assign(composite);
    }
}
