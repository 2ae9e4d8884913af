#include "imaging/LossyCompression.h"

#include "gif/TGIFColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "gif/TKeptImageData.h"
#include "gif/TLossyLZWEncoder.h"
#include "imaging/CodedSize.h"
#include "imaging/FrameFacts.h"
#include "imaging/QualityTolerance.h"
#include "platform/ParallelWork.h"

#include <limits>
#include <memory>
#include <vector>

namespace {

// Touches only the frame's own pixels: frames are compressed side by side.
void CompressFrameLossy(TGIFSubImage& frame, int globalBitsPerPixel, int tolerance)
{
    const TGIFColorMap& table = frame.ActiveTable();
    // The same code size and colour count as the writer uses for this frame.
    const bool local = frame.LocalTable().EntryCount() > 0;
    const int bits = local ? table.TableBits() : globalBitsPerPixel;
    const int limit = local ? table.EntryCount() : 1 << bits;
    TLossyLZWEncoder encoder(table.Entries(), table.EntryCount(), tolerance, TransparentIndexOf(frame));
    // Only the choice of strings matters here: the file is written later, from the new pixels, so
    // the codes are only counted.
    encoder.CountImageBytes(bits, frame.FrameWidth(), frame.FrameHeight(), frame.IsInterlaced(), frame.PixelBuffer(), limit,
                            std::numeric_limits<int64_t>::max());
    const std::vector<uint8_t>& decoded = encoder.DecodedPixels();
    const TGIFSubImage::TSharedPixels original = frame.SharedPixels();
    // Nothing substituted: the frame stays as it is (its pixels code the same either way).
    if (decoded == *original) {
        return;
    }
    // The writer codes the substituted pixels afresh, and its strings need not be the ones the
    // substitution aimed at: where they come out no shorter (flat text on a screen), the
    // substitution would only have cost fidelity. Both are coded here, side by side: the bytes of
    // the way taken are kept for the writer.
    const auto substituted = std::make_shared<const std::vector<uint8_t>>(decoded);
    const std::vector<std::shared_ptr<const TKeptImageData>> coded = CodedDataSideBySide(
        {substituted, original}, frame.FrameWidth(), frame.FrameHeight(), bits, frame.IsInterlaced());
    const std::shared_ptr<const TKeptImageData>& asSubstituted = coded[0];
    const std::shared_ptr<const TKeptImageData>& asOriginal = coded[1];
    if (asOriginal->Size() <= asSubstituted->Size()) {
        frame.KeepImageData(asOriginal);
        return;
    }
    frame.SharePixels(substituted);
    frame.KeepImageData(asSubstituted);
}

}  // namespace

void CompressLossy(TGIFImage& image, int quality)
{
    const TQualityTolerance tolerance(quality);
    if (tolerance.Lossy == 0) {
        return;
    }
    image.StopAllPainters();
    // No painter may render a frame while its pixels change.
    TThreadList<TGIFPainter*>::Guard painters(image.PainterList());
    TGIFImageList& frames = image.FrameList();
    std::vector<TGIFSubImage*> pictured;
    uint64_t pixels = 0;
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage* frame = frames.FrameAt(i);
        if (!frame->IsBlank()) {
            // Frames may share one buffer of pixels (copies of a frame, the undo history's): each
            // gets its own here, before the threads start, so that none writes where another reads.
            frame->WritablePixelBuffer();
            // The pictures made from the old pixels go too.
            frame->FreeFrameBitmap();
            frame->FreeTransparencyMask();
            pictured.push_back(frame);
            pixels += frame->PixelBufferSize();
        }
    }
    const int globalBitsPerPixel = image.MaxBitsPerPixel();
    auto compress = [&](size_t i) { CompressFrameLossy(*pictured[i], globalBitsPerPixel, tolerance.Lossy); };
    RunInParallel(pictured.size(), compress, pixels);
}
