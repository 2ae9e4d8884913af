/*
 * Writes the document as a GIF stream: header, then the frames, then the trailer, with progress
 * reported as it starts and ends.
 */
#include "gif/TGIFImage.h"
#include "gif/TGIFTrailer.h"

void TGIFImage::SaveToStream(TStream& stream)
{
    Progress(this, TProgressStage::psStarting, 0, false, TRect{}, "Saving...");
    try {
        header_->SaveToStream(stream);
        frames_->SaveToStream(stream);
        TGIFTrailer(this).SaveToStream(stream);
    } catch (...) {
        // A failed save still reports its end, at 0 percent, before rethrowing.
        Progress(this, TProgressStage::psEnding, 0, true, TRect{}, "Saving...");
        throw;
    }
    Progress(this, TProgressStage::psEnding, 100, true, TRect{}, "Saving...");
}
