#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "platform/MulDiv.h"
#include "platform/ParallelWork.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Frames are coded a few per thread at a time, which keeps every thread busy while holding the
// coded data of only a handful of frames.
constexpr size_t FramesPerWorker = 4;

}  // namespace

// LZW coding is most of the work of saving and each frame's stands alone, so the frames of a window
// are coded side by side and then written in order.
void TGIFImageList::SaveToStream(TStream& stream)
{
    const int count = ItemCount();
    TGIFFrameWriting writing;
    writing.GlobalBitsPerPixel = OwnerImage() != nullptr ? OwnerImage()->MaxBitsPerPixel() : 0;
    const size_t window = FramesPerWorker * ParallelWorkers();
    std::vector<TGIFCodedImage> coded(std::min(window, static_cast<size_t>(count)));
    for (int start = 0; start < count; start += static_cast<int>(window)) {
        const int end = static_cast<int>(std::min(static_cast<size_t>(count), start + window));
        uint64_t pixels = 0;
        for (int i = start; i < end; ++i) {
            FrameAt(i)->PreparePackedFields();
            pixels += FrameAt(i)->PixelBufferSize();
        }
        auto code = [&](size_t k) {
            const TGIFSubImage& frame = *FrameAt(start + static_cast<int>(k));
            if (!frame.IsBlank()) {
                frame.CodeImageData(coded[k], writing.GlobalBitsPerPixel);
            }
        };
        RunInParallel(static_cast<size_t>(end - start), code, pixels);
        for (int i = start; i < end; ++i) {
            FrameAt(i)->SaveToStream(stream, writing, &coded[static_cast<size_t>(i - start)]);
            FrameAt(i)->DropKeptImageData();
            if (OwnerImage() != nullptr) {
                OwnerImage()->Progress(this, TProgressStage::psRunning, static_cast<uint8_t>(MulDiv(i + 1, 100, count)),
                                       false, TRect{}, "Saving...");
            }
        }
    }
}
