#include "gif/GIFException.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFTrailer.h"
#include "platform/MemoryBudget.h"
#include "platform/Stream.h"

#include <algorithm>

namespace {

// A file cut off inside a frame (an interrupted download) keeps that frame, the part its data
// does not reach in the fill colour. A load may leave unfilled as many pixels as its image data
// could fill, plus this many: room for a cut-off frame of the size of a photograph, while a few
// bytes that declare frames of any size cannot have them filled in full.
constexpr uint64_t kUnfilledPixelAllowance = uint64_t{1} << 20;

}  // namespace

void TGIFImage::ReserveFramePixels(uint64_t pixels, uint64_t decodable)
{
    // Frames hold one byte per pixel.
    const uint64_t budget = MemoryBudget::Bytes();
    const uint64_t unfilled = undecodablePixels_ + (pixels > decodable ? pixels - decodable : 0);
    if (pixels > budget - std::min(loadedPixelBytes_, budget) ||
        unfilled > kUnfilledPixelAllowance + decodablePixels_ + decodable) {
        throw GIFException("Image too large to load");
    }
    loadedPixelBytes_ += pixels;
    decodablePixels_ += decodable;
    undecodablePixels_ = unfilled;
}

void TGIFImage::LoadFromStream(TStream& stream)
{
    Progress(this, TProgressStage::psStarting, 0, false, TRect{}, "Loading...");
    ClearDocument();
    loadedPixelBytes_ = 0;
    decodablePixels_ = 0;
    undecodablePixels_ = 0;
    const int64_t start = stream.Position();
    try {
        header_->LoadFromStream(stream);
        frames_->LoadFromStream(stream, this);
        TGIFTrailer(this).LoadFromStream(stream);
    } catch (...) {
        // The caller may try another reader on the same stream.
        stream.SetPosition(start);
        Progress(this, TProgressStage::psEnding, 0, true, TRect{}, "Loading...");
        throw;
    }
    Progress(this, TProgressStage::psEnding, 100, true, TRect{}, "Loading...");
}
