// Drawing a frame's rendered bitmap onto a canvas, opaque or through its transparency mask,
// stretched from logical-screen coordinates.

#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "platform/MulDiv.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TThreadList.h"

#include <memory>

// Draws the frame's rendered bitmap into rect on the canvas. It goes through the transparency mask
// only when masked is asked for and the frame has both a transparent colour and a mask; otherwise
// the bitmap is stretched opaque, and nothing is drawn when there is no bitmap. DrawFrameScaled
// treats rect as the whole logical screen and first narrows it to the part this frame covers.
void TGIFSubImage::DrawFrame(TCanvas& canvas, const TRect& rect, bool masked)
{
    TGIFImage* image = OwnerImage();
    // The guard keeps the owner's painter list locked until the method returns; a frame without an
    // owner draws unlocked.
    std::unique_ptr<TThreadList<TGIFPainter*>::Guard> lock;
    if (image != nullptr) {
        lock = std::make_unique<TThreadList<TGIFPainter*>::Guard>(image->PainterList());
    }
    const bool throughMask = masked && HasTransparency() && HasTransparencyMask();
    TBitmap* bitmap = GetFrameBitmap();
    if (bitmap == nullptr) {
        return;
    }
    if (throughMask && transparencyMask_) {
        MaskedStretchCopy(canvas, rect, *bitmap, Bounds(0, 0, bitmap->Width(), bitmap->Height()), *transparencyMask_);
        canvas.Changed();
    } else {
        canvas.StretchDraw(rect, *bitmap);
    }
}

void TGIFSubImage::DrawFrameScaled(TCanvas& canvas, const TRect& rect, bool masked)
{
    DrawFrame(canvas, ScaleFrameRect(rect), masked);
}

TRect TGIFSubImage::ScaleFrameRect(const TRect& rect) const
{
    const TGIFImage* image = OwnerImage();
    // Without an owner, the screen is taken to end at the frame's right and bottom edges, so the
    // frame fills rect up to those edges.
    const int screenWidth = image != nullptr ? image->Width() : FrameLeft() + FrameWidth();
    const int screenHeight = image != nullptr ? image->Height() : FrameTop() + FrameHeight();
    const int w = rect.Width();
    const int h = rect.Height();
    // Each edge keeps its proportion of the screen: with a screen 100 wide, a frame at left 25 and
    // 50 wide, and rect spanning 0..200, the result spans MulDiv(25,200,100)=50 to
    // MulDiv(75,200,100)=150.
    return TRect{rect.Left + MulDiv(FrameLeft(), w, screenWidth), rect.Top + MulDiv(FrameTop(), h, screenHeight),
                 rect.Left + MulDiv(FrameLeft() + FrameWidth(), w, screenWidth),
                 rect.Top + MulDiv(FrameTop() + FrameHeight(), h, screenHeight)};
}
