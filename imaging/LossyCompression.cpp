#include "imaging/LossyCompression.h"

#include "gif/TGIFColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "gif/TLossyLZWEncoder.h"
#include "imaging/FrameFacts.h"
#include "imaging/QualityTolerance.h"
#include "platform/Stream.h"

#include <cstring>

namespace {

void CompressFrameLossy(TGIFImage& image, TGIFSubImage& frame, int tolerance)
{
    const TGIFColorMap& table = frame.ActiveTable();
    // The same code size and colour count as the writer uses for this frame.
    const bool local = frame.LocalTable().EntryCount() > 0;
    const int bits = local ? table.TableBits() : image.MaxBitsPerPixel();
    const int limit = local ? table.EntryCount() : 1 << bits;
    TLossyLZWEncoder encoder(table.Entries(), table.EntryCount(), tolerance, TransparentIndexOf(frame));
    // Only the choice of strings matters here: the file is written later, from the new pixels.
    TMemoryStream scratch;
    encoder.EncodeImage(scratch, bits, frame.FrameWidth(), frame.FrameHeight(), frame.IsInterlaced(), frame.PixelBuffer(), limit);
    const std::vector<uint8_t>& decoded = encoder.DecodedPixels();
    std::memcpy(frame.WritablePixelBuffer(), decoded.data(), decoded.size());
    frame.FreeFrameBitmap();
    frame.FreeTransparencyMask();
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
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage& frame = *frames.FrameAt(i);
        if (!frame.IsBlank()) {
            CompressFrameLossy(image, frame, tolerance.Lossy);
        }
    }
}
