#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "platform/MulDiv.h"

void TGIFImageList::SaveToStream(TStream& stream)
{
    const int count = ItemCount();
    TGIFFrameWriting writing;
    writing.GlobalBitsPerPixel = OwnerImage() != nullptr ? OwnerImage()->MaxBitsPerPixel() : 0;
    for (int i = 0; i < count; ++i) {
        FrameAt(i)->SaveToStream(stream, writing);
        if (OwnerImage() != nullptr) {
            OwnerImage()->Progress(this, TProgressStage::psRunning, static_cast<uint8_t>(MulDiv(i + 1, 100, count)), false,
                                   TRect{}, "Saving...");
        }
    }
}
