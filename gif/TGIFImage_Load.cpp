#include "gif/GIFException.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFTrailer.h"
#include "platform/Stream.h"

#include <algorithm>

namespace {
uint64_t loadAllocationLimit = uint64_t{2} << 30;
}  // namespace

uint64_t TGIFImage::LoadAllocationLimit()
{
    return loadAllocationLimit;
}

void TGIFImage::SetLoadAllocationLimit(uint64_t bytes)
{
    loadAllocationLimit = bytes;
}

void TGIFImage::ReservePixelBytes(uint64_t bytes)
{
    // A few bytes of header can ask for gigabytes of pixels; refuse before allocating rather than
    // let a hostile or broken file exhaust memory.
    if (bytes > loadAllocationLimit - std::min(loadedPixelBytes_, loadAllocationLimit)) {
        throw GIFException("Image too large to load");
    }
    loadedPixelBytes_ += bytes;
}

void TGIFImage::LoadFromStream(TStream& stream)
{
    Progress(this, TProgressStage::psStarting, 0, false, TRect{}, "Loading...");
    ClearDocument();
    loadedPixelBytes_ = 0;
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
